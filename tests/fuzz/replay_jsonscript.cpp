// Renames the jsonscript target's entry point so it links beside the other targets.
#define LLVMFuzzerTestOneInput KeloFuzz_jsonscript
#include "../../fuzz/jsonscript/fuzz_jsonscript.cpp"
#include "Replay.h"
KELO_REPLAY(jsonscript);
