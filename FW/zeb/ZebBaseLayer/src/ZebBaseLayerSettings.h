// Process-wide settings of the pixel-buffer layer: default and limiting tile
// sizes, the hold-all-tiles default, the trace bits and the statistics of the
// pixel memory that data buffers own.
#pragma once

#include <cstdint>

// Trace bits of ZebBaseLayerSettings::traceFlags.
constexpr int32_t ZEB_TRACE_TILES = 0x01;
constexpr int32_t ZEB_TRACE_RENDER_CONTEXT = 0x02;
constexpr int32_t ZEB_TRACE_RENDER_GRAPH = 0x20;

// One record for the whole process, filled at load. Readers take fields
// directly at the moment of use; nothing changes a setting after load. The
// four statistics change only through recordAllocation and recordFree, under
// the statistics lock, and wrap at 32 bits.
class ZebBaseLayerSettings final {
public:
    ZebBaseLayerSettings() = delete;

    static int32_t defaultTileWidth;
    static int32_t defaultTileHeight;
    static int32_t minTileWidth;
    static int32_t minTileHeight;
    static int32_t maxTileWidth;
    static int32_t maxTileHeight;
    static bool holdAllTiles;
    static int32_t traceFlags;

    static int32_t peakBytes;
    static int32_t bytesInUse;
    static int32_t allocationCount;
    static int32_t liveAllocations;

    // A new owned block of n bytes.
    static void recordAllocation(int32_t n);
    // An owned block of n bytes handed back.
    static void recordFree(int32_t n);

    // True when the trace bit is set.
    static bool tracing(int32_t bit) { return (traceFlags & bit) != 0; }
};
