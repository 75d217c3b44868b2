/*
 * Implements the op protocol around an output description that is computed once and cached.
 * Validity, description and acceptance queries go through ensureInfo, which calls the derived
 * outputInfo and copies its status into the op. Buffers are compared with that description, while
 * compute and getTile pass a buffer or a tile to the derived process. A ZebOpInfo replaces its
 * organisation instead of altering it, and its copies hold clones, so callers can change the info
 * they receive without disturbing the cache.
 */
#include "ZebOp.h"

#include "Zeb2DImage.h"
#include "ZebTile.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include "VxcTypeName.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace {

ZebDataOrgPtr defaultOrg(ZebDataType type, int32_t bands) {
    return ZebDataOrgPtr(new ZebSimpleDataOrg(ZebBaseLayerSettings::defaultTileWidth,
                                              ZebBaseLayerSettings::defaultTileHeight, type, bands,
                                              ZebLayout::PIXEL_INTERLEAVED));
}

} // namespace

ZebOpInfo::ZebOpInfo() : m_status("", 0, "ZebOp.h", 132) {}

ZebOpInfo::ZebOpInfo(const ZebOpInfo& other)
    : m_dataOrg(other.m_dataOrg ? ZebDataOrgPtr(other.m_dataOrg->clone()) : ZebDataOrgPtr()),
      m_status(other.m_status), m_computed(other.m_computed), m_width(other.m_width),
      m_height(other.m_height) {}

ZebOpInfo& ZebOpInfo::operator=(const ZebOpInfo& other) {
    if (this == &other)
        return *this;
    m_width = other.m_width;
    m_height = other.m_height;
    m_status = other.m_status;
    m_computed = other.m_computed;
    m_dataOrg = other.m_dataOrg ? ZebDataOrgPtr(other.m_dataOrg->clone()) : ZebDataOrgPtr();
    return *this;
}

ZebOpInfo::~ZebOpInfo() = default;

// Returns the member itself, so a reference kept by a caller shows the new organisation after a
// later setter call.
const ZebDataOrgPtr& ZebOpInfo::dataOrg() {
    if (!m_dataOrg)
        m_dataOrg = defaultOrg(ZebDataType::UCHAR, 1);
    return m_dataOrg;
}

int32_t ZebOpInfo::numBands() {
    return dataOrg()->numBands();
}

ZebDataType ZebOpInfo::precision() {
    return dataOrg()->dataType();
}

ZebPixelRect ZebOpInfo::origin() {
    const ZebDataOrgPtr& org = dataOrg();
    return ZebPixelRect(org->originX(), org->originY(), org->tileWidth(), org->tileHeight());
}

void ZebOpInfo::setNumBands(int32_t n) {
    if (m_dataOrg)
        m_dataOrg = m_dataOrg->withBands(n);
    else
        m_dataOrg = defaultOrg(ZebDataType::UCHAR, n);
}

// On an info without an organisation this gives 3 bands, whereas dataOrg() alone gives 1, so an op
// that needs another count must also call setNumBands.
void ZebOpInfo::setPrecision(ZebDataType type) {
    if (m_dataOrg)
        m_dataOrg = m_dataOrg->withDataType(type);
    else
        m_dataOrg = defaultOrg(type, 3);
}

void ZebOpInfo::setOrigin(int32_t x, int32_t y) {
    m_dataOrg = dataOrg()->cloneWithOrigin(x, y);
}

void ZebOpInfo::setRect(const ZebPixelRect& rect) {
    m_dataOrg = dataOrg()->cloneWithOrigin(rect.x, rect.y);
    m_dataOrg = m_dataOrg->withTileSize(rect.width, rect.height);
}

ZebOp::ZebOp() : m_status("Vxc", -1, "ZebOp.h", 103) {}

ZebOp::~ZebOp() = default;

bool ZebOp::isValid(int32_t) {
    return false;
}

VxcError& ZebOp::status(int32_t resolution) {
    // Called for its side effect: in ZebImageOp it fills m_status from the description on the
    // first query.
    isValid(resolution);
    return m_status;
}

ZebImageOp::ZebImageOp() = default;

ZebImageOp::~ZebImageOp() = default;

void ZebImageOp::ensureInfo(int32_t resolution) {
    if (m_info.computed())
        return;
    // The flag is set only after outputInfo returns. If that throws, the description stays
    // uncomputed and the next query runs it again.
    m_valid = outputInfo(m_info, resolution);
    m_info.setComputed(true);
    m_status = m_info.status();
}

bool ZebImageOp::isValid(int32_t resolution) {
    ensureInfo(resolution);
    return m_valid;
}

bool ZebImageOp::getOutputInfo(ZebOpInfo& info, int32_t resolution) {
    ensureInfo(resolution);
    info = m_info;
    return m_valid;
}

