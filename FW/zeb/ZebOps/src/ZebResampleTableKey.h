// The input size and stride a resampling op's tables were built for; 0 =
// none. Lazily built tables publish the key after they are complete
// (publish: release, matches: acquire), so a reader that sees its own key
// sees the tables.
#pragma once

#include <atomic>
#include <cstdint>

struct ZebResampleTableKey {
    std::atomic<int32_t> width{0};
    std::atomic<int32_t> height{0};
    std::atomic<int32_t> stride{0};

    bool matches(int32_t w, int32_t h, int32_t s) const {
        return stride.load(std::memory_order_acquire) == s &&
               width.load(std::memory_order_relaxed) == w &&
               height.load(std::memory_order_relaxed) == h;
    }
    // Stride last: matches() reads it first with acquire ordering.
    void publish(int32_t w, int32_t h, int32_t s) {
        width.store(w, std::memory_order_relaxed);
        height.store(h, std::memory_order_relaxed);
        stride.store(s, std::memory_order_release);
    }
    // Tables exist for some key (a lazy op builds them once).
    bool built() const { return stride.load(std::memory_order_relaxed) != 0; }
};
