// Builds the comanderas fuzz target under its own entry name and registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_comanderas
#include "../../fuzz/comanderas/fuzz_comanderas.cpp"
#include "Replay.h"
KELO_REPLAY(comanderas);
