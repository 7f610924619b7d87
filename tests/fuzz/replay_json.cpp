// Builds the json fuzz target under its own entry name and registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_json
#include "../../fuzz/json/fuzz_json.cpp"
#include "Replay.h"
KELO_REPLAY(json);
