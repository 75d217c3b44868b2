// The shared part of the "Resample" transform: its attributes, the setup
// that computes the output's coordinate space from them, the choice of the
// input resolution to read for an output resolution, and the input region a
// region of the output needs. Abstract: ZebResampleOperation adds the op
// factory and is the class that is registered and made.
#pragma once

#include "ZebResamplingAttributes.h"
#include "ZebResamplingMode.h"
#include "ZebResamplingType.h"

#include "ZebOperation.h"
#include "ZebSimpleAttribute.h"
#include "ZebValue.h"
#include "ZebXyCoordSpace.h"

#include <cstdint>
#include <iosfwd>

class ZebRegion;

class ZebResampleOperationBase : public ZebOperation {
public:
    // The image input "in" and output "out", the attributes with the
    // defaults of a scaling (width and height 0 in the arbitrary unit, the
    // scale factors given, "fixedScaling" true); a non-null input is
    // connected to the primary input through its output 0.
    ZebResampleOperationBase(const ZebTransformPtr& input, double scaleX, double scaleY,
                             ZebResamplingType::Enum type);
    // The same with a requested size: "fixedScaling" is true exactly when the
    // width is in pixels.
    ZebResampleOperationBase(const ZebTransformPtr& input, const ZebValue& width,
                             const ZebValue& height, ZebResamplingType::Enum type,
                             ZebResamplingMode::Enum mode);
    // After the ZebTransform part was copied (with the attributes) by the
    // most-derived class: the attribute pointers are found again by name.
    ZebResampleOperationBase(const ZebResampleOperationBase& other);
    ~ZebResampleOperationBase() override;

    // Stores the size and mode, reporting each change (so a set-up transform
    // is invalidated); a width in pixels also sets "fixedScaling" true, which
    // is never set false here. A locked attribute fails with 21.
    void setSize(const ZebValue& width, const ZebValue& height, ZebResamplingMode::Enum mode);

    // The output coordinate space from the attributes, after the operation's
    // default setup. 600 when the input's space has no resolutions; failures
    // of the coordinate-space operations end as a bad status (125).
    void setupTransform() override;
    // The region of the primary input that the region of the output needs,
    // at the input resolution chosen for the output's selected pixel counts.
    // 9 for a resampling type outside 0..2, 205 as chooseInputResolution.
    VxcSmartPtr<ZebRegion> getInputRegion(const VxcSmartPtr<ZebRegion>& region, int32_t outputIndex,
                                          int32_t inputIndex) override;
    // The label line, one line per attribute in creation order and "}". A set
    // "interpolationFcn" cannot be written persistently (mode 0: 23); an
    // unset one is left out in mode 0, written in mode 2, written as 0 in
    // the other modes.
    bool writeBody(const void* context, std::ostream& out, int32_t mode) override;

    // The resolution of the primary input to read for an output of w x h
    // pixels: with an arbitrary input resolution, the output's density
    // ("forceResample") or exactly (w, h); otherwise the smallest listed
    // resolution that covers (w, h), or the largest one as pixel counts only
    // when none covers it. 205 "No resolutions available" for an input space
    // without resolutions.
    ZebXyCoordSpace::Resolution chooseInputResolution(uint32_t w, uint32_t h);

protected:
    ZebSimpleAttribute<ZebValue>* m_width = nullptr;
    ZebSimpleAttribute<ZebValue>* m_height = nullptr;
    ZebSimpleAttribute<ZebResamplingType::Enum>* m_resamplingType = nullptr;
    ZebSimpleAttribute<ZebResamplingMode::Enum>* m_mode = nullptr;
    ZebSimpleAttribute<double>* m_sizeScaleX = nullptr;
    ZebSimpleAttribute<double>* m_sizeScaleY = nullptr;
    ZebSimpleAttribute<double>* m_scaleX = nullptr;
    ZebSimpleAttribute<double>* m_scaleY = nullptr;
    ZebSimpleAttribute<bool>* m_fixedScaling = nullptr;
    ZebSimpleAttribute<bool>* m_optimized8bit = nullptr;
    ZebSimpleAttribute<bool>* m_integerMath = nullptr;
    ZebSimpleAttribute<bool>* m_forceResample = nullptr;

    // "interpolationFcn" and "interpolationSize", looked up by name (3 when
    // missing or of another type).
    ZebInterpolationFcn interpolationFcn() const;
    int interpolationSize() const;

private:
    // Creates the fourteen attributes in their creation order.
    void createAttributes(const ZebValue& width, const ZebValue& height,
                          ZebResamplingMode::Enum mode, double scaleX, double scaleY,
                          bool fixedScaling, ZebResamplingType::Enum type);
    void findAttributes();
    void connectInput(const ZebTransformPtr& input);
};
