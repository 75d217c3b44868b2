/*
 * Keeps one axis of a two-dimensional space together with the resolutions it can be sampled at.
 * Entries that are not arbitrary pass through specifyAgainst, which ties rate, sample count and
 * axis length together, so a change of length or unit has to derive them again. Three kinds of
 * axis follow different rules: a pixel axis holds a single entry at 1 dot per pixel, a relative
 * axis accepts no entries, and other axes may hold several. Changes of length, origin or unit are
 * made on a copy of the object that is moved back after the last step succeeds.
 */
#include "ZebXyDimension.h"

#include "ZebError.h"

#include <cmath>
#include <cstdio>
#include <sstream>

ZebXyDimension::ZebXyDimension(const std::string& name, uint32_t count)
    : ZebDimension(name, count) {
    setPixelResolution();
}

ZebXyDimension::ZebXyDimension(const std::string& name, const ZebValue& width)
    : ZebDimension(name, width) {
    // Runs after the base constructor because it overrides the width just given: in a relative
    // unit the length is fixed by the axis name.
    applyRelativeWidthRule();
    if (isPixel())
        setPixelResolution();
}

ZebXyDimension::ZebXyDimension(const std::string& name, const ZebValue& origin,
                               const ZebValue& width, bool discrete)
    : ZebDimension(name, origin, width, discrete) {
    applyRelativeWidthRule();
    if (isPixel())
        setPixelResolution();
}

ZebXyDimension::ZebXyDimension(const std::string& name, const ZebValue& origin,
                               const ZebValue& width, const ZebResolution& resolution,
                               bool discrete)
    : ZebDimension(name, origin, width, discrete) {
    if (isPixel()) {
        // A given count must equal the truncated width and then decides alone; the rate is looked
        // at only when the count is 0. For a width of 640, either 640 samples or a rate of 1.0 is
        // accepted.
        const bool onePerPixel =
            resolution.samples() != 0
                ? static_cast<double>(resolution.samples()) == std::trunc(width.value())
                : resolution.dpu() == 1.0;
        if (!onePerPixel)
            ZEB_THROW(312, "Cannot construct ZebXyDimension with pixel based coords and resolution "
                           "!= 1.0 dpu");
        setPixelResolution();
        return;
    }
    if (isRelative())
        ZEB_THROW(312, "Cannot construct ZebXyDimension based on relative unit of measure AND "
                       "define resolution information");
    // Goes through specify so that the stored entry has both rate and count, unless it is
    // arbitrary.
    m_resolutions.push_back(specify(resolution));
}

ZebXyDimension::~ZebXyDimension() = default;

std::unique_ptr<ZebDimension> ZebXyDimension::clone() const {
    return std::make_unique<ZebXyDimension>(*this);
}

void ZebXyDimension::setPixelResolution() {
    // The sample count is the pixel width; a width beyond a 32-bit count is
    // refused instead of wrapping.
    const double width = extent().width().value();
    if (!(width >= 0.0 && width <= 4294967295.0))
        ZEB_THROW(411, "illegal dimension length for a pixel based dimension object");
    m_resolutions.clear();
    m_resolutions.emplace_back(1.0, ZEB_UNIT_PIXEL, static_cast<uint32_t>(width));
}

// A relative unit measures one axis by itself, so that axis has length 1 and the other 0;
// normalized gives 1 to both. The choice rests on the names "x" and "y", and an axis with another
// name gets 0. Units that are not relative are left alone.
void ZebXyDimension::applyRelativeWidthRule() {
    double width;
    switch (unit()) {
    case ZEB_UNIT_WIDTH_RELATIVE:
        width = name() == "x" ? 1.0 : 0.0;
        break;
    case ZEB_UNIT_HEIGHT_RELATIVE:
        width = name() == "y" ? 1.0 : 0.0;
        break;
    case ZEB_UNIT_NORMALIZED:
        width = name() == "x" || name() == "y" ? 1.0 : 0.0;
        break;
    default:
        return;
    }
    mutableExtent().setWidth(ZebValue(width, unit()));
}

const ZebResolution& ZebXyDimension::resolution(size_t index) const {
    if (index >= m_resolutions.size()) {
        ZEB_THROW(7, "index value " + std::to_string(index) +
                         " passed to ZebXyDimension::resolution(), but object " + "has only " +
                         std::to_string(m_resolutions.size()) + " resolution entries");
    }
    return m_resolutions[index];
}

