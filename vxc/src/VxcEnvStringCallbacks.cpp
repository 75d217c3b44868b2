/*
 * Turns the texts of settings into the fields of vxcPlatformState and the stored OS names.
 * VxcEnv::set calls the listeners of a changed key, and each override here converts the new text
 * inside vxcRunPlatformWork. That call skips its work while other platform work is in progress, so
 * a listener reached through a set made by another listener changes nothing, and the outer one
 * must write the related fields itself.
 */
#include "VxcEnvStringCallbacks.h"

#include "VxcEnv.h"
#include "VxcEnvPlatform.h"
#include "VxcTextFunctions.h"

#include <windows.h>

#include <cstdlib>

// The base class reacts to nothing, so a listener overrides only the event it needs; reading or
// removing a setting leaves the flags as they are.
VxcEnvCallback::~VxcEnvCallback() = default;
void VxcEnvCallback::onGet(const std::u16string&, const std::u16string&) {}
void VxcEnvCallback::onGetNarrow(const std::string&, const std::string&) {}
void VxcEnvCallback::onSet(const std::u16string&, const std::u16string&) {}
void VxcEnvCallback::onSetNarrow(const std::string&, const std::string&) {}
void VxcEnvCallback::onRemove(const std::u16string&, const std::u16string&) {}
void VxcEnvCallback::onRemoveNarrow(const std::string&, const std::string&) {}

namespace {
// Only the exact lower-case text counts: "True", "1" and "yes" all give 0.
unsigned char isTrue(const std::u16string& value) {
    return value == u"true" ? 1 : 0;
}

// An unsigned number with its base taken from the prefix (0x, 0, decimal).
int32_t readNumber(const std::u16string& value) {
    // "10" gives 10, "0x10" gives 16 and "010" gives 8. Text that does not begin with a number
    // gives 0.
    return static_cast<int32_t>(wcstoul(value.c_str(), nullptr, 0));
}
} // namespace

// Defines the destructor and onSet of a listener for a yes-or-no setting; field is the member of
// vxcPlatformState it writes, so a further flag needs one line below and a declaration in the
// header.
#define VXC_FLAG_CALLBACK(Name, field)                                                             \
    Name::~Name() = default;                                                                       \
    void Name::onSet(const std::u16string&, const std::u16string& value) {                         \
        vxcRunPlatformWork([&] { vxcPlatformState.field = isTrue(value); });                       \
    }

VXC_FLAG_CALLBACK(VxcOptimizationStringCallback, optimization)
VXC_FLAG_CALLBACK(VxcIntegerKernelStringCallback, integerKernel)
VXC_FLAG_CALLBACK(VxcUseIntelJpegStringCallback, intelJpeg)
VXC_FLAG_CALLBACK(VxcUseVxTiffStringCallback, vxTiff)
VXC_FLAG_CALLBACK(VxcUseTiffMemMapStringCallback, tiffMemMap)
VXC_FLAG_CALLBACK(VxcDisableThumbnailStringCallback, thumbnailRes)

#undef VXC_FLAG_CALLBACK

VxcExifValidationStringCallback::~VxcExifValidationStringCallback() = default;
void VxcExifValidationStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    vxcRunPlatformWork([&] {
        // Texts other than these two, the default "ExifTrustMetadata" among them, select 1.
        if (value == u"ExifIgnoreMetadata")
            vxcPlatformState.exifValidation = 0;
        else if (value == u"ExifRejectMetadata")
            vxcPlatformState.exifValidation = 2;
        else
            vxcPlatformState.exifValidation = 1;
    });
}

VxcPlatformStringCallback::~VxcPlatformStringCallback() = default;
void VxcPlatformStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    // Just this one text switches the flag on; "INTEL_PC" or an unknown platform switches it off.
    // The cmov flag is not touched.
    vxcRunPlatformWork([&] { vxcPlatformState.mmx = value == u"INTEL_MMX" ? 1 : 0; });
}

VxcOSStringCallback::~VxcOSStringCallback() = default;
void VxcOSStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    vxcRunPlatformWork([&] {
        auto& state = vxcPlatformState;
        // Known names set osKnown and clear otherOs, and just "Windows NT" sets nt. Any other text
        // is still stored as the OS name, with osKnown 0, otherOs 1 and nt 0.
        const bool known = value == u"Windows NT" || value == u"Windows 95";
        vxcSetOsNames(VxcWideToNarrow(value, '?', nullptr), value);
        state.osKnown = known ? 1 : 0;
        state.nt = value == u"Windows NT" ? 1 : 0;
        state.otherOs = known ? 0 : 1;
    });
}

VxcOSMajorVersionStringCallback::~VxcOSMajorVersionStringCallback() = default;
void VxcOSMajorVersionStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    vxcRunPlatformWork([&] { vxcPlatformState.osMajorVersion = readNumber(value); });
}

VxcOSMinorVersionStringCallback::~VxcOSMinorVersionStringCallback() = default;
void VxcOSMinorVersionStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    vxcRunPlatformWork([&] { vxcPlatformState.osMinorVersion = readNumber(value); });
}

VxcRevisionStringCallback::~VxcRevisionStringCallback() = default;
void VxcRevisionStringCallback::onSet(const std::u16string&, const std::u16string& value) {
    vxcRunPlatformWork([&] { vxcPlatformState.osRevision = readNumber(value); });
}

VxcProcessorInfoStringCallback::~VxcProcessorInfoStringCallback() = default;
void VxcProcessorInfoStringCallback::onSetNarrow(const std::string&, const std::string& value) {
    vxcRunPlatformWork([&] {
        char* rest = nullptr;
        // Only the end position of the first number matters here; the second one holds the feature
        // bits. "0x00000543 0x00808000" has both bits tested below set, giving cmov 1 and mmx 1.
        // When the second number is absent, features is 0 and both flags are cleared.
        std::strtoul(value.c_str(), &rest, 0);
        if (rest && *rest == ' ')
            ++rest;
        unsigned long features = rest ? std::strtoul(rest, nullptr, 0) : 0;
        auto& state = vxcPlatformState;
        state.cmov = (features & 0x8000) ? 1 : 0;
        const bool mmx = (features & 0x800000) != 0;
        // The Platform listener that these sets reach finds the work busy.
        if (mmx && !state.mmx) {
            // Written here because the nested listener returns without doing so. The "Platform"
            // text is set only when the flag really changes, so an unchanged processor leaves that
            // setting alone.
            state.mmx = 1;
            VxcEnv::set(u"Platform", u"INTEL_MMX");
        } else if (!mmx && state.mmx) {
            state.mmx = 0;
            VxcEnv::set(u"Platform", u"INTEL_PC");
        }
    });
}
