/*
 * Parses a resampling type by collecting letters and finding the word in the names table, whose
 * index becomes the value.
 */
#include "ZebResamplingTypeReader.h"

#include "ZebError.h"

#include <cctype>
#include <istream>
#include <string>

std::istream& operator>>(std::istream& in, ZebResamplingType::Enum& value) {
    std::string word;
    in >> std::ws;
    // Peeking leaves the delimiter unread, so a name directly followed by "}" still parses.
    for (int c = in.peek(); c != std::char_traits<char>::eof() && std::isalpha(c); c = in.peek()) {
        word += static_cast<char>(in.get());
    }
    for (int32_t i = 0; i < ZebResamplingType::count; ++i) {
        if (word == ZebResamplingType::names[i]) {
            value = static_cast<ZebResamplingType::Enum>(i);
            return in;
        }
    }
    in.setstate(std::ios::badbit);
    ZEB_THROW(13, "Unknown ZebResamplingType::Enum");
}
