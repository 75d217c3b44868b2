// The attributes of the two resampling enumerations. They hold the 32-bit
// enumeration value, write its name ("??" outside 0..2) and read it with the
// enumeration's reader; a failed read leaves the value and raises 13 without
// reporting a change.
#pragma once

#include "ZebResamplingMode.h"
#include "ZebResamplingType.h"
#include "ZebResamplingTypeReader.h"

#include "ZebSimpleAttribute.h"

extern template class ZebSimpleAttribute<ZebResamplingMode::Enum>;
extern template class ZebSimpleAttribute<ZebResamplingType::Enum>;
