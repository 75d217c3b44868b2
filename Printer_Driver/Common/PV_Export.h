// Marks the few functions a plug-in exports; everything else is hidden.
#pragma once

#define VX_EXPORT extern "C" __attribute__((visibility("default")))
