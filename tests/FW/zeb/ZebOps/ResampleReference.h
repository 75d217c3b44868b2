// An independent model of the resampling ops, written from their defining
// formulas on a plain image whose reads clamp coordinates into the image
// (which is what edge replication makes of a region). One function per op
// family; the ops must match it byte for byte.
//
// Output pixel i of a direction samples x_i = ((2i + 1) * in - out) / (2 * out):
// its floor and fraction come from that exact integer numerator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

// A pixel-interleaved image of T.
template <class T> struct RefImage {
    // Samples lie row by row with the bands of a pixel side by side, so sample (x, y, b) is
    // pixels[(y * width + x) * bands + b].
    int32_t width = 0;
    int32_t height = 0;
    int32_t bands = 1;
    std::vector<T> pixels;

    RefImage() = default;
    // The cast comes first so that the whole product is computed in size_t, not in 32 bits. The
    // vector starts all samples at zero.
    RefImage(int32_t w, int32_t h, int32_t b)
        : width(w), height(h), bands(b), pixels(static_cast<size_t>(w) * h * b) {}

    // Unchecked: x, y and b must lie inside the image. Coordinates that may fall outside go
    // through at().
    T& operator()(int64_t x, int64_t y, int32_t b) {
        return pixels[static_cast<size_t>((y * width + x) * bands + b)];
    }
    T operator()(int64_t x, int64_t y, int32_t b) const {
        return pixels[static_cast<size_t>((y * width + x) * bands + b)];
    }
    // The pixel at (x, y) clamped into the image.
    T at(int64_t x, int64_t y, int32_t b) const {
        // Needs a non-empty image, since std::clamp requires its lower bound not to exceed its
        // upper one. Column -1 reads column 0 and column width reads column width - 1; the band is
        // not clamped.
        return (*this)(std::clamp<int64_t>(x, 0, width - 1), std::clamp<int64_t>(y, 0, height - 1),
                       b);
    }
};

namespace ResampleReference {

// Division rounding towards minus infinity, for b > 0. Plain C++ division truncates towards zero,
// which would place samples left of the first pixel at 0: -2 / 8 gives 0, while this gives -((2 +
// 7) / 8) = -1.
inline int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// floor(x_i) and x_i - floor(x_i).
struct Position {
    // From position() the fraction lies in [0, 1) and whole may be -1. userCentre() reuses the
    // type with a fraction that can be negative.
    int64_t whole;
    double fraction;
};

inline Position position(int64_t i, int64_t in, int64_t out) {
    // Enlarging 2 to 4, pixel 0 has numerator 1 * 2 - 4 = -2 over 8, so whole = -1 and fraction =
    // 6 / 8 = 0.75; pixel 1 has 2 / 8, so 0 and 0.25.
    const int64_t numerator = (2 * i + 1) * in - out;
    const int64_t denominator = 2 * out;
    const int64_t whole = floorDiv(numerator, denominator);
    // The remainder is taken in integers, so a sample on a pixel centre gives a fraction of
    // exactly 0. The callers' comparisons with 0 rely on that.
    return {whole, static_cast<double>(numerator - whole * denominator) /
                       static_cast<double>(denominator)};
}

// The input pixel containing x_i + 1/2 (a centre on a border goes right).
inline int64_t nearestIndex(int64_t i, int64_t in, int64_t out) {
    // Reducing 4 to 2, pixel 0 gives 4 / 4 = 1: the sample at 0.5 goes to the right pixel. For 0
    // <= i < out the result stays within 0 ... in - 1.
    return floorDiv((2 * i + 1) * in, 2 * out);
}

// Catmull-Rom weights of the taps floor - 1 ... floor + 2, grouped as the
// ops must evaluate them.
struct CubicWeights {
    // w[m] belongs to the tap at floor - 1 + m.
    double w[4];
};

// At t = 0 the weights are 0, 1, 0, 0; at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625. The
// negative outer ones let a result overshoot its inputs, which is why the bicubic functions clamp.
// Regrouping a formula can change its last bit and so the bytes compared.
inline CubicWeights cubicWeights(double t) {
    return {{((2 - t) * t * t - t) * 0.5, (3 * t * t * t - 5 * t * t) * 0.5 + 1,
             (((4 - 3 * t) * t + 1) * t) * 0.5, (t * t * t - t * t) * 0.5}};
}

// The cast truncates towards zero, so adding half with the sign of v takes 2.5 to 3 and -2.5 to
// -3. Floating-point T is only converted. For integers the rounded value must fit T, so callers
// clamp first where it could overshoot.
template <class T> T roundHalfAway(double v) {
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(v);
    else
        return static_cast<T>(static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5));
}

