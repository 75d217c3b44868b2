// UniDrv's own DDI functions, as the table EnablePDEV hands the plug-in:
// the calls its hooks pass on. The blits draw through the host's GDI
// (HostGdi.h); text, paths and the job's own calls do nothing, and UniDrv's
// banding ends at once, since the plug-in bands the page itself.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <vector>

const std::vector<DRVFN>& UniDrvFunctions();
