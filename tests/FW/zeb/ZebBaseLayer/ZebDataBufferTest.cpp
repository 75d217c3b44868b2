/*
 * Exercises a byte buffer that gets its memory late, takes over foreign memory, copies from
 * another buffer and reports its work in process-wide statistics. Those statistics outlive each
 * buffer, so a test takes a snapshot first, lets its buffers die at the end of an inner scope and
 * then compares differences. Failures are read from the exception that comes out of the call, and
 * the trace output is captured from stdout.
 */
#include "ZebDataBuffer.h"

#include "ZebBaseLayerSettings.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A copy of the four global counters at one moment. The initialiser in now() fills the fields by
// position, so its order must match this declaration.
struct Statistics {
    int32_t peak, inUse, count, live;
    static Statistics now() {
        return {ZebBaseLayerSettings::peakBytes, ZebBaseLayerSettings::bytesInUse,
                ZebBaseLayerSettings::allocationCount, ZebBaseLayerSettings::liveAllocations};
    }
};

TEST(ZebDataBuffer, LazyAllocationUpdatesStatistics) {
    const Statistics before = Statistics::now();
    {
        ZebDataBufferPtr first(new ZebDataBuffer(1000));
        ZebDataBufferPtr second(new ZebDataBuffer(3000));
        // Construction only records the size; there is no memory until allocate() is called.
        EXPECT_EQ(first->data(), nullptr);
        first->allocate();
        second->allocate();
        unsigned char* block = second->data();
        second->allocate(); // a second call changes nothing
        EXPECT_EQ(second->data(), block);
        first.release();
        const Statistics after = Statistics::now();
        // 1000 + 3000 bytes were taken and the first 1000 given back, which leaves 3000.
        EXPECT_EQ(after.inUse - before.inUse, 3000);
        // Both blocks existed together before the release, so the peak saw 4000 bytes more. It is
        // a lower bound because earlier work in the process may have set a higher peak.
        EXPECT_GE(after.peak, before.inUse + 4000);
        // The count of allocations does not drop when a buffer is freed, while the live count
        // does: 2 made, 1 left.
        EXPECT_EQ(after.count - before.count, 2);
        EXPECT_EQ(after.live - before.live, 1);
    }
    EXPECT_EQ(Statistics::now().inUse, before.inUse);
    EXPECT_EQ(Statistics::now().live, before.live);
}

TEST(ZebDataBuffer, AdoptionWithoutOwnershipNeverFrees) {
    unsigned char caller[16] = {1, 2, 3};
    const Statistics before = Statistics::now();
    {
        ZebDataBufferPtr adopted(new ZebDataBuffer(16, false, caller));
        EXPECT_EQ(adopted->data(), caller);
        // The array is on the stack, so handing it to the heap would be invalid. free() may only
        // forget the pointer here.
        adopted->free();
        EXPECT_EQ(adopted->data(), nullptr);
        // The block the buffer gets for itself is its own and is freed.
        adopted->allocate();
        EXPECT_NE(adopted->data(), nullptr);
        EXPECT_TRUE(adopted->owns());
    }
    const Statistics after = Statistics::now();
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_EQ(after.live, before.live);
    // The caller's bytes are unchanged after free(), the second allocation and the destructor.
    EXPECT_EQ(caller[2], 3);
}

TEST(ZebDataBuffer, OwningAdoptionCountsLikeAnAllocation) {
    const Statistics before = Statistics::now();
    {
        // The block comes from malloc because the buffer owns it from here on and releases it
        // itself; the test must not free it.
        void* block = std::malloc(1000);
        ZebDataBufferPtr owned(new ZebDataBuffer(1000, true, block));
        EXPECT_EQ(Statistics::now().inUse - before.inUse, 1000);
        EXPECT_EQ(Statistics::now().live - before.live, 1);
    }
    const Statistics after = Statistics::now();
    EXPECT_EQ(after.inUse, before.inUse);
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.count - before.count, 1);
    EXPECT_GE(after.peak, 1000);
}

TEST(ZebDataBuffer, ZeroSizeBlockIsCountedOnceAndFreed) {
    // Run under the leak checker: the 0-byte block must go back to the heap.
    const Statistics before = Statistics::now();
    {
        ZebDataBufferPtr empty(new ZebDataBuffer(0));
        empty->allocate();
        EXPECT_NE(empty->data(), nullptr);
        EXPECT_EQ(Statistics::now().count - before.count, 1);
        EXPECT_EQ(Statistics::now().live - before.live, 1);
        EXPECT_EQ(Statistics::now().inUse, before.inUse);
    }
    EXPECT_EQ(Statistics::now().live - before.live, 1); // as the statistics are specified
}

TEST(ZebDataBuffer, NegativeSizeIsABadAllocation) {
    // The constructor accepts the negative size; the error comes only from allocate(), which
    // leaves the data pointer null.
    ZebDataBufferPtr buffer(new ZebDataBuffer(-5));
    try {
        buffer->allocate();
        FAIL() << "no error";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_EQ(buffer->data(), nullptr);
}

TEST(ZebDataBuffer, CopyFromChecksSizeAndMemory) {
    ZebDataBufferPtr source(new ZebDataBuffer(64));
    ZebDataBufferPtr dest(new ZebDataBuffer(64));
    ZebDataBufferPtr small(new ZebDataBuffer(63));
    // No memory on either side: refused instead of dereferencing null.
    try {
        dest->copyFrom(*source);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 3);
    }
    source->allocate();
    dest->allocate();
    small->allocate();
    for (int i = 0; i < 64; ++i)
        source->data()[i] = static_cast<unsigned char>(i);
    dest->copyFrom(*source);
    EXPECT_EQ(std::memcmp(dest->data(), source->data(), 64), 0);
    try {
        // The source is one byte short, 63 against 64. Both buffers have memory by now, so only
        // the size can be the reason for the refusal.
        dest->copyFrom(*small);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 3);
        // The reported line is compared exactly, so a change to the line number the error carries
        // breaks this test.
        EXPECT_EQ(e.getLine(), 151);
        EXPECT_NE(std::string(e.getText()).find("Source buffer is too small"), std::string::npos);
    }
}

TEST(ZebDataBuffer, TraceLinesFollowTheTileBit) {
    ZebBaseLayerSettings::traceFlags = ZEB_TRACE_TILES;
    testing::internal::CaptureStdout();
    {
        // The inner scope ends before the capture is read, because the FREEING line is written
        // when the last pointer lets the buffer go.
        ZebDataBufferPtr buffer(new ZebDataBuffer(12));
        buffer->allocate();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ZebBaseLayerSettings::traceFlags = 0;
    // Position 0 means that the allocation line is the first thing printed.
    EXPECT_EQ(out.find("ZebRectBuffer ALLOCATING buffer "), 0u);
    EXPECT_NE(out.find(" 12 "), std::string::npos);
    EXPECT_NE(out.find("ZebRectBuffer FREEING buffer "), std::string::npos);
    testing::internal::CaptureStdout();
    {
        ZebDataBufferPtr quiet(new ZebDataBuffer(12));
        quiet->allocate();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
