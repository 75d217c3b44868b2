// The listeners that keep each platform flag in line with its setting's text.
#pragma once

#include "VxcEnvCallback.h"

#define VXC_DECLARE_SET_CALLBACK(Name)                                                             \
    class Name final : public VxcEnvCallback {                                                     \
    public:                                                                                        \
        ~Name() override;                                                                          \
        void onSet(const std::u16string& key, const std::u16string& value) override;               \
    }

VXC_DECLARE_SET_CALLBACK(VxcOptimizationStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcIntegerKernelStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcUseIntelJpegStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcUseVxTiffStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcUseTiffMemMapStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcDisableThumbnailStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcExifValidationStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcPlatformStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcOSStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcOSMajorVersionStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcOSMinorVersionStringCallback);
VXC_DECLARE_SET_CALLBACK(VxcRevisionStringCallback);

#undef VXC_DECLARE_SET_CALLBACK

// Only the narrow form: the table notifies through the wide forms, so a
// change of "ProcessorInfo" after load does not reach it.
class VxcProcessorInfoStringCallback final : public VxcEnvCallback {
public:
    ~VxcProcessorInfoStringCallback() override;
    void onSetNarrow(const std::string& key, const std::string& value) override;
};
