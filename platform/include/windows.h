// The stand-in platform's umbrella header, as driver code includes it.
#pragma once

#include <windef.h>
#include <winerror.h>
#include <winbase.h>
#include <crt16.h>
