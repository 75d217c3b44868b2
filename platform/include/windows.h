// The stand-in platform's umbrella header, as driver code includes it.
#pragma once

#include <windef.h>
#include <winerror.h>
#include <winbase.h>
#include <winnls.h>
#include <crt16.h>
#include <unknwn.h>
#include <wingdi.h>
#include <winreg.h>
#include <winspool.h>
#include <winevtlog.h>
#include <winprofile.h>
#include <debugapi.h>
