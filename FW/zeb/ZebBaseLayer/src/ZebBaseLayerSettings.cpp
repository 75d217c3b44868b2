#include "ZebBaseLayerSettings.h"

#include "VxcMutex.h"

int32_t ZebBaseLayerSettings::defaultTileWidth = 128;
int32_t ZebBaseLayerSettings::defaultTileHeight = 128;
int32_t ZebBaseLayerSettings::minTileWidth = 128;
int32_t ZebBaseLayerSettings::minTileHeight = 128;
int32_t ZebBaseLayerSettings::maxTileWidth = 256;
int32_t ZebBaseLayerSettings::maxTileHeight = 256;
bool ZebBaseLayerSettings::holdAllTiles = false;
int32_t ZebBaseLayerSettings::traceFlags = 0;

int32_t ZebBaseLayerSettings::peakBytes = 0;
int32_t ZebBaseLayerSettings::bytesInUse = 0;
int32_t ZebBaseLayerSettings::allocationCount = 0;
int32_t ZebBaseLayerSettings::liveAllocations = 0;

namespace {

// Made on first use (a data buffer may allocate from another module's static
// initialiser) and deleted once at exit by the runtime.
VxcMutex& statisticsLock() {
    static VxcMutex lock;
    return lock;
}

// The lock exists from load on, before any caller runs.
[[maybe_unused]] const bool kStatisticsLockMade = (statisticsLock(), true);

// The counters are plain 32-bit words that wrap instead of overflowing.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

void ZebBaseLayerSettings::recordAllocation(int32_t n) {
    VxcMutexLock lock(statisticsLock());
    bytesInUse = wrappingAdd(bytesInUse, n);
    if (bytesInUse > peakBytes)
        peakBytes = bytesInUse;
    allocationCount = wrappingAdd(allocationCount, 1);
    liveAllocations = wrappingAdd(liveAllocations, 1);
}

void ZebBaseLayerSettings::recordFree(int32_t n) {
    VxcMutexLock lock(statisticsLock());
    bytesInUse = static_cast<int32_t>(static_cast<uint32_t>(bytesInUse) - static_cast<uint32_t>(n));
    liveAllocations = wrappingAdd(liveAllocations, -1);
}
