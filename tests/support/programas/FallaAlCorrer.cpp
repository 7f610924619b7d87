// A program's shared object whose entry fails as it runs, in the way
// KELO_PRUEBA_FALLA names:
// - "abort": it aborts;
// - "excepcion": an exception leaves it that nothing catches;
// - "qfatal": Qt's fatal word;
// - "nulo": a write through a null pointer, in its own code;
// - "trampa": the compiler's trap (an illegal instruction, on x86), in its
//   own code;
// - "biblioteca": a write into the code of a library it uses (the C
//   library's), a fault whose address lies inside that library;
// - "archivo": a read of a file it mapped, cut short meanwhile (the file is
//   made in KELO_PRUEBA_CARPETA);
// - "espera" (or nothing): it says "listo" on its output and waits for a
//   signal.
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Reads a page of a file of 8 KB mapped and then cut to nothing.
int leeArchivoCortado()
{
    const std::string ruta = std::string(std::getenv("KELO_PRUEBA_CARPETA")) + "/cortado";
    const int fd = ::open(ruta.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, 8192) != 0)
        return 3;
    const auto* p = static_cast<const volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
    if (p == MAP_FAILED || ::ftruncate(fd, 0) != 0)
        return 3;
    return p[4096];
}

} // namespace

extern "C" __attribute__((visibility("default"))) int kelo_programa(int, char**)
{
    const char* valor = std::getenv("KELO_PRUEBA_FALLA");
    const std::string falla = valor ? valor : "";
    if (falla == "abort")
        std::abort();
    if (falla == "excepcion")
        throw std::runtime_error("nada la atiende");
    if (falla == "qfatal")
        qFatal("una palabra fatal de Qt");
    if (falla == "nulo") {
        int* volatile nulo = nullptr;
        *nulo = 1;
    }
    if (falla == "trampa")
        __builtin_trap();
    if (falla == "biblioteca") {
        auto* volatile codigo = reinterpret_cast<volatile char*>(reinterpret_cast<std::uintptr_t>(&std::strlen));
        *codigo = 0;
    }
    if (falla == "archivo")
        return leeArchivoCortado();
    static const char kListo[] = "listo\n";
    if (::write(STDOUT_FILENO, kListo, sizeof kListo - 1) < 0)
        return 3;
    for (;;)
        ::pause();
}
