// The "MemSource" transform: the output it describes, its colour space,
// sharing and copying the caller's memory, adopted tiles and its failures.
#include "ZebTransformsTestSupport.h"

#include "ZebErrorExpect.h"

#include "ZebColorSpaceFamily.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRequestDesc.h"
#include "ZebXySimpleRegion.h"

#include "ZebBaseLayerSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

// Sets the tile trace bit for the test and captures standard output.
class TraceTiles {
public:
    // The flags are saved in the initialiser, before the trace bit is added. Capturing begins here
    // too, so an object is created just before the call whose trace is wanted.
    TraceTiles() : m_flags(ZebBaseLayerSettings::traceFlags) {
        ZebBaseLayerSettings::traceFlags |= ZEB_TRACE_TILES;
        testing::internal::CaptureStdout();
    }
    // Restores the flags again for a test that returns before output(); after output() it writes
    // the same value a second time.
    ~TraceTiles() { ZebBaseLayerSettings::traceFlags = m_flags; }
    // Ends the capture, so it is called once per object. The tests call it before their
    // assertions, so a failing ASSERT does not leave standard output captured.
    std::string output() {
        ZebBaseLayerSettings::traceFlags = m_flags;
        return testing::internal::GetCapturedStdout();
    }

private:
    int32_t m_flags;
};

// The cast is to a reference, so a transform that is not a ZebOperation throws std::bad_cast here
// instead of giving a null pointer.
ZebImageOutputCP& outputOf(const ZebTransformPtr& t) {
    return *dynamic_cast<ZebOperation&>(*t).primaryImageOutput();
}

// Numbers the elements from 1, so a small image has distinct values and no zero. After 255 the
// value wraps to 0.
RefImage<unsigned char> counting(int32_t w, int32_t h, int32_t bands) {
    RefImage<unsigned char> image(w, h, bands);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<unsigned char>(i + 1);
    return image;
}

// An organisation of another class than ZebSimpleDataOrg.
class OtherDataOrg final : public ZebDataOrg {
public:
    // Describes 4 x 3 pixels of one byte, which is where the fixed size of 12 and the offsets y *
    // 4 + x come from. The last pixel, (3, 2), is at byte 11.
    OtherDataOrg() : ZebDataOrg(4, 3, ZebDataType::UCHAR, 1) {}
    ZebDataOrg* clone() const override { return new OtherDataOrg; }
    int32_t byteSize() const override { return 12; }
    bool isCompatible(const ZebDataOrg&, bool) const override { return false; }
    bool isRegularLayout(int32_t) const override { return false; }
    bool bandsEvenlySpaced() const override { return true; }
    int32_t byteOffset(int32_t x, int32_t y, int32_t) const override { return y * 4 + x; }
    int32_t byteOffset(int32_t x, int32_t y) const override { return y * 4 + x; }
    std::ostream& print(std::ostream& out) const override { return out << "OtherDataOrg"; }
    // This and the next two return an unchanged copy and ignore what was asked for.
    ZebDataOrgPtr withBands(int32_t) const override { return ZebDataOrgPtr(clone()); }
    ZebDataOrgPtr withTileSize(int32_t, int32_t) const override { return ZebDataOrgPtr(clone()); }
    ZebDataOrgPtr withDataType(ZebDataType) const override { return ZebDataOrgPtr(clone()); }
};

} // namespace

// Follows a 4 x 3 image of 3 bands from the described output to a tile, which has to point at the
// caller's own pixels.
TEST(ZebMemorySourceOperationTest, OutputIsTheBufferAndItsTileSharesTheMemory) {
    RefImage<unsigned char> pixels = counting(4, 3, 3);
    ZebTransformPtr source = memorySource(pixels);
    ASSERT_TRUE(source->isStatusOK()) << source->getStatusError().getText();
    ZebImageOutputCP& out = outputOf(source);
    VxcSmartPtr<ZebXyCoordSpace> space = out.getCoordSpace();
    EXPECT_TRUE(space->isPixelBased());
    EXPECT_EQ(space->selectedResolution().x.samples(), 4u);
    EXPECT_EQ(space->selectedResolution().y.samples(), 3u);
    ConstVxcSmartPtr<ZebColorSpace> color = out.getColorSpace();
    ASSERT_TRUE(color);
    EXPECT_EQ(color->className(), "ZebGenericColorSpace");
    EXPECT_EQ(color->numBands(), 3u);
    EXPECT_EQ(color->minValue(), 0.0);
    EXPECT_EQ(color->maxValue(), 255.0);
    // The same object, not an equal one: the output hands on the buffer's own organisation.
    EXPECT_EQ(out.getDefaultDataOrg().get(),
              dynamic_cast<ZebMemorySourceOperation&>(*source).buffer()->dataOrg().get());

    TraceTiles trace;
    // The tile covers the buffer exactly, which is the shape that can be shared. A target of
    // another shape is copied, as a later test shows.
    ZebTilePtr tile = out.getTile(ZebTileId(0, 0, 4, 3));
    const std::string lines = trace.output();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->data(), pixels.pixels.data());
    EXPECT_NE(lines.find("Successfully shared without copying\n"), std::string::npos) << lines;
}

