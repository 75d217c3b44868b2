/*
 * Defines the destructor of the alias connection point base class.
 */
#include "ZebAliasConnectionPoint.h"

ZebAliasConnectionPoint::~ZebAliasConnectionPoint() = default;
