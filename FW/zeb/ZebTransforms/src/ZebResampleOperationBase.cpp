/*
 * Turns the size, mode and scale attributes into the output's coordinate space, and maps regions
 * of the output back to the input. The constructors create the attributes, a copy finds them again
 * by name, and the members are shortcuts to them. setupTransform has to run before regions are
 * mapped, since it puts the new space on the output. getInputRegion then asks
 * chooseInputResolution which input resolution to read and lets the resampling op's class work out
 * the rectangle needed there.
 */
#include "ZebResampleOperationBase.h"

#include "ZebResampleOpBase.h"
#include "ZebResampleUserOp.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebXyRegion.h"

#include "ZebError.h"

#include "VxcEnv.h"

#include <ostream>

ZebResampleOperationBase::ZebResampleOperationBase(const ZebTransformPtr& input, double scaleX,
                                                   double scaleY, ZebResamplingType::Enum type)
    : ZebOperation("in", "out") {
    // Sizes of 0 and fixed scaling let the scale act in the setup. With a scale of 0.5, an input
    // 800 pixels wide gives 400 pixels, while an input measured in another unit keeps its extent
    // and has its resolution scaled by 0.5.
    createAttributes(ZebValue(0.0, ZEB_UNIT_ARBITRARY), ZebValue(0.0, ZEB_UNIT_ARBITRARY),
                     ZebResamplingMode::SCALEXY, scaleX, scaleY, true, type);
    connectInput(input);
}

ZebResampleOperationBase::ZebResampleOperationBase(const ZebTransformPtr& input,
                                                   const ZebValue& width, const ZebValue& height,
                                                   ZebResamplingType::Enum type,
                                                   ZebResamplingMode::Enum mode)
    : ZebOperation("in", "out") {
    // The width's unit alone decides on fixed scaling, here as in setSize; the height's unit is
    // not looked at.
    createAttributes(width, height, mode, 1.0, 1.0, width.unit() == ZEB_UNIT_PIXEL, type);
    connectInput(input);
}

ZebResampleOperationBase::ZebResampleOperationBase(const ZebResampleOperationBase& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other) {
    // The members must point at this copy's attributes, not at those of the other transform, whose
    // later changes would otherwise show here.
    findAttributes();
}

ZebResampleOperationBase::~ZebResampleOperationBase() = default;

void ZebResampleOperationBase::createAttributes(const ZebValue& width, const ZebValue& height,
                                                ZebResamplingMode::Enum mode, double scaleX,
                                                double scaleY, bool fixedScaling,
                                                ZebResamplingType::Enum type) {
    // Creation order is the order of the text form.
    m_width = ZebSimpleAttribute<ZebValue>::create("width", width, this).get();
    m_height = ZebSimpleAttribute<ZebValue>::create("height", height, this).get();
    m_mode = ZebSimpleAttribute<ZebResamplingMode::Enum>::create("mode", mode, this).get();
    // The size scales start at 1 whatever scale the caller gave; that one goes to "scaleX" and
    // "scaleY".
    m_sizeScaleX = ZebSimpleAttribute<double>::create("sizeScaleX", 1.0, this).get();
    m_sizeScaleY = ZebSimpleAttribute<double>::create("sizeScaleY", 1.0, this).get();
    m_scaleX = ZebSimpleAttribute<double>::create("scaleX", scaleX, this).get();
    m_scaleY = ZebSimpleAttribute<double>::create("scaleY", scaleY, this).get();
    m_fixedScaling = ZebSimpleAttribute<bool>::create("fixedScaling", fixedScaling, this).get();
    m_optimized8bit = ZebSimpleAttribute<bool>::create("optimized8bit", true, this).get();
    // The default is read from the environment's switch when the transform is made, and a copy
    // keeps the attribute it was given.
    m_integerMath =
        ZebSimpleAttribute<bool>::create("integerMath", vxcIntegerKernelEnabled() != 0, this).get();
    // No member is kept for the two interpolation attributes; their getters look them up by name
    // at each call.
    ZebSimpleAttribute<ZebInterpolationFcn>::create("interpolationFcn", nullptr, this);
    ZebSimpleAttribute<int>::create("interpolationSize", 0, this);
    m_forceResample = ZebSimpleAttribute<bool>::create("forceResample", false, this).get();
    m_resamplingType =
        ZebSimpleAttribute<ZebResamplingType::Enum>::create("resamplingType", type, this).get();
}

