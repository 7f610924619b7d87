/* The start program of fichastock and of KeloArticulos: it needs the C library
 * alone, and loads the program proper, the shared object beside it
 * (KELO_PROGRAMA: libfichastock.so, libKeloArticulos.so, found from the
 * executable itself, whatever the name or link it was started by), and runs
 * its entry in this same process, with the same arguments and environment;
 * the program's answer is this one's exit code.
 *
 * The program's libraries (Qt, ICU's data, SQLite ...) are mapped then, and
 * where they cannot be, this program, which is running already, says why: the
 * system would otherwise end it before any code of it ran, in its own words.
 * Where the memory the process may use (its limit of the address space) did
 * not reach to map them, it says so with the program's own sentence for that;
 * else that the program could not be loaded, with the loader's words. Either
 * goes to the error output and as a line of ZKERR.LOG, written as the
 * program's reporter writes it (the temporary folder's log: TEMP, else the
 * system's temporary folder; the file's name in any case; Windows-1252; the
 * line's date, routine and words as the program writes them, answered
 * "Abortar" without a box), and the program ends with code 1.
 *
 * Nothing here takes memory from the heap: the texts are built on the stack. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "app/Cargador.h"

#ifndef KELO_PROGRAMA
#error "KELO_PROGRAMA names the program's shared object"
#endif

/* Exit code of a program that could not start. */
enum { kSalidaSinCargar = 1 };

/* A text on the stack; what does not fit is left out. */
typedef struct {
    char b[8192];
    size_t n;
} Texto;

static void agregaN(Texto* t, const char* s, size_t n)
{
    if (n > sizeof t->b - 1 - t->n)
        n = sizeof t->b - 1 - t->n;
    memcpy(t->b + t->n, s, n);
    t->n += n;
    t->b[t->n] = '\0';
}

static void agrega(Texto* t, const char* s)
{
    agregaN(t, s, strlen(s));
}

static void agregaNumero(Texto* t, long v)
{
    char d[24];
    size_t i = sizeof d;
    unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
    do {
        d[--i] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        d[--i] = '-';
    agregaN(t, d + i, sizeof d - i);
}

static void escribeTodo(int fd, const char* s, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= (size_t)w;
    }
}

/* ----------------------------------------------------------- Windows-1252 */

/* The characters the program's reporter writes as blanks: the controls and
 * the marks that turn the direction of a text. */
static int oculto(uint32_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f || u == 0x2028
           || u == 0x2029 || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

/* The byte of Windows-1252 for a character, '?' where the code page has none. */
static char en1252(uint32_t u)
{
    static const struct {
        uint16_t u;
        unsigned char b;
    } kEspeciales[] = {
        {0x20ac, 0x80}, {0x201a, 0x82}, {0x0192, 0x83}, {0x201e, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02c6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8a}, {0x2039, 0x8b}, {0x0152, 0x8c},
        {0x017d, 0x8e}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201c, 0x93}, {0x201d, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02dc, 0x98}, {0x2122, 0x99}, {0x0161, 0x9a}, {0x203a, 0x9b},
        {0x0153, 0x9c}, {0x017e, 0x9e}, {0x0178, 0x9f},
    };
    if (oculto(u))
        return ' ';
    if (u < 0x100)
        return (char)u;
    for (size_t i = 0; i < sizeof kEspeciales / sizeof kEspeciales[0]; ++i)
        if (kEspeciales[i].u == u)
            return (char)kEspeciales[i].b;
    return '?';
}

/* Appends a UTF-8 text in Windows-1252, as the reporter writes a text it was
 * given (a byte that starts no character is one '?'). */
static void agrega1252(Texto* t, const char* s)
{
    const unsigned char* p = (const unsigned char*)s;
    while (*p) {
        uint32_t u = *p;
        size_t largo = 1;
        if (u >= 0xc2 && u <= 0xf4) {
            const size_t siguen = u < 0xe0 ? 1 : u < 0xf0 ? 2 : 3;
            uint32_t c = u & (0x3f >> siguen);
            size_t i = 1;
            for (; i <= siguen && (p[i] & 0xc0) == 0x80; ++i)
                c = (c << 6) | (p[i] & 0x3f);
            const uint32_t minimo = siguen == 1 ? 0x80 : siguen == 2 ? 0x800 : 0x10000;
            if (i > siguen && c >= minimo && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff)) {
                u = c;
                largo = i;
            } else {
                u = 0xfffd;
            }
        } else if (u >= 0x80) {
            u = 0xfffd;
        }
        const char b = en1252(u);
        agregaN(t, &b, 1);
        p += largo;
    }
}

