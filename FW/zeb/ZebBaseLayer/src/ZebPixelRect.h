// An integer rectangle of pixels: the top-left pixel and a size. Empty when
// the width or the height is 0 or less.
#pragma once

#include <cstdint>
#include <iosfwd>

struct ZebPixelRect {
    // A corner, both coordinates inclusive.
    struct Point {
        int32_t x;
        int32_t y;
    };

    constexpr ZebPixelRect() : x(0), y(0), width(0), height(0) {}
    constexpr ZebPixelRect(int32_t x_, int32_t y_, int32_t width_, int32_t height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    // The rectangle spanned by two inclusive corners given in any order;
    // equal corners give 1 x 1.
    ZebPixelRect(Point a, Point b);

    // Writes the overlap into `dest` and returns it; not clamped, so disjoint
    // rectangles give a width or height of 0 or less (empty).
    ZebPixelRect& intersect(const ZebPixelRect& other, ZebPixelRect& dest) const;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    // Stores the four values and returns the rectangle.
    ZebPixelRect& set(int32_t x_, int32_t y_, int32_t width_, int32_t height_) {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
        return *this;
    }

    // All fields 0; passed where no rectangle is given.
    static const ZebPixelRect EMPTY;

    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

inline constexpr ZebPixelRect ZebPixelRect::EMPTY{};

// Two empty rectangles are equal whatever their fields.
bool operator==(const ZebPixelRect& a, const ZebPixelRect& b);
// "[empty]" or "[x,y,width,height]".
std::ostream& operator<<(std::ostream& out, const ZebPixelRect& rect);
