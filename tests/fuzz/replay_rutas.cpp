// Renames the rutas target's entry point ahead of its include, then registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_rutas
#include "../../fuzz/rutas/fuzz_rutas.cpp"
#include "Replay.h"
KELO_REPLAY(rutas);
