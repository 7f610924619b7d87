// Renames the generador target's entry point ahead of its include, then registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_generador
#include "../../fuzz/generador/fuzz_generador.cpp"
#include "Replay.h"
KELO_REPLAY(generador);