// b - a exactly: in integers for integer T, in float for float.
template <class T> double difference(T b, T a) {
    // Storing the result in a T rounds it to T's precision before it is widened; subtracting in
    // double could give other low bits.
    if constexpr (std::is_floating_point_v<T>) {
        const T d = b - a;
        return d;
    } else {
        // Widening first keeps the subtraction from overflowing: two 32-bit values can differ by
        // almost 2^32, which a double still holds exactly.
        return static_cast<double>(int64_t{b} - int64_t{a});
    }
}

// Copies samples without arithmetic. The unclamped read is enough because nearestIndex() stays
// inside the input for output pixels in range.
template <class T> RefImage<T> nearest(const RefImage<T>& in, int32_t outWidth, int32_t outHeight) {
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y)
        for (int32_t x = 0; x < outWidth; ++x)
            for (int32_t b = 0; b < in.bands; ++b)
                out(x, y, b) = in(nearestIndex(x, in.width, outWidth),
                                  nearestIndex(y, in.height, outHeight), b);
    return out;
}

// ---- floating-point ops (double arithmetic) ----

template <class T>
RefImage<T> floatBilinear(const RefImage<T>& in, int32_t outWidth, int32_t outHeight) {
    // Interpolates along the row first, then between the two rows. All four neighbours are read
    // through at(), so a sample near the border meets the edge pixel again instead of leaving the
    // image.
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        const double ty = py.fraction;
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const double tx = px.fraction;
            for (int32_t b = 0; b < in.bands; ++b) {
                const T a = in.at(px.whole, py.whole, b);
                const T right = in.at(px.whole + 1, py.whole, b);
                const T below = in.at(px.whole, py.whole + 1, b);
                const T diagonal = in.at(px.whole + 1, py.whole + 1, b);
                // On an exact pixel the sample is copied unchanged, with no arithmetic that could
                // alter it.
                if (ty == 0 && tx == 0) {
                    out(x, y, b) = a;
                    continue;
                }
                double v;
                // With one fraction at 0 the neighbours in that direction stay out of the sum. For
                // floats this matters beyond speed: an infinite neighbour times 0 would turn the
                // result into NaN.
                if (ty == 0) {
                    v = a + difference(right, a) * tx;
                } else if (tx == 0) {
                    v = a + difference(below, a) * ty;
                } else {
                    // For 10, 20 over 30, 60 with tx = 0.25 and ty = 0.5: top = 12.5, bottom =
                    // 37.5, v = 25. The intermediate values stay unrounded doubles, and only the
                    // end result is converted to T.
                    const double top = a + difference(right, a) * tx;
                    const double bottom = below + difference(diagonal, below) * tx;
                    v = top + (bottom - top) * ty;
                }
                out(x, y, b) = roundHalfAway<T>(v);
            }
        }
    }
    return out;
}

// Filters four columns vertically, then combines them horizontally. The horizontal sum is formed
// even when the column fraction is 0, where its weights are 0, 1, 0, 0; only the vertical pass has
// a shortcut.
template <class T>
RefImage<T> floatBicubic(const RefImage<T>& in, int32_t outWidth, int32_t outHeight, T minValue,
                         T maxValue) {
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        const CubicWeights wy = cubicWeights(py.fraction);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const CubicWeights wx = cubicWeights(px.fraction);
            for (int32_t b = 0; b < in.bands; ++b) {
                double column[4];
                for (int m = 0; m < 4; ++m) {
                    const int64_t c = px.whole - 1 + m;
                    // On a whole row the column value is the sample itself, so the rows around it
                    // take no part.
                    if (py.fraction == 0) {
                        column[m] = in.at(c, py.whole, b);
                        continue;
                    }
                    column[m] =
                        wy.w[0] * in.at(c, py.whole - 1, b) + wy.w[1] * in.at(c, py.whole, b) +
                        wy.w[2] * in.at(c, py.whole + 1, b) + wy.w[3] * in.at(c, py.whole + 2, b);
                }
                // The terms are added from left to right; another order could round differently.
                const double v = column[0] * wx.w[0] + column[1] * wx.w[1] + column[2] * wx.w[2] +
                                 column[3] * wx.w[3];
                // Clamping comes before the conversion because casting an out-of-range double to
                // an integer is undefined. Taps 0, 255, 255, 0 at t = 0.5 give 286.875, which
                // becomes 255 when that is the maximum.
                if (v < static_cast<double>(minValue))
                    out(x, y, b) = minValue;
                else if (v > static_cast<double>(maxValue))
                    out(x, y, b) = maxValue;
                else
                    out(x, y, b) = roundHalfAway<T>(v);
            }
        }
    }
    return out;
}

