/*
 * Binds a rectangle of image pixels to a counted block of memory through a data organisation and a
 * byte offset, and manages how that memory is made, viewed, swapped and shared. The constructors
 * settle the organisation first, because the data buffer's size is read from it. Memory then
 * appears on the first data() call or comes from the caller. Views copy the pointers and change
 * only their rectangle and offset, so writing through one shows in the others. Replacing a
 * buffer's memory swaps its data buffer object, so existing views keep the old one.
 */
#include "ZebRectBuffer.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

namespace {

// ZebError 10 "Failed to allocate a memory buffer of size <n> bytes" with the
// system error appended; the size is written in full even beyond 32 bits.
[[noreturn]] void throwAllocationFailure(int64_t size) {
    // The fixed text takes 49 characters and a 64-bit number at most 20, so 96 bytes hold the
    // message and its terminator.
    char message[96];
    snprintf(message, sizeof message, "Failed to allocate a memory buffer of size %lld bytes",
             static_cast<long long>(size));
    ZebError error(10, message, "ZebRectBuffer.cpp", 216);
    error.setText(message + zebSystemErrorNote());
    throw error;
}

ZebDataOrgPtr simpleOrg(int32_t width, int32_t height, ZebDataType type, int32_t bands,
                        ZebLayout layout, int32_t originX, int32_t originY) {
    ZebDataOrgPtr org(new ZebSimpleDataOrg(width, height, type, bands, layout));
    org->setOrigin(originX, originY);
    return org;
}

} // namespace

ZebRectBuffer::ZebRectBuffer(int32_t width, int32_t height, int32_t bands, ZebLayout layout,
                             ZebDataType type, void* data, bool owns)
    : m_rect(0, 0, width, height), m_dataOrg(simpleOrg(width, height, type, bands, layout, 0, 0)) {
    chooseDataBuffer(data, owns);
}

ZebRectBuffer::ZebRectBuffer(int32_t minBytes, int32_t offset, const ZebPixelRect& rect,
                             int32_t bands, ZebLayout layout, ZebDataType type)
    : m_rect(rect),
      m_dataOrg(simpleOrg(rect.width, rect.height, type, bands, layout, rect.x, rect.y)),
      m_byteOffset(offset) {
    // The sum is taken in 64 bits so that an oversized request is reported instead of wrapping.
    // With minBytes 512, offset 16 and an organisation of 1000 bytes the block gets 1016 bytes;
    // with minBytes 4096 it gets 4096.
    const int64_t size = std::max<int64_t>(minBytes, int64_t{offset} + m_dataOrg->byteSize());
    if (size > std::numeric_limits<int32_t>::max())
        throwAllocationFailure(size);
    m_dataBuffer = new ZebDataBuffer(static_cast<int32_t>(size));
}

ZebRectBuffer::ZebRectBuffer(const ZebPixelRect& rect, int32_t bands, ZebLayout layout,
                             ZebDataType type, void* data, bool owns)
    : m_rect(rect),
      m_dataOrg(simpleOrg(rect.width, rect.height, type, bands, layout, rect.x, rect.y)) {
    chooseDataBuffer(data, owns);
}

ZebRectBuffer::ZebRectBuffer(const ZebDataOrgPtr& dataOrg, int32_t x, int32_t y, int32_t width,
                             int32_t height, void* data, bool owns)
    : m_rect(x, y, width, height) {
    if (!dataOrg)
        return;
    // The clone keeps later changes to this buffer's organisation away from the caller's. It must
    // exist before the -1 sizes are resolved, since they are read from its tile.
    m_dataOrg = dataOrg->clone();
    if (width == -1)
        m_rect.width = m_dataOrg->tileWidth();
    if (height == -1)
        m_rect.height = m_dataOrg->tileHeight();
    chooseDataBuffer(data, owns);
}

ZebRectBuffer::ZebRectBuffer(const ZebDataOrgPtr& dataOrg, const ZebPixelRect& rect, void* data,
                             bool owns)
    : m_rect(rect) {
    if (!dataOrg)
        return;
    // One dimension being too small is enough to re-make both: a 256 x 64 tile with a 100 x 100
    // rectangle becomes 100 x 100. A tile that is large enough keeps its own steps.
    if (dataOrg->tileWidth() < rect.width || dataOrg->tileHeight() < rect.height)
        m_dataOrg = dataOrg->withTileSize(rect.width, rect.height);
    else
        m_dataOrg = dataOrg->clone();
    chooseDataBuffer(data, owns);
}

