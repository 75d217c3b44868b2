/*
 * Defines the data descriptor's destructor, which has the default behaviour.
 */
#include "ZebDataDesc.h"

ZebDataDesc::~ZebDataDesc() = default;
