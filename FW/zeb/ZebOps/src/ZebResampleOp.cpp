/*
 * Hands the constructor's arguments to the base; the destructor adds no work.
 */
#include "ZebResampleOp.h"

ZebResampleOp::ZebResampleOp(const Zeb2DImagePtr& image_, int32_t outWidth_, int32_t outHeight_,
                             ZebResamplingType::Enum type_)
    : ZebResampleOpBase(image_, outWidth_, outHeight_, type_) {}

ZebResampleOp::~ZebResampleOp() = default;