// Steps the attribute from null, where the generic space applies, to a space set by the caller and
// then to one parsed from text. Each change has to reach the output when the status is next asked
// for.
TEST(ZebMemorySourceOperationTest, ColorSpaceAttributeReplacesTheGenericSpace) {
    RefImage<unsigned char> pixels = counting(4, 3, 3);
    ZebTransformPtr source = memorySource(pixels);
    auto attribute =
        ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::find(*source, "colorSpace");
    std::ostringstream none;
    attribute->write(none);
    EXPECT_EQ(none.str(), "NULL");
    ASSERT_TRUE(source->isStatusOK());

    ConstVxcSmartPtr<ZebColorSpace> rgb(new ZebRGBColorSpace(3, 0, 255));
    attribute->set(rgb);
    // Setting the attribute marks the source as out of date; the status query on the next line
    // brings the output up to date again.
    EXPECT_FALSE(source->isUpToDate());
    ASSERT_TRUE(source->isStatusOK());
    EXPECT_EQ(outputOf(source).getColorSpace().get(), rgb.get());

    // Read back through the colour-space registry.
    std::istringstream in("ZebRGBColorSpace[b=3, min=0, max=4095]");
    attribute->read(in);
    ASSERT_TRUE(source->isStatusOK());
    // The maximum of 4095 differs from the 255 of the space set before, so the parsed space must
    // have replaced it.
    EXPECT_EQ(outputOf(source).getColorSpace()->maxValue(), 4095.0);
}

