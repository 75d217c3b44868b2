// The shared bookkeeping of one render: collects the errors that occur.
#pragma once

#include "VxcError.h"
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <vector>

class ZebRenderContext : public virtual VxcRefCount<VxcMutex> {
public:
    ZebRenderContext();
    ZebRenderContext(const ZebRenderContext&) = delete;
    ZebRenderContext& operator=(const ZebRenderContext&) = delete;
    virtual ~ZebRenderContext();

    // Records a copy of the error.
    void addError(const VxcError& error);
    const std::vector<VxcError>& getErrors() const { return m_errors; }

private:
    std::vector<VxcError> m_errors;
};
