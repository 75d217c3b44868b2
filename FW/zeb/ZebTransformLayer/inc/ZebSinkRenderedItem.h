// One unit of a sink's output: computing it is the sink's renderItem.
#pragma once

#include "ZebRenderedItem.h"
#include "ZebSmartRenderedItemVector.h"

#include "VxcSmartPtr.h"

#include <memory>

class ZebSink;

class ZebSinkRenderedItem : public ZebRenderedItem {
public:
    explicit ZebSinkRenderedItem(ZebSink* sink);
    // Its own owner vector goes first, so the base part is never told of a
    // discarded reference.
    ~ZebSinkRenderedItem() override;

    // The sink's renderItem with this item, then computed.
    void compute() override;

    const VxcSmartPtr<ZebSink>& getSink() const { return m_sink; }

private:
    std::unique_ptr<ZebSmartRenderedItemVector> m_ownOwner; // always empty
    VxcSmartPtr<ZebSink> m_sink;
};

using ZebSinkRenderedItemPtr = VxcSmartPtr<ZebSinkRenderedItem>;
