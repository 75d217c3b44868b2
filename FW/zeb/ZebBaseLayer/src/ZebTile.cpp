/*
 * Ties the life and the computing of a tile to the image that owns it. Construction cuts the grid
 * cell to non-negative coordinates; computing is passed to the image with the tile's column and
 * row, and clearing the computed state gives the memory back. The last reference is dropped under
 * the image's map lock, and destruction then detaches the tile from an owner it still has, keeping
 * exceptions inside.
 */
#include "ZebTile.h"

#include "Zeb2DImage.h"
#include "ZebBaseLayerSettings.h"
#include "ZebError.h"

#include "VxcError.h"
#include "VxcTypeName.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <typeinfo>

namespace {

// The full pointer in hexadecimal, at least 8 digits, after "0x".
void writeAddress(std::ostream& out, const void* address) {
    // With 64-bit pointers the text takes at most 19 bytes: the prefix, 16 digits and the
    // terminator. Formatting here also leaves the number base of the stream untouched.
    char text[32];
    snprintf(text, sizeof text, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(address));
    out << text;
}

// The one default-constructed tile, made at load and released at unload.
[[maybe_unused]] const ZebTilePtr kDefaultTile(new ZebTile);

} // namespace

ZebTile::ZebTile(const ZebDataOrgPtr& dataOrg, const ZebTileId& id, void* data)
    : ZebRectBuffer(dataOrg, 0, 0, -1, -1, data, true), m_tileId(id) {
    if (!dataOrg)
        ZEB_THROW(4, "Argument is a NULL pointer");
    // The base was built with a placeholder rectangle, because the organisation may be asked for
    // the cell only after the null check.
    ZebPixelRect rect = dataOrg->tileRect(id.column, id.row);
    if (rect.x < 0 || rect.y < 0) {
        // A cell at x = -10 that is 64 wide gets dx = 10: it becomes x = 0, width 54, and its data
        // starts at the cell's own pixel 10.
        const int32_t dx = rect.x < 0 ? -rect.x : 0;
        const int32_t dy = rect.y < 0 ? -rect.y : 0;
        // From (max(x, 0), max(y, 0)) to the cell's last pixel; a cell that
        // lies wholly left of or above 0 comes out empty, not mirrored.
        rect = ZebPixelRect(std::max(rect.x, 0), std::max(rect.y, 0), rect.width - dx,
                            rect.height - dy);
        setByteOffset(dataOrg->byteOffset(dx, dy));
    }
    setRect(rect);
}

ZebTile::ZebTile(const ZebDataOrgPtr& dataOrg, const ZebTileId& id, Zeb2DImage*)
    : ZebTile(dataOrg, id, static_cast<void*>(nullptr)) {}

ZebTile::ZebTile()
    : ZebRectBuffer(ZebDataOrgPtr(), ZebPixelRect::EMPTY, nullptr, true),
      m_tileId(-100000, -100000, nullptr) {}

ZebTile::~ZebTile() {
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES)) {
        // An exception leaving a destructor would end the program; caught here, a failed trace
        // also cannot keep the tile from being detached below.
        try {
            std::ostringstream box;
            printBoundingBox(box);
            const unsigned char* first = bufferStart() ? bufferStart() + byteOffset() : nullptr;
            ZebEmbeddedRenderedItemContainer* image = owner();
            std::cout << "ZebTile destructing " << reinterpret_cast<intptr_t>(this) << " "
                      << box.str() << " " << reinterpret_cast<intptr_t>(first) << " "
                      << reinterpret_cast<intptr_t>(image) << " "
                      << (image ? vxcTypeName(typeid(*image)) : "") << std::endl;
        } catch (const VxcError& error) {
            error.print(std::cout);
            std::cout << std::endl;
        } catch (...) {
        }
    }
    if (ZebEmbeddedRenderedItemContainer* image = owner()) {
        // Cleared before the call, so the tile no longer names an owner while the image discards
        // it.
        setOwner(nullptr);
        try {
            image->discardReference(this);
        } catch (const VxcError& error) {
            error.print(std::cout);
            std::cout << std::endl;
        } catch (...) {
            std::cout << "ZebTile destructor: the image failed to discard the tile" << std::endl;
        }
    }
}

bool ZebTile::releaseOwnedReference() const {
    auto* image = dynamic_cast<Zeb2DImage*>(owner());
    // Without an image there is no map entry to keep in step, so the plain drop is enough.
    if (!image)
        return dropReference();
    // Under the image's map lock, so that no lookup finds the tile between
    // its count reaching 0 and its cell being cleared.
    VxcMutexLock lock(image->m_mapLock);
    // Other holders remain, so the map entry has to stay.
    if (!dropReference())
        return false;
    image->forgetReleasedTile(*this);
    return true;
}

void ZebTile::compute() {
    computeTile();
}

void ZebTile::computeTile() {
    // The cast gives null both for a missing owner and for an owner of another kind, so one test
    // covers the two.
    auto* image = dynamic_cast<Zeb2DImage*>(owner());
    if (!image)
        throw ZebError(4, "An ZebTile is not owned by an Zeb2DImage in ZebTile::computeTile",
                       "ZebTile.cpp", 112);
    image->getTile(m_tileId.column, m_tileId.row);
}

void ZebTile::setComputed(bool computed) {
    // The bit changes first: by the time the memory goes, the tile no longer claims to be
    // computed.
    setFlags(COMPUTED, computed);
    if (computed)
        clearDependencies();
    else
        releaseBuffer();
}

void ZebTile::printBoundingBox(std::ostream& out) const {
    out << "{";
    writeAddress(out, this);
    // A caller may have left the stream in hexadecimal; the id, sizes and counts have to come out
    // in decimal.
    out << std::dec << m_tileId << "::" << rect().width << "," << rect().height
        << "::" << (testFlags(QUEUED) ? 1 : 0) << "," << (testFlags(COMPUTED) ? 1 : 0) << ","
        << (testFlags(DEPENDENCIES_GENERATED) ? 1 : 0) << ",";
    const int32_t own = VxcRefCount<VxcMutex>::referenceCountValue();
    const int32_t holders = referenceCount();
    out << own << "," << holders;
    // The S marks a tile whose own count differs from what referenceCount() reports.
    if (own != holders)
        out << "S";
    out << ":";
    writeAddress(out, owner());
    out << "}";
}
