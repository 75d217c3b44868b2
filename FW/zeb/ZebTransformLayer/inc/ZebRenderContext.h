// The bookkeeping of one render: the work it announces and finishes, the
// percentage done, the errors it meets and its state from init to done,
// error or cancelled. A caller that wants progress, error display or
// cancellation derives from it and overrides the notifications.
#pragma once

#include "VxcError.h"
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <vector>

enum ZebRenderState : int32_t {
    RENDER_INIT = 0,
    RENDER_IN_PROGRESS = 1,
    RENDER_DONE = 2,
    RENDER_ERROR = 3,
    RENDER_CANCELLED = 4,
    RENDER_CANCELLED_DONE = 5,
};

// One context serves one render: any number of addWork, one allWorkAdded,
// any number of workDone, one renderComplete; addError at any time. Every
// operation may be called from any thread of the render. The notifications
// run after the lock was left, so a derived context may call back into the
// context from them; two threads may be inside them at once.
//
//   class Progress : public ZebRenderContext {
//       void onProgress(uint32_t percent) override { bar.set(percent); }
//   };
class ZebRenderContext : public virtual VxcRefCount<VxcMutex> {
public:
    ZebRenderContext();
    ZebRenderContext(const ZebRenderContext&) = delete;
    ZebRenderContext& operator=(const ZebRenderContext&) = delete;
    virtual ~ZebRenderContext();

    // Announces n more units. ZebError 204 while cancelled, 3 after init.
    void addWork(uint32_t n);
    // Init to in progress, then onAllWorkAdded. ZebError 204 while
    // cancelled, 3 in any state but init.
    void allWorkAdded();
    // Reports n units done; onProgress when the percentage rose. ZebError
    // 204 while cancelled, 3 in any state but in progress.
    void workDone(uint32_t n);
    // Done share in whole percent, 100 while nothing was announced and for
    // work beyond the total. Takes the (re-entrant) lock.
    uint32_t percentDone() const;
    // Records a copy and calls onError; a "ZEB" 204 (the cancellation) is
    // dropped entirely. Never fails.
    void addError(const VxcError& error);
    // Done, error kept, or cancelled-done when a cancel was asked; then
    // onComplete. May be called more than once; never fails.
    void renderComplete();

    ZebRenderState state() const;
    // A snapshot of the recorded errors, in recording order.
    std::vector<VxcError> getErrors() const;
    bool cancelRequested() const;
    int32_t priority() const { return m_priority; }
    bool hasPriority() const { return m_hasPriority; }

protected:
    // Empty here; called with the lock released.
    virtual void onAllWorkAdded();
    virtual void onProgress(uint32_t percent);
    virtual void onError(const VxcError& error);
    virtual void onComplete();

    // For the owner of the render: cancellation is in force from here on.
    void requestCancel();
    // Thread priority (-2 to 2) for an asynchronous render.
    void setPriority(int32_t priority);

private:
    uint32_t percentLocked() const;

    mutable VxcMutex m_lock;
    uint32_t m_totalWork = 0;
    uint32_t m_doneWork = 0;
    uint32_t m_lastPercent = 0;
    std::vector<VxcError> m_errors;
    ZebRenderState m_state = RENDER_INIT;
    bool m_cancelRequested = false;
    int32_t m_priority = 0;
    bool m_hasPriority = false;
};

using ZebRenderContextPtr = VxcSmartPtr<ZebRenderContext>;

// Holds no context, all run long: the default of every render's context
// argument, against which a sink sees that the caller supplied none.
extern const ZebRenderContextPtr zebDefaultRenderContext;
