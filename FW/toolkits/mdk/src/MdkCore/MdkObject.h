// The base of the toolkit's counted objects that factories make: a
// reference count and a virtual destructor.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

class MdkObject : public VxRefCount<VxMutex> {
public:
    MdkObject() = default;
    MdkObject(const MdkObject&) = delete;
    MdkObject& operator=(const MdkObject&) = delete;
    virtual ~MdkObject();
};

using MdkObjectPtr = VxcSmartPtr<MdkObject>;
