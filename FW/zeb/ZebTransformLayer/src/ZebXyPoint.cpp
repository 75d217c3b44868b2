/*
 * Gives the point and vector classes their out-of-line defaulted destructors.
 */
#include "ZebXyPoint.h"

ZebPoint::~ZebPoint() = default;
ZebXyVector::~ZebXyVector() = default;
ZebXyPoint::~ZebXyPoint() = default;
