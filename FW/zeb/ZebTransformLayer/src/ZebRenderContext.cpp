/*
 * Tracks the state, work count, errors and cancel request of a render under one mutex and reports
 * changes through empty hooks that a derived class can fill. Work is announced with addWork,
 * allWorkAdded closes the total, workDone raises the percentage and renderComplete settles the
 * final state. The hooks run after the lock is released, so they can call back into the context. A
 * cancelled state makes the three work calls throw, which is how a cancel reaches running code.
 */
#include "ZebRenderContext.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"

#include <cstring>
#include <iostream>

constinit const ZebRenderContextPtr zebDefaultRenderContext;

ZebRenderContext::ZebRenderContext() = default;

ZebRenderContext::~ZebRenderContext() = default;

void ZebRenderContext::addWork(uint32_t n) {
    VxcMutexLock guard(m_lock);
    // Tested before the general state check so that a cancel is reported under its own code, which
    // addError recognises.
    if (m_state == RENDER_CANCELLED)
        ZEB_THROW(ZEB_ERR_RENDER_CANCELLED, "Render cancelled during init state");
    if (m_state != RENDER_INIT)
        ZEB_THROW(3, "Invalid rendering state for addWork");
    m_totalWork += n;
}

void ZebRenderContext::allWorkAdded() {
    uint32_t total = 0;
    {
        VxcMutexLock guard(m_lock);
        if (m_state == RENDER_CANCELLED)
            ZEB_THROW(ZEB_ERR_RENDER_CANCELLED, "Render cancelled at completion of init state");
        if (m_state != RENDER_INIT)
            ZEB_THROW(3, "Invalid rendering state for allWorkAdded");
        // From here the total is fixed, because addWork refuses any state but RENDER_INIT.
        m_state = RENDER_IN_PROGRESS;
        total = m_totalWork;
    }
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_RENDER_CONTEXT))
        std::cout << "ALL WORK ADDED " << total << std::endl;
    onAllWorkAdded();
}

void ZebRenderContext::workDone(uint32_t n) {
    bool notify = false;
    uint32_t percent = 0;
    uint32_t done = 0;
    uint32_t total = 0;
    {
        VxcMutexLock guard(m_lock);
        if (m_state == RENDER_CANCELLED)
            ZEB_THROW(ZEB_ERR_RENDER_CANCELLED, "Render cancelled in progress");
        if (m_state != RENDER_IN_PROGRESS)
            ZEB_THROW(3, "Invalid rendering state for workDone");
        m_doneWork += n;
        percent = percentLocked();
        // Only a rise in the whole percentage is reported: with a total of 200 and 0 last
        // reported, the first unit gives 0.5, cut to 0, and the second gives 1 and one
        // onProgress(1).
        if (percent > m_lastPercent) {
            m_lastPercent = percent;
            notify = true;
        }
        done = m_doneWork;
        total = m_totalWork;
    }
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_RENDER_CONTEXT))
        std::cout << "work done " << n << " : " << done << " of " << total << std::endl;
    if (notify)
        onProgress(percent);
}

// The caller must hold m_lock. No work at all counts as 100, extra work is capped at 100 and
// fractions are cut off, so 2 of 3 gives 66.
uint32_t ZebRenderContext::percentLocked() const {
    if (m_totalWork == 0)
        return 100;
    double percent = static_cast<double>(m_doneWork) / static_cast<double>(m_totalWork) * 100.0;
    if (percent > 100.0)
        percent = 100.0;
    return static_cast<uint32_t>(percent);
}

uint32_t ZebRenderContext::percentDone() const {
    VxcMutexLock guard(m_lock);
    return percentLocked();
}

// A cancellation is neither stored nor passed to onError. Other errors are stored even after a
// cancel, but they do not replace the cancelled state.
void ZebRenderContext::addError(const VxcError& error) {
    if (std::strcmp(error.getName(), "ZEB") == 0 && error.getCode() == ZEB_ERR_RENDER_CANCELLED)
        return;
    {
        VxcMutexLock guard(m_lock);
        if (m_state != RENDER_CANCELLED && m_state != RENDER_CANCELLED_DONE)
            m_state = RENDER_ERROR;
        m_errors.push_back(error);
    }
    onError(error);
}

void ZebRenderContext::renderComplete() {
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_RENDER_CONTEXT)) {
        uint32_t done = 0;
        uint32_t total = 0;
        {
            VxcMutexLock guard(m_lock);
            done = m_doneWork;
            total = m_totalWork;
        }
        std::cout << "ALL work done " << done << " of " << total << std::endl;
    }
    {
        VxcMutexLock guard(m_lock);
        // A requested cancel wins over an error in the final state; the errors remain available
        // from getErrors().
        if (m_cancelRequested)
            m_state = RENDER_CANCELLED_DONE;
        else if (m_state != RENDER_ERROR)
            m_state = RENDER_DONE;
    }
    onComplete();
}

ZebRenderState ZebRenderContext::state() const {
    VxcMutexLock guard(m_lock);
    return m_state;
}

std::vector<VxcError> ZebRenderContext::getErrors() const {
    VxcMutexLock guard(m_lock);
    return m_errors;
}

bool ZebRenderContext::cancelRequested() const {
    VxcMutexLock guard(m_lock);
    return m_cancelRequested;
}

void ZebRenderContext::onAllWorkAdded() {}

void ZebRenderContext::onProgress(uint32_t) {}

void ZebRenderContext::onError(const VxcError&) {}

void ZebRenderContext::onComplete() {}

// Nothing is interrupted here: the render notices at its next addWork, allWorkAdded or workDone.
void ZebRenderContext::requestCancel() {
    VxcMutexLock guard(m_lock);
    m_cancelRequested = true;
    m_state = RENDER_CANCELLED;
}

void ZebRenderContext::setPriority(int32_t priority) {
    m_priority = priority;
    m_hasPriority = true;
}