// ---- fixed-point ops (signed 32-bit arithmetic, wrapping) ----

// The fixed-point one: the largest power of two with one * 2 * R <= 2^31 - 1,
// R = max(|min|, |max|) + 1, at least 256.
struct FixedScale {
    // one equals 1 << shift: weights are multiplied by one, and scaleDown() divides by it with the
    // shift.
    int32_t one;
    int32_t shift;
};

// For 0 ... 255 the range is 256 and 2^21 * 512 = 2^30 fits while 2^22 * 512 = 2^31 does not, so
// shift is 21. For -32768 ... 32767 the range is 32769 and shift is 14.
inline FixedScale fixedScale(int32_t minimum, int32_t maximum) {
    // llabs works in 64 bits, so the smallest int32_t has a representable absolute value and
    // adding 1 cannot overflow.
    const int64_t largest = std::max(std::llabs(minimum), std::llabs(maximum));
    const double range = std::max<double>(static_cast<double>(largest + 1), 256.0);
    for (int32_t shift = 30; shift > 0; --shift)
        if (std::ldexp(1.0, shift) * 2 * range <= 2147483647.0)
            return {int32_t{1} << shift, shift};
    // Reached when range is 2^29 or more: not even shift 1 fits, and weights are then whole
    // numbers.
    return {1, 0};
}

// Keeps the low 32 bits, as a 32-bit register would: 2^31 becomes -2^31. Computing in 64 bits and
// reducing here avoids signed overflow, which is undefined in C++.
inline int32_t wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// (v + half) >> shift in 32 bits.
inline int32_t scaleDown(int32_t v, const FixedScale& s) {
    // The shift of a negative value rounds down, so halves go up instead of away from zero: with
    // one = 4, v = 6 gives 2 and v = -6 gives -1.
    return wrap(int64_t{v} + s.one / 2) >> s.shift;
}

// a + (b - a) * w, scaled down.
inline int32_t lerp(int32_t a, int32_t b, int32_t w, const FixedScale& s) {
    // The difference, the product and the final sum are each reduced to 32 bits. With shift 21, a
    // = 10, b = 20 and w = 2^20, the product is 5 * 2^21, so the result is 15.
    return wrap(int64_t{a} + scaleDown(wrap(int64_t{wrap(int64_t{b} - a)} * w), s));
}

// Interpolates vertically first, then horizontally, rounding to an integer after each pass, so
// swapping the passes could change a result. minimum and maximum only choose the scale; nothing is
// clamped to them.
template <class T>
RefImage<T> fixedBilinear(const RefImage<T>& in, int32_t outWidth, int32_t outHeight,
                          int32_t minimum, int32_t maximum) {
    const FixedScale s = fixedScale(minimum, maximum);
    // t is not negative, so truncating after adding half rounds to nearest. A fraction close to 1
    // may round up to s.one itself, and lerp() then gives its second argument.
    auto weight = [&](double t) { return static_cast<int32_t>(t * s.one + 0.5); };
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        const int32_t wy = weight(py.fraction);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const int32_t wx = weight(px.fraction);
            for (int32_t b = 0; b < in.bands; ++b) {
                // The test is on the rounded weight, not on the exact fraction. lerp() at weight 0
                // would give a as well; the shortcut just leaves the next row unread.
                auto vertical = [&](int64_t c) {
                    const int32_t a = in.at(c, py.whole, b);
                    return wy == 0 ? a : lerp(a, in.at(c, py.whole + 1, b), wy, s);
                };
                const int32_t s0 = vertical(px.whole);
                const int32_t v = wx == 0 ? s0 : lerp(s0, vertical(px.whole + 1), wx, s);
                out(x, y, b) = static_cast<T>(v);
            }
        }
    }
    return out;
}

