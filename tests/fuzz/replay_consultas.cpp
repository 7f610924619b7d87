// Puts the consultas fuzz target in the replay map under its own entry name.
#define LLVMFuzzerTestOneInput KeloFuzz_consultas
#include "../../fuzz/consultas/fuzz_consultas.cpp"
#include "Replay.h"
KELO_REPLAY(consultas);
