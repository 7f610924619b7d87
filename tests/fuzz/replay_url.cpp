// Builds the url fuzz target under its own entry name and registers it.
#define LLVMFuzzerTestOneInput KeloFuzz_url
#include "../../fuzz/url/fuzz_url.cpp"
#include "Replay.h"
KELO_REPLAY(url);
