/*
 * Holds the process-wide table of text settings and fills it at load with defaults and with what
 * the probe finds out about system and processor. A setting is read and changed through get and
 * set, which work on the table under its lock and then notify the key's listeners with the lock
 * released. Listeners carry a changed text over into vxcPlatformState, which the flag functions
 * read directly. The load order matters: table first, then defaults and flags, then the probe, and
 * the listeners last, so that the initial sets notify nobody.
 */
#include "VxcEnv.h"

#include "VxcEnvCallback.h"
#include "VxcEnvPlatform.h"
#include "VxcEnvStringCallbacks.h"
#include "VxcInitOrder.h"
#include "VxcTextFunctions.h"

#include <intrin.h>
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

VxcPlatformState vxcPlatformState = {};
// A reference to the field and not a copy, so a change made by the Optimization listener shows
// under this name at once.
unsigned char& vxcOptimizationEnabled = vxcPlatformState.optimization;

unsigned char vxcIntegerKernelEnabled() {
    return vxcPlatformState.integerKernel;
}
unsigned char vxcMmxAvailable() {
    return vxcPlatformState.mmx;
}
unsigned char vxcIsWindowsNT() {
    return vxcPlatformState.nt;
}

namespace {

struct Entry {
    std::u16string value;
    char defaultChar = 0;
    unsigned char narrow = 0;
    std::string narrowFallback;
    std::vector<VxcEnvCallback*> callbacks;
};

struct Registry {
    Registry() { InitializeCriticalSection(&lock); }
    ~Registry() { DeleteCriticalSection(&lock); }
    std::map<std::u16string, Entry> map;
    CRITICAL_SECTION lock;
};

Registry* g_registry = nullptr;

// Needs an existing table, which must not be replaced while the lock is held, because the
// destructor reads g_registry again to find the section to leave.
class RegistryLock {
public:
    RegistryLock() { EnterCriticalSection(&g_registry->lock); }
    ~RegistryLock() { LeaveCriticalSection(&g_registry->lock); }
};

enum class Notice { Get, Set, Remove };

void notify(Notice kind, const std::u16string& key, const Entry& entry) {
    if (entry.narrow) {
        std::string narrowKey =
            VxcWideToNarrow(key, entry.defaultChar, entry.narrowFallback.c_str());
        std::string narrowValue =
            VxcWideToNarrow(entry.value, entry.defaultChar, entry.narrowFallback.c_str());
        for (VxcEnvCallback* callback : entry.callbacks) {
            // A null pointer ends the walk; listeners entered after it are not called.
            if (!callback)
                break;
            if (kind == Notice::Get)
                callback->onGetNarrow(narrowKey, narrowValue);
            else if (kind == Notice::Set)
                callback->onSetNarrow(narrowKey, narrowValue);
            else
                callback->onRemoveNarrow(narrowKey, narrowValue);
        }
        return;
    }
    for (VxcEnvCallback* callback : entry.callbacks) {
        if (!callback)
            break;
        if (kind == Notice::Get)
            callback->onGet(key, entry.value);
        else if (kind == Notice::Set)
            callback->onSet(key, entry.value);
        else
            callback->onRemove(key, entry.value);
    }
}

// The platform lock and the re-entrancy byte: listeners and the probe run
// under the lock, one at a time.
struct PlatformLock {
    PlatformLock() { InitializeCriticalSection(&section); }
    ~PlatformLock() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};

// Static objects of the settings, in the order of their making at load
// (and the reverse at unload): platform lock, OS names, the two handles.
VXC_INIT_SETTINGS PlatformLock g_platformLock;
unsigned char g_reentrant = 0;
VXC_INIT_SETTINGS std::string g_osName;
VXC_INIT_SETTINGS std::u16string g_osNameWide;

std::u16string widen(const char* text) {
    return vxcToWideString(text);
}

std::u16string decimal(int32_t value) {
    std::string text;
    appendInt(text, value);
    return widen(text.c_str());
}

template <class Callback> void registerNew(const char16_t* key) {
    auto* callback = new Callback;
    // registerCallback answers true when it did not take the listener.
    if (VxcEnv::registerCallback(key, callback))
        delete callback; // absent key: the callback stays ours
}

} // namespace

// The byte is read without the lock (a listener reached from inside another
// one must see it), so every access to it is atomic.
void vxcEnterPlatformWork() {
    EnterCriticalSection(&g_platformLock.section);
    __atomic_store_n(&g_reentrant, 1, __ATOMIC_RELEASE);
}

bool vxcPlatformWorkBusy() {
    return __atomic_load_n(&g_reentrant, __ATOMIC_ACQUIRE) != 0;
}