TEST(ZebMemorySourceOperationTest, GenericRangesFollowTheElementType) {
    struct Case {
        const char* name;
        ZebDataType type;
        double minimum, maximum;
    };
    // The floating-point rows run from the negative of the largest value, not from numeric_limits
    // min(), which is the smallest positive number. All the integer limits fit exactly in a
    // double, so the comparisons below can be exact.
    const Case cases[] = {
        {"unsigned char", ZebDataType::UCHAR, 0, 255},
        {"signed char", ZebDataType::of<int8_t>(), -128, 127},
        {"unsigned short", ZebDataType::of<uint16_t>(), 0, 65535},
        {"short", ZebDataType::SHORT, -32768, 32767},
        {"unsigned int", ZebDataType::of<uint32_t>(), 0, 4294967295.0},
        {"int", ZebDataType::LONG, -2147483648.0, 2147483647},
        {"float", ZebDataType::FLOAT, -3.4028234663852886e38, 3.4028234663852886e38},
        {"double", ZebDataType::DOUBLE, -1.7976931348623157e308, 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebRectBufferPtr buffer(
            new ZebRectBuffer(ZebPixelRect(0, 0, 5, 2), 1, ZebLayout::PIXEL_INTERLEAVED, c.type));
        ZebTransformPtr source(new ZebMemorySourceOperation(buffer));
        ASSERT_TRUE(source->isStatusOK()) << source->getStatusError().getText();
        ConstVxcSmartPtr<ZebColorSpace> color = outputOf(source).getColorSpace();
        EXPECT_EQ(color->numBands(), 1u);
        EXPECT_EQ(color->minValue(), c.minimum);
        EXPECT_EQ(color->maxValue(), c.maximum);
    }
}

// Two ways to be unusable, no buffer at all and one whose organisation is of an unsupported class.
// Both give code 600 and a message naming the transform by label and class.
TEST(ZebMemorySourceOperationTest, SourcesWithoutUsableBuffersAreBad) {
    ZebTransformPtr made = createRegistered("MemSource", "ZebMemorySourceOperation", 0, 14);
    ASSERT_TRUE(made);
    made->setLabel("src");
    EXPECT_FALSE(made->isStatusOK());
    EXPECT_EQ(made->getStatusError().getCode(), 600);
    EXPECT_NE(std::string(made->getStatusError().getText())
                  .find("The external buffer of transform src(ZebMemorySourceOperation) is null"),
              std::string::npos);

    // An organisation the source cannot describe its output with.
    ZebRectBufferPtr other(
        new ZebRectBuffer(ZebDataOrgPtr(new OtherDataOrg), ZebPixelRect(0, 0, 4, 3)));
    ZebTransformPtr source(new ZebMemorySourceOperation(other));
    source->setLabel("odd");
    EXPECT_FALSE(source->isStatusOK());
    EXPECT_EQ(source->getStatusError().getCode(), 600);
    EXPECT_NE(std::string(source->getStatusError().getText())
                  .find("The data organisation of transform odd(ZebMemorySourceOperation) is not "
                        "a simple data organisation"),
              std::string::npos);
}

// The target covers columns 2 to 5 and rows 1 to 4 of a 4 x 3 image, so the two overlap in 2 x 2
// pixels. Those four are copied and the other twelve bytes have to stay as they were.
TEST(ZebMemorySourceOperationTest, TargetsOfAnotherShapeGetTheIntersectionCopied) {
    RefImage<unsigned char> pixels = counting(4, 3, 1);
    ZebTransformPtr source = memorySource(pixels);
    ASSERT_TRUE(source->isStatusOK());
    // Reaches past the caller's buffer on the right and below.
    ZebRectBufferPtr target(new ZebRectBuffer(ZebPixelRect(2, 1, 4, 4), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // The image holds the values 1 to 12, so 0xEE cannot be mistaken for a copied pixel.
    std::memset(target->data(), 0xEE, 16);
    VxcSmartPtr<ZebXyRegion> region(
        new ZebXySimpleRegion(outputOf(source).getCoordSpace(), 2, 1, 2, 2));
    TraceTiles trace;
    source->genRect(target,
                    ZebImageRequestDescPtr(new ZebImageRequestDesc(region, &outputOf(source))));
    const std::string lines = trace.output();
    // The target keeps memory of its own, since the source's buffer has another shape.
    EXPECT_NE(target->bufferStart(), pixels.pixels.data());
    EXPECT_NE(lines.find("Successfully copied "), std::string::npos) << lines;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // True for x and y below 2, which is the overlap seen from the target's own corner.
            const bool inside = 2 + x < 4 && 1 + y < 3;
            EXPECT_EQ(target->data()[y * 4 + x], inside ? pixels(2 + x, 1 + y, 0) : 0xEE)
                << x << "," << y;
        }
}

TEST(ZebMemorySourceOperationTest, BufferWithAByteOffsetIsCopiedNotShared) {
    // The pixels start 8 bytes into the memory; a shared tile would read the
    // bytes before them.
    ZebRectBufferPtr buffer(new ZebRectBuffer(0, 8, ZebPixelRect(0, 0, 4, 3), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // Called for its effect: it makes sure that the memory exists before bufferStart() is used to
    // reach the bytes in front of the pixels.
    buffer->data();
    // Zeros ahead of the pixels make wrong sharing visible: such a tile would begin with eight
    // zeros instead of 100.
    std::memset(buffer->bufferStart(), 0, 8);
    for (int32_t i = 0; i < 12; ++i)
        buffer->data()[i] = static_cast<unsigned char>(100 + i);
    ZebTransformPtr source(new ZebMemorySourceOperation(buffer));
    ASSERT_TRUE(source->isStatusOK());
    ZebTilePtr tile = outputOf(source).getTile(ZebTileId(0, 0, 4, 3));
    ASSERT_TRUE(tile);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(tile->data()[i], 100 + i) << i;
}

TEST(ZebMemorySourceOperationTest, AdoptedTilesUseTheCallersMemory) {
    RefImage<unsigned char> pixels = counting(4, 3, 3);
    ZebTransformPtr source = memorySource(pixels);
    auto& memory = dynamic_cast<ZebMemorySourceOperation&>(*source);
    EXPECT_FALSE(memory.adoptTiles());
    // Switched on before cloning, so the test can show that a clone takes over the setting along
    // with the buffer.
    memory.setAdoptTilesForTesting(true);
    ZebTransformPtr copy = source->clone();
    EXPECT_TRUE(dynamic_cast<ZebMemorySourceOperation&>(*copy).adoptTiles());
    EXPECT_EQ(dynamic_cast<ZebMemorySourceOperation&>(*copy).buffer().get(), memory.buffer().get());
    ASSERT_TRUE(copy->isStatusOK());
    TraceTiles trace;
    // The tile is taken from the clone, yet its data is the memory first given to the original.
    ZebTilePtr tile = outputOf(copy).getTile(ZebTileId(0, 0, 4, 3));
    const std::string lines = trace.output();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->data(), pixels.pixels.data());
    EXPECT_NE(lines.find("generating tile by adopting buffer -- ZebMemorySourceOperation"),
              std::string::npos)
        << lines;
}
