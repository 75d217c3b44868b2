// Coordinate spaces derived for a new image size: resampled (rates kept) and
// resized (pixel counts kept).
#include "ZebXyCoordSpace.h"

#include "ZebError.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// ZebXyDimension raises 405 when a rate or scale gives no samples or too many. Both name and code
// are compared, so the same number from another error source does not match.
bool isZebError405(const VxcError& error) {
    return std::string(error.getName()) == "ZEB" && error.getCode() == 405;
}

// A pixel count: the number truncated toward zero, except that a number
// within the pixel unit's tolerance below the next whole count is that count
// (the resize check accepts 639.9999995 pixels for 640, so plain truncation
// would lose a pixel). A count that is negative or beyond 32 bits is refused
// as an illegal dimension instead of wrapping.
uint32_t pixelCount(double value) {
    double count = std::trunc(value);
    if (ZebValue(value, ZEB_UNIT_PIXEL) == ZebValue(count + 1.0, ZEB_UNIT_PIXEL))
        count += 1.0;
    // The negated test also refuses a value that is not a number, since its comparisons are false.
    // The check must precede the cast, which is undefined for a double outside the target range.
    if (!(count >= 0.0 && count <= 4294967295.0))
        ZEB_THROW(411, "attempt to derive a coordinate space with an illegal pixel count");
    return static_cast<uint32_t>(count);
}

// A number truncated toward zero for a "%d" field, held to the int range.
int printedInt(double value) {
    const double t = std::trunc(value);
    // A value that is not a number fails this comparison too and prints as INT_MIN, so the cast
    // below only sees values an int can hold.
    if (!(t > -2147483648.0))
        return INT_MIN;
    if (t > 2147483647.0)
        return INT_MAX;
    return static_cast<int>(t);
}

} // namespace

VxcSmartPtr<ZebXyCoordSpace> ZebXyCoordSpace::createResampled(const ZebValue& width,
                                                              const ZebValue& height) const {
    // A pixel width starts a new space from the two sizes alone; nothing of this space, such as
    // its resolution entries, is passed on.
    if (width.unit() == ZEB_UNIT_PIXEL)
        return VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(width, height));
    return deriveForSize(width, height, true);
}

VxcSmartPtr<ZebXyCoordSpace> ZebXyCoordSpace::createResized(const ZebValue& width,
                                                            const ZebValue& height) const {
    // Resizing keeps pixel counts, and in a pixel space the count is the size itself, so pixel to
    // pixel is accepted only when both lengths compare equal.
    if (width.unit() == ZEB_UNIT_PIXEL && xDimension().extent().width().unit() == ZEB_UNIT_PIXEL) {
        const ZebValue& X = xDimension().extent().width();
        const ZebValue& Y = yDimension().extent().width();
        if (!(width == X) || !(height == Y)) {
            char text[128];
            std::snprintf(text, sizeof text, "(%d,%d) vs. (%d,%d)", printedInt(width.value()),
                          printedInt(height.value()), printedInt(X.value()), printedInt(Y.value()));
            ZEB_THROW(128,
                      std::string("It is illegal to create a new ZEB_UNIT_PIXEL coordinate space "
                                  "from an old ZEB_UNIT_PIXEL coord space that has a different "
                                  "number of pixels: ") +
                          text);
        }
    }
    return deriveForSize(width, height, false);
}

