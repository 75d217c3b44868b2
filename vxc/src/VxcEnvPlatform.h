// Library-internal: the platform lock and re-entrancy byte that the settings
// listeners and the platform probe share, and the OS names they keep.
#pragma once

#include <string>

// Runs `work` under the platform lock with the re-entrancy byte set; does
// nothing when the byte is already set (settings change on one thread at a
// time, so a listener reached from inside another one returns at once).
template <class Work> void vxcRunPlatformWork(Work&& work);

void vxcEnterPlatformWork();
bool vxcPlatformWorkBusy();
void vxcLeavePlatformWork();

template <class Work> void vxcRunPlatformWork(Work&& work) {
    if (vxcPlatformWorkBusy())
        return;
    vxcEnterPlatformWork();
    struct Leave {
        ~Leave() { vxcLeavePlatformWork(); }
    } leave;
    work();
}

void vxcSetOsNames(const std::string& narrow, const std::u16string& wide);
