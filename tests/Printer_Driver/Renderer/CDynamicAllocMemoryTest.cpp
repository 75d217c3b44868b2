// The grey band buffer: its index check and the error it raises.
#include "CDynamicAllocMemory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(CDynamicAllocMemoryTest, IndexOutsideTheBufferRaisesARangeError) {
    CDynamicAllocMemory buffer(4);
    EXPECT_EQ(buffer.size(), 4);
    buffer[0] = 1;
    buffer[3] = 4;
    EXPECT_EQ(buffer.data()[3], 4);
    // Valid indexes run from 0 to size - 1, so -1 and 4 are the nearest values outside a buffer of
    // four and catch an off-by-one at either end.
    for (long index : {-1L, 4L, 5L}) {
        SCOPED_TRACE(index);
        try {
            buffer[index] = 0;
            ADD_FAILURE() << "no error";
        } catch (const std::range_error& e) {
            EXPECT_EQ(std::string(e.what()), "CDynamicAllocMemory::operator[]");
        }
    }
    // With size 0 even index 0 is out of range.
    CDynamicAllocMemory empty(0);
    EXPECT_THROW(empty[0], std::range_error);
}
