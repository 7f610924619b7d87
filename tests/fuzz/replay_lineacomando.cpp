// Compiles the lineacomando fuzz target with a renamed entry point and registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_lineacomando
#include "../../fuzz/lineacomando/fuzz_lineacomando.cpp"
#include "Replay.h"
KELO_REPLAY(lineacomando);