// Changes a clone, so this space keeps its axes and selection, and they stay available for
// converting the height and copying entries. The unit of the width decides the unit of the new
// space and the branch taken; a height in another unit is converted against the old axes.
VxcSmartPtr<ZebXyCoordSpace>
ZebXyCoordSpace::deriveForSize(const ZebValue& width, const ZebValue& h0, bool resample) const {
    VxcSmartPtr<ZebXyCoordSpace> result = cloneXy();
    ZebXyCoordSpace& space = *result;
    const int32_t o = width.unit();
    // Each new axis goes in before the old one comes out, so the indices shift by one in between:
    // x, old x, old y becomes x, old y, then x, y, old y and finally x, y. Dimensions after the
    // first two keep their places.
    auto replaceAxes = [&space](std::unique_ptr<ZebXyDimension> x,
                                std::unique_ptr<ZebXyDimension> y) {
        space.insertDimension(std::move(x), 0);
        space.removeDimension(1);
        space.insertDimension(std::move(y), 1);
        space.removeDimension(2);
    };

    if (o == ZEB_UNIT_PIXEL) {
        const uint32_t W = pixelCount(width.value());
        ZebValue height = h0;
        if (height.unit() != ZEB_UNIT_PIXEL)
            height = convertVertical(height, ZEB_UNIT_PIXEL, true);
        const uint32_t H = pixelCount(height.value());
        replaceAxes(std::make_unique<ZebXyDimension>("x", W),
                    std::make_unique<ZebXyDimension>("y", H));
        // Must follow the axis swap, because it picks from the entries of the new axes, each of
        // which holds one entry at 1 dot per pixel.
        space.selectDefaultResolution();
        return result;
    }

    if (zebIsRelativeUnit(o)) {
        if (!space.isPixelBased())
            space.selected = Resolution();
        // The requested sizes do not matter here. Both axes ask for length 1, and ZebXyDimension
        // then sets the axis that the unit does not measure to 0.
        replaceAxes(std::make_unique<ZebXyDimension>("x", ZebValue(1.0, o)),
                    std::make_unique<ZebXyDimension>("y", ZebValue(1.0, o)));
        return result;
    }

    const ZebValue height = h0.unit() == o ? h0 : convertVertical(h0, o, true);
    const ZebValue zero(0.0, o);
    if (isPixelBased()) {
        // Going from pixels to a real unit, resampling means 1 dot per new unit, while resizing
        // keeps the selected count. For 640 pixels made 8 units wide, that is 8 samples at rate 1
        // against 640 samples at rate 80. A 405 raised here reaches the caller, unlike in the loop
        // below.
        const ZebResolution xRes =
            resample ? ZebResolution(1.0, o) : ZebResolution(0.0, 0, selected.x.samples());
        const ZebResolution yRes =
            resample ? ZebResolution(1.0, o) : ZebResolution(0.0, 0, selected.y.samples());
        replaceAxes(std::make_unique<ZebXyDimension>("x", zero, width, xRes, false),
                    std::make_unique<ZebXyDimension>("y", zero, height, yRes, false));
        space.selectDefaultResolution();
        return result;
    }

    auto x = std::make_unique<ZebXyDimension>("x", zero, width, false);
    auto y = std::make_unique<ZebXyDimension>("y", zero, height, false);
    // The clone still carries the selection made for the old lengths; it is cleared here and set
    // again at the end if it fits the new axes.
    space.selected = Resolution();
    replaceAxes(std::move(x), std::move(y));
    for (size_t i = 0; i < numResolutions(); ++i) {
        const Resolution entry = resolution(i);
        if (!resample) {
            // Only the count is passed, with a zero rate, so that the rate is worked out from the
            // new length.
            space.addResolution(Resolution(ZebResolution(0.0, 0, entry.x.samples()),
                                           ZebResolution(0.0, 0, entry.y.samples())));
            continue;
        }
        // A kept rate may suit the old size but not the new one: 0.1 dots per unit over 4 units
        // gives no sample and raises 405. Such an entry is left out and the rest are still added;
        // other errors go on to the caller.
        try {
            space.addResolution(Resolution(ZebResolution(entry.x.dpu(), entry.x.unit()),
                                           ZebResolution(entry.y.dpu(), entry.y.unit())));
        } catch (const VxcError& error) {
            if (!isZebError405(error))
                throw;
        }
    }
    if (selected.isComplete()) {
        if (!resample) {
            space.selectResolution(Resolution(ZebResolution(0.0, 0, selected.x.samples()),
                                              ZebResolution(0.0, 0, selected.y.samples())));
        } else {
            // If the old rate gives no valid count at the new size, the new space is returned with
            // no selection.
            try {
                space.selectResolution(
                    Resolution(ZebResolution(selected.x.dpu(), selected.x.unit()),
                               ZebResolution(selected.y.dpu(), selected.y.unit())));
            } catch (const VxcError& error) {
                if (!isZebError405(error))
                    throw;
            }
        }
    }
    return result;
}
