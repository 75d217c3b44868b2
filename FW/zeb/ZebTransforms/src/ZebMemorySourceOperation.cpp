/*
 * Feeds a caller's pixel buffer into a transform graph. The constructors take the simple data
 * organisation from the buffer, and setupTransform publishes it on the output with a
 * one-resolution pixel space and a colour space. Pixel requests arrive at genTile or genRect; the
 * adopt flag decides which of the two reads the held buffer itself and which hands over to
 * ZebTransform's version. Both use the buffer without testing it, so they rely on the setup having
 * turned a null one away.
 */
#include "ZebMemorySourceOperation.h"

#include "ZebColorSpaceFamily.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRequestDesc.h"
#include "ZebXyCoordSpace.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebDataType.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <typeinfo>

namespace {

// The negated largest float and double, made at load.
const double kLowestFloat = -static_cast<double>(std::numeric_limits<float>::max());
// The min() of a floating-point type is its smallest positive normal value, not its most negative
// one, so the low ends are made by negating max().
const double kLowestDouble = -std::numeric_limits<double>::max();

struct Range {
    double minimum;
    double maximum;
};

// The value range of the element type, as the generic colour space spans it.
Range elementRange(ZebDataType type) {
    if (type == ZebDataType::of<uint8_t>())
        return {0.0, 255.0};
    // Plain char counts as signed here, whatever its signedness on the platform.
    if (type == ZebDataType::of<int8_t>() || type == ZebDataType::of<char>())
        return {-128.0, 127.0};
    if (type == ZebDataType::of<uint16_t>())
        return {0.0, 65535.0};
    if (type == ZebDataType::of<int16_t>())
        return {-32768.0, 32767.0};
    if (type == ZebDataType::of<uint32_t>())
        return {0.0, 4294967295.0};
    if (type == ZebDataType::of<int32_t>())
        return {-2147483648.0, 2147483647.0};
    // Floating-point pixels get the whole finite range rather than 0 to 1; a caller who wants a
    // narrower range has to set a colour space.
    if (type == ZebDataType::of<float>())
        return {kLowestFloat, std::numeric_limits<float>::max()};
    if (type == ZebDataType::of<double>())
        return {kLowestDouble, std::numeric_limits<double>::max()};
    // A type matched by none of the tests gets the 32-bit signed range instead of an error.
    return {-2147483648.0, 2147483647.0};
}

// Null stands for two cases, no buffer and an organisation of another kind; the setup tells them
// apart by testing the buffer first.
ZebSimpleDataOrgPtr simpleOrg(const ZebRectBufferPtr& buffer) {
    if (!buffer)
        return ZebSimpleDataOrgPtr();
    return ZebSimpleDataOrgPtr(dynamic_cast<ZebSimpleDataOrg*>(buffer->dataOrg().get()));
}

} // namespace

ZebMemorySourceOperation::ZebMemorySourceOperation(const ZebRectBufferPtr& buffer)
    : ZebOperation(nullptr, "out"), m_buffer(buffer), m_output(primaryOutput()),
      m_dataOrg(simpleOrg(buffer)) {
    // The null colour space is the mark by which the setup knows to build a generic one.
    m_colorSpace = ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::create(
                       "colorSpace", ConstVxcSmartPtr<ZebColorSpace>(), this)
                       .get();
}

// VxcRefCount and ZebTransform are virtual bases, so this class has to initialise them itself. The
// copy starts with a reference count of its own.
ZebMemorySourceOperation::ZebMemorySourceOperation(const ZebMemorySourceOperation& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other), m_buffer(other.m_buffer),
      m_output(primaryOutput()), m_adoptTiles(other.m_adoptTiles), m_dataOrg(other.m_dataOrg) {
    // Looked up in this object, as the output is, because the other's pointer would lead to the
    // other transform's attribute.
    m_colorSpace =
        ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::find(*this, "colorSpace").get();
}

ZebMemorySourceOperation::~ZebMemorySourceOperation() = default;

ZebTransformPtr ZebMemorySourceOperation::clone() const {
    return ZebTransformPtr(new ZebMemorySourceOperation(*this));
}

