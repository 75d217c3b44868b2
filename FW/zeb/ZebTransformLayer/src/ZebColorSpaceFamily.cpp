/*
 * Implements the generic colour space, whose band count and range can be varied, and the
 * destructors of the specific ones. A variation never alters the object: it yields a new space, or
 * the same one if nothing differs.
 */
#include "ZebColorSpaceFamily.h"

ZebGenericColorSpace::~ZebGenericColorSpace() = default;

ZebColorSpacePtr ZebGenericColorSpace::clone() const {
    return ZebColorSpacePtr(new ZebGenericColorSpace(*this));
}

const char* ZebGenericColorSpace::bandName(uint32_t) const {
    return "";
}

const char* ZebGenericColorSpace::name() const {
    return "Generic";
}

ZebConstColorSpacePtr ZebGenericColorSpace::withBandCount(uint32_t numBands) const {
    // With an equal count the result is a counted pointer to this very object, so the object must
    // be one that counted pointers may hold.
    if (numBands == this->numBands())
        return ZebConstColorSpacePtr(this);
    return ZebConstColorSpacePtr(new ZebGenericColorSpace(numBands, minValue(), maxValue()));
}

ZebConstColorSpacePtr ZebGenericColorSpace::withRange(double minValue, double maxValue) const {
    // Both limits must match exactly. Asking a space of range 0 to 255 for 0 to 1 makes a new one
    // with the same band count.
    if (minValue == this->minValue() && maxValue == this->maxValue())
        return ZebConstColorSpacePtr(this);
    return ZebConstColorSpacePtr(new ZebGenericColorSpace(numBands(), minValue, maxValue));
}

ZebNormalizedColorSpace::~ZebNormalizedColorSpace() = default;
ZebRGBColorSpace::~ZebRGBColorSpace() = default;
ZebRGBAColorSpace::~ZebRGBAColorSpace() = default;
ZebLumColorSpace::~ZebLumColorSpace() = default;
ZebLumAColorSpace::~ZebLumAColorSpace() = default;
ZebRVQYCCColorSpace::~ZebRVQYCCColorSpace() = default;
ZebRVQYCCAColorSpace::~ZebRVQYCCAColorSpace() = default;
ZebRVQLumColorSpace::~ZebRVQLumColorSpace() = default;
ZebRVQLumAColorSpace::~ZebRVQLumAColorSpace() = default;
ZebRVQRGBColorSpace::~ZebRVQRGBColorSpace() = default;
ZebRVQRGBAColorSpace::~ZebRVQRGBAColorSpace() = default;
ZebYCbCrColorSpace::~ZebYCbCrColorSpace() = default;
ZebYCbCrAColorSpace::~ZebYCbCrAColorSpace() = default;
