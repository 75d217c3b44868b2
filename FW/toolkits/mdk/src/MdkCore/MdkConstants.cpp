/*
 * Defines both constants; the prefix string is constructed at init priority 1100.
 */
#include "MdkConstants.h"

#include "MdkInitOrder.h"
#include "MdkSchemaWords.h"

const MdkAttributeName kMdkXsiNil = {nullptr, kMdkXsiNilWord, false, false};

MDK_INIT_CONSTANTS const VxString kMdkXsdPrefix(kMdkXsdPrefixWord);
