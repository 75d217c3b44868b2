// The state one transform keeps for one render, made by preRender and
// dropped by postRender: the render's context and one spare slot.
#pragma once

#include "ZebDataDesc.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

class ZebRenderContext;

class ZebRenderLocalStorage : public virtual VxcRefCount<VxcMutex> {
public:
    explicit ZebRenderLocalStorage(const VxcSmartPtr<ZebRenderContext>& context);
    ZebRenderLocalStorage(const ZebRenderLocalStorage&) = delete;
    ZebRenderLocalStorage& operator=(const ZebRenderLocalStorage&) = delete;
    // Releases the slot, then the context.
    virtual ~ZebRenderLocalStorage();

    // The render's context; null for a render that has none.
    VxcSmartPtr<ZebRenderContext> getRenderContext() const;
    // The spare slot, empty at creation; nothing of the framework fills it.
    const ZebDataDescPtr& spareSlot() const { return m_spare; }

private:
    VxcSmartPtr<ZebRenderContext> m_context;
    ZebDataDescPtr m_spare;
};
