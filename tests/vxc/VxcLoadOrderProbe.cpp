// A plug-in that links the core library the way the driver's plug-ins do. Its
// own static initialiser runs at load, like a framework library's would, and
// records what the core library had set up by then.
#include "VxcEnv.h"
#include "VxcTypeName.h"

#include <string>

namespace {
struct Seen {
    unsigned char integerKernel = 0;
    unsigned char nt = 0;
    bool optimizationSet = false;
    bool typeNameReady = false;
};
Seen g_seen;

// Runs with the plug-in's other static initialisers; the core library's must
// already have run.
struct Recorder {
    Recorder() {
        g_seen.integerKernel = vxcIntegerKernelEnabled();
        g_seen.nt = vxcIsWindowsNT();
        // Only ask the table once the flags show that it was filled.
        if (g_seen.integerKernel)
            g_seen.optimizationSet = VxcEnv::get(u"Optimization") == u"true";
        g_seen.typeNameReady = std::string(vxcTypeName(typeid(int))) == "int";
    }
} g_recorder;
} // namespace

// 1 for each of: IntegerKernel flag, NT flag, "Optimization" text, type
// names, each as seen by the plug-in's own initialiser, as four bits.
extern "C" __attribute__((visibility("default"))) int vxcLoadOrderProbeForTesting() {
    return (g_seen.integerKernel ? 1 : 0) | (g_seen.nt ? 2 : 0) | (g_seen.optimizationSet ? 4 : 0) |
           (g_seen.typeNameReady ? 8 : 0);
}
