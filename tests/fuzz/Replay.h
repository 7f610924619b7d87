// The fuzz targets of fuzz/ without the fuzzer: each replay_<name>.cpp
// compiles fuzz/<name>/fuzz_<name>.cpp with its entry point renamed and
// registers it here under <name>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace replay {

using Entrada = int (*)(const uint8_t*, size_t);

std::map<std::string, Entrada>& objetivos();

struct Registro {
    Registro(const char* nombre, Entrada entrada) { objetivos()[nombre] = entrada; }
};

} // namespace replay

#define KELO_REPLAY(nombre)                                                                                     \
    static const replay::Registro registro_##nombre(#nombre, &KeloFuzz_##nombre)