ZebResolution ZebXyDimension::specify(const ZebResolution& resolution) const {
    return specifyAgainst(resolution, extent(), name());
}

// Completes a request against an axis length. A rate is converted to the axis unit and yields the
// count; failing that, the count yields the rate, so 640 samples over 8 units become 80 dots per
// unit. If a request has both, the rate decides and the given count is ignored.
ZebResolution ZebXyDimension::specifyAgainst(const ZebResolution& r, const ZebValueRange& extent,
                                             const std::string& name) {
    const double w = extent.width().value();
    const int32_t u = extent.unit();
    // Without a length, neither a count nor a rate can be derived, and the last line would divide
    // by zero. The test comes before the arbitrary one, so even an arbitrary request is refused on
    // such an axis.
    if (w == 0.0) {
        ZEB_THROW(312, "Cannot call ZebXyDimension::specify( ) for dimension " + name +
                           " where unit of measure is \"" + ZebGetUnitName(u) + "\"");
    }
    if (r.isArbitrary())
        return r;
    if (r.hasRate()) {
        const double d = r.dotsPerUnit(u);
        // Rounds to the nearest count, halves up: 100.4 gives floor(99.9) + 1 = 100 and 100.5
        // gives 101. Below half a sample the result is 0 or less, which is refused.
        const double samples = std::floor(w * d - 0.5) + 1;
        // The count must be a positive 32-bit number; a larger (or not
        // finite) product is refused instead of wrapping.
        if (!(samples > 0.0) || samples > 4294967295.0) {
            // Holds the number to the int range for the "%d" in the message; fmax turns a value
            // that is not a number into the lower bound.
            const int printed = samples > 0.0 && samples <= 2147483647.0 ? int(samples)
                                : samples > 0.0                          ? 2147483647
                                                : int(std::fmax(samples, -2147483647.0));
            char line[512];
            std::string text = samples > 0.0 ? "Specified sampling rate is too high given image "
                                               "extent information -- too many samples"
                                             : "Specified sampling rate is too low given image "
                                               "extent information -- no samples";
            std::snprintf(line, sizeof line, "\nDimension width =%f", w);
            text += line + ZebGetUnitName(u);
            std::snprintf(line, sizeof line, "\nInput res=%f", r.dpu());
            text += line + std::string("Dots Per ") + ZebGetUnitName(r.unit());
            std::snprintf(line, sizeof line, "\nConverted Res=%f", d);
            text += line + std::string("Dots Per ") + ZebGetUnitName(u);
            std::snprintf(line, sizeof line, "\nComputed Samples=%d", printed);
            text += line;
            ZEB_THROW(405, text);
        }
        // The rate is stored as requested, not recomputed from the rounded count: 3.34 units at 30
        // dots per unit keeps 30 with 100 samples, though 100 / 3.34 is about 29.94.
        return ZebResolution(d, u, static_cast<uint32_t>(samples));
    }
    return ZebResolution(static_cast<double>(r.samples()) / w, u, r.samples());
}

// Fits the entries to a changed length, holding either rates or counts. If 640 samples at 80 dots
// per unit shrink from 8 units to 4, keeping rates gives 320 samples and keeping counts gives 160
// dots per unit.
void ZebXyDimension::rederive(bool keepRates) {
    // A pixel axis stays at 1 dot per pixel, so its count has to follow the length whatever the
    // caller asked.
    if (isPixel())
        keepRates = true;
    // Works on a copy of the list, so an entry that cannot be derived leaves the list as it was.
    std::vector<ZebResolution> entries = m_resolutions;
    for (ZebResolution& entry : entries) {
        if (entry.isArbitrary())
            continue;
        // The rate has to be cleared when counts are kept, because specify prefers a rate and
        // would compute a new count from the old one.
        if (keepRates)
            entry.setSamples(0);
        else
            entry.clearRate();
        entry = specify(entry);
    }
    m_resolutions = std::move(entries);
}

