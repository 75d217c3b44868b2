// The floating-point and 8-bit resampling ops' common base: the resampling
// op base plus the lock under which they build their tables on first use.
#pragma once

#include "ZebResampleOpBase.h"

#include "VxcMutex.h"

#include <cstdint>

class ZebResampleOp : public ZebResampleOpBase {
public:
    ~ZebResampleOp() override;

protected:
    ZebResampleOp(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                  ZebResamplingType::Enum type);

    // Runs `build` once for the key (input width, input height, stride): when
    // the key differs, under the table lock, after comparing again. `build`
    // must publish the key after its tables are complete (the base's builders
    // do). Several threads may call this at once; exceptions release the lock.
    template <class Build> void buildTablesOnce(int32_t stride, Build&& build) {
        const int32_t w = inputWidth();
        const int32_t h = inputHeight();
        if (tableKey.matches(w, h, stride))
            return;
        VxcMutexLock guard(tableLock);
        if (!tableKey.matches(w, h, stride))
            build();
    }

    VxcMutex tableLock;
};
