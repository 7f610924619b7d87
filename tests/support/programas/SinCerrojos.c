/* A file system that keeps no locks, for the tests only: preloaded into a
 * program (LD_PRELOAD), it makes flock() fail with ENOLCK, as a network
 * folder whose lock service cannot be reached does, on every file under the
 * folder named by KELO_PRUEBA_SIN_CERROJOS (its real path, links resolved).
 * Every other flock() is the system's own. This machine has no such file
 * system to offer (no network file system here), so the failure is made at
 * the system call the program makes; the program itself has no seam for it.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int bajo_la_carpeta(int fd)
{
    const char* carpeta = getenv("KELO_PRUEBA_SIN_CERROJOS");
    if (!carpeta || !*carpeta)
        return 0;
    char enlace[64];
    char ruta[PATH_MAX];
    snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(enlace, ruta, sizeof ruta - 1);
    if (n <= 0)
        return 0;
    ruta[n] = '\0';
    const size_t largo = strlen(carpeta);
    return strncmp(ruta, carpeta, largo) == 0 && (ruta[largo] == '/' || ruta[largo] == '\0');
}

int flock(int fd, int operation)
{
    if (bajo_la_carpeta(fd)) {
        errno = ENOLCK;
        return -1;
    }
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, operation);
}
