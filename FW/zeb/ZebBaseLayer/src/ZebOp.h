// The op protocol: an op describes its output once (size, data organisation,
// or why it cannot produce anything), checks and accepts buffers against that
// description, and computes pixels into rectangle buffers.
#pragma once

#include "ZebDataOrg.h"
#include "ZebPixelRect.h"
#include "ZebRectBuffer.h"

#include "VxcError.h"
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>

class Zeb2DImage;
class ZebTile;

// An op's output description. The data organisation is made on first
// request when none was set: ZebBaseLayerSettings' default tile size, 8-bit
// unsigned, 1 band, pixel-interleaved, origin (0, 0).
class ZebOpInfo {
public:
    ZebOpInfo();
    // Width, height, status and computed flag copied; the organisation cloned.
    ZebOpInfo(const ZebOpInfo& other);
    ZebOpInfo& operator=(const ZebOpInfo& other);
    ~ZebOpInfo();

    const ZebDataOrgPtr& dataOrg();
    int32_t numBands();
    ZebDataType precision();
    // The organisation's origin and tile size.
    ZebPixelRect origin();
    void setWidth(int32_t width) { m_width = width; }
    void setHeight(int32_t height) { m_height = height; }
    void setDataOrg(const ZebDataOrgPtr& org) { m_dataOrg = org; }
    // Re-made with n bands; without an organisation a default-sized 8-bit one.
    void setNumBands(int32_t n);
    // Re-made with the type; without an organisation a default-sized 3-band one.
    void setPrecision(ZebDataType type);
    void setOrigin(int32_t x, int32_t y);
    // Origin at the rectangle, tile size of the rectangle.
    void setRect(const ZebPixelRect& rect);
    void setError(const VxcError& error) { m_status = error; }
    VxcError error() const { return m_status; }
    const VxcError& status() const { return m_status; }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool computed() const { return m_computed; }
    void setComputed(bool computed) { m_computed = computed; }

private:
    ZebDataOrgPtr m_dataOrg;
    VxcError m_status;
    bool m_computed = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The minimal counted op with a status (code -1 until determined).
class ZebOp : public VVxcRefCount<VxcMutex> {
public:
    ZebOp();
    ZebOp(const ZebOp&) = delete;
    ZebOp& operator=(const ZebOp&) = delete;
    ~ZebOp() override;

    // False in the base.
    virtual bool isValid(int32_t resolution);
    // isValid(resolution), then the op's status.
    virtual VxcError& status(int32_t resolution);

protected:
    VxcError m_status;
};

// Every pixel-producing op. The output description is computed once, by the
// first query (whatever resolution it passes), and fixed for the op's life;
// the first query must not run on two threads at once. `resolution` is the
// resolution index of the tiled image the op serves (0 for one resolution).
//
// Derived ops override outputInfo and process:
//   bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
//   void process(const ZebRectBufferPtr& buffer, int32_t resolution) override;
class ZebImageOp : public ZebOp {
public:
    ZebImageOp();
    ~ZebImageOp() override;

    // Cached outputInfo; the status becomes the description's status.
    bool isValid(int32_t resolution) override;
    // Fills `info` (width, height, data organisation, status); true when the
    // op can produce the output. Reports problems through the info's status.
    virtual bool outputInfo(ZebOpInfo& info, int32_t resolution) = 0;
    // The cached description into `info` (its own clone of the organisation).
    virtual bool getOutputInfo(ZebOpInfo& info, int32_t resolution);
    // Whether process may write into `buffer` (null: true): element type and
    // band count must match; failures set the status (119, 123).
    virtual bool checkOutputBuffer(const ZebRectBufferPtr& buffer, int32_t resolution);
    // Computes the op's pixels for the buffer's rectangle into the buffer.
    // Errors propagate unchanged.
    virtual void process(const ZebRectBufferPtr& buffer, int32_t resolution) = 0;
    // Any simple organisation with the op's band count and element type.
    virtual bool acceptsDataOrg(const ZebDataOrgPtr& org, int32_t resolution);
    virtual bool acceptsBuffer(const ZebRectBufferPtr& buffer, int32_t resolution);
    // A new buffer holding the whole output (at resolution 0). An invalid op
    // raises its status as a core VxcError (203 when it gave no reason).
    virtual ZebRectBufferPtr compute();

    // Computes one tile of the op's image: process into the tile, then mark
    // it computed; nothing when it is computed already; 4 for a null tile.
    void getTile(const VxcSmartPtr<ZebTile>& tile, int32_t resolution);
    // Fills `info` from a tiled image (size, organisation, bands, element
    // type, origin and tile size), for ops whose output has the size and
    // layout of their input. False with ZebError 3 in the info when there is
    // no image or it cannot determine its size.
    static bool outputInfoFrom2DImage(Zeb2DImage* image, ZebOpInfo& info);

protected:
    // The description, for derived ops that read their own output layout.
    ZebOpInfo& cachedInfo() { return m_info; }

private:
    void ensureInfo(int32_t resolution);

    ZebOpInfo m_info;
    bool m_valid = false;
};

using ZebImageOpPtr = VxcSmartPtr<ZebImageOp>;
