/*
 * Defines the virtual destructor through which derived counted objects are destroyed.
 */
#include "MdkObject.h"

MdkObject::~MdkObject() = default;
