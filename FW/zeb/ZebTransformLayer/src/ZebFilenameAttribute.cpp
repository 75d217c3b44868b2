// The file-name mix-in: the wide value and its narrow form.
#include "ZebFilenameAttribute.h"

#include "ZebError.h"

#include "VxcTextFunctions.h"

#include <crt16.h>

#include <string>
#include <vector>

ZebFilenameAttribute::~ZebFilenameAttribute() = default;

std::u16string ZebFilenameAttribute::getFilename() const {
    return m_attribute ? m_attribute->get() : std::u16string();
}

std::string ZebFilenameAttribute::getFilenameNarrow() const {
    const std::u16string wide = getFilename();
    // The first pass only measures. It returns the length without the terminator, or -1 when a
    // character has no narrow form in the current locale, and then VxcWideToNarrow does the
    // conversion.
    const size_t needed = wcstombs(nullptr, wide.c_str(), 0);
    if (needed == static_cast<size_t>(-1))
        return VxcWideToNarrow(wide, 0, "");
    // One extra element holds the terminator, which the returned string leaves out.
    std::vector<char> narrow(needed + 1, 0);
    wcstombs(narrow.data(), wide.c_str(), narrow.size());
    return std::string(narrow.data(), needed);
}

void ZebFilenameAttribute::setFilename(const std::u16string& filename) {
    if (!m_attribute)
        ZEB_THROW(4, "ZebFilenameAttribute::setFilename called without a file name attribute");
    m_attribute->set(filename);
}