/* --------------------------------------------------------------- ZKERR.LOG */

static int iguales(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'a' && *a <= 'z') ? (char)(*a - 32) : *a;
        if (x != *b)
            return 0;
    }
    return *a == *b;
}

/* The log's path in `ruta`: the folder TEMP names (blanks around it left
 * out), else the system's temporary folder (TMPDIR, else /tmp, as the real
 * path it leads to, or as named where it leads nowhere: no log is written
 * there, and never one in the root for it); a Windows folder's
 * backslashes and drive read as this system's; in it, a file called
 * ZKERR.LOG in any case, or that name. */
static void rutaDelLog(Texto* ruta)
{
    Texto carpeta = {.n = 0};
    const char* temp = getenv("TEMP");
    if (temp) {
        while (*temp == ' ')
            ++temp;
        size_t n = strlen(temp);
        while (n > 0 && temp[n - 1] == ' ')
            --n;
        agregaN(&carpeta, temp, n);
    }
    if (carpeta.n == 0) {
        const char* sistema = getenv("TMPDIR");
        if (!sistema || !*sistema)
            sistema = "/tmp";
        char real[PATH_MAX];
        if (realpath(sistema, real))
            agrega(&carpeta, real);
        else
            agrega(&carpeta, sistema[0] == '/' ? sistema : "/tmp");
    }
    /* Backslashes are separators; "C:" before the path is left out. */
    for (size_t i = 0; i < carpeta.n; ++i)
        if (carpeta.b[i] == '\\')
            carpeta.b[i] = '/';
    const char* c = carpeta.b;
    size_t n = carpeta.n;
    if (n >= 2 && c[1] == ':' && ((c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z'))) {
        c += 2;
        n -= 2;
    }
    while (n > 1 && c[n - 1] == '/')
        --n;
    if (n == 1 && c[0] == '/')
        n = 0;
    ruta->n = 0;
    ruta->b[0] = '\0';
    agregaN(ruta, c, n);
    const size_t finCarpeta = ruta->n;
    agrega(ruta, "/ZKERR.LOG");
    struct stat st;
    if (stat(ruta->b, &st) == 0)
        return;
    /* Another case of the name, from the folder's list (read on the stack). */
    ruta->b[finCarpeta] = '\0';
    const int dir = open(finCarpeta ? ruta->b : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ruta->b[finCarpeta] = '/';
    if (dir < 0)
        return;
    char lista[4096] __attribute__((aligned(8)));
    ssize_t leidos;
    while ((leidos = getdents64(dir, lista, sizeof lista)) > 0) {
        for (ssize_t at = 0; at < leidos;) {
            const struct dirent64* e = (const struct dirent64*)(lista + at);
            if (iguales(e->d_name, "ZKERR.LOG")) {
                ruta->n = finCarpeta + 1;
                agrega(ruta, e->d_name);
                close(dir);
                return;
            }
            at += e->d_reclen;
        }
    }
    close(dir);
}

/* Appends the reporter's line for an end told without a box: error
 * `numero`, routine "Inicio", the description `texto` (UTF-8), answered
 * "Abortar". Its failures are passed over. */
static void anota(long numero, const char* texto, const char* detalle)
{
    Texto linea = {.n = 0};
    const time_t ahora = time(NULL);
    struct tm local;
    char momento[32];
    if (!localtime_r(&ahora, &local) || strftime(momento, sizeof momento, "%m-%d-%Y %H:%M:%S", &local) == 0)
        return;
    agrega(&linea, momento);
    agrega(&linea, " Rutina: - ");
    agrega(&linea, kRutinaInicio);
    agrega(&linea, " Mensaje Ha ocurrido el Siguiente Error (");
    agregaNumero(&linea, numero);
    agrega(&linea, ") ");
    const size_t inicio = linea.n;
    agrega1252(&linea, texto);
    if (detalle)
        agrega1252(&linea, detalle);
    /* Room for the line's end; the description without its blanks around
     * (controls are blanks). */
    if (linea.n > sizeof linea.b - 32)
        linea.n = sizeof linea.b - 32;
    size_t sinBlancos = inicio;
    while (sinBlancos < linea.n && linea.b[sinBlancos] == ' ')
        ++sinBlancos;
    memmove(linea.b + inicio, linea.b + sinBlancos, linea.n - sinBlancos);
    linea.n -= sinBlancos - inicio;
    while (linea.n > inicio && linea.b[linea.n - 1] == ' ')
        --linea.n;
    linea.b[linea.n] = '\0';
    agrega(&linea, " Sin aviso : Abortar\r\n");

    Texto ruta;
    rutaDelLog(&ruta);
    /* Never a FIFO or a device: only a regular file is written. */
    const int fd = open(ruta.b, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        escribeTodo(fd, linea.b, linea.n);
    close(fd);
}

/* Tells the end on the error output and in ZKERR.LOG, and ends with code 1. */
static void termina(long numero, const char* texto, const char* detalle)
{
    escribeTodo(STDERR_FILENO, texto, strlen(texto));
    if (detalle)
        escribeTodo(STDERR_FILENO, detalle, strlen(detalle));
    escribeTodo(STDERR_FILENO, "\n", 1);
    anota(numero, texto, detalle);
    _exit(kSalidaSinCargar);
}

/* ------------------------------------------------------------------ start */

/* Whether the loader failed for want of memory under a limit of the address
 * space: the limit is set, and what failed is a mapping or an allocation. */
static int sinMemoria(int errorDelSistema, const char* palabras)
{
    struct rlimit limite;
    if (getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY)
        return 0;
    if (errorDelSistema == ENOMEM)
        return 1;
    static const char* const kFallas[] = {"failed to map segment", "cannot map zero-fill pages", "cannot allocate",
                                          "out of memory", "Cannot allocate memory",
                                          "cannot create shared object descriptor"};
    for (size_t i = 0; i < sizeof kFallas / sizeof kFallas[0]; ++i)
        if (strstr(palabras, kFallas[i]))
            return 1;
    return 0;
}

/* The folder of this executable, with its trailing '/', in `carpeta`: the
 * file the system runs (links followed), else the name it was run by. */
static int carpetaPropia(Texto* carpeta)
{
    char ruta[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", ruta, sizeof ruta - 1);
    if (n > 0) {
        ruta[n] = '\0';
    } else {
        const char* nombre = (const char*)getauxval(AT_EXECFN);
        if (!nombre || !realpath(nombre, ruta))
            return 0;
    }
    char* barra = strrchr(ruta, '/');
    if (!barra)
        return 0;
    carpeta->n = 0;
    agregaN(carpeta, ruta, (size_t)(barra - ruta) + 1);
    return 1;
}

int main(int argc, char** argv)
{
    Texto ruta = {.n = 0};
    if (!carpetaPropia(&ruta))
        termina(kErrorAlCargar, kNoSeCargo, "no se encuentra la carpeta del programa (/proc/self/exe)");
    agrega(&ruta, KELO_PROGRAMA);
    errno = 0;
    void* programa = dlopen(ruta.b, RTLD_NOW | RTLD_GLOBAL);
    const int errorDelSistema = errno;
    if (!programa) {
        const char* palabras = dlerror();
        if (!palabras)
            palabras = ruta.b;
        if (sinMemoria(errorDelSistema, palabras))
            termina(kErrorSinMemoria, kSinMemoriaParaVentanas, NULL);
        termina(kErrorAlCargar, kNoSeCargo, palabras);
    }
    int (*entrada)(int, char**) = (int (*)(int, char**))dlsym(programa, kEntradaDelPrograma);
    if (!entrada) {
        const char* palabras = dlerror();
        termina(kErrorAlCargar, kNoSeCargo, palabras ? palabras : kEntradaDelPrograma);
    }
    return entrada(argc, argv);
}