// Names and value types have to match createAttributes exactly, so an attribute renamed or retyped
// there must be changed here too.
void ZebResampleOperationBase::findAttributes() {
    m_width = ZebSimpleAttribute<ZebValue>::find(*this, "width").get();
    m_height = ZebSimpleAttribute<ZebValue>::find(*this, "height").get();
    m_resamplingType =
        ZebSimpleAttribute<ZebResamplingType::Enum>::find(*this, "resamplingType").get();
    m_mode = ZebSimpleAttribute<ZebResamplingMode::Enum>::find(*this, "mode").get();
    m_sizeScaleX = ZebSimpleAttribute<double>::find(*this, "sizeScaleX").get();
    m_sizeScaleY = ZebSimpleAttribute<double>::find(*this, "sizeScaleY").get();
    m_scaleX = ZebSimpleAttribute<double>::find(*this, "scaleX").get();
    m_scaleY = ZebSimpleAttribute<double>::find(*this, "scaleY").get();
    m_fixedScaling = ZebSimpleAttribute<bool>::find(*this, "fixedScaling").get();
    m_optimized8bit = ZebSimpleAttribute<bool>::find(*this, "optimized8bit").get();
    m_integerMath = ZebSimpleAttribute<bool>::find(*this, "integerMath").get();
    m_forceResample = ZebSimpleAttribute<bool>::find(*this, "forceResample").get();
}

// A null input is allowed and leaves the connection open, which is how the registry's instance
// starts.
void ZebResampleOperationBase::connectInput(const ZebTransformPtr& input) {
    if (input)
        connectPrimaryInput(input->getOutputCP(0));
}

// A non-null result means that the caller's own kernel is in use, and getInputRegion then follows
// the user op's rule.
ZebInterpolationFcn ZebResampleOperationBase::interpolationFcn() const {
    return ZebSimpleAttribute<ZebInterpolationFcn>::find(*this, "interpolationFcn")->get();
}

int ZebResampleOperationBase::interpolationSize() const {
    return ZebSimpleAttribute<int>::find(*this, "interpolationSize")->get();
}

void ZebResampleOperationBase::setSize(const ZebValue& width, const ZebValue& height,
                                       ZebResamplingMode::Enum mode) {
    // getMutable hands out the stored value for writing in place, so the change has to be
    // announced by hand with changed().
    m_width->getMutable() = width;
    m_width->changed();
    m_height->getMutable() = height;
    m_height->changed();
    m_mode->set(mode);
    // Without the flag the setup would read a pixel size as mere proportions. The flag is raised
    // here but not lowered, so it stays true after a later call with another unit.
    if (width.unit() == ZEB_UNIT_PIXEL)
        m_fixedScaling->set(true);
}

namespace {

bool isRelative(int32_t unit) {
    return unit == ZEB_UNIT_WIDTH_RELATIVE || unit == ZEB_UNIT_HEIGHT_RELATIVE ||
           unit == ZEB_UNIT_NORMALIZED;
}

} // namespace