// No base setup is called, so the good flag has to be raised here, as the last step; each early
// return leaves the bad status standing.
void ZebMemorySourceOperation::setupTransform() {
    const std::string name = label() + "(" + className() + ")";
    if (!m_buffer) {
        setStatusBad(ZebError(600, "The external buffer of transform " + name + " is null",
                              zebSourceName(__FILE__), __LINE__));
        return;
    }
    if (!m_dataOrg)
        m_dataOrg = simpleOrg(m_buffer);
    // Anything else would leave the output without an organisation.
    if (!m_dataOrg) {
        setStatusBad(ZebError(600,
                              "The data organisation of transform " + name +
                                  " is not a simple data organisation",
                              zebSourceName(__FILE__), __LINE__));
        return;
    }

    ConstVxcSmartPtr<ZebColorSpace> colorSpace = m_colorSpace->get();
    if (!colorSpace) {
        // The generic space stays in the local variable and the attribute stays null, so a later
        // setup derives it afresh. Three bands of uint8_t give a three-band space from 0 to 255.
        const Range range = elementRange(m_dataOrg->dataType());
        colorSpace = ConstVxcSmartPtr<ZebColorSpace>(new ZebGenericColorSpace(
            static_cast<uint32_t>(m_dataOrg->numBands()), range.minimum, range.maximum));
    }

    const auto width = static_cast<uint32_t>(m_buffer->rect().width);
    const auto height = static_cast<uint32_t>(m_buffer->rect().height);
    VxcSmartPtr<ZebXyCoordSpace> space(new ZebXyCoordSpace(width, height));
    // The buffer exists at one size, so that is the one resolution added: a 640 by 480 buffer
    // gives a space of 640 by 480 with 640 by 480 samples.
    space->addResolution(width, height);
    space->selectResolution(width, height);

    primaryImageOutput()->setAttributes(true, space, colorSpace, ZebDataOrgPtr(m_dataOrg.get()));
    setStatusGoodFlag(true);
}

void ZebMemorySourceOperation::genTile(const ZebTilePtr& tile,
                                       const ZebImageRequestDescPtr& request) {
    if (!m_adoptTiles) {
        ZebTransform::genTile(tile, request);
        return;
    }
    // The view ends with this function, but the tile goes on using the address, which is why the
    // caller's memory has to outlive the tile.
    ZebRectBufferPtr view = m_buffer->subBuffer(tile->rect());
    tile->adoptBuffer(view->data(), false);
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
        std::cout << "generating tile by adopting buffer -- ZebMemorySourceOperation" << std::endl;
}

void ZebMemorySourceOperation::genRect(const ZebRectBufferPtr& buffer,
                                       const ZebImageRequestDescPtr& request) {
    if (m_adoptTiles) {
        ZebTransform::genRect(buffer, request);
        return;
    }
    const bool trace = ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES);
    ZebRectBufferPtr view = m_buffer->subBuffer(buffer->rect());
    // Sharing keeps the target's own byte offset, so it only shows the
    // caller's pixels when the view starts at that same offset.
    if (view->byteOffset() == buffer->byteOffset() && buffer->shareBufferFrom(*view, false)) {
        if (trace)
            std::cout << "Successfully shared without copying" << std::endl;
        return;
    }
    // Reached when the offsets differ or the sharing was refused; the target then keeps its own
    // memory.
    buffer->copyFrom(*view, buffer->rect());
    if (trace)
        std::cout << "Successfully copied " << buffer->rect() << std::endl;
}

namespace {

const char kShortName[] = "MemSource";

} // namespace

ZebMemorySourceOperationRegistryEntry::ZebMemorySourceOperationRegistryEntry()
    : ZebTransformRegistryEntry(ZebDemangledName(vxcTypeName(typeid(ZebMemorySourceOperation))),
                                kShortName) {}

ZebMemorySourceOperationRegistryEntry::~ZebMemorySourceOperationRegistryEntry() = default;

VxcSmartPtr<ZebTransform> ZebMemorySourceOperationRegistryEntry::create() const {
    // The constructor accepts the null buffer; the setup of such a source then reports error 600.
    return VxcSmartPtr<ZebTransform>(new ZebMemorySourceOperation(ZebRectBufferPtr()));
}

std::string ZebMemorySourceOperationRegistryEntry::className() const {
    // The same expression as in the constructor, so that the registered name and the reported one
    // agree.
    return ZebDemangledName(vxcTypeName(typeid(ZebMemorySourceOperation)));
}

namespace {

const ZebMemorySourceOperationRegistryEntry registryEntry;

} // namespace
