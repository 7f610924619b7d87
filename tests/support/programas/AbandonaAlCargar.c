/* A program's shared object whose constructor ends the process as a library
 * that gives up while it is loaded does (GLib's, where the memory it asks
 * for is refused): its own words in English on the error output, then the
 * signal KELO_PRUEBA_SENAL names ("trap": SIGTRAP, a breakpoint's; anything
 * else: an abort). With KELO_PRUEBA_SIN_MEMORIA set it first takes every
 * address the process may still have (under a limit of its address space
 * that it sets itself), as a library that ran out of memory leaves them. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

__attribute__((visibility("default"))) int kelo_programa(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return 0;
}

static void tomaTodo(void)
{
    const struct rlimit limite = {(rlim_t)1 << 30, (rlim_t)1 << 30};
    setrlimit(RLIMIT_AS, &limite);
    for (size_t bloque = (size_t)64 << 20; bloque >= 4096; bloque /= 2)
        while (mmap(NULL, bloque, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) != MAP_FAILED)
            ;
}

__attribute__((constructor)) static void alCargarse(void)
{
    if (getenv("KELO_PRUEBA_SIN_MEMORIA"))
        tomaTodo();
    static const char kPalabras[] = "\n(process:1): GLib-ERROR **: failed to allocate 16384 bytes\n";
    /* As GLib, whatever became of the words (the start program gives the
     * libraries an error output no one reads while it loads them). */
    if (write(STDERR_FILENO, kPalabras, sizeof kPalabras - 1) < 0) {
    }
    const char* senal = getenv("KELO_PRUEBA_SENAL");
    if (senal && strcmp(senal, "trap") == 0)
        raise(SIGTRAP);
    abort();
}
