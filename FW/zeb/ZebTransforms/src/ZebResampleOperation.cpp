/*
 * Makes the resampling base a concrete transform that can be cloned and created through the
 * registry. The constructors choose starting values for the base's attributes, and the setup lets
 * the base work out the output's geometry before it checks the input's element type.
 */
#include "ZebResampleOperation.h"

#include "ZebCoreMiscFunctions.h"

#include "VxcTypeName.h"

#include <typeinfo>

ZebResampleOperation::ZebResampleOperation(const ZebTransformPtr& input, double scale,
                                           ZebResamplingType::Enum type)
    : ZebResampleOperationBase(input, scale, scale, type) {}

// With sizes of 0 the setup follows the input's extent, and as their unit is not pixels,
// "fixedScaling" starts false.
ZebResampleOperation::ZebResampleOperation(const ZebTransformPtr& input)
    : ZebResampleOperationBase(input, ZebValue(0.0, ZEB_UNIT_ARBITRARY),
                               ZebValue(0.0, ZEB_UNIT_ARBITRARY), ZebResamplingType::NEAREST,
                               ZebResamplingMode::SCALEXY) {}

ZebResampleOperation::ZebResampleOperation(const ZebResampleOperation& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebResampleOperationBase(other) {}

ZebResampleOperation::~ZebResampleOperation() = default;

ZebTransformPtr ZebResampleOperation::clone() const {
    return ZebTransformPtr(new ZebResampleOperation(*this));
}

void ZebResampleOperation::setupTransform() {
    // The base goes first because it settles whether the input is usable; the type is checked just
    // when the status is still good.
    ZebResampleOperationBase::setupTransform();
    if (statusGoodFlag())
        isTypeswitchInput(-1);
}

namespace {

const char kShortName[] = "Resample";

} // namespace

ZebResampleOperationRegistryEntry::ZebResampleOperationRegistryEntry()
    : ZebTransformRegistryEntry(ZebDemangledName(vxcTypeName(typeid(ZebResampleOperation))),
                                kShortName) {}

ZebResampleOperationRegistryEntry::~ZebResampleOperationRegistryEntry() = default;

VxcSmartPtr<ZebTransform> ZebResampleOperationRegistryEntry::create() const {
    return VxcSmartPtr<ZebTransform>(new ZebResampleOperation(ZebTransformPtr()));
}

std::string ZebResampleOperationRegistryEntry::className() const {
    return ZebDemangledName(vxcTypeName(typeid(ZebResampleOperation)));
}

namespace {

const ZebResampleOperationRegistryEntry registryEntry;

} // namespace
