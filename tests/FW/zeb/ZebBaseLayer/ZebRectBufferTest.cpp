/*
 * Covers how a rectangle buffer relates to its memory: who owns it, when it is allocated, and how
 * views, sharing and adoption let several buffers see the same bytes. Construction normally leaves
 * the memory unallocated, and the first data() call obtains it, so the order of calls matters in
 * many of these tests. A buffer's rectangle can be changed without its memory, and the last test
 * runs each kind of copy and walk against rectangles that no longer fit.
 */
#include "ZebRectBuffer.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCopyFill.h"
#include "ZebRectBufferWalker.h"
#include "ZebSimpleDataOrg.h"
#include "ZebSimpleRectBufferIter.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The reference points into the buffer's own organisation and is valid only while that stays
// alive. Another kind of organisation makes the cast throw std::bad_cast.
const ZebSimpleDataOrg& simple(const ZebRectBufferPtr& buffer) {
    return dynamic_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
}

TEST(ZebRectBuffer, CallerMemoryIsUsedInPlaceAndNotFreed) {
    unsigned char caller[4 * 2 * 3] = {};
    // The counter is compared before and after, so neither an extra allocation that stays alive
    // nor a release of the caller's array can pass unseen.
    const int32_t liveBefore = ZebBaseLayerSettings::liveAllocations;
    {
        // The final false leaves ownership with the caller, which is essential here, as the array
        // lives on the stack and must not be freed.
        ZebRectBufferPtr buffer(new ZebRectBuffer(4, 2, 3, ZebLayout::PIXEL_INTERLEAVED,
                                                  ZebDataType::UCHAR, caller, false));
        EXPECT_EQ(buffer->data(), caller);
        EXPECT_TRUE(buffer->isAllocated());
        buffer->data()[5] = 9;
    }
    EXPECT_EQ(caller[5], 9);
    EXPECT_EQ(ZebBaseLayerSettings::liveAllocations, liveBefore);
}