bool ZebImageOp::checkOutputBuffer(const ZebRectBufferPtr& buffer, int32_t resolution) {
    ZebOpInfo info;
    if (!getOutputInfo(info, resolution)) {
        // A new ZebOpInfo carries code 0, so a code of 0 or less means that outputInfo failed
        // without giving a reason.
        if (info.status().getCode() <= 0)
            m_status = ZebError(123, "Input is invalid for an unknown reason", "ZebOp.cpp", 141);
        else
            m_status = info.status();
        return false;
    }
    if (!buffer)
        return true;
    const ZebDataOrgPtr& org = buffer->dataOrg();
    if (!org || !(org->bandType(0) == info.precision())) {
        m_status = ZebError(119, "Output buffer has invalid precision for Op", "ZebOp.cpp", 148);
        return false;
    }
    if (org->numBands() != info.numBands()) {
        m_status =
            ZebError(119, "Output buffer has wrong number of bands for Op", "ZebOp.cpp", 152);
        return false;
    }
    return true;
}

bool ZebImageOp::acceptsDataOrg(const ZebDataOrgPtr& org, int32_t resolution) {
    if (!isValid(resolution) || !org)
        return false;
    const ZebDataOrgPtr& described = m_info.dataOrg();
    if (org->isCompatible(*described, false))
        return true;
    // An organisation that is not compatible with the description still passes when it is a simple
    // one with equal band count and type, so the memory order may differ.
    return org->numBands() == m_info.numBands() && org->dataType() == m_info.precision() &&
           dynamic_cast<const ZebSimpleDataOrg*>(org.get()) != nullptr;
}

bool ZebImageOp::acceptsBuffer(const ZebRectBufferPtr& buffer, int32_t resolution) {
    return buffer && acceptsDataOrg(buffer->dataOrg(), resolution);
}

ZebRectBufferPtr ZebImageOp::compute() {
    ZebOpInfo info;
    if (!getOutputInfo(info, 0)) {
        m_status = info.status();
        if (m_status.getCode() == 0) {
            std::string text = "Bad status reported by ";
            text += vxcTypeName(typeid(*this));
            text += " with no reason given";
            m_status = ZebError(203, text, "ZebOp.cpp", 171);
        }
        // The description is cached by now, so ZebImageOp::isValid returns early and status(0)
        // still yields the m_status set above.
        throw VxcError(status(0));
    }
    ZebDataOrgPtr org = info.dataOrg();
    // Grows the tile until the whole output fits into one: a 256 by 256 tile and a 1000 by 200
    // output give 1000 by 256. A larger tile is never shrunk.
    if (org->tileWidth() < info.width() || org->tileHeight() < info.height())
        org = org->withTileSize(std::max(org->tileWidth(), info.width()),
                                std::max(org->tileHeight(), info.height()));
    // Moves the grid to (0, 0), where the buffer's rectangle starts, so that the output lies in
    // tile (0, 0).
    org = org->cloneWithOrigin(0, 0);
    ZebRectBufferPtr buffer(
        new ZebRectBuffer(org, 0, 0, info.width(), info.height(), nullptr, true));
    process(buffer, 0);
    return buffer;
}

void ZebImageOp::getTile(const VxcSmartPtr<ZebTile>& tile, int32_t resolution) {
    if (!tile)
        ZEB_THROW(4, "NULL pointer passed to ZebImageOp::getTile");
    if (tile->testFlags(ZebRenderedItem::COMPUTED))
        return;
    process(ZebRectBufferPtr(tile), resolution);
    // Marked only after process succeeds; an exception leaves the tile uncomputed and a later call
    // tries again.
    tile->setComputed(true);
}

bool ZebImageOp::outputInfoFrom2DImage(Zeb2DImage* image, ZebOpInfo& info) {
    if (!image) {
        info.setError(ZebError(3, "The op does not refer to any Zeb2DImage", "ZebOp.cpp", 60));
        return false;
    }
    // An image may not know its size until it has asked its own op, hence the second test after
    // initFromOp.
    if (!image->sizeKnown())
        image->initFromOp();
    if (!image->sizeKnown()) {
        info.setError(
            ZebError(3, "Zeb2DImage is unable to determine its own size", "Zeb2DImage.h", 267));
        return false;
    }
    info.setWidth(image->width());
    info.setHeight(image->height());
    const ZebDataOrgPtr& org = image->dataOrg();
    info.setDataOrg(org);
    if (org) {
        info.setNumBands(org->numBands());
        info.setPrecision(org->dataType());
        // Up to here the info may share the image's organisation. setRect puts a clone in its
        // place, so the image's own grid is not moved.
        info.setRect(org->tileRect(0, 0));
    } else {
        // setRect first makes the default organisation, so the info then describes 8-bit data with
        // one band.
        info.setRect(ZebPixelRect(0, 0, 0, 0));
    }
    return true;
}
