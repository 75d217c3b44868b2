// The MMX op's 16-bit lane weight tables.
#include "ZebResampleOpBase.h"

#include "ZebError.h"

void ZebResampleOpBase::buildMmxBilinearTables(int32_t, int32_t) {
    ZEB_THROW(3, "The MMX bilinear weight tables are not available in this build");
}

void ZebResampleOpBase::buildMmxBicubicTables(int32_t, int32_t) {
    ZEB_THROW(3, "The MMX bicubic weight tables are not available in this build");
}
