/*
 * Holds a counted reference to a render's context, hands out copies of it and lets it go on
 * destruction.
 */
#include "ZebRenderLocalStorage.h"

#include "ZebRenderContext.h"

ZebRenderLocalStorage::ZebRenderLocalStorage(const VxcSmartPtr<ZebRenderContext>& context)
    : m_context(context) {}

ZebRenderLocalStorage::~ZebRenderLocalStorage() {
    m_spare.release();
    m_context.release();
}

VxcSmartPtr<ZebRenderContext> ZebRenderLocalStorage::getRenderContext() const {
    return m_context;
}
