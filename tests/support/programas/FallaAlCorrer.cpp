// A program's shared object whose entry fails as it runs, in the way
// KELO_PRUEBA_FALLA names:
// - "abort": it aborts;
// - "excepcion", "excepcion_secreta", "excepcion_muda": an exception leaves
//   it that nothing catches (a standard one with plain words, one whose
//   words quote a password and a terminal's escape sequence, and an int);
// - "liberacion": it frees what the heap never gave (the C library's check
//   aborts);
// - "qfatal": Qt's fatal word;
// - "nulo": a write through a null pointer, in its own code;
// - "trampa": the compiler's trap (an illegal instruction, on x86), in its
//   own code;
// - "codigo_ajeno": a write into the code of a library it uses (the C
//   library's);
// - "datos_de_qt": a write into Qt's read-only data (its version's text);
// - "datos_propios": a write into its own read-only data (a literal);
// - "funcion_ajena", "datos_ajenos": a call of kelo_prueba_funcion, or a
//   jump to kelo_prueba_datos (data, not code), in the copy of this library
//   at KELO_PRUEBA_BIBLIOTECA, which it loads (the test may have damaged that
//   copy's function);
// - "funcion_propia", "datos_propios_saltados": the same in itself;
// - "biblioteca_cortada": a call of kelo_prueba_funcion in that copy, after
//   the copy was cut to nothing under its mapping;
// - "archivo": a read of a file it mapped, cut short meanwhile (the file is
//   made in KELO_PRUEBA_CARPETA);
// - "espera" (or nothing): it says "listo" on its output and waits for a
//   signal.
// Where what it is to fail on is not as the test needs it, it ends with
// code 4.
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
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

// Runs the code at `codigo` (a call, with a zero in the register the code
// of a block of zeros writes through: that write faults at once).
void salta(const void* codigo)
{
#if defined(__x86_64__)
    asm volatile("xor %%eax, %%eax\n\tcall *%0"
                 :
                 : "r"(codigo)
                 : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "memory", "cc");
#else
    reinterpret_cast<void (*)()>(const_cast<void*>(codigo))();
#endif
}

// The address of `nombre` in the copy of this library at
// KELO_PRUEBA_BIBLIOTECA, loaded; null where it cannot be had.
void* deLaCopia(const char* nombre)
{
    const char* ruta = std::getenv("KELO_PRUEBA_BIBLIOTECA");
    void* copia = ruta ? ::dlopen(ruta, RTLD_NOW | RTLD_LOCAL) : nullptr;
    return copia ? ::dlsym(copia, nombre) : nullptr;
}

} // namespace

// A function and a text given out, for a copy of this library to be called
// or jumped into.
extern "C" __attribute__((visibility("default"), noinline)) int kelo_prueba_funcion(int x)
{
    return x * 3 + 1;
}
extern "C" __attribute__((visibility("default"))) const char kelo_prueba_datos[] = "datos de la biblioteca, no código";

extern "C" __attribute__((visibility("default"))) int kelo_programa(int, char**)
{
    const char* valor = std::getenv("KELO_PRUEBA_FALLA");
    const std::string falla = valor ? valor : "";
    if (falla == "abort")
        std::abort();
    if (falla == "excepcion")
        throw std::runtime_error("nada la atiende");
    if (falla == "excepcion_secreta")
        throw std::runtime_error("no se abre Server=srv;Pwd=secreto;\x1b[2J fin");
    if (falla == "excepcion_muda")
        throw 42;
    if (falla == "liberacion") {
        static char noEsDelHeap[64];
        void* volatile puntero = noEsDelHeap + 16;
        std::free(puntero);
    }
    if (falla == "qfatal")
        qFatal("una palabra fatal de Qt");
    if (falla == "nulo") {
        int* volatile nulo = nullptr;
        *nulo = 1;
    }
    if (falla == "trampa")
        __builtin_trap();
    if (falla == "codigo_ajeno") {
        auto* volatile codigo = reinterpret_cast<volatile char*>(reinterpret_cast<std::uintptr_t>(&std::strlen));
        *codigo = 0;
    }
    if (falla == "datos_de_qt") {
        Dl_info info;
        const char* version = qVersion();
        if (!::dladdr(version, &info) || !info.dli_fname || !std::strstr(info.dli_fname, "Qt6Core"))
            return 4;
        *const_cast<volatile char*>(version) = 'x';
    }
    if (falla == "datos_propios") {
        static const char kLiteral[] = "de solo lectura";
        auto* volatile literal = const_cast<volatile char*>(kLiteral);
        *literal = 'x';
    }
    if (falla == "funcion_ajena" || falla == "datos_ajenos" || falla == "biblioteca_cortada") {
        const void* codigo = deLaCopia(falla == "datos_ajenos" ? "kelo_prueba_datos" : "kelo_prueba_funcion");
        if (!codigo || (falla == "biblioteca_cortada" && ::truncate(std::getenv("KELO_PRUEBA_BIBLIOTECA"), 0) != 0))
            return 4;
        salta(codigo);
    }
    if (falla == "funcion_propia")
        salta(reinterpret_cast<const void*>(&kelo_prueba_funcion));
    if (falla == "datos_propios_saltados")
        salta(kelo_prueba_datos);
    if (falla == "archivo")
        return leeArchivoCortado();
    static const char kListo[] = "listo\n";
    if (::write(STDOUT_FILENO, kListo, sizeof kListo - 1) < 0)
        return 3;
    for (;;)
        ::pause();
}
