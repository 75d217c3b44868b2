/*
 * Supplies the set, read and write of simple attributes for the value types that need their own
 * handling, and instantiates the template. The set and read functions here check the lock before
 * touching the value and call changed() afterwards. Texts are UTF-16 in memory and UTF-8 in the
 * stream, with the helpers converting between them and putting U+FFFD in place of malformed input.
 */
#include "ZebSimpleAttribute.h"

#include <cstdint>
#include <string>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Expects a code point up to 0x10FFFF that is not a surrogate, which toUtf8 ensures. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A lone surrogate has no UTF-8 form and is written as U+FFFD.
std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of
            // i below skips the low half, which would otherwise be read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementCharacter;
        }
        appendUtf8(out, c);
    }
    return out;
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // The inverse of the pairing in toUtf8: 0x1F600 leaves 0xF600, whose upper bits give D83D and
    // lower ten bits DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// Every byte that does not begin a well-formed sequence becomes U+FFFD.
std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = lead;
        // The smallest code point that needs this sequence length. It exposes overlong forms: E0
        // 80 AF decodes to 0x2F, below 0x800, and is refused.
        char32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0x80) {
            // Reached by stray continuation bytes, by C0 and C1, which could only start overlong
            // forms, and by F5 and above, which would pass 0x10FFFF.
            appendUtf16(out, kReplacementCharacter);
            ++i;
            continue;
        }
        bool wellFormed = true;
        for (int k = 1; wellFormed && k <= extra; ++k) {
            if (i + k >= text.size()) {
                wellFormed = false;
                break;
            }
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                wellFormed = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        if (!wellFormed || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            appendUtf16(out, kReplacementCharacter);
            // Only the lead byte is skipped, so the bytes after it get a fresh look: E2 41 becomes
            // U+FFFD followed by "A".
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

} // namespace

template <> void ZebSimpleAttribute<ZebValue>::set(const ZebValue& value) {
    checkUnlocked();
    // The attribute keeps its own unit and the incoming value is converted to it: an attribute in
    // millimetres given 1 inch holds 25.4 mm.
    m_value = ZebValue(m_value.convertValue(value), m_value.unit());
    changed();
}

template <> void ZebSimpleAttribute<ZebInterpolationFcn>::write(std::ostream& out) const {
    // A function is written as its address in integer form; null comes out as 0, the one text that
    // read accepts.
    out << reinterpret_cast<uintptr_t>(m_value);
}

template <> void ZebSimpleAttribute<ZebInterpolationFcn>::read(std::istream& in) {
    checkUnlocked();
    std::string word;
    in >> word;
    // Text never becomes a code address: only the null function reads back.
    if (word != "0")
        ZEB_THROW(13, "Attribute " + name() + " holds a function and cannot be read from text");
    m_value = nullptr;
    changed();
}

template <>
void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::write(std::ostream& out) const {
    ZebWriteColorSpace(out, m_value);
}

template <> void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::read(std::istream& in) {
    checkUnlocked();
    // Reading goes into a local copy, so the attribute keeps its colour space when the reader
    // reports failure.
    ConstVxcSmartPtr<ZebColorSpace> value = m_value;
    if (ZebReadColorSpace(in, value))
        m_value = value;
    changed();
}

template <> void ZebSimpleAttribute<std::u16string>::write(std::ostream& out) const {
    // The reader stops at the first ";", which also ends the attribute's line
    // in the transform's text form: such a value would not read back.
    if (m_value.find(u';') != std::u16string::npos)
        ZEB_THROW(13, "Attribute " + name() + " holds a text with \";\" and cannot be written");
    out << toUtf8(m_value);
}

template <> void ZebSimpleAttribute<std::u16string>::read(std::istream& in) {
    checkUnlocked();
    if (in.peek() == std::char_traits<char>::eof()) {
        // The fail bit tells a stream with nothing left, which keeps the old value, from a ";"
        // straight away, which sets an empty text.
        in.setstate(std::ios::failbit);
        changed();
        return;
    }
    std::string text;
    // The ";" is only peeked at and stays in the stream for the caller.
    for (int c = in.peek(); c != std::char_traits<char>::eof() && c != ';'; c = in.peek())
        text += static_cast<char>(in.get());
    // At most one trailing space is removed, so a text read with two keeps one.
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    m_value = fromUtf8(text);
    changed();
}

// These have to follow the specialisations above: a member cannot be specialised once it has been
// instantiated for that type.
template class ZebSimpleAttribute<int>;
template class ZebSimpleAttribute<double>;
template class ZebSimpleAttribute<bool>;
template class ZebSimpleAttribute<ZebValue>;
template class ZebSimpleAttribute<ZebInterpolationFcn>;
template class ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>;
template class ZebSimpleAttribute<std::u16string>;
