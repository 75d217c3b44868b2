// The runtime's path splitting over wide characters.
#include <crt16.h>

#include <algorithm>

namespace {

// A null out means the caller does not want that part. Text longer than capacity - 1 is cut, which
// leaves room for the terminator.
void copyPart(WCHAR* out, size_t capacity, const WCHAR* begin, const WCHAR* end) {
    if (!out)
        return;
    size_t n = std::min<size_t>(static_cast<size_t>(end - begin), capacity - 1);
    std::copy(begin, begin + n, out);
    out[n] = 0;
}

} // namespace

void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
    static const WCHAR kEmpty[] = {0};
    if (!path)
        path = kEmpty;
    const WCHAR* end = path + wcslen(path);
    const WCHAR* p = path;
    if (end - p >= 2 && p[1] == u':') {
        copyPart(drive, _MAX_DRIVE, p, p + 2);
        p += 2;
    } else {
        copyPart(drive, _MAX_DRIVE, p, p);
    }
    const WCHAR* lastSlash = nullptr;
    for (const WCHAR* q = p; q < end; ++q)
        if (*q == u'\\' || *q == u'/')
            lastSlash = q;
    // The last slash stays with dir and the last dot with ext: "C:\a\b.tar.gz" splits into "C:",
    // "\a\", "b.tar" and ".gz".
    const WCHAR* name = lastSlash ? lastSlash + 1 : p;
    copyPart(dir, _MAX_DIR, p, name);
    const WCHAR* dot = nullptr;
    for (const WCHAR* q = name; q < end; ++q)
        if (*q == u'.')
            dot = q;
    // A name without a dot runs to the end, and ext then comes out as an empty string.
    const WCHAR* nameEnd = dot ? dot : end;
    copyPart(fname, _MAX_FNAME, name, nameEnd);
    copyPart(ext, _MAX_EXT, nameEnd, end);
}
