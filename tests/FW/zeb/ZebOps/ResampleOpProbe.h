// Opens the tables and builders of a resampling op to the tests.
#pragma once

#include "ZebResampleOpBase.h"

#include <cstdint>
#include <vector>

// Derives from the op under test and republishes its inherited members as public, adding no state
// of its own. Each name listed must exist in Op, or the probe does not compile.
template <class Op> struct ResampleOpProbe : Op {
    using Op::buildIndexTables;
    using Op::elementSize;
    using Op::fetchInput;
    using Op::firstTapIndex;
    using Op::fixedOne;
    using Op::fixedShift;
    using Op::image;
    using Op::Op;
    using Op::replicateEdges;
    using Op::setFixedPointRange;
    using Op::tableKey;
    using Op::widthRatio;
    using Op::xFraction;
    using Op::xIndex;
    using Op::xStep;
    using Op::xWeights;
    using Op::yFraction;
    using Op::yIndex;
    using Op::yWeights;

    // The first n entries of a table.
    template <class W> static std::vector<W> first(const W* table, size_t n) {
        // A table that was not built is null and gives an empty vector; otherwise n must not
        // exceed the table's length.
        return table ? std::vector<W>(table, table + n) : std::vector<W>();
    }
    // Index and step tables hold one entry more than there are output pixels.
    std::vector<int32_t> columns() const { return first(xIndex.get(), this->outWidth + 1); }
    std::vector<int32_t> rows() const { return first(yIndex.get(), this->outHeight + 1); }
    std::vector<int32_t> steps() const { return first(xStep.get(), this->outWidth + 1); }
    template <class W> std::vector<W> columnWeights(size_t perColumn) const {
        // Weights have no extra entry: 4 per column and 10 columns make 40. W must match the type
        // the weights were stored as.
        return first(xWeights.template as<W>(), perColumn * this->outWidth);
    }
    template <class W> std::vector<W> rowWeights(size_t perRow) const {
        return first(yWeights.template as<W>(), perRow * this->outHeight);
    }
};
