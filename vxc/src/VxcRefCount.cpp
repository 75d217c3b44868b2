#include "VxcRefCount.h"

#include "VxcMutex.h"

// One instance of the virtual count for the whole library, so its vtable
// lives here.
template class VVxcRefCount<VxcMutex>;
