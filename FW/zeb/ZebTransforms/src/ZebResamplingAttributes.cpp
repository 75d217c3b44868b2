/*
 * Instantiates once the two attribute templates that the header declares extern.
 */
#include "ZebResamplingAttributes.h"

template class ZebSimpleAttribute<ZebResamplingMode::Enum>;
template class ZebSimpleAttribute<ZebResamplingType::Enum>;