// Works like fixedBilinear() but with four taps per direction. Column results are rounded integers
// that are not yet clamped; only the final value is brought into minimum ... maximum.
template <class T>
RefImage<T> fixedBicubic(const RefImage<T>& in, int32_t outWidth, int32_t outHeight,
                         int32_t minimum, int32_t maximum) {
    const FixedScale s = fixedScale(minimum, maximum);
    struct Weights {
        int32_t w[4];
        // Records whether the exact position is fractional, since rounded weights could hide a
        // very small fraction.
        bool fraction;
    };
    auto weights = [&](double t) {
        const CubicWeights c = cubicWeights(t);
        Weights w{};
        // floor is needed because weights can be negative and a cast would round those towards
        // zero. Each weight is rounded on its own, so nothing forces their sum to be exactly
        // s.one.
        for (int m = 0; m < 4; ++m)
            w.w[m] = static_cast<int32_t>(std::floor(c.w[m] * s.one + 0.5));
        w.fraction = t != 0;
        return w;
    };
    // Each product and each partial sum wraps. Wrapping addition does not depend on the order of
    // terms, so a partial sum may overflow and still lead to the right total if that total fits.
    auto weighted = [&](const int32_t(&v)[4], const Weights& w) {
        int64_t sum = 0;
        for (int m = 0; m < 4; ++m)
            sum = wrap(sum + wrap(int64_t{v[m]} * w.w[m]));
        return scaleDown(wrap(sum), s);
    };
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        const Weights wy = weights(py.fraction);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const Weights wx = weights(px.fraction);
            for (int32_t b = 0; b < in.bands; ++b) {
                auto vertical = [&](int64_t c) {
                    if (!wy.fraction)
                        return static_cast<int32_t>(in.at(c, py.whole, b));
                    const int32_t taps[4] = {in.at(c, py.whole - 1, b), in.at(c, py.whole, b),
                                             in.at(c, py.whole + 1, b), in.at(c, py.whole + 2, b)};
                    return weighted(taps, wy);
                };
                int32_t v;
                // On a whole column just that column is filtered, and its value skips the second
                // scaling.
                if (!wx.fraction) {
                    v = vertical(px.whole);
                } else {
                    const int32_t columns[4] = {vertical(px.whole - 1), vertical(px.whole),
                                                vertical(px.whole + 1), vertical(px.whole + 2)};
                    v = weighted(columns, wx);
                }
                // The negative outer weights can push v past either end of the range, where the
                // cast to T would change the value instead of limiting it.
                out(x, y, b) = static_cast<T>(v < minimum ? minimum : v > maximum ? maximum : v);
            }
        }
    }
    return out;
}


// ---- 8-bit op (phases of 1/n, products from a table) ----

// T(p, k) = (p / n) * k rounded half away from zero; for 16 phases p * 0.0625 * k.
inline int32_t phaseProduct(int32_t p, int32_t n, int32_t k) {
    // 0.0625 is a power of two, so products for 16 phases are exact and halves are true ties: p =
    // 8, k = 255 gives 127.5, then 128, and k = -255 gives -128. For other n, p / n is rounded
    // before the multiplication, so the order of the operations counts.
    const double v = n == 16 ? p * 0.0625 * k : static_cast<double>(p) / n * k;
    return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

// The column (row) at or left of the sample and its phase; a fraction that
// rounds to a whole one takes the next sample at phase 0.
struct Phase {
    // index may be -1 left of the first pixel, which at() clamps; phase stays within 0 ... n - 1.
    int64_t index;
    int32_t phase;
};

inline Phase phaseOf(int64_t i, int64_t in, int64_t out, int32_t n) {
    const Position p = position(i, in, out);
    // With n = 16 a fraction of 0.75 gives phase 12. With n = 5 a fraction of 0.95 gives 5.25,
    // hence 5, which is the next sample at phase 0.
    const auto phase = static_cast<int32_t>(p.fraction * n + 0.5);
    if (phase >= n)
        return {p.whole + 1, 0};
    return {p.whole, phase};
}

inline RefImage<unsigned char> eightBit(const RefImage<unsigned char>& in, int32_t outWidth,
                                        int32_t outHeight, int32_t outBands, int32_t n = 16) {
    // Since p < n, the rounded product does not exceed b - a in size; the result lies between a
    // and b and fits a byte. For a = 255, b = 0, p = 8 of 16 it is 255 - 128 = 127.
    auto f = [n](int32_t a, int32_t b, int32_t p) {
        return static_cast<unsigned char>(a + phaseProduct(p, n, b - a));
    };
    RefImage<unsigned char> out(outWidth, outHeight, outBands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Phase py = phaseOf(y, in.height, outHeight, n);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Phase px = phaseOf(x, in.width, outWidth, n);
            for (int32_t ob = 0; ob < outBands; ++ob) {
                // Output bands past the input's repeat its last band; with fewer output bands the
                // first ones are taken.
                const int32_t b = std::min(ob, in.bands - 1);
                auto s = [&](int64_t c, int64_t r) { return int32_t{in.at(c, r, b)}; };
                const int64_t X = px.index, Y = py.index;
                int32_t v;
                // Each pass rounds to a byte, so the order shows: samples 0, 1 over 2, 0 with both
                // phases 8 of 16 give 0 vertically first but 1 horizontally first. With equal
                // widths the column phase is 0, so one pass is enough.
                if (in.width == outWidth) {
                    v = f(s(X, Y), s(X, Y + 1), py.phase);
                } else if (in.width < outWidth) {
                    // Vertical first.
                    const int32_t left = f(s(X, Y), s(X, Y + 1), py.phase);
                    const int32_t right = f(s(X + 1, Y), s(X + 1, Y + 1), py.phase);
                    v = f(left, right, px.phase);
                } else {
                    // Horizontal first.
                    const int32_t top = f(s(X, Y), s(X + 1, Y), px.phase);
                    const int32_t bottom = f(s(X, Y + 1), s(X + 1, Y + 1), px.phase);
                    v = f(top, bottom, py.phase);
                }
                out(x, y, ob) = static_cast<unsigned char>(v);
            }
        }
    }
    return out;
}

