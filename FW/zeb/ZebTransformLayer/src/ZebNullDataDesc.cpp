/*
 * Defines the shared null descriptor, constant-initialised so that it is ready before dynamic
 * initialisers run.
 */
#include "ZebNullDataDesc.h"

constinit const ZebDataDescPtr ZebNullDataDescPtr;
