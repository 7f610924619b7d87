// Renames the bases target's entry point so its replay registers beside the others.
#define LLVMFuzzerTestOneInput KeloFuzz_bases
#include "../../fuzz/bases/fuzz_bases.cpp"
#include "Replay.h"
KELO_REPLAY(bases);