// ---- MMX op (14-bit weights, 16-bit lanes, 32-bit sums) ----

inline int32_t mmxBilinearWeight(double fraction) {
    // 0.75 becomes 12288; a fraction just below 1 can round to 16384, the full weight.
    return static_cast<int32_t>(fraction * 16384 + 0.5);
}

// floor rounds negative weights correctly: -0.0625 becomes -1024.
inline int32_t mmxCubicWeight(double w) {
    return static_cast<int32_t>(std::floor(w * 16384 + 0.5));
}

inline int32_t saturate16(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// floor(sum / 16384) of the sum plus one half.
inline int64_t mmxScale(int64_t sum) {
    // Halves go up for both signs: -8192 gives 0 and -8193 gives -1.
    return floorDiv(sum + 8192, 16384);
}

inline RefImage<unsigned char> mmxBilinear(const RefImage<unsigned char>& in, int32_t outWidth,
                                           int32_t outHeight) {
    RefImage<unsigned char> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        // The two weights of a pass are wy and 16384 - wy, so they add up to exactly 16384: equal
        // neighbours come back unchanged and results stay within 0 ... 255. Samples 0 and 255 at
        // wy = 8192 give 128.
        const int32_t wy = mmxBilinearWeight(py.fraction);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const int32_t wx = mmxBilinearWeight(px.fraction);
            for (int32_t b = 0; b < in.bands; ++b) {
                auto vertical = [&](int64_t c) -> int64_t {
                    const int64_t a = in.at(c, py.whole, b);
                    if (wy == 0)
                        return a;
                    return mmxScale(a * (16384 - wy) + in.at(c, py.whole + 1, b) * wy);
                };
                const int64_t left = vertical(px.whole);
                const int64_t v =
                    wx == 0 ? left : mmxScale(left * (16384 - wx) + vertical(px.whole + 1) * wx);
                out(x, y, b) = static_cast<unsigned char>(v);
            }
        }
    }
    return out;
}

inline RefImage<unsigned char> mmxBicubic(const RefImage<unsigned char>& in, int32_t outWidth,
                                          int32_t outHeight) {
    struct Weights {
        int64_t w[4];
        bool fraction;
    };
    auto weights = [](double t) {
        const CubicWeights c = cubicWeights(t);
        Weights w{};
        for (int m = 0; m < 4; ++m)
            w.w[m] = mmxCubicWeight(c.w[m]);
        w.fraction = t != 0;
        return w;
    };
    RefImage<unsigned char> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position py = position(y, in.height, outHeight);
        const Weights wy = weights(py.fraction);
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position px = position(x, in.width, outWidth);
            const Weights wx = weights(px.fraction);
            for (int32_t b = 0; b < in.bands; ++b) {
                // A column value may leave 0 ... 255 and must keep the excess for the horizontal
                // pass: taps 0, 255, 255, 0 at t = 0.5 give 287. It is limited to a 16-bit lane
                // here, and to a byte after both passes.
                auto vertical = [&](int64_t c) -> int64_t {
                    if (!wy.fraction)
                        return in.at(c, py.whole, b);
                    int64_t sum = 0;
                    for (int m = 0; m < 4; ++m)
                        sum += in.at(c, py.whole - 1 + m, b) * wy.w[m];
                    return saturate16(mmxScale(sum));
                };
                int64_t u;
                if (!wx.fraction) {
                    u = vertical(px.whole);
                } else {
                    int64_t sum = 0;
                    for (int m = 0; m < 4; ++m)
                        sum += vertical(px.whole - 1 + m) * wx.w[m];
                    u = saturate16(mmxScale(sum));
                }
                out(x, y, b) = static_cast<unsigned char>(std::clamp<int64_t>(u, 0, 255));
            }
        }
    }
    return out;
}

