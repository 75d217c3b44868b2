// Library-internal: how facets read their values from texts and write them
// out. A text is read through a string stream over its narrow characters (up
// to the first NUL); a vector reads elements until a read fails.
#pragma once

#include "VxString.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace mdk_facet_text {

template <class T> struct IsVector : std::false_type {};
template <class E> struct IsVector<std::vector<E>> : std::true_type {};

// Unsigned numbers of a text that starts with a minus sign (after blanks and
// control characters) are read and thrown away: the value is 0.
template <class U> bool readUnsigned(std::istream& in, U& value) {
    while (in.peek() != std::char_traits<char>::eof() &&
           static_cast<unsigned char>(in.peek()) <= 32)
        in.get();
    bool negative = in.peek() == '-';
    U read = 0;
    in >> read;
    value = negative ? 0 : read;
    return !in.fail();
}

// Reads one scalar; true when the read succeeded. A failed read leaves the
// value the extraction gave (0 for a text without a number).
inline bool readElement(std::istream& in, int8_t& value) {
    int16_t wide = 0;
    in >> wide;
    value = static_cast<int8_t>(static_cast<uint8_t>(wide & 0xFF));
    return !in.fail();
}
inline bool readElement(std::istream& in, uint8_t& value) {
    uint16_t wide = 0;
    in >> wide;
    value = static_cast<uint8_t>(wide & 0xFF);
    return !in.fail();
}
inline bool readElement(std::istream& in, uint16_t& value) {
    return readUnsigned(in, value);
}
inline bool readElement(std::istream& in, uint32_t& value) {
    return readUnsigned(in, value);
}
template <class T>
requires std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>
bool readElement(std::istream& in, T& value) {
    value = 0;
    in >> value;
    return !in.fail();
}

// One value of T from one text.
template <class T> T readValue(const VxString& text) {
    std::string narrow(text.c_str());
    if constexpr (std::is_same_v<T, std::string>) {
        return narrow;
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        // The whole text is one element; an empty text gives no element.
        return narrow.empty() ? T{} : T{narrow};
    } else if constexpr (IsVector<T>::value) {
        std::istringstream in(narrow);
        T elements;
        typename T::value_type element{};
        while (readElement(in, element))
            elements.push_back(element);
        return elements;
    } else {
        std::istringstream in(narrow);
        T value{};
        readElement(in, value);
        return value;
    }
}

// Numbers in the stream's default format, chars as numbers.
inline void writeElement(std::ostream& out, int8_t value) {
    out << static_cast<int>(value);
}
inline void writeElement(std::ostream& out, uint8_t value) {
    out << static_cast<unsigned>(value);
}
template <class T> void writeElement(std::ostream& out, const T& value) {
    out << value;
}

// A vector's elements separated by one blank; an empty vector writes nothing.
template <class T> void writeValue(std::ostream& out, const T& value) {
    if constexpr (IsVector<T>::value) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0)
                out << ' ';
            writeElement(out, value[i]);
        }
    } else {
        writeElement(out, value);
    }
}

} // namespace mdk_facet_text
