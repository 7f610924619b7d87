/* A library put before the C library (LD_PRELOAD) in a start program, for
 * the tests of a library replaced between its check and its load: at the
 * first load the process asks for, the file KELO_PRUEBA_NUEVA is renamed
 * over KELO_PRUEBA_LUGAR, as an update that puts a new copy in place does;
 * then the load asked for goes on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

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
        if (nueva && lugar)
            rename(nueva, lugar);
    }
    return cargaDelSistema(nombre, modo);
}
