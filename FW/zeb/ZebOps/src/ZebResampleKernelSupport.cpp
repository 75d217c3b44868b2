#include "ZebResampleKernelSupport.h"

#include "ZebError.h"
#include "ZebRectBufferWalker.h"

const ZebSimpleDataOrg& zebResampleElements(const ZebRectBufferPtr& buffer, ZebDataType type) {
    const ZebDataOrg* org = buffer ? buffer->dataOrg().get() : nullptr;
    if (!org || !org->isUniform() || !(org->bandType(0) == type))
        ZEB_THROW(119, "Type of ZebRectBufferPtr does not match template type");
    return *zebRequireSimpleDataOrg(org, "A resampling kernel");
}

void zebDescribeResampledOutput(ZebOpInfo& info, int32_t outWidth, int32_t outHeight) {
    if (outWidth != info.width() || outHeight != info.height())
        info.setOrigin(0, 0);
    info.setWidth(outWidth);
    info.setHeight(outHeight);
}
