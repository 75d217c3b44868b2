// copyFill<T>: copies every element of one rectangle buffer into another of
// the same element type T, walking both in step, without conversion. The
// resampling ops replicate edge columns and rows with it.
//
//   copyFill<unsigned char>(border, outer);      // or copyFill<unsigned char>()(border, outer)
#pragma once

#include "ZebDataType.h"
#include "ZebError.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleRectBufferIter.h"

#include <cstring>

// T = unsigned char, short or float. ZebError 119 when a buffer's band-0
// element type is not T (nothing is copied), and when the two buffers differ
// in width, height or band count (the walk would leave the source).
template <class T> struct copyFill {
    copyFill() = default;
    // Performs the copy at once.
    copyFill(ZebRectBufferPtr& source, ZebRectBufferPtr& destination) {
        (*this)(source, destination);
    }

    copyFill& operator()(ZebRectBufferPtr& source, ZebRectBufferPtr& destination) {
        if (!holds(source))
            throw ZebError(119, "Type of ZebRectBufferPtr does not match template type",
                           "ZebCopyFill.h", 261);
        if (!holds(destination))
            throw ZebError(119, "Type of ZebRectBufferPtr does not match template type",
                           "ZebCopyFill.h", 265);
        ZebSimpleRectBufferIter leader(source, false, 0, false, false);
        ZebSimpleRectBufferIter driver(destination, &leader);
        if (driver.isEmpty())
            return *this;
        if (leader.isEmpty() || leader.width != driver.width || leader.height != driver.height ||
            source->dataOrg()->numBands() != destination->dataOrg()->numBands()) {
            throw ZebError(119,
                           "ZebRectBufferPtr arguments of copyFill differ in size or band count",
                           "ZebCopyFill.h", __LINE__);
        }
        while (driver.wrap()) {
            std::memcpy(driver.address(), leader.address(), sizeof(T));
            driver.advance();
        }
        return *this;
    }

private:
    static bool holds(const ZebRectBufferPtr& buffer) {
        return buffer && buffer->dataOrg() &&
               buffer->dataOrg()->bandType(0) == ZebDataType::of<T>();
    }
};
