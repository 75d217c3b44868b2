// The process-wide table of named settings (wide keys and values, each with
// its listeners), and the platform flags that mirror them. At load the table
// is filled with built-in defaults and the platform is probed; nothing feeds
// it from outside.
#pragma once

#include <cstdint>
#include <string>

class VxcEnvCallback;

// A handle on the process-wide table. The module keeps two static handles;
// the first one built fills the table.
class VxcEnv {
public:
    VxcEnv();
    ~VxcEnv();
    VxcEnv(const VxcEnv&) = delete;
    VxcEnv& operator=(const VxcEnv&) = delete;

    static void create();
    static void destroy();

    // The value, or an empty text for an absent key.
    static std::u16string get(const std::u16string& key);
    // An empty value removes the key; a new key notifies nobody.
    static void set(const std::u16string& key, const std::u16string& value);
    // False when stored (the table then owns the callback); true, storing
    // nothing, for an absent key.
    static bool registerCallback(const std::u16string& key, VxcEnvCallback* callback);

    static void initDefaults();
    static void probePlatform();

    // Empties the table and loads it again, as at load; the platform flags
    // are cleared first. For tests that change what the platform reports.
    static void reloadForTesting();
};

// The flags that mirror the settings, read without a lock.
struct VxcPlatformState {
    unsigned char optimization;
    unsigned char integerKernel;
    unsigned char mmx;
    unsigned char cmov;
    unsigned char intelJpeg;
    unsigned char vxTiff;
    unsigned char tiffMemMap;
    unsigned char thumbnailRes;
    int32_t exifValidation; // 0 ignore, 1 trust, 2 reject
    unsigned char osKnown;
    unsigned char nt;
    unsigned char otherOs;
    int32_t osMajorVersion;
    int32_t osMinorVersion;
    int32_t osRevision;
};
extern VxcPlatformState vxcPlatformState;

// Read by the image operations to choose their kernels.
extern unsigned char& vxcOptimizationEnabled;
unsigned char vxcIntegerKernelEnabled();
unsigned char vxcMmxAvailable();
// Read by the transform graph to choose the wide file functions.
unsigned char vxcIsWindowsNT();

const std::string& vxcOsName();
const std::u16string& vxcOsNameWide();
