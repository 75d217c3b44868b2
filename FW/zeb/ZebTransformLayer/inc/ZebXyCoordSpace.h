// The two-dimensional coordinate space of every image: dimension 0 is the
// horizontal axis "x", dimension 1 the vertical axis "y", each a
// ZebXyDimension with an extent and resolutions, plus one selected
// resolution (the pixel size at which the image is being produced).
//
// A pixel-based space (unit ZEB_UNIT_PIXEL) has one resolution per axis, one
// dot per pixel, and is always selected at its own size; a space in a
// physical or the arbitrary unit has any number of resolutions; a relative
// space (width-relative, height-relative, normalized) has none. The space's
// unit is that of its x dimension. Operations that change several things
// (unit conversions, scaling, lengths, resolution changes) either complete or
// leave the space as it was.
//
// Text form:
//   ZebXyCoordSpace[w=100 pixels, h=50 pixels, ZebXyCoordSpace::Resolution[100,50:1,1/pixel]:
//   sel=ZebXyCoordSpace::Resolution[100,50:1,1/pixel]]
#pragma once

#include "ZebCoordSpace.h"
#include "ZebValueRange.h"
#include "ZebXyDimension.h"

#include <iosfwd>
#include <memory>
#include <vector>

class ZebXyCoordSpace : public ZebCoordSpace {
public:
    // One resolution per axis; all zero (arbitrary) by default.
    struct Resolution {
        Resolution() = default;
        Resolution(const ZebResolution& x_, const ZebResolution& y_) : x(x_), y(y_) {}
        // Neither axis arbitrary.
        bool isComplete() const { return !x.isArbitrary() && !y.isArbitrary(); }

        ZebResolution x;
        ZebResolution y;
    };

    // A pixel space, selected at its size; 407 / 408 for a zero size.
    ZebXyCoordSpace(uint32_t pixelsWide, uint32_t pixelsHigh);
    // A space of a world size: pixels give the pixel space of the rounded
    // size; an absolute unit gives continuous axes without resolutions;
    // 412 / 413 for a size not above 0, 312 for a relative unit.
    ZebXyCoordSpace(const ZebValue& width, const ZebValue& height);
    // The unit square; the 1 x 1 pixel space for ZEB_UNIT_PIXEL.
    explicit ZebXyCoordSpace(int32_t unit);
    // Shares the dimension list, copies the selection; count 0.
    ZebXyCoordSpace(const ZebXyCoordSpace& other);
    ~ZebXyCoordSpace() override;

    VxcSmartPtr<ZebCoordSpace> clone() const override;
    virtual VxcSmartPtr<ZebXyCoordSpace> cloneXy() const;
    std::ostream& print(std::ostream& out) const override;
    // Reads what print writes into this space (dimensions and selection).
    std::istream& read(std::istream& in);

    // Index 0 or 1 converts both axes; further dimensions refuse the pixel
    // and relative units (311).
    void convertDimension(size_t index, int32_t unit) override;
    void convert(int32_t unit) override;
    void scaleDimension(size_t index, double factor) override;
    virtual void scaleDimension(size_t index, double factor, bool keepDensity);
    void scale(double factor) override;
    virtual void scale(double factor, bool keepDensity);
    void translateDimension(size_t index, const ZebValue& delta) override;
    // The x and y dimensions cannot be replaced (9).
    void setDimension(size_t index, const ZebDimension& dimension) override;
    void setDimension(const ZebDimension& dimension) override;
    using ZebCoordSpace::setExtentsBox;

    // Converts the x and y dimensions and the selection; into pixels only
    // with a complete selection (410) from the arbitrary unit (306).
    virtual void convertXy(int32_t unit);
    // Factor 0.0 throws 310.
    virtual void scaleX(double factor, bool keepDensity);
    virtual void scaleY(double factor, bool keepDensity);
    virtual void scaleXY(double factor, bool keepDensity);
    // Factors not above 0.0 throw 310; the origin stays.
    virtual void scaleWidth(double factor, bool keepDensity);
    virtual void scaleHeight(double factor, bool keepDensity);
    virtual void scaleWidthHeight(double factor, bool keepDensity);
    // Exchanges the axes, their resolutions and the selection.
    virtual void transpose();

    const Resolution& selectedResolution() const { return selected; }
    // Moves the origin of axis 0 (x) or 1 (y) to a position in any unit;
    // nothing for a pixel space, 312 for a relative one.
    void setOrigin(int axis, const ZebValue& position);
    // Sets the width (axis 0) or height (axis 1) from a length in any unit.
    void setAxisLength(int axis, const ZebValue& length, bool keepDensity);
    // Re-derives the selected resolution of one axis after its dimension
    // changed.
    void respecifySelected(int axis, bool keepDensity);

