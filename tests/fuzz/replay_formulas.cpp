// Compiles the formulas fuzz target with a renamed entry point and registers that function.
#define LLVMFuzzerTestOneInput KeloFuzz_formulas
#include "../../fuzz/formulas/fuzz_formulas.cpp"
#include "Replay.h"
KELO_REPLAY(formulas);
