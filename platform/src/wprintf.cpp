// The runtime's counted wide formatting, with its own rules for truncation.
#include <crt16.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Appends one conversion's characters padded to the width.
void pad(std::u16string& out, const std::u16string& text, int width, bool left, char16_t fill) {
    // The width is a minimum: longer text is never cut. Padding on the right is always blanks,
    // whatever the fill, since zeros after a number would change its value.
    size_t n = width > 0 ? static_cast<size_t>(width) : 0;
    if (!left && text.size() < n)
        out.append(n - text.size(), fill);
    out += text;
    if (left && text.size() < n)
        out.append(n - text.size(), u' ');
}

// Handles flags, width, precision, size prefix and conversion letter, in that order. Returns false
// at the first conversion it does not know, leaving in the output what came before.
bool format(const WCHAR* f, va_list args, std::u16string& out) {
    for (; *f; ++f) {
        if (*f != u'%') {
            out += *f;
            continue;
        }
        ++f;
        bool left = false, zero = false;
        // Flags are taken before the width, so in "%05d" the 0 is a flag and the width is 5.
        for (; *f == u'-' || *f == u'0'; ++f)
            (*f == u'-' ? left : zero) = true;
        int width = 0;
        for (; *f >= u'0' && *f <= u'9'; ++f)
            width = width * 10 + (*f - u'0');
        // -1 means that no precision was given; a bare "." means 0, which gives an empty string
        // for %s.
        int precision = -1;
        if (*f == u'.') {
            precision = 0;
            for (++f; *f >= u'0' && *f <= u'9'; ++f)
                precision = precision * 10 + (*f - u'0');
        }
        bool narrow = false;
        if (*f == u'h') {
            narrow = true;
            ++f;
        } else if (*f == u'l' || *f == u'w') {
            ++f;
        }
        std::u16string text;
        switch (*f) {
        case u'%':
            out += u'%';
            // Inside the switch, continue goes on with the outer loop, whose step moves past the
            // conversion letter.
            continue;
        case u's':
        case u'S': {
            // Plain %s is wide here, while %hs and %S take a narrow string.
            bool isNarrow = narrow || *f == u'S';
            if (isNarrow) {
                const char* s = va_arg(args, const char*);
                if (!s)
                    s = "(null)";
                for (; *s && (precision < 0 || static_cast<int>(text.size()) < precision); ++s)
                    text += static_cast<char16_t>(static_cast<unsigned char>(*s));
            } else {
                const WCHAR* s = va_arg(args, const WCHAR*);
                if (!s)
                    s = u"(null)";
                for (; *s && (precision < 0 || static_cast<int>(text.size()) < precision); ++s)
                    text += *s;
            }
            pad(out, text, width, left, u' ');
            continue;
        }
        case u'c':
            text += static_cast<char16_t>(va_arg(args, int));
            pad(out, text, width, left, u' ');
            continue;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            char digits[32];
            int value = va_arg(args, int);
            const char* conversion = *f == u'u'   ? "%u"
                                     : *f == u'x' ? "%x"
                                     : *f == u'X' ? "%X"
                                                  : "%d";
            if (*f == u'd' || *f == u'i')
                std::snprintf(digits, sizeof digits, conversion, value);
            else
                std::snprintf(digits, sizeof digits, conversion, static_cast<unsigned>(value));
            for (const char* p = digits; *p; ++p)
                text += static_cast<char16_t>(*p);
            // Zeros go between sign and digits: -42 under "%05d" writes "-" and then pads "42" to
            // 4, giving "-0042". A left flag overrides the zero flag.
            if (zero && !left && text.size() < static_cast<size_t>(width) && text[0] == u'-') {
                out += u'-';
                pad(out, text.substr(1), width - 1, false, u'0');
            } else {
                pad(out, text, width, left, zero && !left ? u'0' : u' ');
            }
            continue;
        }
        default:
            // A format that ends right after "%" also comes here, so the loop does not step past
            // the terminator.
            return false;
        }
    }
    return true;
}

} // namespace

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* fmt, ...) {
    if (!fmt || (!buffer && count))
        return -1;
    std::u16string text;
    va_list args;
    va_start(args, fmt);
    bool good = false;
    // Running out of memory while building the text becomes -1, and va_end still runs.
    try {
        good = format(fmt, args, text);
    } catch (...) {
    }
    va_end(args);
    if (!good)
        return -1;
    // With a count of 5, "hell" is stored with its terminator and returns 4; "hello" fills the
    // buffer without a terminator and returns 5; "hello!" stores "hello", also without one, and
    // returns -1. A null buffer passes only with count 0, where nothing is written.
    size_t n = text.size() < count ? text.size() : count;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    if (text.size() < count) {
        buffer[n] = 0;
        return static_cast<int>(n);
    }
    return text.size() == count ? static_cast<int>(n) : -1;
}
