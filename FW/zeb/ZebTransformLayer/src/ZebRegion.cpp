/*
 * Defines the region type's defaulted destructor outside the class body.
 */
#include "ZebRegion.h"

ZebRegion::~ZebRegion() = default;
