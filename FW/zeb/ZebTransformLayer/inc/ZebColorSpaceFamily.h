// The fourteen concrete colour spaces. Each named class lists its short name,
// its band names, whether it has an alpha band and its alpha twin; the
// generic space answers "" for every band and derives in place when nothing
// changes.
#pragma once

#include "ZebColorSpace.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

// The generic space for any band count and range.
class ZebGenericColorSpace : public ZebColorSpace {
public:
    explicit ZebGenericColorSpace(uint32_t numBands = 3, double minValue = 0.0,
                                  double maxValue = 255.0)
        : ZebColorSpace(numBands, minValue, maxValue) {}
    ~ZebGenericColorSpace() override;

    ZebColorSpacePtr clone() const override;
    const char* bandName(uint32_t band) const override;
    const char* name() const override;
    // This very space when the band count (the range) is unchanged, else a
    // new generic space with the flag false.
    ZebConstColorSpacePtr withBandCount(uint32_t numBands) const override;
    ZebConstColorSpacePtr withRange(double minValue, double maxValue) const override;
};

// Shared code of the named classes: the table answers and derivations that
// clone the class with one value replaced, keeping class and flag. `Self`
// provides kShortName, kBandNames, kEveryBand (the one band name holds for
// every band), kHasAlpha and kAlphaTwin.
template <class Self, class Base> class ZebNamedColorSpace : public Base {
public:
    using Base::Base;

    ZebColorSpacePtr clone() const override {
        return ZebColorSpacePtr(new Self(static_cast<const Self&>(*this)));
    }
    const char* bandName(uint32_t band) const override {
        constexpr size_t count = std::size(Self::kBandNames);
        if (Self::kEveryBand)
            return Self::kBandNames[0];
        return band < count ? Self::kBandNames[band] : "";
    }
    const char* name() const override { return Self::kShortName; }
    bool hasAlpha() const override { return Self::kHasAlpha; }
    const char* alphaTwinName() const override { return Self::kAlphaTwin; }
    ZebConstColorSpacePtr withBandCount(uint32_t numBands) const override {
        VxcSmartPtr<Self> copy(new Self(static_cast<const Self&>(*this)));
        copy->setNumBands(numBands);
        return ZebConstColorSpacePtr(copy.get());
    }
    ZebConstColorSpacePtr withRange(double minValue, double maxValue) const override {
        VxcSmartPtr<Self> copy(new Self(static_cast<const Self&>(*this)));
        copy->setRange(minValue, maxValue);
        return ZebConstColorSpacePtr(copy.get());
    }
};

#define ZEB_COLOR_SPACE_TRAITS(shortName, hasAlpha, twin, everyBand, ...)                          \
    static constexpr const char* kShortName = shortName;                                           \
    static constexpr const char* kBandNames[] = {__VA_ARGS__};                                     \
    static constexpr bool kEveryBand = everyBand;                                                  \
    static constexpr bool kHasAlpha = hasAlpha;                                                    \
    static constexpr const char* kAlphaTwin = twin

// Generic over 0 to 1. Derives like the named classes, not like its base.
class ZebNormalizedColorSpace final
    : public ZebNamedColorSpace<ZebNormalizedColorSpace, ZebGenericColorSpace> {
public:
    explicit ZebNormalizedColorSpace(uint32_t numBands = 3, double minValue = 0.0,
                                     double maxValue = 1.0)
        : ZebNamedColorSpace(numBands, minValue, maxValue) {}
    ~ZebNormalizedColorSpace() override;
    ZEB_COLOR_SPACE_TRAITS("Normalized", false, nullptr, true, "");
};

#define ZEB_DECLARE_NAMED_COLOR_SPACE(Class, Base, bands, shortName, hasAlpha, twin, everyBand,    \
                                      ...)                                                         \
    class Class final : public ZebNamedColorSpace<Class, Base> {                                   \
    public:                                                                                        \
        explicit Class(uint32_t numBands = bands, double minValue = 0.0, double maxValue = 255.0)  \
            : ZebNamedColorSpace(numBands, minValue, maxValue) {}                                  \
        ~Class() override;                                                                         \
        ZEB_COLOR_SPACE_TRAITS(shortName, hasAlpha, twin, everyBand, __VA_ARGS__);                 \
    }

ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRGBColorSpace, ZebRGBLikeColorSpace, 3, "RGB", false, "RGBA",
                              false, "red", "green", "blue");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRGBAColorSpace, ZebRGBLikeColorSpace, 4, "RGBA", true, "RGB",
                              false, "red", "green", "blue", "alpha");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebLumColorSpace, ZebColorSpace, 1, "Lum", false, nullptr, true,
                              "luminance");
// Two bands with an "alpha" name, yet no alpha and no twin.
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebLumAColorSpace, ZebColorSpace, 2, "LumA", false, nullptr, false,
                              "luminance", "alpha");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQYCCColorSpace, ZebYCCLikeColorSpace, 3, "RVQYCC", false,
                              "RVQYCCA", false, "Y", "C1", "C2");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQYCCAColorSpace, ZebYCCLikeColorSpace, 4, "RVQYCCA", true,
                              "RVQYCC", false, "Y", "C1", "C2", "A");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQLumColorSpace, ZebColorSpace, 1, "RVQLum", false, "RVQLumA",
                              false, "Y");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQLumAColorSpace, ZebColorSpace, 2, "RVQLumA", true, "RVQLum",
                              false, "Y", "A");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQRGBColorSpace, ZebRGBLikeColorSpace, 3, "RVQRGB", false,
                              "RVQRGBA", false, "R", "G", "B");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebRVQRGBAColorSpace, ZebRGBLikeColorSpace, 4, "RVQRGBA", true,
                              "RVQRGB", false, "R", "G", "B", "A");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebYCbCrColorSpace, ZebYCCLikeColorSpace, 3, "YCbCr", false, "YCbCrA",
                              false, "Y", "Cb", "Cr");
ZEB_DECLARE_NAMED_COLOR_SPACE(ZebYCbCrAColorSpace, ZebYCCLikeColorSpace, 4, "YCbCrA", true, "YCbCr",
                              false, "Y", "Cb", "Cr", "A");

#undef ZEB_DECLARE_NAMED_COLOR_SPACE
#undef ZEB_COLOR_SPACE_TRAITS
