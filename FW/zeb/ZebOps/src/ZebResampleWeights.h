// The weight tables of the resampling ops: one owned array whose element type
// the op family chooses (doubles for the floating-point ops, 32-bit integers
// for the fixed-point ops, 64-bit lane words for the MMX op).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

//   ZebResampleWeights w = ZebResampleWeights::make<double>(outWidth);
//   w.as<double>()[i] = t;
class ZebResampleWeights {
public:
    ZebResampleWeights() = default;

    // `count` zeroed elements of type W.
    template <class W> static ZebResampleWeights make(size_t count) {
        static_assert(alignof(W) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        ZebResampleWeights weights;
        weights.m_bytes = std::make_unique<std::byte[]>(count * sizeof(W));
        weights.m_size = count * sizeof(W);
        return weights;
    }

    // The elements as W; null when nothing was made.
    template <class W> W* as() const { return reinterpret_cast<W*>(m_bytes.get()); }
    size_t byteSize() const { return m_size; }
    explicit operator bool() const { return m_bytes != nullptr; }

private:
    std::unique_ptr<std::byte[]> m_bytes;
    size_t m_size = 0;
};
