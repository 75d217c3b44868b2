// The floating-point and 8-bit resampling ops' common base: the resampling
// op base plus the lock under which they build their tables on first use.
#pragma once

#include "ZebResampleOpBase.h"

#include "VxcMutex.h"
#include "ZebError.h"

#include <cstdint>

class ZebResampleOp : public ZebResampleOpBase {
public:
    ~ZebResampleOp() override;

protected:
    ZebResampleOp(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                  ZebResamplingType::Enum type);

    // Runs `build` once per op for the key (input width, input height,
    // stride): when the key differs, under the table lock, after comparing
    // again. `build` must publish the key after its tables are complete (the
    // base's builders do). Tables once built are never rebuilt, since other
    // threads may be reading them: a key that differs from the built one (an
    // input that changed size) raises ZebError 13. Several threads may call
    // this at once; exceptions release the lock.
    template <class Build> void buildTablesOnce(int32_t stride, Build&& build) {
        const int32_t w = inputWidth();
        const int32_t h = inputHeight();
        if (tableKey.matches(w, h, stride))
            return;
        VxcMutexLock guard(tableLock);
        if (tableKey.matches(w, h, stride))
            return;
        if (tableKey.built())
            ZEB_THROW(13,
                      "The input image no longer has the size the resample tables were built for");
        build();
    }

    VxcMutex tableLock;
};
