// The framework's typed pixel buffer: a rectangle of an image whose pixels lie
// in a counted data buffer as a data organisation describes, from a byte
// offset on. Views, relabelled buffers and buffers over caller memory are
// cheap: the memory is a separate counted object.
#pragma once

#include "ZebDataBuffer.h"
#include "ZebDataOrg.h"
#include "ZebPixelRect.h"
#include "ZebRenderedItem.h"

#include "VxcSmartPtr.h"

#include <cstdint>

class ZebRectBuffer;
using ZebRectBufferPtr = VxcSmartPtr<ZebRectBuffer>;

// Pixel (x + i, y + j), band b lies at
//   data buffer memory + byte offset + i * pixel step + j * line step + band offset b.
// Memory is allocated on the first data() call unless adopted. Not locked:
// one thread makes the first data() call on a lazy buffer (or its views).
//
//   ZebRectBufferPtr wrapped(new ZebRectBuffer(w, h, 3, ZebLayout::PIXEL_INTERLEAVED,
//                                              ZebDataType::UCHAR, bits, false));
class ZebRectBuffer : public ZebRenderedItem {
public:
    // 1. A new organisation (width, height, type, bands, layout) at origin
    //    (0, 0); rectangle (0, 0, width, height); over `data` when not null.
    ZebRectBuffer(int32_t width, int32_t height, int32_t bands, ZebLayout layout, ZebDataType type,
                  void* data, bool owns);
    // 2. An organisation of the rectangle's size with its origin at the
    //    rectangle; lazy owning memory of max(minBytes, offset + byte size)
    //    bytes with the pixels at `offset`. ZebError 10 when that size does not
    //    fit in 32 bits.
    ZebRectBuffer(int32_t minBytes, int32_t offset, const ZebPixelRect& rect, int32_t bands,
                  ZebLayout layout, ZebDataType type);
    // 3. As 2 with offset 0, over `data` when not null.
    ZebRectBuffer(const ZebPixelRect& rect, int32_t bands, ZebLayout layout, ZebDataType type,
                  void* data = nullptr, bool owns = true);
    // 4. A clone of `dataOrg`; width or height -1 takes its tile size.
    ZebRectBuffer(const ZebDataOrgPtr& dataOrg, int32_t x, int32_t y, int32_t width, int32_t height,
                  void* data = nullptr, bool owns = true);
    // 5. A clone of `dataOrg`, re-made with the rectangle's size when its tile
    //    is smaller; a null organisation gives a buffer without organisation
    //    and without data buffer.
    ZebRectBuffer(const ZebDataOrgPtr& dataOrg, const ZebPixelRect& rect, void* data = nullptr,
                  bool owns = true);
    ~ZebRectBuffer() override;

    // Always ZebError 3: a plain buffer cannot compute its pixels.
    void compute() override;

    // The first pixel, allocating the memory when there is none (a buffer
    // without organisation gets a block of 0 bytes). ZebError 10 when
    // allocation fails.
    virtual const unsigned char* data() const;
    virtual unsigned char* data();
    // Makes sure the memory exists (ZebError 10 on failure).
    void allocate() const;
    // Whether the memory exists, without allocating it.
    bool isAllocated() const { return m_dataBuffer && m_dataBuffer->data(); }
    // The data buffer's first byte (no byte offset), without allocating.
    unsigned char* bufferStart() const { return m_dataBuffer ? m_dataBuffer->data() : nullptr; }

    // Replaces the memory by `data` (owned or not); the byte offset stays.
    // ZebError 4 for null data, and nothing changes.
    void adoptBuffer(void* data, bool owns);
    void releaseBuffer() { m_dataBuffer.release(); }
    // Relabels the rectangle; organisation, memory and offset stay.
    void setRect(const ZebPixelRect& rect) { m_rect = rect; }
    // A view of rect ∩ this rectangle (possibly empty) over the same memory.
    ZebRectBufferPtr subBuffer(const ZebPixelRect& rect);
    ZebRectBufferPtr subBufferConst(const ZebPixelRect& rect) const;
    // The holders of the pixels: this buffer's count plus the other holders
    // of its data buffer.
    int32_t referenceCount() const;
    // Takes the other's memory and byte offset (or keeps this buffer's own
    // offset when `keepOwnOffset`); the other gets fresh lazy memory of the
    // same size.
    void takeBufferFrom(ZebRectBuffer& other, bool keepOwnOffset = false);
    // Uses the other's memory when the organisations are compatible (equal
    // element sizes suffice when `takeOffset`) and this buffer's memory is not
    // shared; takes the other's byte offset when `takeOffset`.
    bool shareBufferFrom(ZebRectBuffer& other, bool takeOffset);
    // Copies (and converts) the pixels of source ∩ rect ∩ this rectangle.
    // ZebError 3 when that region reaches outside either side's data buffer
    // (see checkFitsMemory); nothing is copied then.
    void copyFrom(const ZebRectBuffer& source, const ZebPixelRect& rect);

    // Which side of a copy or walk a buffer is, for the text of
    // checkFitsMemory's error.
    enum class Side { Source, Destination };
    // Nothing ties the rectangle to the memory: a rectangle larger than the
    // organisation's tile, one grown by setRect, or caller memory adopted at
    // the organisation's smaller size all leave elements outside the data
    // buffer. Every copy, fill and walk calls this before it touches memory:
    // ZebError 3 "Source buffer is too small" (or "Destination buffer is too
    // small") when some element of `part` (in image coordinates, inside this
    // rectangle) lies before the data buffer's first byte or past its last.
    // Empty parts and buffers without a simple organisation pass; a buffer
    // without a data buffer is measured against the organisation's byte size
    // (what data() would allocate). Allocates nothing.
    void checkFitsMemory(const ZebPixelRect& part, Side side) const;
    void checkFitsMemory(Side side) const { checkFitsMemory(m_rect, side); }

    const ZebPixelRect& rect() const { return m_rect; }
    const ZebDataOrgPtr& dataOrg() const { return m_dataOrg; }
    const ZebDataBufferPtr& dataBuffer() const { return m_dataBuffer; }
    int32_t byteOffset() const { return m_byteOffset; }

protected:
    // A view: the rendered-item copy (only COMPUTED), sharing memory and
    // organisation at the same offset.
    ZebRectBuffer(const ZebRectBuffer& other);
    void setByteOffset(int32_t offset) { m_byteOffset = offset; }
    void setDataOrg(const ZebDataOrgPtr& org) { m_dataOrg = org; }

private:
    void chooseDataBuffer(void* data, bool owns);

    mutable ZebDataBufferPtr m_dataBuffer;
    ZebPixelRect m_rect;
    ZebDataOrgPtr m_dataOrg;
    int32_t m_byteOffset = 0;
};
