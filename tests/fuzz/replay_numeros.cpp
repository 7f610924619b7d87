// Puts the numeros fuzz target in the replay map under its own entry name.
#define LLVMFuzzerTestOneInput KeloFuzz_numeros
#include "../../fuzz/numeros/fuzz_numeros.cpp"
#include "Replay.h"
KELO_REPLAY(numeros);
