// Makes the ini fuzz target callable by name from the corpus replay test.
#define LLVMFuzzerTestOneInput KeloFuzz_ini
#include "../../fuzz/ini/fuzz_ini.cpp"
#include "Replay.h"
KELO_REPLAY(ini);