void ZebResampleOperationBase::setupTransform() {
    // The lines below read the input and output spaces, so they have to wait until the base setup
    // has succeeded.
    ZebOperation::setupTransform();
    if (!statusGoodFlag())
        return;

    const VxcSmartPtr<ZebXyCoordSpace> inputSpace = primaryImageInput()->getCoordSpace();
    if (inputSpace->numResolutions() == 0) {
        setStatusBad(ZebError(600, "There are no available resolutions in ZebResampleOperation",
                              zebSourceName(__FILE__), __LINE__));
        return;
    }
    const VxcSmartPtr<ZebXyCoordSpace> outputSpace = primaryImageOutput()->getCoordSpace();

    // These are working copies. The attributes keep what the caller asked for, so a second setup
    // starts from the same request and not from an earlier result.
    ZebValue W = m_width->get();
    ZebValue H = m_height->get();

    // A size of 0 follows the input's extent, scaled.
    if (W.value() == 0.0) {
        // In a pixel space the extent is itself the sample count, so "scaleX" applies at once. In
        // other units "sizeScaleX" changes the size, and "scaleX" can act on the resolution
        // further down.
        const ZebValue& extent = outputSpace->xDimension().extent().width();
        const double factor =
            extent.unit() == ZEB_UNIT_PIXEL ? m_scaleX->get() : m_sizeScaleX->get();
        W = ZebValue(extent.value() * factor, extent.unit());
    }
    if (H.value() == 0.0) {
        // The axes are handled separately, so a height of 0 does not follow a given width. An 800
        // by 600 pixel input with width 400, height 0 and "scaleY" 1 gives 400 by 600 here; SHRINK
        // then brings the height to 300.
        const ZebValue& extent = outputSpace->yDimension().extent().width();
        const double factor =
            extent.unit() == ZEB_UNIT_PIXEL ? m_scaleY->get() : m_sizeScaleY->get();
        H = ZebValue(extent.value() * factor, extent.unit());
    }

    // Pixel sizes without fixed scaling only give proportions.
    if (W.unit() == ZEB_UNIT_PIXEL && !m_fixedScaling->get()) {
        // The numbers stay and just the unit changes, for both axes on the strength of the width's
        // unit. A width of 0 that took over a pixel extent above is caught as well.
        W = ZebValue(W.value(), ZEB_UNIT_ARBITRARY);
        H = ZebValue(H.value(), ZEB_UNIT_ARBITRARY);
    }

    // Relative sizes are made absolute before the ratios and the final unit test need them. As
    // this comes after the step above, a relative size in a pixel space becomes pixels and stays
    // so even without fixed scaling.
    if (isRelative(W.unit()))
        W = outputSpace->convertHorizontal(W, outputSpace->xDimension().unit(), true);
    if (isRelative(H.unit()))
        H = outputSpace->convertVertical(H, outputSpace->yDimension().unit(), true);

    const ZebResamplingMode::Enum mode = m_mode->get();
    if (mode == ZebResamplingMode::EXTEND || mode == ZebResamplingMode::SHRINK) {
        // The ratio below means something only when both sides are in one unit.
        H = ZebValue(H, W.unit());
        const double requested = W.value() / H.value();
        const double input = inputSpace->xDimension().extent().width().value() /
                             inputSpace->yDimension().extent().width().value();
        // The input is wider in shape than the request. For an 800 by 600 input and a request of
        // 400 by 400, EXTEND widens to about 533 by 400, which covers the request, and SHRINK
        // lowers to 400 by 300, which fits inside it.
        if (input > requested) {
            if (mode == ZebResamplingMode::EXTEND)
                W = ZebValue(H.value() * input, H.unit());
            else
                H = ZebValue(W.value() / input, W.unit());
        } else if (input < requested) {
            // The mirror case: a 600 by 800 input and the same request give 400 by about 533 for
            // EXTEND and 300 by 400 for SHRINK. Equal ratios need no change.
            if (mode == ZebResamplingMode::EXTEND)
                H = ZebValue(W.value() / input, W.unit());
            else
                W = ZebValue(H.value() * input, H.unit());
        }
    }

    VxcSmartPtr<ZebXyCoordSpace> newSpace;
    // A size in pixels fixes the number of samples directly. Any other unit fixes just the extent,
    // and the resolution has to be settled separately.
    if (W.unit() == ZEB_UNIT_PIXEL) {
        newSpace = outputSpace->createResampled(W, H);
    } else {
        newSpace = outputSpace->createResized(W, H);
        if (m_fixedScaling->get())
            newSpace->scaleResolution(m_scaleX->get(), m_scaleY->get());
        else
            newSpace->addResolution(ZebXyCoordSpace::Resolution());
    }
    primaryImageOutput()->setCoordSpace(newSpace);
}

