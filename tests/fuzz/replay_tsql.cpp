// Gives the tsql target a distinct entry name, then registers it before main runs.
#define LLVMFuzzerTestOneInput KeloFuzz_tsql
#include "../../fuzz/tsql/fuzz_tsql.cpp"
#include "Replay.h"
KELO_REPLAY(tsql);