// ---- user-kernel ops (caller's function, double sums) ----

// The centre tap of output pixel i for a support of n taps (the nearest
// pixel for odd n, a half going right; floor(x) for even n) and the sample's
// distance from it.
inline Position userCentre(int64_t i, int64_t in, int64_t out, int32_t n) {
    // Enlarging 2 to 4, pixel 0 with three taps has centre 2 / 8 = 0 and distance (2 - 4) / 8 =
    // -0.25; with four taps the centre is floor(-2 / 8) = -1 and the distance 0.75.
    const int64_t numerator = (2 * i + 1) * in;
    const int64_t centre =
        n % 2 != 0 ? floorDiv(numerator, 2 * out) : floorDiv(numerator - out, 2 * out);
    return {centre, static_cast<double>(numerator - out * (2 * centre + 1)) /
                        static_cast<double>(2 * out)};
}

template <class T>
RefImage<T> userResample(const RefImage<T>& in, int32_t outWidth, int32_t outHeight,
                         double (*xFunction)(double), int32_t xTaps, double (*yFunction)(double),
                         int32_t yTaps, T minValue, T maxValue) {
    // Taps left of the centre: 1 for three or four taps, 2 for five. An even support thus has one
    // more tap on the right.
    const int32_t xBefore = (xTaps - 1) / 2;
    const int32_t yBefore = (yTaps - 1) / 2;
    const bool fourTaps = xTaps == 4 && yTaps == 4;
    RefImage<T> out(outWidth, outHeight, in.bands);
    for (int32_t y = 0; y < outHeight; ++y) {
        const Position cy = userCentre(y, in.height, outHeight, yTaps);
        const double e = cy.fraction;
        std::vector<double> v(static_cast<size_t>(yTaps));
        // The function receives the tap's position minus the sample's. Weights are used as
        // returned, without dividing by their sum.
        for (int32_t j = 0; j < yTaps; ++j)
            v[j] = yFunction((j - e) - yBefore);
        // Here each argument is formed by one subtraction instead of two, which can round
        // differently, so the weights are computed again.
        if (fourTaps)
            v = {yFunction(-1 - e), yFunction(-e), yFunction(1 - e), yFunction(2 - e)};
        for (int32_t x = 0; x < outWidth; ++x) {
            const Position cx = userCentre(x, in.width, outWidth, xTaps);
            for (int32_t b = 0; b < in.bands; ++b) {
                double r = 0;
                for (int32_t i = 0; i < xTaps; ++i) {
                    const int64_t c = cx.whole - xBefore + i;
                    auto s = [&](int32_t j) -> double {
                        return in.at(c, cy.whole - yBefore + j, b);
                    };
                    double column = 0;
                    if (fourTaps) {
                        // The terms are added in the order 3, 2, 0, 1, because double addition
                        // depends on grouping.
                        column = ((s(3) * v[3] + s(2) * v[2]) + s(0) * v[0]) + s(1) * v[1];
                    } else {
                        for (int32_t j = 0; j < yTaps; ++j)
                            column += s(j) * v[j];
                    }
                    r += column * xFunction((i - cx.fraction) - xBefore);
                }
                // Infinite sums are caught by the two comparisons. NaN fails both and needs its
                // own branch, since converting it to an integer is undefined.
                T result;
                if (r < static_cast<double>(minValue))
                    result = minValue;
                else if (r > static_cast<double>(maxValue))
                    result = maxValue;
                else if (std::isnan(r))
                    result = minValue;
                else
                    result = roundHalfAway<T>(r);
                out(x, y, b) = result;
            }
        }
    }
    return out;
}

} // namespace ResampleReference
