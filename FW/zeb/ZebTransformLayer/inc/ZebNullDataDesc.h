// The process-wide null descriptor, against which a region sink sees that it
// was given no descriptor.
#pragma once

#include "ZebDataDesc.h"

extern const ZebDataDescPtr ZebNullDataDescPtr;