// The reference count base is default-constructed, not copied, because the holders of the original
// do not hold the new view.
ZebRectBuffer::ZebRectBuffer(const ZebRectBuffer& other)
    : VxcRefCount<VxcMutex>(), ZebRenderedItem(other), m_dataBuffer(other.m_dataBuffer),
      m_rect(other.m_rect), m_dataOrg(other.m_dataOrg), m_byteOffset(other.m_byteOffset) {}

ZebRectBuffer::~ZebRectBuffer() {
    releaseBuffer();
    m_dataOrg.release();
}

// Needs m_dataOrg set beforehand; without an organisation the data buffer gets size 0.
void ZebRectBuffer::chooseDataBuffer(void* data, bool owns) {
    const int32_t size = m_dataOrg ? m_dataOrg->byteSize() : 0;
    if (data)
        m_dataBuffer = new ZebDataBuffer(size, owns, data);
    else
        m_dataBuffer = new ZebDataBuffer(size, owns);
}

void ZebRectBuffer::compute() {
    throw ZebError(3, "May not call compute() on ZebRectBuffer", "ZebRectBuffer.h", 462);
}

// Can be const because the data buffer pointer is mutable. Any exception, from making the object
// or its memory, leaves as ZebError 10 with the size that was wanted.
void ZebRectBuffer::allocate() const {
    try {
        if (!m_dataBuffer)
            m_dataBuffer = new ZebDataBuffer(m_dataOrg ? m_dataOrg->byteSize() : 0);
        m_dataBuffer->allocate();
    } catch (...) {
        throwAllocationFailure(m_dataBuffer ? m_dataBuffer->size()
                                            : (m_dataOrg ? m_dataOrg->byteSize() : 0));
    }
}

const unsigned char* ZebRectBuffer::data() const {
    if (!m_dataBuffer || !m_dataBuffer->data())
        allocate();
    unsigned char* memory = m_dataBuffer ? m_dataBuffer->data() : nullptr;
    // The offset is added only to real memory, so a missing block gives null and not a small bogus
    // address.
    return memory ? memory + m_byteOffset : nullptr;
}

unsigned char* ZebRectBuffer::data() {
    // The cast to const selects the other overload; without it this function would call itself.
    return const_cast<unsigned char*>(static_cast<const ZebRectBuffer*>(this)->data());
}

void ZebRectBuffer::adoptBuffer(void* data, bool owns) {
    if (!data)
        throw ZebError(4, "Argument is a NULL pointer", "ZebRectBuffer.cpp", 238);
    const int32_t size = m_dataOrg ? m_dataOrg->byteSize() : 0;
    // A new data buffer object is made instead of changing the old one, so views sharing the old
    // object go on using its memory.
    m_dataBuffer = new ZebDataBuffer(size, owns, data);
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES)) {
        std::cout << "ZebRectBuffer ADOPTING buffer "
                  << reinterpret_cast<intptr_t>(data) + m_byteOffset << " "
                  << static_cast<uint32_t>(size) << " " << reinterpret_cast<intptr_t>(this)
                  << std::endl;
    }
}

ZebRectBufferPtr ZebRectBuffer::subBuffer(const ZebPixelRect& rect) {
    return static_cast<const ZebRectBuffer*>(this)->subBufferConst(rect);
}

// The view starts as a copy, so offsets of nested views add up, and it keeps the full
// organisation's steps. For a buffer at (100, 50) with pixel step 3 and line step 600, a view at
// (110, 60) starts 10 * 3 + 10 * 600 = 6030 bytes further on.
ZebRectBufferPtr ZebRectBuffer::subBufferConst(const ZebPixelRect& rect) const {
    ZebPixelRect inside;
    rect.intersect(m_rect, inside);
    ZebRectBufferPtr view(new ZebRectBuffer(*this));
    // The displacement of an empty view (a rectangle far off this one) may
    // not fit; it is never used to address pixels, so the sum wraps instead of
    // overflowing.
    if (m_dataOrg) {
        const int32_t d = m_dataOrg->byteOffset(static_cast<int32_t>(int64_t{inside.x} - m_rect.x),
                                                static_cast<int32_t>(int64_t{inside.y} - m_rect.y));
        view->m_byteOffset = static_cast<int32_t>(static_cast<uint32_t>(view->m_byteOffset) +
                                                  static_cast<uint32_t>(d));
    }
    view->m_rect = inside;
    return view;
}

