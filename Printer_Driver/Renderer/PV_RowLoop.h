// The plug-in's row loops are plain loops over a row that the compiler
// vectorises; moving every third byte takes a byte shuffle (SSSE3 and
// later), so they are also built for AVX2 and the processor picks its
// version at load.
#pragma once

#define VX_ROW_LOOP __attribute__((target_clones("avx2", "default")))
