// Thread message queues: posting, peeking, dispatching and the wait that
// wakes on a signalled handle or on a waiting message.
//
// A queue is made by the first message function its thread calls and is
// dropped when that thread ends, so a post to an ended thread fails as it
// does on the system. Thread handles belong to the thread layer, which offers
// no wake-up on a thread's end to other objects; the wait therefore sleeps on
// the queue's condition in short slices and tests the handles between them.
#include <winuser.h>
#include <vxplatform/message_queue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct MessageQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<MSG> messages;
};

std::mutex g_queuesMutex;
std::map<DWORD, std::shared_ptr<MessageQueue>>& queues() {
    // Never destroyed: threads that end during exit still take their entry out.
    static auto* table = new std::map<DWORD, std::shared_ptr<MessageQueue>>;
    return *table;
}

std::atomic<unsigned long> g_dispatched{0};

// Enters the calling thread's queue in the table for the thread's lifetime.
class ThreadQueue {
public:
    ThreadQueue() : m_id(GetCurrentThreadId()), m_queue(std::make_shared<MessageQueue>()) {
        std::lock_guard<std::mutex> lock(g_queuesMutex);
        queues()[m_id] = m_queue;
    }
    ~ThreadQueue() {
        std::lock_guard<std::mutex> lock(g_queuesMutex);
        auto found = queues().find(m_id);
        if (found != queues().end() && found->second == m_queue)
            queues().erase(found);
    }
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    MessageQueue& queue() { return *m_queue; }

private:
    DWORD m_id;
    std::shared_ptr<MessageQueue> m_queue;
};

MessageQueue& currentQueue() {
    thread_local ThreadQueue own;
    return own.queue();
}

DWORD tickCount() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool passes(const MSG& message, HWND window, UINT first, UINT last) {
    if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (message.hwnd)
            return false;
    } else if (window && message.hwnd != window) {
        return false;
    }
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

// WAIT_OBJECT_0 + i for a signalled handle (all of them with waitAll),
// WAIT_TIMEOUT when none decides the wait, WAIT_FAILED for a bad handle.
DWORD testHandles(DWORD count, const HANDLE* handles, BOOL waitAll) {
    DWORD signalled = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD answer = WaitForSingleObject(handles[i], 0);
        if (answer == WAIT_FAILED)
            return WAIT_FAILED;
        if (answer != WAIT_OBJECT_0)
            continue;
        if (!waitAll)
            return WAIT_OBJECT_0 + i;
        ++signalled;
    }
    return waitAll && signalled == count ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

constexpr auto kSlice = std::chrono::milliseconds(1);

} // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    MessageQueue& queue = currentQueue();
    const bool watchQueue = (wakeMask & QS_POSTMESSAGE) != 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        DWORD handleAnswer = testHandles(count, handles, waitAll);
        if (handleAnswer == WAIT_FAILED)
            return WAIT_FAILED;
        // With waitAll the system asks for every handle and input together.
        if (!waitAll && handleAnswer != WAIT_TIMEOUT)
            return handleAnswer;
        std::unique_lock<std::mutex> lock(queue.mutex);
        bool input = watchQueue && !queue.messages.empty();
        if (waitAll ? (handleAnswer == WAIT_OBJECT_0 && (input || !watchQueue)) : input)
            return waitAll ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + count;
        auto wake = std::chrono::steady_clock::now() + kSlice;
        if (milliseconds != INFINITE) {
            if (std::chrono::steady_clock::now() >= deadline)
                return WAIT_TIMEOUT;
            if (deadline < wake)
                wake = deadline;
        }
        queue.posted.wait_until(lock, wake);
    }
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    MessageQueue& queue = currentQueue();
    if (!message)
        return FALSE;
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!passes(*it, window, first, last))
            continue;
        *message = *it;
        if (remove & PM_REMOVE)
            queue.messages.erase(it);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    currentQueue();
    if (!message)
        return 0;
    g_dispatched.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard<std::mutex> lock(g_queuesMutex);
        auto found = queues().find(threadId);
        if (found != queues().end())
            queue = found->second;
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG entry{};
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    entry.time = tickCount();
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->messages.push_back(entry);
    }
    queue->posted.notify_all();
    return TRUE;
}

unsigned long VxPlatformDispatchedMessagesForTesting() {
    return g_dispatched.load(std::memory_order_relaxed);
}
