/*
 * A rendered item that computes by handing itself to its sink's renderItem, and counts as computed
 * once that call returns normally.
 */
#include "ZebSinkRenderedItem.h"

#include "ZebSink.h"

ZebSinkRenderedItem::ZebSinkRenderedItem(ZebSink* sink)
    : m_ownOwner(std::make_unique<ZebSmartRenderedItemVector>()), m_sink(sink) {
    setOwner(m_ownOwner.get());
}

ZebSinkRenderedItem::~ZebSinkRenderedItem() {
    setOwner(nullptr);
    m_ownOwner.reset();
}

void ZebSinkRenderedItem::compute() {
    m_sink->renderItem(*this);
    setComputed(true);
}