void vxcLeavePlatformWork() {
    // Cleared while the lock is still held. After leaving it, the clear could wipe out the mark of
    // the thread that entered next.
    __atomic_store_n(&g_reentrant, 0, __ATOMIC_RELEASE);
    LeaveCriticalSection(&g_platformLock.section);
}

void vxcSetOsNames(const std::string& narrow, const std::u16string& wide) {
    g_osName = narrow;
    g_osNameWide = wide;
}

const std::string& vxcOsName() {
    return g_osName;
}
const std::u16string& vxcOsNameWide() {
    return g_osNameWide;
}

VxcEnv::VxcEnv() {
    if (!g_registry)
        initDefaults();
}

// Handles are not counted: the first one to end frees the table for all, and destroy finds nothing
// left to do for the later ones.
VxcEnv::~VxcEnv() {
    destroy();
}

void VxcEnv::create() {
    if (!g_registry)
        g_registry = new Registry;
}

// Deletes the listeners, which the table owns, before the entries that point to them. The table's
// own lock goes too and is not taken here, so no other thread may be using the settings at this
// time.
void VxcEnv::destroy() {
    if (!g_registry)
        return;
    for (auto& [key, entry] : g_registry->map)
        for (VxcEnvCallback* callback : entry.callbacks)
            delete callback;
    delete g_registry;
    g_registry = nullptr;
}

// An absent key gives an empty string and notifies nobody. The result is the value copied under
// the lock, so a change made by a listener during the call does not show in it.
std::u16string VxcEnv::get(const std::u16string& key) {
    Entry copy;
    {
        RegistryLock lock;
        auto found = g_registry->map.find(key);
        if (found == g_registry->map.end())
            return std::u16string();
        copy = found->second;
    }
    notify(Notice::Get, key, copy);
    return copy.value;
}

// An empty value means removal, so no entry is ever stored by this method with an empty text.
// Setting an existing key notifies its listeners even when the text is the same as before. Removal
// notifies them with the old value and then deletes them; if the key is set again later, it starts
// as a new entry without listeners, and its flag no longer follows the text.
void VxcEnv::set(const std::u16string& key, const std::u16string& value) {
    Entry copy;
    bool removed = false;
    {
        RegistryLock lock;
        auto found = g_registry->map.find(key);
        if (found == g_registry->map.end()) {
            if (!value.empty())
                g_registry->map[key].value = value;
            return; // a new entry notifies nobody
        }
        if (!value.empty()) {
            found->second.value = value;
            copy = found->second;
        } else {
            // Copied before the erase, which destroys the entry: the old value and the listener
            // pointers are still needed below.
            copy = found->second;
            g_registry->map.erase(found);
            removed = true;
        }
    }
    // Listeners run with the table unlocked, so they may read and set.
    notify(removed ? Notice::Remove : Notice::Set, key, copy);
    if (removed)
        for (VxcEnvCallback* callback : copy.callbacks)
            delete callback;
}

// Returns true when the key has no entry, and the caller then keeps the listener. On false the
// table owns it and deletes it when the entry is removed or the table destroyed. The listener is
// not called for the value already stored.
bool VxcEnv::registerCallback(const std::u16string& key, VxcEnvCallback* callback) {
    RegistryLock lock;
    auto found = g_registry->map.find(key);
    if (found == g_registry->map.end())
        return true;
    found->second.callbacks.push_back(callback);
    found->second.narrow = 0;
    return false;
}

void VxcEnv::initDefaults() {
    // Must come first, since set locks through g_registry.
    create();
    set(u"Optimization", u"true");
    set(u"IntegerKernel", u"false");
    set(u"IntelJPEG", u"false");
    set(u"VxTiff", u"false");
    set(u"TiffMemMap", u"true");
    set(u"ThumbnailRes", u"false");
    set(u"ExifValidation", u"ExifTrustMetadata");

    // The flags are stored as they are, not from the texts above: no
    // listener is registered yet.
    auto& state = vxcPlatformState;
    // Flag and text may therefore differ at the start: integerKernel is 1 while its text is
    // "false". The flag follows the text from the next set of that key onwards.
    state.optimization = 1;
    state.integerKernel = 1;
    state.mmx = 0;
    state.cmov = 0;
    state.intelJpeg = 0;
    state.vxTiff = 1;
    state.tiffMemMap = 1;
    state.thumbnailRes = 0;
    state.exifValidation = 1;

    vxcEnterPlatformWork();
    probePlatform();
    vxcLeavePlatformWork();

    // A listener can only be attached to a key that has an entry. The probe enters "Platform" only
    // for a processor it examined, and "OS" only for NT or such a processor; otherwise the new
    // listener is deleted again and a later set of that key does not reach the flags.
    registerNew<VxcPlatformStringCallback>(u"Platform");
    registerNew<VxcProcessorInfoStringCallback>(u"ProcessorInfo");
    registerNew<VxcOSStringCallback>(u"OS");
    registerNew<VxcOSMajorVersionStringCallback>(u"OSMajorVersion");
    registerNew<VxcOSMinorVersionStringCallback>(u"OSMinorVersion");
    registerNew<VxcRevisionStringCallback>(u"OSRevision");
    registerNew<VxcOptimizationStringCallback>(u"Optimization");
    registerNew<VxcIntegerKernelStringCallback>(u"IntegerKernel");
    registerNew<VxcUseIntelJpegStringCallback>(u"IntelJPEG");
    registerNew<VxcUseVxTiffStringCallback>(u"VxTiff");
    registerNew<VxcUseTiffMemMapStringCallback>(u"TiffMemMap");
    registerNew<VxcDisableThumbnailStringCallback>(u"ThumbnailRes");
    registerNew<VxcExifValidationStringCallback>(u"ExifValidation");
}

