// A factory of the factory registry: a counted object with one creation
// operation.
#pragma once

#include "MdkObject.h"

class MdkFactory : public MdkObject {
public:
    ~MdkFactory() override;
    // A new object with no reference taken yet, or null.
    virtual MdkObject* create() = 0;
};

using MdkFactoryPtr = VxcSmartPtr<MdkFactory>;