// Picks the input resolution to read for an output of w by h samples: the smallest listed one that
// covers both axes, or the largest when none does. An input that can deliver any resolution is
// asked for the size itself.
ZebXyCoordSpace::Resolution ZebResampleOperationBase::chooseInputResolution(uint32_t w,
                                                                            uint32_t h) {
    const VxcSmartPtr<ZebXyCoordSpace> inputSpace = primaryImageInput()->getCoordSpace();
    const ZebResolution wide(0.0, ZEB_UNIT_ARBITRARY, w);
    const ZebResolution high(0.0, ZEB_UNIT_ARBITRARY, h);

    if (inputSpace->supportsArbitraryResolution()) {
        const ZebXyCoordSpace::Resolution in(inputSpace->specifyXResolution(wide),
                                             inputSpace->specifyYResolution(high));
        // The input can render the wanted size by itself, so there is nothing left to resample
        // unless "forceResample" insists.
        if (!m_forceResample->get())
            return in;
        // The input is read at the output's density; the op resamples.
        const VxcSmartPtr<ZebXyCoordSpace> outputSpace = primaryImageOutput()->getCoordSpace();
        const ZebXyCoordSpace::Resolution out(outputSpace->specifyXResolution(wide),
                                              outputSpace->specifyYResolution(high));
        const bool sameUnits = out.x.unit() == in.x.unit();
        auto axis = [&](const ZebResolution& o, const ZebResolution& i, const ZebValue& extent) {
            const double density = sameUnits ? o.dpu() : o.dotsPerUnit(i.unit());
            // The output's density is laid over the input's own extent, so the count can differ
            // from w or h. It is cut to a whole number: an extent of 8.27 at 72 samples per unit
            // is 595.44, hence 595.
            return ZebResolution(density, i.unit(),
                                 static_cast<uint32_t>(extent.value() * density));
        };
        return ZebXyCoordSpace::Resolution(
            axis(out.x, in.x, inputSpace->xDimension().extent().width()),
            axis(out.y, in.y, inputSpace->yDimension().extent().width()));
    }

    const size_t count = inputSpace->numResolutions();
    bool found = false;
    size_t taken = 0;
    uint32_t takenW = 0, takenH = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = 0, q = 0;
        inputSpace->resolutionPixels(i, p, q);
        // Both axes must reach the request, since a resolution short on one of them would have to
        // be enlarged there.
        if (p < w || q < h)
            continue;
        // Areas in 64 bits: two 32-bit counts may not multiply in 32.
        const bool smaller =
            (p < takenW && q < takenH) || uint64_t{p} * q < uint64_t{takenW} * takenH;
        // The first fit is taken without comparison, as the zero sizes before it would beat
        // everything. Later ones must be strictly smaller, so the earlier of two equals stays. For
        // 300 by 200 out of 1600 by 1200, 800 by 600, 400 by 300 and 200 by 150, the choice is 400
        // by 300.
        if (!found || smaller) {
            found = true;
            taken = i;
            takenW = p;
            takenH = q;
        }
    }
    if (found)
        return inputSpace->resolution(taken);
    if (count == 0)
        ZEB_THROW(205, "No resolutions available");
    // Every listed resolution is too small on some axis, so the largest is read and the op has to
    // enlarge. The result carries sample counts with a density of 0; getInputRegion uses the
    // counts alone.
    uint32_t maxW = 0, maxH = 0;
    inputSpace->getMaxResolution(maxW, maxH);
    return ZebXyCoordSpace::Resolution(ZebResolution(0.0, ZEB_UNIT_ARBITRARY, maxW),
                                       ZebResolution(0.0, ZEB_UNIT_ARBITRARY, maxH));
}