int32_t ZebRectBuffer::referenceCount() const {
    int32_t count = VxcRefCount<VxcMutex>::referenceCountValue();
    // One is subtracted for this buffer's own hold on the data buffer. With two pointers to this
    // buffer and one view, the result is 2 + (2 - 1) = 3.
    if (m_dataBuffer)
        count += m_dataBuffer->referenceCountValue() - 1;
    return count;
}

void ZebRectBuffer::takeBufferFrom(ZebRectBuffer& other, bool keepOwnOffset) {
    // Taking from itself would replace the pixels by fresh, empty memory.
    if (&other == this)
        return;
    ZebDataBufferPtr taken = other.m_dataBuffer;
    const int32_t size =
        taken ? taken->size() : (other.m_dataOrg ? other.m_dataOrg->byteSize() : 0);
    m_dataBuffer = taken;
    if (!keepOwnOffset)
        m_byteOffset = other.m_byteOffset;
    other.m_dataBuffer = new ZebDataBuffer(size);
}

// Example: 4 x 2 pixels of three 1-byte bands, pixel step 3, line step -12, offset 12, size 24.
// Across is 9 and down is -12, so low is 0 and high is 12 + 9 + 2 = 23, which fits. With offset 0,
// low would be -12 and the call throws.
void ZebRectBuffer::checkFitsMemory(const ZebPixelRect& part, Side side) const {
    if (part.width <= 0 || part.height <= 0)
        return;
    const auto* org = dynamic_cast<const ZebSimpleDataOrg*>(m_dataOrg.get());
    if (!org)
        return;
    // Without a data buffer, data() makes one of the organisation's size.
    // A negative size is never allocated; the allocation reports that.
    const int64_t size = m_dataBuffer ? m_dataBuffer->size() : org->byteSize();
    if (size < 0)
        return;
    // The lowest and the highest byte any element of the part occupies,
    // relative to the data buffer's first byte, in 64 bits.
    const int64_t across = (int64_t{part.width} - 1) * org->pixelStep();
    const int64_t down = (int64_t{part.height} - 1) * org->lineStep();
    const int64_t first = int64_t{m_byteOffset} + (int64_t{part.x} - m_rect.x) * org->pixelStep() +
                          (int64_t{part.y} - m_rect.y) * org->lineStep();
    // Steps may be negative, as in bottom-up images, so each axis extends either the low or the
    // high end.
    int64_t low = first + std::min<int64_t>(0, across) + std::min<int64_t>(0, down);
    int64_t high = first + std::max<int64_t>(0, across) + std::max<int64_t>(0, down);
    int64_t lowBand = INT64_MAX;
    int64_t highBand = INT64_MIN;
    for (int32_t b = 0; b < org->numBands(); ++b) {
        lowBand = std::min<int64_t>(lowBand, org->bandOffset(b));
        highBand =
            std::max<int64_t>(highBand, int64_t{org->bandOffset(b)} + org->bandType(b).size());
    }
    low += lowBand;
    // The band's size is included, so high is the last occupied byte, not one past it.
    high += highBand - 1;
    if (low >= 0 && high < size)
        return;
    throw ZebError(
        3, side == Side::Source ? "Source buffer is too small" : "Destination buffer is too small",
        "ZebRectBuffer.cpp", __LINE__);
}

bool ZebRectBuffer::shareBufferFrom(ZebRectBuffer& other, bool takeOffset) {
    if (!m_dataOrg || !other.m_dataOrg || !m_dataOrg->isCompatible(*other.m_dataOrg, takeOffset))
        return false;
    // Views or other holders of the current memory would be left behind with separate pixels, so
    // shared memory is refused and this buffer stays unchanged.
    if (m_dataBuffer && m_dataBuffer->referenceCountValue() > 1)
        return false;
    if (takeOffset)
        m_byteOffset = other.m_byteOffset;
    m_dataBuffer = other.m_dataBuffer;
    return true;
}
