/*
 * Gives the factory interface its destructor, defined out of line.
 */
#include "MdkFactory.h"

MdkFactory::~MdkFactory() = default;