    // Resolution entries and the selection.
    size_t numResolutions() const { return xDimension().numResolutions(); }
    void resolutionPixels(size_t index, uint32_t& width, uint32_t& height) const;
    Resolution resolution(size_t index) const;
    void selectDefaultResolution();
    // The first entry that fits (an entry's 0 count fits any); 407 for a
    // zero size, 409 when nothing fits.
    void selectResolution(uint32_t pixelsWide, uint32_t pixelsHigh);
    void selectResolution(const Resolution& resolution);
    bool supportsResolution(uint32_t pixelsWide, uint32_t pixelsHigh) const;
    bool supportsResolution(const Resolution& resolution) const;
    bool supportsArbitraryResolution() const;
    // The largest supported size, 0 on an axis where any count fits; 410
    // without entries.
    void getMaxResolution(uint32_t& width, uint32_t& height) const;
    // A pixel space is resized instead; 407 / 408 for zero counts.
    void addResolution(uint32_t pixelsWide, uint32_t pixelsHigh);
    void addResolution(const Resolution& resolution);
    // Multiplies every entry's pixel counts; a negative factorY stands for
    // factorX. 402 when the selection cannot be reselected.
    void scaleResolution(double factorX, double factorY = -1.0);
    // 312 for a relative space.
    void checkResolutionModifiable() const;
    // Whether the other space's selected pixels are this space's pixels.
    bool isPixelCompatible(const ZebXyCoordSpace& other) const;
    // The resolution that the x (y) dimension completes from a request.
    ZebResolution specifyXResolution(const ZebResolution& request) const;
    ZebResolution specifyYResolution(const ZebResolution& request) const;

    // Spans and ranges along x and y into another unit; the space is never
    // changed. `floorPixels` floors a result in pixels; `pixelCentres` counts
    // the pixels whose centres lie in a range.
    ZebValue convertHorizontal(const ZebValue& value, int32_t unit, bool floorPixels) const;
    ZebValue convertVertical(const ZebValue& value, int32_t unit, bool floorPixels) const;
    ZebValueRange convertHorizontalRange(const ZebValueRange& range, int32_t unit,
                                         bool pixelCentres) const;
    ZebValueRange convertVerticalRange(const ZebValueRange& range, int32_t unit,
                                       bool pixelCentres) const;

    // Spaces for a new size. Resampled: rates kept, pixel counts follow (a
    // pixel size gives a fresh pixel space). Resized: pixel counts kept, rates
    // follow (a pixel space may not change its pixel count: 128).
    VxcSmartPtr<ZebXyCoordSpace> createResampled(const ZebValue& width,
                                                 const ZebValue& height) const;
    VxcSmartPtr<ZebXyCoordSpace> createResized(const ZebValue& width, const ZebValue& height) const;
    VxcSmartPtr<ZebXyCoordSpace> deriveForSize(const ZebValue& width, const ZebValue& height,
                                               bool resample) const;

    const ZebXyDimension& xDimension() const { return axis(0); }
    const ZebXyDimension& yDimension() const { return axis(1); }
    int32_t unit() const { return dimension(0).unit(); }
    bool isPixelBased() const { return unit() == ZEB_UNIT_PIXEL; }
    bool isRelative() const { return zebIsRelativeUnit(unit()); }

private:
    const ZebXyDimension& axis(int index) const;
    ZebXyDimension& mutableAxis(int index);
    ZebResolution& selectedAxis(int index) { return index == 0 ? selected.x : selected.y; }
    void initPixels(uint32_t width, uint32_t height);
    // The pixel density of an axis (and its sample count); texts for 410/403.
    struct Density {
        double dotsPerUnit;
        uint32_t samples;
    };
    Density density(int axis, const char* what) const;
    ZebValue convertSpan(int axis, const ZebValue& value, int32_t unit, bool floorPixels) const;
    ZebValueRange convertRange(int axis, const ZebValueRange& range, int32_t unit,
                               bool pixelCentres) const;
    // Runs `change` so that a failure leaves the space as it was. A shared
    // list is kept by a second holder while the change detaches onto a copy;
    // a private list is changed in place and, on failure, restored in place
    // from the values kept by InPlaceUndo, so it is never copied.
    // `furtherDimensions` tells that the change also touches the dimensions
    // after x and y.
    template <class Change> void changeXy(Change&& change, bool furtherDimensions = false);
    struct InPlaceUndo {
        InPlaceUndo(const ZebXyCoordSpace& space, bool furtherDimensions);
        void restore(ZebXyCoordSpace& space);

        Resolution selected;
        ZebXyDimension x;
        ZebXyDimension y;
        // Clones of the dimensions after x and y, when the change touches
        // them.
        std::vector<std::unique_ptr<ZebDimension>> others;
    };

    Resolution selected;
};

template <class Change> void ZebXyCoordSpace::changeXy(Change&& change, bool furtherDimensions) {
    if (dimensionListHolders() > 1) {
        const Resolution saved = selected;
        try {
            changeAtomically(change);
        } catch (...) {
            selected = saved;
            throw;
        }
        return;
    }
    InPlaceUndo undo(*this, furtherDimensions);
    try {
        change();
    } catch (...) {
        undo.restore(*this);
        throw;
    }
}

std::ostream& operator<<(std::ostream& out, const ZebXyCoordSpace::Resolution& resolution);
// 13 "Invalid ZebXyCoordSpace::Resolution" (stream failed) for bad numbers.
std::istream& operator>>(std::istream& in, ZebXyCoordSpace::Resolution& resolution);
std::ostream& operator<<(std::ostream& out, const ZebXyCoordSpace& space);
// "NULL" for a null pointer.
std::ostream& operator<<(std::ostream& out, const VxcSmartPtr<ZebXyCoordSpace>& space);
// "NULL" leaves the pointer null; anything else is read into a new space.
std::istream& operator>>(std::istream& in, VxcSmartPtr<ZebXyCoordSpace>& space);
