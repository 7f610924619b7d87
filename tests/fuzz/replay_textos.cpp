// Makes the textos fuzz target callable by name from the corpus replay test.
#define LLVMFuzzerTestOneInput KeloFuzz_textos
#include "../../fuzz/textos/fuzz_textos.cpp"
#include "Replay.h"
KELO_REPLAY(textos);
