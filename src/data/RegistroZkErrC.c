#define _GNU_SOURCE
#include "data/RegistroZkErrC.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* ------------------------------------------------------------- the file */

static const char kNombre[] = "ZKERR.LOG";

/* Whether `nombre` is ZKERR.LOG in some case. */
static int esElLog(const char* nombre)
{
    size_t i = 0;
    for (; nombre[i] && kNombre[i]; ++i) {
        const char c = (nombre[i] >= 'a' && nombre[i] <= 'z') ? (char)(nombre[i] - 'a' + 'A') : nombre[i];
        if (c != kNombre[i])
            return 0;
    }
    return nombre[i] == '\0' && kNombre[i] == '\0';
}

/* Whether `carpeta` names a folder of this system the user can make files
 * in, other than the root (by whatever name: "/", "/tmp/.."): nothing is
 * ever written in the root. */
static int carpetaUsable(const char* carpeta)
{
    struct stat st, raiz;
    return carpeta && *carpeta && stat(carpeta, &st) == 0 && S_ISDIR(st.st_mode) && access(carpeta, W_OK | X_OK) == 0
           && stat("/", &raiz) == 0 && !(st.st_dev == raiz.st_dev && st.st_ino == raiz.st_ino);
}

/* Puts into `ruta` (`tamano` bytes) the folder TEMP names, its blanks around
 * left out, as this system names it: a Windows folder's backslashes as
 * separators, its drive left out, no separator at its end. Answers its
 * length; 0 where TEMP is unset or empty, names no folder at all (a drive
 * alone) or does not fit. */
static size_t carpetaDeTemp(char* ruta, size_t tamano)
{
    const char* carpeta = getenv("TEMP");
    if (!carpeta)
        return 0;
    while (*carpeta == ' ')
        ++carpeta;
    size_t largo = strlen(carpeta);
    while (largo > 0 && carpeta[largo - 1] == ' ')
        --largo;
    if (largo == 0 || largo >= tamano)
        return 0;
    memcpy(ruta, carpeta, largo);
    ruta[largo] = '\0';
    for (size_t i = 0; i < largo; ++i)
        if (ruta[i] == '\\')
            ruta[i] = '/';
    const char d = ruta[0];
    if (largo >= 2 && ruta[1] == ':' && ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) {
        memmove(ruta, ruta + 2, largo - 1);
        largo -= 2;
    }
    return largo;
}

/* Puts `carpeta` into `ruta` where it fits: its length, else 0. */
static size_t copiaCarpeta(char* ruta, size_t tamano, const char* carpeta)
{
    const size_t largo = strlen(carpeta);
    if (largo == 0 || largo >= tamano)
        return 0;
    memcpy(ruta, carpeta, largo + 1);
    return largo;
}

int kelo_carpetas_zkerr(KeloCarpetasZkErr* c)
{
    if (!c)
        return 0;
    c->cuantas = 0;
    /* Room is kept in each for a separator and the name. */
    const size_t cabe = sizeof c->carpeta[0] - sizeof kNombre;
    for (int cual = 0; cual < 3; ++cual) {
        char* ruta = c->carpeta[c->cuantas];
        const char* sistema = cual == 1 ? getenv("TMPDIR") : NULL;
        size_t largo = cual == 0 ? carpetaDeTemp(ruta, cabe)
                       : cual == 1 ? (sistema ? copiaCarpeta(ruta, cabe, sistema) : 0)
                                   : copiaCarpeta(ruta, cabe, "/tmp");
        if (!largo || !carpetaUsable(ruta))
            continue;
        while (largo > 1 && ruta[largo - 1] == '/')
            --largo;
        ruta[largo] = '\0';
        int repetida = 0;
        for (int i = 0; i < c->cuantas; ++i)
            repetida = repetida || strcmp(c->carpeta[i], ruta) == 0;
        if (!repetida)
            ++c->cuantas;
    }
    return c->cuantas;
}

/* The next name of the log in another case in the folder open at `dir`, in
 * byte order: the first one after `previo` (after none where `previo` is
 * empty) into `nombre`; 0 where there is none. */
static int otroNombre(int dir, const char* previo, char* nombre)
{
    nombre[0] = '\0';
    if (lseek(dir, 0, SEEK_SET) != 0)
        return 0;
    char lista[512] __attribute__((aligned(8)));   /* a name at least: the stack may be small */
    ssize_t leidos;
    while ((leidos = getdents64(dir, lista, sizeof lista)) > 0) {
        for (ssize_t en = 0; en < leidos;) {
            const struct dirent64* e = (const struct dirent64*)(lista + en);
            if (esElLog(e->d_name) && strcmp(e->d_name, kNombre) != 0 && (!previo[0] || strcmp(e->d_name, previo) > 0)
                && (!nombre[0] || strcmp(e->d_name, nombre) < 0))
                memcpy(nombre, e->d_name, sizeof kNombre);
            en += e->d_reclen;
        }
    }
    return nombre[0] != '\0';
}

