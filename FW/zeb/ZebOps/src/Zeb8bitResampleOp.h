// Bilinear resampling of 8-bit images without multiplications in the inner
// loops: weights are quantised to n phases (16 from the op selection) and
// every product of a phase with a difference of two samples is read from a
// table. The 16-phase table is built once per process and shared by every op.
//
// The step f(a, b, p) = a + T(p, b - a), T(p, k) = (p / n) * k rounded half
// away from zero, always lies between a and b.
#pragma once

#include "ZebResampleOp.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The tables are built by the first process, under the op's lock, and then
// only read: several threads may process different rectangles of one op.
//
//   ZebImageOpPtr op(new Zeb8bitResampleOp(input, 640, 480, ZebResamplingType::BILINEAR, 16));
class Zeb8bitResampleOp : public ZebResampleOp {
public:
    // ZebError 13 for fewer than 1 phase or more than kMaxPhases.
    Zeb8bitResampleOp(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                      ZebResamplingType::Enum type, int32_t phases);
    ~Zeb8bitResampleOp() override;

    // The input's description with the output size (origin (0, 0) when the
    // size changes). False with the error in the info: the input's own error,
    // 603 for data other than 8-bit unsigned, 603 for an output size below 1.
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
    // BILINEAR into the output buffer's rectangle (clipped to the output
    // image), a copy of the input when the size is unchanged. ZebError 9 for
    // NEAREST and BICUBIC, 13 for any other type, 119 for an output that is
    // not 8-bit unsigned.
    void process(const ZebRectBufferPtr& out, int32_t resolution) override;

    // The most phases an op takes. Two samples differ by at most 255, so from
    // 511 phases on, neighbouring phases change no product by as much as one
    // half: more cannot be used, and each costs a row of 2 KB.
    static constexpr int32_t kMaxPhases = 512;

protected:
    // Rows of 512 entries; a row pointer points at entry 255 (difference 0).
    static constexpr int32_t kRowLength = 512;
    static constexpr int32_t kSharedPhases = 16;

    // xIndex, yIndex, xStep and the weight rows for the input's size; then the
    // key (input size, stride). Run once, under the op's lock.
    void buildTables(int32_t stride);

    int32_t phases;
    std::unique_ptr<const int32_t*[]> phaseRows;
    std::unique_ptr<const int32_t*[]> columnWeightRows;
    std::unique_ptr<const int32_t*[]> rowWeightRows;

    // The process-wide products of the 16 phases, filled once (under
    // productTableLock) by the first 16-phase op; read without the lock.
    static int32_t productTable[kSharedPhases][kRowLength];
    static std::atomic<bool> productTableBuilt;

private:
    void resampleBilinear(const ZebRectBufferPtr& out);
    static void fillProductTable();

    // The product rows of an op with other than 16 phases.
    std::unique_ptr<int32_t[]> m_ownRows;
};
