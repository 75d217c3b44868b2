/*
 * Keeps one pair of counters and returns their addresses, so callers can update them with
 * interlocked operations.
 */
#include "PV_Module.h"

namespace {
LONG volatile g_cServerLocks = 0;
LONG volatile g_cComponents = 0;
} // namespace

LONG volatile* ServerLockCount() {
    return &g_cServerLocks;
}
LONG volatile* LiveObjectCount() {
    return &g_cComponents;
}
