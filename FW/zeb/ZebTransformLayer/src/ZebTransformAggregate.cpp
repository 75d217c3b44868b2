/*
 * Defines the aggregate's destructor out of line, with the default behaviour.
 */
#include "ZebTransformAggregate.h"

ZebTransformAggregate::~ZebTransformAggregate() = default;
