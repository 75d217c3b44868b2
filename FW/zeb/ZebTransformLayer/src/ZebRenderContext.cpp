#include "ZebRenderContext.h"

ZebRenderContext::ZebRenderContext() = default;

ZebRenderContext::~ZebRenderContext() = default;

void ZebRenderContext::addError(const VxcError& error) {
    m_errors.push_back(error);
}
