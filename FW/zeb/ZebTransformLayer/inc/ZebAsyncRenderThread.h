// The thread of an asynchronous render: renders a copy of a sink (or of
// several sinks) synchronously, away from the caller's thread, and reports
// through the shared render context only.
#pragma once

#include "ZebDataDesc.h"
#include "ZebRenderContext.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"
#include "VxcThread.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class ZebSink;

using ZebSinkPtr = VxcSmartPtr<ZebSink>;

// The priority of asynchronous renders whose context asks for none; 0
// leaves the thread's priority alone.
extern int32_t zebDefaultRenderPriority;

// Sets the priority of a running thread by the render-priority scale: -2
// lowest, -1 below normal, 1 above normal, 2 highest; 0 and any other value
// change nothing. False when nothing was set (no such value, the thread is
// not registered, or the system refused).
bool zebSetRenderThreadPriority(DWORD threadId, int32_t priority);

class ZebAsyncRenderThread final : public VxcThread<VxcMutex> {
public:
    static constexpr int32_t kSingleSink = 0;
    static constexpr int32_t kMultipleSinks = 1;

    // Single-sink work; the descriptor may be empty. A null sink is refused
    // (4) before anything is recorded or started.
    ZebAsyncRenderThread(const ZebSinkPtr& sink, const ZebDataDescPtr& descriptor,
                         const ZebRenderContextPtr& context);
    // Multi-sink work (renderType 1).
    ZebAsyncRenderThread(const std::vector<ZebSinkPtr>& sinks,
                         const std::vector<ZebDataDescPtr>& descriptors,
                         const ZebRenderContextPtr& context);
    ~ZebAsyncRenderThread() override;

    int32_t renderType() const { return m_renderType; }
    // For tests of the render-type check.
    void setRenderTypeForTesting(int32_t type) { m_renderType = type; }

protected:
    // Never raises: failures the render did not record yet are recorded in
    // the context, which is then completed.
    void run() override;

private:
    void recordUnlessRecorded(const VxcError& error);

    ZebSinkPtr m_sink;
    ZebDataDescPtr m_descriptor;
    ZebRenderContextPtr m_context;
    std::vector<ZebSinkPtr> m_sinks;
    std::vector<ZebDataDescPtr> m_descriptors;
    int32_t m_renderType;
};
