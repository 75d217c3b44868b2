// Library-internal: the order of the core library's static initialisers.
// A linker runs a module's initialisers in link order, and the core library
// comes last on a plug-in's link line, after the libraries that use it. These
// priorities run the core library's first, so that every other initialiser
// of the module finds its locks, settings and platform flags made; within
// one priority a file's objects are made in the order they are declared.
// Teardown runs in the reverse order, so the core library goes last.
#pragma once

// The type-name lookup, asked once so its lock exists before other code runs.
#define VXC_INIT_TYPE_NAMES __attribute__((init_priority(1000)))
// The thread-handle registry and its lock.
#define VXC_INIT_THREADS __attribute__((init_priority(1001)))
// The settings: platform lock, OS names, then the two table handles.
#define VXC_INIT_SETTINGS __attribute__((init_priority(1002)))
