/* A library put before the C library (LD_PRELOAD) in a start program, for
 * the tests of a library replaced between its check and its load: at the
 * first load the process asks for, the file KELO_PRUEBA_NUEVA is renamed
 * over KELO_PRUEBA_LUGAR, as an update that puts a new copy in place does
 * (with KELO_PRUEBA_ENCIMA set, written over it in place instead, cut to
 * nothing and then written, as cp does, and removed); then the load asked
 * for goes on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Writes the file `nueva` over `lugar`, in place, and removes it. */
static void escribeEncima(const char* nueva, const char* lugar)
{
    const int de = open(nueva, O_RDONLY | O_CLOEXEC);
    const int a = open(lugar, O_WRONLY | O_TRUNC | O_CLOEXEC);
    char bloque[65536];
    for (ssize_t n; de >= 0 && a >= 0 && (n = read(de, bloque, sizeof bloque)) > 0;)
        if (write(a, bloque, (size_t)n) != n)
            break;
    if (de >= 0)
        close(de);
    if (a >= 0)
        close(a);
    unlink(nueva);
}

void* dlopen(const char* nombre, int modo)
{
    static void* (*cargaDelSistema)(const char*, int);
    static int hecho;
    if (!cargaDelSistema)
        cargaDelSistema = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    if (!hecho) {
        hecho = 1;
        const char* nueva = getenv("KELO_PRUEBA_NUEVA");
        const char* lugar = getenv("KELO_PRUEBA_LUGAR");
        if (nueva && lugar && getenv("KELO_PRUEBA_ENCIMA"))
            escribeEncima(nueva, lugar);
        else if (nueva && lugar)
            rename(nueva, lugar);
    }
    return cargaDelSistema(nombre, modo);
}
