// Gives the fechas target a distinct entry name, then registers it before main runs.
#define LLVMFuzzerTestOneInput KeloFuzz_fechas
#include "../../fuzz/fechas/fuzz_fechas.cpp"
#include "Replay.h"
KELO_REPLAY(fechas);
