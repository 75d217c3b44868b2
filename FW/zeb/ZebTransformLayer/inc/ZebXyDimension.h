// The axis kind of two-dimensional coordinate spaces: a dimension with the
// list of resolutions at which the axis can be sampled. In pixels the list
// is exactly one resolution (1.0 dot per pixel, samples = width); in a
// relative unit it is empty. Entries are complete or arbitrary.
//
// Extent changes re-derive the entries: keeping their rates (the sample
// counts follow the new width) when `keepDensity` is true or the dimension is
// in pixels, keeping their sample counts (the rates follow) otherwise. Every
// operation either completes or leaves the dimension as it was.
#pragma once

#include "ZebDimension.h"
#include "ZebResolution.h"

#include <vector>

class ZebXyDimension : public ZebDimension {
public:
    ZebXyDimension(const std::string& name, uint32_t count);
    ZebXyDimension(const std::string& name, const ZebValue& width);
    ZebXyDimension(const std::string& name, const ZebValue& origin, const ZebValue& width,
                   bool discrete);
    // In pixels the resolution must stand for one dot per pixel (312); in a
    // relative unit no resolution is allowed (312); otherwise it is completed
    // and becomes the only entry.
    ZebXyDimension(const std::string& name, const ZebValue& origin, const ZebValue& width,
                   const ZebResolution& resolution, bool discrete);
    ZebXyDimension(const ZebXyDimension&) = default;
    ZebXyDimension& operator=(const ZebXyDimension&) = default;
    ~ZebXyDimension() override;

    std::unique_ptr<ZebDimension> clone() const override;
    void convert(int32_t unit) override;
    void setWidth(const ZebValue& width) override;
    void setExtent(const ZebValueRange& range) override;
    void scale(double factor) override;
    virtual void setWidth(const ZebValue& width, bool keepDensity);
    virtual void setExtent(const ZebValueRange& range, bool keepDensity);
    virtual void scale(double factor, bool keepDensity);

    size_t numResolutions() const { return m_resolutions.size(); }
    // 7 for an index not below numResolutions().
    const ZebResolution& resolution(size_t index) const;
    // The resolution completed against this dimension: arbitrary stays
    // arbitrary; a rate gets floor(w x d - 0.5) + 1 samples (405 when that is
    // not a positive 32-bit count); samples only get samples / w.
    ZebResolution specify(const ZebResolution& resolution) const;
    // Refused (312) for relative units and, in pixels, for anything but a
    // first 1.0-dot-per-pixel entry.
    void addResolution(const ZebResolution& resolution);
    // Refused (312) in pixels when the list is not empty.
    void clearResolutions();
    // Every non-arbitrary entry gets floor(factor x samples) samples and its
    // rate recomputed (310 for a factor not above 0, 405 when a count becomes
    // 0); in pixels the dimension itself is scaled.
    void scaleSamples(double factor);

private:
    void applyRelativeWidthRule();
    void setPixelResolution();
    void rederive(bool keepRates);
    static ZebResolution specifyAgainst(const ZebResolution& resolution,
                                        const ZebValueRange& extent, const std::string& name);

    std::vector<ZebResolution> m_resolutions;
};
