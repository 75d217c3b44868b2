// The counted holder of a heap-allocated VxcError; the last holder to let go
// deletes the error.
#pragma once

#include "VxcError.h"

class VxcErrorPtr {
public:
    VxcErrorPtr(VxcError* error = nullptr) : m_error(error) {
        if (m_error)
            m_error->addHold();
    }
    VxcErrorPtr(const VxcErrorPtr& other) : VxcErrorPtr(other.m_error) {}
    VxcErrorPtr& operator=(const VxcErrorPtr& other) { return *this = other.m_error; }
    VxcErrorPtr& operator=(VxcError* error);
    ~VxcErrorPtr() { release(); }

    void release();
    VxcError* get() const { return m_error; }
    VxcError* operator->() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }

private:
    VxcError* m_error;
};
