// The toolkit's two named constants, made at load and released at unload.
#pragma once

#include "VxString.h"

// An attribute name in both widths, with whether each text is owned (and so
// freed at unload).
struct MdkAttributeName {
    const char16_t* wide;
    const char* narrow;
    bool wideOwned;
    bool narrowOwned;
};

// "xsi:nil": no wide text, the narrow literal, nothing owned.
extern const MdkAttributeName kMdkXsiNil;
// The namespace prefix "xsd:".
extern const VxString kMdkXsdPrefix;
