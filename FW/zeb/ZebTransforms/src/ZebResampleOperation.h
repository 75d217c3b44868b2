// The "Resample" transform: resamples the image on its input to the size
// its attributes ask for, through the resampling op that its op factory
// picks for the data (a caller's kernel, MMX, 8-bit table, fixed-point or
// floating-point).
//
//   ZebTransformPtr resample(new ZebResampleOperation(source, 1.0, ZebResamplingType::BICUBIC));
//   static_cast<ZebResampleOperation&>(*resample).setSize(
//       ZebValue(640, ZEB_UNIT_PIXEL), ZebValue(480, ZEB_UNIT_PIXEL), ZebResamplingMode::SCALEXY);
#pragma once

#include "ZebResampleOperationBase.h"

#include "ZebTransformRegistryEntry.h"

#include <cstdint>

class ZebResampleOperation : public ZebResampleOperationBase {
public:
    // Scales both axes by `scale` ("fixedScaling" true from the start).
    ZebResampleOperation(const ZebTransformPtr& input, double scale, ZebResamplingType::Enum type);
    // Width and height 0 in the arbitrary unit, NEAREST, SCALEXY: what the
    // registry makes, with a null input.
    explicit ZebResampleOperation(const ZebTransformPtr& input);
    ZebResampleOperation(const ZebResampleOperation& other);
    ~ZebResampleOperation() override;

    ZebTransformPtr clone() const override;
    // The base's setup, then the input's element type must be 8-bit
    // unsigned, 16-bit signed or 32-bit float (603 otherwise).
    void setupTransform() override;
    // A new op for the output resolution of the tile id (the flag is not
    // used); see ZebResampleOperationCreateOp.cpp for the rules. 118 for an
    // element type no op serves, 205 from chooseInputResolution.
    ZebImageOpPtr createOp(const ZebTileId& tileId, int32_t flag) override;
};

// "Resample", numbers 2 and 6; made at load.
class ZebResampleOperationRegistryEntry final : public ZebTransformRegistryEntry {
public:
    ZebResampleOperationRegistryEntry();
    ~ZebResampleOperationRegistryEntry() override;

    VxcSmartPtr<ZebTransform> create() const override;
    std::string className() const override;
    int32_t firstNumber() const override { return 2; }
    int32_t secondNumber() const override { return 6; }
};