void VxcEnv::probePlatform() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);

    const bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    const bool known = nt || version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    // CPUID is asked only on 32-bit Intel: under NT from processor level 5 up, under Windows 95
    // and its successors only when the type reported is Pentium. Elsewhere eax and edx stay 0.
    const bool probe = (nt && system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL &&
                        system.wProcessorLevel >= 5) ||
                       (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                        system.dwProcessorType == PROCESSOR_INTEL_PENTIUM);

    uint32_t eax = 0, edx = 0;
    if (probe) {
        int info[4] = {};
        __cpuid(info, 1);
        // __cpuid fills the array in the order EAX, EBX, ECX, EDX, so the feature bits are in
        // element 3.
        eax = static_cast<uint32_t>(info[0]);
        edx = static_cast<uint32_t>(info[3]);
    }
    char words[32];
    // Two numbers of ten characters and a blank, 22 bytes with the NUL.
    // VxcProcessorInfoStringCallback reads this same form back.
    std::snprintf(words, sizeof words, "0x%08x 0x%08x", eax, edx);
    set(u"ProcessorInfo", widen(words));

    auto& state = vxcPlatformState;
    state.mmx = 0;
    // Bit 23 of EDX reports MMX, and bit 15, tested below, CMOV. Without a probe edx is 0, so both
    // flags end up 0 and no "Platform" entry is made.
    if (edx & 0x800000) {
        set(u"Platform", u"INTEL_MMX");
        state.mmx = 1;
    } else if (probe) {
        set(u"Platform", u"INTEL_PC");
    }
    state.cmov = (edx & 0x8000) ? 1 : 0;
    state.otherOs = 0;
    state.osKnown = known ? 1 : 0;

    if (nt) {
        set(u"OS", u"Windows NT");
        vxcSetOsNames("Windows NT", u"Windows NT");
        state.nt = 1;
    } else if (probe) {
        set(u"OS", u"Windows 95");
        vxcSetOsNames("Windows 95", u"Windows 95");
        state.nt = 0;
    }

    set(u"OSMajorVersion", decimal(static_cast<int32_t>(version.dwMajorVersion)));
    state.osMajorVersion = static_cast<int32_t>(version.dwMajorVersion);
    set(u"OSMinorVersion", decimal(static_cast<int32_t>(version.dwMinorVersion)));
    state.osMinorVersion = static_cast<int32_t>(version.dwMinorVersion);
    state.osRevision = 0;
    set(u"OSRevision", u"0");

    static constexpr char16_t kServicePack[] = u"Service Pack ";
    constexpr size_t kPrefix = 13;
    size_t packLength = 0;
    // Stops at the NUL or at the end of the fixed array, whichever comes first.
    while (packLength < std::size(version.szCSDVersion) && version.szCSDVersion[packLength])
        ++packLength;
    std::u16string servicePack(version.szCSDVersion, packLength);
    if (nt && servicePack.size() >= kPrefix && servicePack.compare(0, kPrefix, kServicePack) == 0) {
        // "Service Pack 3" leaves "3", which is stored as the text, and its character less '0'
        // gives the number 3.
        std::u16string rest = servicePack.substr(kPrefix);
        set(u"OSRevision", rest);
        state.osRevision = rest.empty() ? -'0' : rest[0] - u'0';
    }
}

void VxcEnv::reloadForTesting() {
    destroy();
    // The probe leaves nt and the OS names alone when it recognizes no system, so they are cleared
    // here; otherwise values from the previous load would remain.
    vxcPlatformState = {};
    vxcSetOsNames(std::string(), std::u16string());
    initDefaults();
}

namespace {
// This constructor does the whole load: it enters g_platformLock and assigns the OS names, so
// those objects must be constructed before it. The second handle finds the table present and does
// nothing.
VXC_INIT_SETTINGS VxcEnv g_envHandle;
VXC_INIT_SETTINGS VxcEnv g_envSecondHandle;
} // namespace