/* Opens `nombre` in the folder open at `dir` for appending: never through
 * a link at the name (O_NOFOLLOW), a new file only where no name is at all
 * (O_EXCL), and then only a regular file with no other name (one link: no
 * second name of someone else's file), and in a folder anyone may make names
 * in (`deTodos`) only one of this user's own, checked on the handle. The
 * handle, or -1 with errno (EEXIST: something is at the name). */
static int abreNombre(int dir, const char* nombre, int nuevo, int deTodos)
{
    const int banderas = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (nuevo ? O_CREAT | O_EXCL : 0);
    int fd;
    do
        fd = openat(dir, nombre, banderas, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (deTodos && st.st_uid != geteuid())) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int kelo_abre_log_creando(const char* carpeta, const char* nombre, char* ruta, size_t tamano, int* creado)
{
    if (ruta && tamano)
        ruta[0] = '\0';
    if (creado)
        *creado = 0;
    if (!carpeta || !*carpeta)
        return -1;
    const int dir = open(carpeta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    /* Where anyone may make names (the others' write bit, or the sticky bit,
     * as /tmp), a file at the name may be anyone's: only the user's own takes
     * his lines. A folder a group shares keeps one log for all its users. */
    struct stat st;
    const int deTodos = fstat(dir, &st) != 0 || (st.st_mode & (S_IWOTH | S_ISVTX)) != 0;
    const char* usado = nombre ? nombre : kNombre;
    char otro[sizeof kNombre] = "";
    int fd = abreNombre(dir, usado, 0, deTodos);
    int hayAlguno = fd >= 0 || errno != ENOENT;
    if (fd < 0 && !nombre) {
        /* ZKERR.LOG in another case, each in byte order (a few at most). */
        char previo[sizeof kNombre] = "";
        for (int vueltas = 0; vueltas < 16 && otroNombre(dir, previo, otro); ++vueltas) {
            hayAlguno = 1;
            fd = abreNombre(dir, otro, 0, deTodos);
            if (fd >= 0) {
                usado = otro;
                break;
            }
            memcpy(previo, otro, sizeof previo);
        }
    }
    /* A new file only where the folder has none of that name, in any case:
     * one that could not be opened is no reason to write beside it. */
    if (fd < 0 && !hayAlguno) {
        fd = abreNombre(dir, usado, 1, deTodos);
        if (fd >= 0 && creado)
            *creado = 1;
    }
    close(dir);
    if (fd >= 0 && ruta && tamano) {
        const size_t lc = strlen(carpeta), ln = strlen(usado);
        if (lc + 1 + ln < tamano) {
            memcpy(ruta, carpeta, lc);
            ruta[lc] = '/';
            memcpy(ruta + lc + 1, usado, ln + 1);
        }
    }
    return fd;
}

int kelo_abre_log(const char* carpeta, const char* nombre, char* ruta, size_t tamano)
{
    return kelo_abre_log_creando(carpeta, nombre, ruta, tamano, NULL);
}

void kelo_quita_log_vacio(int fd, const char* carpeta, const char* nombre)
{
    struct stat propio, ahora;
    if (fd < 0 || !carpeta || fstat(fd, &propio) != 0 || propio.st_size != 0)
        return;
    const int dir = open(carpeta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    const char* usado = nombre ? nombre : kNombre;
    if (fstatat(dir, usado, &ahora, AT_SYMLINK_NOFOLLOW) == 0 && ahora.st_dev == propio.st_dev
        && ahora.st_ino == propio.st_ino && ahora.st_size == 0)
        unlinkat(dir, usado, 0);
    close(dir);
}

int kelo_agrega_fd(int fd, const char* linea, size_t n)
{
    struct stat st;
    const off_t antes = fstat(fd, &st) == 0 ? st.st_size : -1;
    size_t escritos = 0;
    while (escritos < n) {
        const ssize_t w = write(fd, linea + escritos, n - escritos);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        escritos += (size_t)w;
    }
    if (escritos == n)
        return 1;
    /* What went in of the line is taken back, where nothing else was
     * appended meanwhile: no line is left cut in the log. */
    if (escritos > 0 && antes >= 0 && fstat(fd, &st) == 0 && st.st_size == antes + (off_t)escritos) {
        int r;
        do
            r = ftruncate(fd, antes);
        while (r != 0 && errno == EINTR);
    }
    return 0;
}

int kelo_escribe_zkerr(const KeloCarpetasZkErr* c, int desde, const char* linea, size_t n)
{
    for (int i = desde < 0 ? 0 : desde; c && i < c->cuantas; ++i) {
        int creado = 0;
        const int fd = kelo_abre_log_creando(c->carpeta[i], NULL, NULL, 0, &creado);
        if (fd < 0)
            continue;
        const int escrito = kelo_agrega_fd(fd, linea, n);
        if (!escrito && creado)
            kelo_quita_log_vacio(fd, c->carpeta[i], NULL);
        close(fd);
        if (escrito)
            return i + 1;
    }
    return 0;
}

int kelo_ruta_zkerr(char* ruta, size_t tamano)
{
    if (!ruta || tamano == 0)
        return 0;
    ruta[0] = '\0';
    KeloCarpetasZkErr c;
    if (!kelo_carpetas_zkerr(&c))
        return 0;
    const size_t largo = strlen(c.carpeta[0]);
    if (largo + 1 + sizeof kNombre > tamano)
        return 0;

    memcpy(ruta, c.carpeta[0], largo);
    const size_t finCarpeta = largo;
    ruta[finCarpeta] = '/';
    memcpy(ruta + finCarpeta + 1, kNombre, sizeof kNombre);
    struct stat st;
    if (lstat(ruta, &st) == 0)
        return 1;

    /* The name in another case, from the folder's list. */
    const int dir = open(c.carpeta[0], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 1;
    char otro[sizeof kNombre];
    if (otroNombre(dir, "", otro))
        memcpy(ruta + finCarpeta + 1, otro, sizeof otro);
    close(dir);
    return 1;
}

/* ------------------------------------------------------------ the texts */

/* A text being written into a buffer of the caller's, '\0' ended; what does
 * not fit is left out. */
typedef struct {
    char* b;
    size_t tamano;
    size_t n;
} Salida;

static void agregaN(Salida* s, const char* t, size_t n)
{
    if (s->tamano == 0)
        return;
    if (n > s->tamano - 1 - s->n)
        n = s->tamano - 1 - s->n;
    memcpy(s->b + s->n, t, n);
    s->n += n;
    s->b[s->n] = '\0';
}

static void agrega(Salida* s, const char* t)
{
    agregaN(s, t, strlen(t));
}

/* The characters the reporter writes as blanks: the controls and the marks
 * that turn the direction of a text. */
static int oculto(uint32_t u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x061c || u == 0x200e || u == 0x200f || u == 0x2028
           || u == 0x2029 || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

/* The next character of a UTF-8 text, `*p` moved past it: U+FFFD for a byte
 * that starts none (that byte alone is passed). */
static uint32_t siguiente(const unsigned char** p)
{
    const unsigned char* s = *p;
    uint32_t u = *s;
    size_t largo = 1;
    if (u >= 0xc2 && u <= 0xf4) {
        const size_t siguen = u < 0xe0 ? 1 : u < 0xf0 ? 2 : 3;
        uint32_t c = u & (0x3fu >> siguen);
        size_t i = 1;
        for (; i <= siguen && (s[i] & 0xc0) == 0x80; ++i)
            c = (c << 6) | (s[i] & 0x3f);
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
    *p = s + largo;
    return u;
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

/* Appends a UTF-8 text in Windows-1252. */
static void agrega1252(Salida* s, const char* t)
{
    const unsigned char* p = (const unsigned char*)t;
    while (*p) {
        const char b = en1252(siguiente(&p));
        agregaN(s, &b, 1);
    }
}

size_t kelo_texto_visible(char* destino, size_t tamano, const char* texto)
{
    Salida s = {destino, tamano, 0};
    if (tamano)
        destino[0] = '\0';
    const unsigned char* p = (const unsigned char*)texto;
    while (*p) {
        const unsigned char* antes = p;
        const uint32_t u = siguiente(&p);
        if (oculto(u))
            agregaN(&s, " ", 1);
        else if (u == 0xfffd && p - antes == 1)
            agregaN(&s, "?", 1);
        else
            agregaN(&s, (const char*)antes, (size_t)(p - antes));
    }
    return s.n;
}

/* ------------------------------------------------------------- the line */

static void agregaNumero(Salida* s, long v)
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
    agregaN(s, d + i, sizeof d - i);
}

/* Two digits of `v` (0 to 99) at `d`. */
static void dosCifras(char* d, unsigned v)
{
    d[0] = (char)('0' + v / 10 % 10);
    d[1] = (char)('0' + v % 10);
}

void kelo_momento(char* destino, long long segundos, long desfase)
{
    /* The day and the second in it, of the local time; the date from the
     * day's number by whole-number arithmetic (eras of 400 years of the
     * Gregorian calendar, years from March). */
    const long long local = segundos + desfase;
    long long dias = local / 86400;
    long long enElDia = local % 86400;
    if (enElDia < 0) {
        enElDia += 86400;
        --dias;
    }
    dias += 719468;
    const long long era = (dias >= 0 ? dias : dias - 146096) / 146097;
    const unsigned delaEra = (unsigned)(dias - era * 146097);
    const unsigned anioDeLaEra = (delaEra - delaEra / 1460 + delaEra / 36524 - delaEra / 146096) / 365;
    const unsigned delAnio = delaEra - (365 * anioDeLaEra + anioDeLaEra / 4 - anioDeLaEra / 100);
    const unsigned mesDesdeMarzo = (5 * delAnio + 2) / 153;
    const unsigned dia = delAnio - (153 * mesDesdeMarzo + 2) / 5 + 1;
    const unsigned mes = mesDesdeMarzo < 10 ? mesDesdeMarzo + 3 : mesDesdeMarzo - 9;
    const long long anio = (long long)anioDeLaEra + era * 400 + (mes <= 2);
    const unsigned a = anio < 0 ? 0 : anio > 9999 ? 9999 : (unsigned)anio;

    dosCifras(destino, mes);
    destino[2] = '-';
    dosCifras(destino + 3, dia);
    destino[5] = '-';
    dosCifras(destino + 6, a / 100);
    dosCifras(destino + 8, a % 100);
    destino[10] = ' ';
    dosCifras(destino + 11, (unsigned)(enElDia / 3600));
    destino[13] = ':';
    dosCifras(destino + 14, (unsigned)(enElDia / 60 % 60));
    destino[16] = ':';
    dosCifras(destino + 17, (unsigned)(enElDia % 60));
}

long kelo_desfase_local(void)
{
    const time_t ahora = time(NULL);
    struct tm local;
    return localtime_r(&ahora, &local) ? local.tm_gmtoff : 0;
}

int kelo_sella_linea(char* linea, long desfase)
{
    struct timespec reloj;
    if (clock_gettime(CLOCK_REALTIME, &reloj) != 0)
        return 0;
    kelo_momento(linea, (long long)reloj.tv_sec, desfase);
    return 1;
}

size_t kelo_linea_sin_aviso(char* linea, size_t tamano, long numero, const char* rutina, const char* texto,
                            const char* detalle)
{
    static const char kFin[] = " Sin aviso : Abortar\r\n";
    if (tamano < 64)
        return 0;
    linea[0] = '\0';
    /* The real-time clock, as the rest of the program reads it: time() may
       answer the coarse clock, which lags it by up to a tick and so can
       stamp a line with the second before the one it was written in. */
    struct timespec reloj;
    if (clock_gettime(CLOCK_REALTIME, &reloj) != 0)
        return 0;
    const time_t ahora = reloj.tv_sec;
    struct tm local;
    char momento[32];
    if (!localtime_r(&ahora, &local) || strftime(momento, sizeof momento, "%m-%d-%Y %H:%M:%S", &local) == 0)
        return 0;
    /* Room kept for the line's end. */
    Salida s = {linea, tamano - (sizeof kFin - 1), 0};
    agrega(&s, momento);
    agrega(&s, " Rutina: - ");
    agrega1252(&s, rutina);
    agrega(&s, " Mensaje Ha ocurrido el Siguiente Error (");
    agregaNumero(&s, numero);
    agrega(&s, ") ");
    /* The description without its blanks around (controls are blanks); the
     * message without the blank after its number where it has none. */
    const size_t inicio = s.n;
    agrega1252(&s, texto);
    if (detalle)
        agrega1252(&s, detalle);
    size_t sinBlancos = inicio;
    while (sinBlancos < s.n && linea[sinBlancos] == ' ')
        ++sinBlancos;
    memmove(linea + inicio, linea + sinBlancos, s.n - sinBlancos);
    s.n -= sinBlancos - inicio;
    while (s.n > inicio - 1 && linea[s.n - 1] == ' ')
        --s.n;
    s.tamano = tamano;
    agregaN(&s, kFin, sizeof kFin - 1);
    return s.n;
}

void kelo_anota_sin_aviso(long numero, const char* rutina, const char* texto)
{
    KeloCarpetasZkErr carpetas;
    char linea[8192];
    if (!kelo_carpetas_zkerr(&carpetas))
        return;
    const size_t n = kelo_linea_sin_aviso(linea, sizeof linea, numero, rutina, texto, NULL);
    if (n)
        kelo_escribe_zkerr(&carpetas, 0, linea, n);
}
