// Library-internal: the order of the toolkit's static initialisers, after the
// core library's (VxcInitOrder.h). The constants and the unused static
// tables come first, then the facet prototype registry, then the 42
// registrations into it; teardown runs in the reverse order.
#pragma once

#define MDK_INIT_CONSTANTS __attribute__((init_priority(1100)))
#define MDK_INIT_STATICS __attribute__((init_priority(1101)))
#define MDK_INIT_FACET_REGISTRY __attribute__((init_priority(1102)))
#define MDK_INIT_FACET_PROTOTYPES __attribute__((init_priority(1103)))