void ZebXyDimension::addResolution(const ZebResolution& resolution) {
    if (isRelative())
        refuse("Cannot add resolution to dimension object defined in units of ");
    // A pixel axis takes an entry only while its list is empty, and only at exactly 1 dot per
    // pixel.
    if (isPixel() &&
        !(m_resolutions.empty() && resolution.dpu() == 1.0 && resolution.unit() == ZEB_UNIT_PIXEL))
        refuse("Cannot add resolution to dimension object defined in units of ");
    m_resolutions.push_back(resolution.isArbitrary() ? resolution : specify(resolution));
}

void ZebXyDimension::clearResolutions() {
    if (isPixel() && !m_resolutions.empty())
        refuse("Cannot clear resolution info from dimension object defined in units of ");
    m_resolutions.clear();
}

// Each change works on a copy that replaces this dimension only when the
// whole change succeeded, so a failure never leaves a half-derived list.

void ZebXyDimension::setWidth(const ZebValue& width) {
    // False keeps the sample counts, so the rates change with the length, except on a pixel axis.
    setWidth(width, false);
}
void ZebXyDimension::setExtent(const ZebValueRange& range) {
    setExtent(range, false);
}
void ZebXyDimension::scale(double factor) {
    scale(factor, false);
}

void ZebXyDimension::setWidth(const ZebValue& width, bool keepDensity) {
    ZebXyDimension work(*this);
    // The base version is named explicitly; a plain call would come back to this class's own
    // setWidth, which starts over with another copy.
    work.ZebDimension::setWidth(width);
    work.rederive(keepDensity);
    *this = std::move(work);
}

void ZebXyDimension::setExtent(const ZebValueRange& range, bool keepDensity) {
    ZebXyDimension work(*this);
    work.ZebDimension::setWidth(range.width());
    // On a pixel axis only the width of the range is used, and its origin is ignored.
    if (!work.isPixel())
        work.ZebDimension::setOrigin(range.min());
    work.rederive(keepDensity);
    *this = std::move(work);
}

void ZebXyDimension::scale(double factor, bool keepDensity) {
    ZebXyDimension work(*this);
    work.ZebDimension::scale(factor);
    work.rederive(keepDensity);
    *this = std::move(work);
}

void ZebXyDimension::convert(int32_t target) {
    ZebXyDimension work(*this);
    work.ZebDimension::convert(target);
    // A pixel target replaces the list with the single 1-dot entry and a relative one empties it.
    // Other units keep the counts: 8 inches with 640 samples become 203.2 millimeters, still with
    // 640 samples, at about 3.15 dots per millimeter.
    if (target == ZEB_UNIT_PIXEL) {
        work.setPixelResolution();
    } else if (zebIsRelativeUnit(target)) {
        work.applyRelativeWidthRule();
        work.m_resolutions.clear();
    } else {
        work.rederive(false);
    }
    *this = std::move(work);
}

// Changes how finely the axis is sampled while its length stays, except on a pixel axis, where the
// count is the length and the axis itself is scaled.
void ZebXyDimension::scaleSamples(double factor) {
    // Written as a negation so that a factor that is not a number is refused along with zero and
    // negative ones.
    if (!(factor > 0.0)) {
        std::ostringstream text;
        text << "Cannot scale number of pixels by " << factor;
        ZEB_THROW(310, text.str());
    }
    if (isPixel()) {
        scale(factor);
        return;
    }
    std::vector<ZebResolution> entries = m_resolutions;
    for (ZebResolution& entry : entries) {
        if (entry.isArbitrary())
            continue;
        // Rounds down, so 641 samples at factor 0.5 become 320, and one sample at 0.5 becomes 0
        // and is refused. ZebXyCoordSpace::scaleResolution truncates the selected counts in the
        // same way to find these entries again.
        const double samples = std::floor(factor * entry.samples());
        if (samples == 0.0 || samples > 4294967295.0) {
            std::ostringstream text;
            text << "scaling pixel value " << entry.samples() << " by scale "
                 << "factor " << factor
                 << (samples == 0.0 ? " results in zero pixels" : " results in too many pixels");
            ZEB_THROW(405, text.str());
        }
        // The zero rate makes specify derive a new one from the scaled count and the unchanged
        // length.
        entry = specify(ZebResolution(0.0, ZEB_UNIT_ARBITRARY, static_cast<uint32_t>(samples)));
    }
    m_resolutions = std::move(entries);
}