TEST(ZebRectBuffer, MinimumBytesAndOffset) {
    // The first argument is a minimum size in bytes and the second an offset to the first pixel.
    // Offset and pixels need only 8 + 4 x 2 = 16 bytes, so the minimum of 100 decides.
    ZebRectBufferPtr buffer(new ZebRectBuffer(100, 8, ZebPixelRect(10, 20, 4, 2), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    EXPECT_EQ(buffer->dataOrg()->originX(), 10);
    EXPECT_EQ(buffer->dataOrg()->originY(), 20);
    EXPECT_EQ(buffer->dataBuffer()->size(), 100);
    EXPECT_FALSE(buffer->isAllocated());
    unsigned char* first = buffer->data();
    // bufferStart() is the beginning of the allocation, while data() already includes the offset.
    EXPECT_EQ(first, buffer->bufferStart() + 8);
}

TEST(ZebRectBuffer, OversizedMemoryIsRefusedWithCode10) {
    try {
        // The offset 2147483632 plus 64 x 64 = 4096 pixel bytes makes 2147487728, beyond the int32
        // maximum of 2147483647. The message must show that true sum and not a wrapped negative
        // one, and the error already comes from the constructor.
        ZebRectBuffer buffer(0, 0x7FFFFFF0, ZebPixelRect(0, 0, 64, 64), 1,
                             ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 10);
        EXPECT_NE(std::string(e.getText())
                      .find("Failed to allocate a memory buffer of size 2147487728 bytes"),
                  std::string::npos);
    }
}

TEST(ZebRectBuffer, SubBufferIsAViewOfTheParentsMemory) {
    ZebRectBufferPtr parent(new ZebRectBuffer(ZebPixelRect(10, 20, 4, 2), 3,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ASSERT_EQ(simple(parent).lineStep(), 12);
    parent->setComputed(true);
    // The request is clipped to the parent, which ends at x = 14 and y = 22, so 2 x 1 pixels
    // remain. The view starts one line and two pixels in: 1 x 12 + 2 x 3 = 18 bytes.
    ZebRectBufferPtr view = parent->subBuffer(ZebPixelRect(12, 21, 100, 100));
    EXPECT_EQ(view->rect(), ZebPixelRect(12, 21, 2, 1));
    EXPECT_EQ(view->byteOffset(), 18);
    EXPECT_TRUE(view->testFlags(ZebRenderedItem::COMPUTED));
    EXPECT_EQ(view->dataOrg().get(), parent->dataOrg().get());
    // The view allocates the parent's memory and writes through to it.
    view->data()[0] = 77;
    EXPECT_EQ(parent->data()[18], 77);
    // The memory is counted by its holders, here the parent and the view.
    EXPECT_EQ(parent->referenceCount(), 2);

    // A request that misses the parent gives an empty view and not a null pointer, and the view
    // still holds the parent's memory.
    ZebRectBufferPtr missed = parent->subBuffer(ZebPixelRect(0, 0, 5, 5));
    EXPECT_TRUE(missed->rect().isEmpty());
    EXPECT_EQ(missed->dataBuffer().get(), parent->dataBuffer().get());

    // A rectangle far off an offset buffer: still an empty view, with no
    // overflow on the way (its displacement does not fit in 32 bits).
    ZebRectBufferPtr offset(new ZebRectBuffer(100, 8, ZebPixelRect(0, 0, 4, 2), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebRectBufferPtr far = offset->subBuffer(ZebPixelRect(0x7FFFFFF0, 1, 4, 4));
    EXPECT_TRUE(far->rect().isEmpty());
    EXPECT_EQ(far->dataBuffer().get(), offset->dataBuffer().get());
}

TEST(ZebRectBuffer, RelabelledViewStandsForAnotherPosition) {
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 8), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebRectBufferPtr column = buffer->subBuffer(ZebPixelRect(0, 0, 1, 8));
    // setRect changes only the coordinates the pixels are known by. The offset into the memory
    // stays, so column 0 of the parent now answers to x = -1.
    column->setRect(ZebPixelRect(-1, 0, 1, 8));
    EXPECT_EQ(column->data(), buffer->data());
    EXPECT_EQ(column->rect().x, -1);
}

TEST(ZebRectBuffer, OrganisationFromConstructors4And5) {
    ZebDataOrgPtr org(
        new ZebSimpleDataOrg(128, 64, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED));
    // A size of -1 takes the tile's own dimensions, here 128 x 64.
    ZebRectBufferPtr whole(new ZebRectBuffer(org, 3, 4, -1, -1));
    EXPECT_EQ(whole->rect(), ZebPixelRect(3, 4, 128, 64));
    // The buffer works on a copy, so changing its organisation leaves the caller's alone.
    EXPECT_NE(whole->dataOrg().get(), org.get());

    ZebDataOrgPtr small(
        new ZebSimpleDataOrg(64, 64, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED));
    // The tile is too narrow, 64 against 100, so both its dimensions are replaced by the
    // rectangle's; the height even shrinks from 64 to 50. The larger tile below already covers the
    // rectangle and stays as it is.
    ZebRectBufferPtr grown(new ZebRectBuffer(small, ZebPixelRect(0, 0, 100, 50)));
    EXPECT_EQ(grown->dataOrg()->tileWidth(), 100);
    EXPECT_EQ(grown->dataOrg()->tileHeight(), 50);
    ZebDataOrgPtr large(
        new ZebSimpleDataOrg(128, 128, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED));
    ZebRectBufferPtr kept(new ZebRectBuffer(large, ZebPixelRect(0, 0, 100, 50)));
    EXPECT_EQ(kept->dataOrg()->tileWidth(), 128);

    // A null organisation is accepted and leaves the buffer with neither organisation nor memory.
    ZebRectBufferPtr bare(new ZebRectBuffer(ZebDataOrgPtr(), ZebPixelRect(0, 0, 4, 4)));
    EXPECT_FALSE(bare->dataOrg());
    EXPECT_FALSE(bare->dataBuffer());
}

TEST(ZebRectBuffer, ShareAndTakeMoveMemoryWithoutCopying) {
    const ZebPixelRect rect(0, 0, 16, 16);
    ZebRectBufferPtr tile(
        new ZebRectBuffer(rect, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebRectBufferPtr request(
        new ZebRectBuffer(rect, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // Allocates the tile's memory and remembers its address, which then identifies these bytes as
    // they pass from buffer to buffer.
    unsigned char* pixels = tile->data();
    EXPECT_TRUE(request->shareBufferFrom(*tile, false));
    EXPECT_EQ(request->data(), pixels);
    EXPECT_EQ(tile->referenceCount(), 2);

    // Memory another buffer also sees is not swapped away.
    ZebRectBufferPtr held(
        new ZebRectBuffer(rect, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // This view has to stay alive during the next call: being a second holder of the memory is
    // what makes the sharing fail.
    ZebRectBufferPtr viewOfHeld = held->subBuffer(rect);
    EXPECT_FALSE(held->shareBufferFrom(*tile, false));

    ZebRectBufferPtr wrongType(
        new ZebRectBuffer(rect, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT));
    EXPECT_FALSE(wrongType->shareBufferFrom(*tile, false));

    ZebRectBufferPtr taker(
        new ZebRectBuffer(rect, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // Unlike sharing, this leaves the tile without pixels. Its next data() call allocates anew,
    // and the address must differ because the old block is still in use by the taker.
    taker->takeBufferFrom(*tile);
    EXPECT_EQ(taker->data(), pixels);
    EXPECT_FALSE(tile->isAllocated());
    EXPECT_NE(tile->data(), pixels);
}

TEST(ZebRectBuffer, AdoptBufferKeepsOffsetAndRefusesNull) {
    ZebRectBufferPtr buffer(new ZebRectBuffer(100, 8, ZebPixelRect(0, 0, 4, 2), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    unsigned char caller[64];
    buffer->adoptBuffer(caller, false);
    // The offset of 8 from construction also applies to the adopted memory, so the caller's block
    // must have room for it in front of the pixels.
    EXPECT_EQ(buffer->data(), caller + 8);
    try {
        buffer->adoptBuffer(nullptr, false);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getLine(), 238);
    }
    // The refused null must leave the earlier memory in place.
    EXPECT_EQ(buffer->data(), caller + 8);
}

TEST(ZebRectBuffer, ComputeIsRefused) {
    ZebRectBuffer buffer(ZebPixelRect(0, 0, 1, 1), 1, ZebLayout::PIXEL_INTERLEAVED,
                         ZebDataType::UCHAR);
    try {
        buffer.compute();
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(e.getLine(), 462);
        EXPECT_STREQ(e.getFile(), "ZebRectBuffer.h");
    }
}

// Nothing ties a rectangle to its memory; every copy, fill and walk measures
// the rectangle against the data buffer before it touches a byte.
TEST(ZebRectBuffer, RectangleOutsideItsMemoryIsRefusedByEveryCopyAndWalk) {
    const auto PI = ZebLayout::PIXEL_INTERLEAVED;
    const auto U8 = ZebDataType::UCHAR;
    // A tile of 10 x 10 x 3 = 300 bytes. The constructor taking x, y, width and height keeps this
    // tile even for a larger rectangle, which is how some of the misfits below are made.
    ZebDataOrgPtr tile10(new ZebSimpleDataOrg(10, 10, U8, 3, PI));
    // 10 x 10 x 3 bytes of caller memory and a guard byte after them.
    std::vector<unsigned char> caller(301, 0);
    const unsigned char kGuard = 0xA5;
    struct Case {
        const char* name;
        std::function<ZebRectBufferPtr()> make;
        bool fits;
    };
    // The misfits range from gross to slight. One extra column makes the last line end at 9 x 30 +
    // 33 = 303 bytes, 3 past the end; the view starts at byte 270 and its two lines would end at
    // 330. Each entry is a function, so that each check gets a fresh buffer.
    const Case cases[] = {
        {"exact fit", [&] { return ZebRectBufferPtr(new ZebRectBuffer(tile10, 0, 0, 10, 10)); },
         true},
        {"rectangle larger than the tile",
         [&] { return ZebRectBufferPtr(new ZebRectBuffer(tile10, 0, 0, 100, 100)); }, false},
        {"caller memory smaller than the rectangle",
         [&] {
             return ZebRectBufferPtr(
                 new ZebRectBuffer(tile10, 0, 0, 100, 100, caller.data(), false));
         },
         false},
        {"grown by setRect by one column",
         [&] {
             ZebRectBufferPtr b(new ZebRectBuffer(ZebPixelRect(0, 0, 10, 10), 3, PI, U8));
             b->setRect(ZebPixelRect(0, 0, 11, 10));
             return b;
         },
         false},
        {"view of the last line grown by one line",
         [&] {
             ZebRectBufferPtr b(new ZebRectBuffer(ZebPixelRect(0, 0, 10, 10), 3, PI, U8));
             ZebRectBufferPtr view = b->subBuffer(ZebPixelRect(0, 9, 10, 1));
             view->setRect(ZebPixelRect(0, 9, 10, 2));
             return view;
         },
         false},
    };
    using Side = const char*;
    const Side kSource = "Source buffer is too small";
    const Side kDestination = "Destination buffer is too small";
    // A way of using a buffer, with the end of the copy the error must name. The iterator, walker
    // and cursor have no destination and report the buffer as a source.
    struct User {
        const char* name;
        std::function<void(const ZebRectBufferPtr&)> use;
        Side side;
    };
    // Gives the other end of a copy the same rectangle with memory that fits it, so the buffer
    // under test is the only one that can be refused.
    auto peer = [&](const ZebRectBufferPtr& b) {
        return ZebRectBufferPtr(new ZebRectBuffer(b->rect(), 3, PI, U8));
    };
    const User users[] = {
        {"copyFrom into it", [&](const ZebRectBufferPtr& b) { b->copyFrom(*peer(b), b->rect()); },
         kDestination},
        {"copyFrom out of it", [&](const ZebRectBufferPtr& b) { peer(b)->copyFrom(*b, b->rect()); },
         kSource},
        {"copyFill out of it",
         [&](const ZebRectBufferPtr& b) {
             ZebRectBufferPtr source = b;
             ZebRectBufferPtr dest = peer(b);
             copyFill<unsigned char>(source, dest);
         },
         kSource},
        {"copyFill into it",
         [&](const ZebRectBufferPtr& b) {
             ZebRectBufferPtr source = peer(b);
             ZebRectBufferPtr dest = b;
             copyFill<unsigned char>(source, dest);
         },
         kDestination},
        {"iterator",
         [](const ZebRectBufferPtr& b) { ZebSimpleRectBufferIter it(b, false, 6, false, false); },
         kSource},
        {"walker", [](const ZebRectBufferPtr& b) { ZebRectBufferWalker walker(b); }, kSource},
        {"band cursor", [](const ZebRectBufferPtr& b) { ZebBandCursor<unsigned char> cursor(b); },
         kSource},
    };
    for (const Case& c : cases) {
        for (const User& u : users) {
            SCOPED_TRACE(std::string(c.name) + ", " + u.name);
            // Set before each use at the first byte past the 300 that the tile describes, so an
            // overrun by one use cannot be blamed on another.
            caller[300] = kGuard;
            ZebRectBufferPtr b = c.make();
            if (c.fits) {
                EXPECT_NO_THROW(u.use(b));
                continue;
            }
            try {
                u.use(b);
                // Does not return from the test as FAIL() would, so the remaining combinations
                // still run.
                ADD_FAILURE() << "no error";
            } catch (const VxcError& e) {
                EXPECT_EQ(e.getCode(), 3);
                EXPECT_NE(std::string(e.getText()).find(u.side), std::string::npos) << e.getText();
            }
            EXPECT_EQ(caller[300], kGuard);
        }
    }
}

} // namespace
