// Test controls of the stand-in's thread message queues. Production code
// never calls these.
#pragma once

#include <winuser.h>

// Messages handed to DispatchMessageW in this process so far, on any thread.
VXPLATFORM_API unsigned long VxPlatformDispatchedMessagesForTesting();
