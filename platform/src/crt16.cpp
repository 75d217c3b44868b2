// The runtime's 16-bit wide text functions and the "C"-locale conversions.
#include <crt16.h>

#include <cerrno>
#include <climits>

namespace {
// Folds A to Z only; accented and other letters stay as they are, so comparisons built on this
// treat their cases as different.
WCHAR lowerAscii(WCHAR c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c;
}
bool isSpace(WCHAR c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
int digitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    // 99 is above every base up to 36, so the digit loop in wcstoul also stops here on the
    // terminator.
    return 99;
}
} // namespace

size_t wcslen(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return (*a < *b) ? -1 : (*a > *b ? 1 : 0);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            return 0;
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    while (*a && lowerAscii(*a) == lowerAscii(*b))
        ++a, ++b;
    // The loop stops at the first difference or at the end of a, so this one pair decides the
    // order; a shorter prefix sorts first because its terminator is 0.
    WCHAR x = lowerAscii(*a), y = lowerAscii(*b);
    return (x < y) ? -1 : (x > y ? 1 : 0);
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
    WCHAR* out = dst;
    while ((*out++ = *src++))
        ;
    return dst;
}

WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i)
        dst[i] = src[i];
    // A short source is padded with zeros up to n. A source of n or more characters leaves dst
    // without a terminator.
    for (; i < n; ++i)
        dst[i] = 0;
    return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // The match is tested before the terminator, so searching for 0 finds the end of the
        // string instead of giving null.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
    size_t n = wcslen(find);
    if (n == 0)
        return s;
    for (; *s; ++s)
        if (wcsncmp(s, find, n) == 0)
            return s;
    return nullptr;
}

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
    const WCHAR* p = s;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = (*p++ == u'-');
    // The prefix is taken only when a hex digit follows. "0xg" therefore reads as the single digit
    // 0, and end points at the x.
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        digitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = (p[0] == u'0') ? 8 : 10;
    }
    // The runtime's unsigned long is 32 bits: larger values saturate there,
    // and a negated value wraps within 32 bits.
    constexpr uint32_t kMax = 0xFFFFFFFFu;
    uint32_t value = 0;
    bool overflow = false;
    const WCHAR* digits = p;
    for (; digitValue(*p) < base; ++p) {
        const uint32_t digit = static_cast<uint32_t>(digitValue(*p));
        // Tests before multiplying, so value never wraps. In base 10 the limit for digit 5 is
        // 429496729, which lets 4294967295 through; for digit 6 it is 429496728, so 4294967296
        // overflows.
        if (overflow || value > (kMax - digit) / static_cast<uint32_t>(base)) {
            overflow = true;
            // The remaining digits are still consumed, so end lands after the whole number.
            continue;
        }
        value = value * static_cast<uint32_t>(base) + digit;
    }
    // Without a digit, end goes back to the very start, before any blanks and sign.
    if (end)
        *end = const_cast<WCHAR*>(p == digits ? s : p);
    if (overflow) {
        errno = ERANGE;
        return kMax;
    }
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

int _wtoi(const WCHAR* s) {
    const WCHAR* p = s;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = (*p++ == u'-');
    long long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // Clamping at 2147483648, one above INT_MAX, keeps the sum small however many digits
        // follow and still lets -2147483648 come out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

size_t mbstowcs(WCHAR* dst, const char* src, size_t n) {
    size_t i = 0;
    if (!dst) {
        while (src[i])
            ++i;
        return i;
    }
    for (; i < n && src[i]; ++i)
        dst[i] = static_cast<unsigned char>(src[i]);
    // A result equal to n means dst was filled and has no terminator.
    if (i < n)
        dst[i] = 0;
    return i;
}

int wctomb(char* mb, WCHAR wc) {
    if (!mb)
        return 0;
    if (wc > 0xFF) {
        errno = EILSEQ;
        return -1;
    }
    *mb = static_cast<char>(wc);
    return 1;
}

size_t wcstombs(char* dst, const WCHAR* src, size_t n) {
    size_t i = 0;
    // With a null dst this measures the whole source and ignores n, yet still fails on a unit
    // above 255.
    for (; src[i]; ++i) {
        if (dst && i >= n)
            return n; // full: what lies beyond is not looked at
        if (src[i] > 0xFF) {
            errno = EILSEQ;
            return static_cast<size_t>(-1);
        }
        if (dst)
            dst[i] = static_cast<char>(src[i]);
    }
    if (dst && i < n)
        dst[i] = 0;
    return i;
}

int lstrlenW(LPCWSTR s) {
    return s ? static_cast<int>(wcslen(s)) : 0;
}

LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    if (!dst || max <= 0)
        return dst;
    int i = 0;
    // max counts the terminator, so at most max - 1 characters are copied; a null src gives an
    // empty string.
    for (; src && i < max - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    // Null compares as an empty string, so two nulls are equal and null sorts before any text.
    return wcscmp(a ? a : u"", b ? b : u"");
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    return _wcsicmp(a ? a : u"", b ? b : u"");
}
