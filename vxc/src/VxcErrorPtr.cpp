/*
 * Keeps a counted hold on an error; release clears the pointer first, then deletes on the last
 * hold.
 */
#include "VxcErrorPtr.h"

VxcErrorPtr& VxcErrorPtr::operator=(VxcError* error) {
    if (error == m_error)
        return *this;
    release();
    m_error = error;
    if (m_error)
        m_error->addHold();
    return *this;
}

void VxcErrorPtr::release() {
    VxcError* held = m_error;
    m_error = nullptr;
    if (held && held->dropHold())
        delete held;
}
