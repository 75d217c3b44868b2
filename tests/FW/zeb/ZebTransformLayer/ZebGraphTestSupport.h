// Small transforms for the graph tests: a source of a pattern image (through
// an op, or computed by the transform itself), a plain node with named image
// points, an operation, an aggregate, and a point class of another kind.
#pragma once

#include "ZebAliasCP.h"
#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRequestDesc.h"
#include "ZebOperation.h"
#include "ZebRenderContext.h"
#include "ZebStreamData.h"
#include "ZebTransform.h"
#include "ZebTransformAggregate.h"
#include "ZebXySimpleRegion.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"
#include "ZebErrorExpect.h"
#include "ZebOp.h"
#include "ZebSimpleDataOrg.h"
#include "ZebSmartRenderedItemVector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

namespace graphtest {

// Tiled images of ops keep tiles of at least the base layer's minimum size;
// the graph tests use small tiles, so the minimum is lifted while they run.
class GraphTest : public testing::Test {
protected:
    GraphTest()
        : m_minWidth(ZebBaseLayerSettings::minTileWidth),
          m_minHeight(ZebBaseLayerSettings::minTileHeight) {
        ZebBaseLayerSettings::minTileWidth = 1;
        ZebBaseLayerSettings::minTileHeight = 1;
    }
    ~GraphTest() override {
        ZebBaseLayerSettings::minTileWidth = m_minWidth;
        ZebBaseLayerSettings::minTileHeight = m_minHeight;
    }

private:
    int32_t m_minWidth;
    int32_t m_minHeight;
};

// The value of band b of image pixel (x, y).
inline unsigned char pixelValue(int32_t x, int32_t y, int32_t b) {
    return static_cast<unsigned char>(x * 7 + y * 13 + b * 101);
}

inline ZebDataOrgPtr simpleOrg(int32_t tileWidth, int32_t tileHeight, int32_t bands = 1,
                               ZebDataType type = ZebDataType::UCHAR) {
    return ZebDataOrgPtr(
        new ZebSimpleDataOrg(tileWidth, tileHeight, type, bands, ZebLayout::PIXEL_INTERLEAVED));
}

inline void writePattern(const ZebRectBufferPtr& buffer) {
    const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
    const ZebPixelRect& r = buffer->rect();
    unsigned char* first = buffer->data();
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x)
            for (int32_t b = 0; b < org.numBands(); ++b)
                first[org.byteOffset(x, y, b)] = pixelValue(r.x + x, r.y + y, b);
}

// Whether every pixel of `buffer` inside `area` holds the pattern.
inline bool holdsPattern(const ZebRectBufferPtr& buffer, const ZebPixelRect& area) {
    const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
    const ZebPixelRect& r = buffer->rect();
    for (int32_t y = area.y; y < area.y + area.height; ++y)
        for (int32_t x = area.x; x < area.x + area.width; ++x)
            for (int32_t b = 0; b < org.numBands(); ++b)
                if (buffer->data()[org.byteOffset(x - r.x, y - r.y, b)] != pixelValue(x, y, b))
                    return false;
    return true;
}

// The pattern at any size, in the tile organisation given.
class PatternOp : public ZebImageOp {
public:
    PatternOp(int32_t width, int32_t height, ZebDataOrgPtr org, std::atomic<int>* calls,
              const std::function<void()>* onProcess = nullptr)
        : m_width(width), m_height(height), m_org(org), m_calls(calls), m_onProcess(onProcess) {}

    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(m_width);
        info.setHeight(m_height);
        info.setDataOrg(m_org);
        return true;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        if (m_calls)
            ++*m_calls;
        if (m_onProcess && *m_onProcess)
            (*m_onProcess)();
        writePattern(buffer);
    }

private:
    int32_t m_width, m_height;
    ZebDataOrgPtr m_org;
    std::atomic<int>* m_calls;
    const std::function<void()>* m_onProcess; // the source's, when set
};

// An image source of width x height pixels in tiles of `tile` pixels. With
// an op the tiles come from PatternOp; without, the transform computes
// rectangles itself (as a memory source does), or, with `ownGenRect` off,
// relies on the defaults alone.
class Source : public ZebTransform {
public:
    Source(int32_t width, int32_t height, int32_t tile, bool withOp = true, bool ownGenRect = true)
        : width(width), height(height), tile(tile), withOp(withOp), ownGenRect(ownGenRect) {
        output = new ZebImageOutputCP("out");
        addConnectionPoint(output);
    }
    ZebTransformPtr clone() const override { return ZebTransformPtr(new Source(*this)); }