VxcSmartPtr<ZebRegion>
ZebResampleOperationBase::getInputRegion(const VxcSmartPtr<ZebRegion>& region, int32_t outputIndex,
                                         int32_t inputIndex) {
    // A null region fails the cast too and ends in the same error.
    auto* xy = dynamic_cast<ZebXyRegion*>(region.get());
    if (!xy)
        ZEB_THROW(2, "The region given to getInputRegion of " + label() + "(" + className() +
                         ") is not a ZebXyRegion");
    const ZebXyCoordSpace::Resolution& selected = xy->getCoordSpace()->selectedResolution();
    const int32_t outW = static_cast<int32_t>(selected.x.samples());
    const int32_t outH = static_cast<int32_t>(selected.y.samples());
    // The choice depends on the whole output's size, not on the requested rectangle, so all
    // regions at one output resolution read from the same input resolution.
    const ZebXyCoordSpace::Resolution input =
        chooseInputResolution(selected.x.samples(), selected.y.samples());
    const int32_t inW = static_cast<int32_t>(input.x.samples());
    const int32_t inH = static_cast<int32_t>(input.y.samples());
    const ZebPixelRect outRect = xy->pixelRect();

    ZebPixelRect inRect;
    // The caller's kernel brings its own support, used for both axes, while the built-in kernels
    // are told apart by resampling type. The rectangle must follow the kernel in use, or the op
    // would lack input pixels at the region's edges.
    if (interpolationFcn()) {
        const int32_t support = interpolationSize();
        inRect = ZebResampleUserOp::inputRect(inW, inH, outW, outH, support, support, outRect);
    } else {
        inRect =
            ZebResampleOpBase::inputRect(inW, inH, outW, outH, m_resamplingType->get(), outRect);
    }

    // The work is done on a clone, so the caller's region keeps its space and rectangle.
    VxcSmartPtr<ZebRegion> copy = xy->clone();
    auto* result = static_cast<ZebXyRegion*>(copy.get());
    // The order matters: the resolution is selected within the input's space, and the rectangle is
    // counted in the pixels of that resolution.
    result->setCoordSpace(primaryImageInput()->getCoordSpace());
    result->selectResolution(inW, inH);
    result->setPixelRect(inRect);
    return copy;
}

// Writes the label, the attributes in their order and the closing brace; the opening brace has to
// be in the stream already.
bool ZebResampleOperationBase::writeBody(const void* context, std::ostream& out, int32_t mode) {
    out << "label = \"" << label() << "\"" << std::endl;
    for (int32_t i = 0; i < numAttributes(); ++i) {
        const ZebAttributePtr attribute = getAttribute(i);
        if (attribute->name() == "interpolationFcn") {
            const bool set = interpolationFcn() != nullptr;
            // In mode 0 an unset kernel is left out altogether. A set one raises error 23 after
            // the label and the attributes before it have been written, so the stream then holds a
            // partial text.
            if (mode == 0) {
                // A code address means nothing to a later reader.
                if (set)
                    ZEB_THROW(23, "Error attempting to write non-persistent attribute " +
                                      attribute->name() + " of " + className());
                continue;
            }
            // Modes other than 0 and 2 print 0 even when a kernel is set; mode 2 goes on to print
            // the attribute's value like the others.
            if (mode != 2) {
                out << "\t" << attribute->name() << " = 0 ;" << std::endl;
                continue;
            }
        }
        out << "\t" << attribute->name() << " = ";
        attribute->write(out);
        out << " ;" << std::endl;
    }
    out << "}" << std::endl;
    return true;
}