    void setupTransform() override {
        ++setups;
        if (!failure.empty())
            throw ZebError(13, failure, "Source.cpp", 1);
        VxcSmartPtr<ZebXyCoordSpace> space =
            customSpace ? customSpace
                        : VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(
                              static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
        output->setAttributes(true, space, ZebConstColorSpacePtr(),
                              simpleOrg(tile, tile, bands, type));
        setStatusOK();
    }
    ZebImageOpPtr createOp(const ZebTileId& id, int32_t) override {
        ++createOpCalls;
        if (!withOp)
            return ZebImageOpPtr();
        return ZebImageOpPtr(
            new PatternOp(id.width, id.height, simpleOrg(tile, tile, bands, type), &processCalls,
                          &onProcess));
    }
    void genRect(const ZebRectBufferPtr& buffer, const ZebImageRequestDescPtr& request) override {
        if (withOp || !ownGenRect) {
            ZebTransform::genRect(buffer, request);
            return;
        }
        ++ownGenRectCalls;
        writePattern(buffer->subBuffer(request->getRegion()->pixelRect()));
    }

    int32_t width, height, tile;
    bool withOp, ownGenRect;
    int32_t bands = 1;
    ZebDataType type = ZebDataType::UCHAR;
    std::string failure; // setup throws ZebError 13 with it when set
    VxcSmartPtr<ZebXyCoordSpace> customSpace;
    ZebImageOutputCP* output;
    int setups = 0;
    std::atomic<int> createOpCalls{0};
    std::atomic<int> processCalls{0};
    std::atomic<int> ownGenRectCalls{0};
    // Run by every op's process before it writes (on the computing thread).
    std::function<void()> onProcess;

private:
    Source(const Source& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), width(other.width), height(other.height),
          tile(other.tile), withOp(other.withOp), ownGenRect(other.ownGenRect) {
        output = dynamic_cast<ZebImageOutputCP*>(getOutputCP(0));
    }
};

// A transform with image inputs and outputs of the given names; its setup
// makes it good, and it records the inputs it was told about.
class Node : public ZebTransform {
public:
    Node(std::vector<std::string> inputs, std::vector<std::string> outputs) {
        for (const std::string& name : inputs)
            addConnectionPoint(new ZebImageInputCP(name));
        for (const std::string& name : outputs)
            addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(new ZebImageOutputCP(name)));
    }
    ZebTransformPtr clone() const override { return ZebTransformPtr(); }
    void setupTransform() override { setStatusOK(); }
    void inputChanged(ZebInputConnectionPoint* input, bool reset) override {
        changedInputs.push_back(input ? input->name() : std::string("NULL"));
        if (onInputChanged)
            onInputChanged();
        ZebTransform::inputChanged(input, reset);
    }
    ZebInputConnectionPoint* in(int32_t i = 0) const { return getInputCP(i); }
    ZebOutputConnectionPoint* out(int32_t i = 0) const { return getOutputCP(i); }

    std::vector<std::string> changedInputs;
    std::function<void()> onInputChanged;
};

// An aggregate: nothing but the mark.
class Aggregate : public ZebTransformAggregate {
public:
    ZebTransformPtr clone() const override { return ZebTransformPtr(); }
    void setupTransform() override { setStatusOK(); }
};

// An operation over one image input and one image output.
class Operation : public ZebOperation {
public:
    Operation() : ZebOperation("in", "out") {}
    Operation(const char* input, const char* output) : ZebOperation(input, output) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new Operation(*this)); }
    Operation(const Operation& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other) {}
};

// Stream data and points of another kind than images.
class OtherStreamData : public ZebStreamData {
public:
    using ZebStreamData::ZebStreamData;
    ZebTileContainer<ZebTileId>* getTileContainer() override { return nullptr; }
    void resetCache() override {}
};

class OtherOutput : public ZebOutputConnectionPoint {
public:
    explicit OtherOutput(const std::string& name)
        : ZebConnectionPoint(name), ZebOutputConnectionPoint(name), m_data(this) {
        m_streamData = &m_data;
    }
    ~OtherOutput() override {
        disconnectAllInputs();
        m_streamData = nullptr;
    }
    const std::type_info& streamDataType() const override { return typeid(OtherStreamData); }
    ZebOutputConnectionPoint* create(const std::string& name) const override {
        return new OtherOutput(name);
    }
    ZebOutputConnectionPoint* createAlias(const std::string&) const override { return nullptr; }

private:
    OtherStreamData m_data;
};

class OtherInput : public ZebInputConnectionPoint {
public:
    explicit OtherInput(const std::string& name)
        : ZebConnectionPoint(name), ZebInputConnectionPoint(name) {}
    const std::type_info& streamDataType() const override { return typeid(OtherStreamData); }
    ZebInputConnectionPoint* clone() const override { return new OtherInput(name()); }
    ZebInputConnectionPoint* create(const std::string& name) const override {
        return new OtherInput(name);
    }
    ZebInputConnectionPoint* createAlias(const std::string&) const override { return nullptr; }
};

// The message of a framework error's display text (after its first line).
inline std::string messageOf(const VxcError& error) {
    std::string text = error.getText();
    const size_t line = text.find('\n');
    return line == std::string::npos ? std::string() : text.substr(line + 1);
}

} // namespace graphtest
