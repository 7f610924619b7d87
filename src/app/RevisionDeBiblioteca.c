/* The check of the program's own shared object: RevisionDeBiblioteca.h. */
#define _GNU_SOURCE
#include "app/RevisionDeBiblioteca.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "app/FinDelInicio.h"

#if defined(__x86_64__)
#define KELO_MAQUINA EM_X86_64
#elif defined(__aarch64__)
#define KELO_MAQUINA EM_AARCH64
#elif defined(__i386__)
#define KELO_MAQUINA EM_386
#elif defined(__arm__)
#define KELO_MAQUINA EM_ARM
#elif defined(__powerpc64__)
#define KELO_MAQUINA EM_PPC64
#elif defined(__riscv)
#define KELO_MAQUINA EM_RISCV
#elif defined(__s390x__)
#define KELO_MAQUINA EM_S390
#endif

#if __SIZEOF_POINTER__ == 8
#define KELO_CLASE ELFCLASS64
#else
#define KELO_CLASE ELFCLASS32
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KELO_ORDEN ELFDATA2LSB
#else
#define KELO_ORDEN ELFDATA2MSB
#endif

/* Reads the `n` bytes at `en` of `fd`: 1 when they were all there. */
static int leeEn(int fd, void* destino, size_t n, unsigned long long en)
{
    char* d = destino;
    while (n > 0) {
        if (en > (unsigned long long)LLONG_MAX)
            return 0;
        const ssize_t r = pread(fd, d, n, (off_t)en);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        d += r;
        n -= (size_t)r;
        en += (unsigned long long)r;
    }
    return 1;
}

/* Takes `*fin` to the end of `largo` bytes from `desde`, where that is
 * further (a sum past any number: past any file). */
static void alcanza(unsigned long long* fin, unsigned long long desde, unsigned long long largo)
{
    const unsigned long long hasta = desde > ULLONG_MAX - largo ? ULLONG_MAX : desde + largo;
    if (hasta > *fin)
        *fin = hasta;
}

/* Why a file could not be opened, in the user's words. */
static const char* porQueNoSeAbre(int error)
{
    switch (error) {
    case ENOENT:
        return "no existe";
    case EACCES:
    case EPERM:
        return "no tiene permiso para leerla";
    case ELOOP:
        return "sus enlaces llevan de uno a otro sin llegar a un archivo";
    case ENAMETOOLONG:
        return "su nombre es demasiado largo";
    case ENOTDIR:
        return "una parte de su carpeta no es una carpeta";
    case ENXIO:
        return "en su lugar hay algo que no es un archivo";
    case EMFILE:
    case ENFILE:
        return "el sistema no permite abrir más archivos";
    case ENOMEM:
        return "no hay memoria suficiente";
    case EIO:
        return "el disco no se pudo leer";
    default:
        return "el sistema no lo permite";
    }
}

/* Opens the library at `ruta` for reading, without waiting for anything (a
 * FIFO's open would wait for a writer) and on a descriptor above the standard
 * ones. Answers the descriptor; -1, its words in gDetalle, where it cannot
 * be opened. */
static int abreBiblioteca(const char* ruta)
{
    int fd = open(ruta, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int arriba = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = arriba;
    }
    if (fd < 0)
        snprintf(gDetalle, sizeof gDetalle, "%s: no se puede abrir la biblioteca: %s.", ruta, porQueNoSeAbre(errno));
    return fd;
}

/* Whether `fd` (`st`) is a regular file; its words in gDetalle where it is
 * something else at the library's name. */
static int esArchivoComun(const char* ruta, const struct stat* st)
{
    if (S_ISREG(st->st_mode))
        return 1;
    const char* que = S_ISDIR(st->st_mode)    ? "una carpeta"
                      : S_ISFIFO(st->st_mode) ? "una tubería con nombre (FIFO)"
                      : S_ISCHR(st->st_mode) || S_ISBLK(st->st_mode) ? "un dispositivo"
                      : S_ISSOCK(st->st_mode) ? "un socket"
                                              : "algo que no es un archivo";
    snprintf(gDetalle, sizeof gDetalle, "%s: en lugar de la biblioteca hay %s.", ruta, que);
    return 0;
}

/* The words of a library shorter than its headers say (`mide` bytes, at
 * least `fin` by them). */
static int incompleta(const char* ruta, unsigned long long mide, unsigned long long fin)
{
    snprintf(gDetalle, sizeof gDetalle,
             "%s: la biblioteca está incompleta o dañada: el archivo mide %llu bytes, y sus encabezados dicen que mide "
             "al menos %llu.",
             ruta, mide, fin);
    return 0;
}

/* Reads into `c` the header of the library on `fd` (`mide` bytes): whether
 * it is one of a library of this machine; its words in gDetalle otherwise. */
static int esDeEstaMaquina(int fd, const char* ruta, unsigned long long mide, ElfW(Ehdr)* c)
{
    if (mide < sizeof *c)
        return incompleta(ruta, mide, sizeof *c);
    if (leeEn(fd, c, sizeof *c, 0) && memcmp(c->e_ident, ELFMAG, SELFMAG) == 0 && c->e_ident[EI_CLASS] == KELO_CLASE
        && c->e_ident[EI_DATA] == KELO_ORDEN
#ifdef KELO_MAQUINA
        && c->e_machine == KELO_MAQUINA
#endif
        && c->e_phentsize == sizeof(ElfW(Phdr)))
        return 1;
    snprintf(gDetalle, sizeof gDetalle, "%s: el archivo no es una biblioteca de este equipo.", ruta);
    return 0;
}

/* The end of what the loader reads of the library on `fd` (`mide` bytes):
 * its header, its program headers and the bytes of every segment in the
 * file (as far as they can be read: past `mide` where they do not fit). */
static unsigned long long finDeLoCargado(int fd, unsigned long long mide, const ElfW(Ehdr)* c)
{
    unsigned long long fin = sizeof *c;
    alcanza(&fin, c->e_phoff, (unsigned long long)c->e_phnum * c->e_phentsize);
    for (unsigned i = 0; fin <= mide && i < c->e_phnum; ++i) {
        ElfW(Phdr) p;
        if (!leeEn(fd, &p, sizeof p, c->e_phoff + (unsigned long long)i * sizeof p))
            break;
        if (p.p_filesz)
            alcanza(&fin, p.p_offset, p.p_filesz);
    }
    return fin;
}

/* Whether the library on `fd` (`mide` bytes) holds what its headers say: its
 * program headers and the bytes of every segment in the file, its section
 * headers and the bytes of every section in the file (`conSecciones`; the
 * loader reads none of those). Its words in gDetalle otherwise. */
static int estaEntera(int fd, const char* ruta, unsigned long long mide, const ElfW(Ehdr)* c, int conSecciones)
{
    unsigned long long fin = finDeLoCargado(fd, mide, c);
    if (conSecciones && c->e_shoff && c->e_shnum) {
        alcanza(&fin, c->e_shoff, (unsigned long long)c->e_shnum * c->e_shentsize);
        for (unsigned i = 0; fin <= mide && c->e_shentsize == sizeof(ElfW(Shdr)) && i < c->e_shnum; ++i) {
            ElfW(Shdr) s;
            if (!leeEn(fd, &s, sizeof s, c->e_shoff + (unsigned long long)i * sizeof s))
                break;
            if (s.sh_type != SHT_NOBITS && s.sh_size)
                alcanza(&fin, s.sh_offset, s.sh_size);
        }
    }
    return fin <= mide ? 1 : incompleta(ruta, mide, fin);
}

/* Whether the segments to load of the library on `fd` lie in order, none
 * over another, and the part made read-only after the load inside them: the
 * loader reserves the room from the first one's start to the last one's end
 * and maps each at its place without looking, and one out of order, or
 * running into the next, would be mapped over whatever the process holds
 * there (the C library the net writes with), and so would the read-only
 * part be made read-only where it passed that room. Its words in gDetalle
 * otherwise. */
static int segmentosEnOrden(int fd, const char* ruta, const ElfW(Ehdr)* c)
{
    unsigned long long inicio = 0, fin = 0, soloLecturaDesde = 0, soloLecturaMide = 0;
    int hayCargas = 0, enOrden = 1;
    for (unsigned i = 0; enOrden && i < c->e_phnum; ++i) {
        ElfW(Phdr) p;
        if (!leeEn(fd, &p, sizeof p, c->e_phoff + (unsigned long long)i * sizeof p))
            break;
        if (p.p_type == PT_LOAD) {
            enOrden = p.p_vaddr >= fin && p.p_filesz <= p.p_memsz && p.p_memsz <= ULLONG_MAX - p.p_vaddr;
            if (!hayCargas)
                inicio = p.p_vaddr;
            hayCargas = 1;
            fin = p.p_vaddr + p.p_memsz;
        } else if (p.p_type == PT_GNU_RELRO) {
            soloLecturaDesde = p.p_vaddr;
            soloLecturaMide = p.p_memsz;
        }
    }
    if (enOrden && soloLecturaMide
        && (soloLecturaDesde < inicio || soloLecturaDesde > fin || soloLecturaMide > fin - soloLecturaDesde))
        enOrden = 0;
    if (!enOrden)
        snprintf(gDetalle, sizeof gDetalle,
                 "%s: la biblioteca está dañada: sus encabezados ponen en memoria una parte sobre otra.", ruta);
    return enOrden;
}

/* A sealed copy in memory of the first `largo` bytes of the library on `fd`,
 * named `nombre`: nothing can change it any more, by its name or by any
 * descriptor. Its descriptor; -1 where the system cannot make one (no
 * memfd, no memory), the library is then loaded from its file. It may hold
 * fewer bytes, where the file was cut short meanwhile. */
static int copiaSellada(int fd, unsigned long long largo, const char* nombre)
{
    const int copia = memfd_create(nombre, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copia < 0)
        return -1;
    off_t desde = 0;
    int fallo = 0;
    while (!fallo && (unsigned long long)desde < largo) {
        const ssize_t n = sendfile(copia, fd, &desde, (size_t)(largo - (unsigned long long)desde));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;   /* the file's end, sooner than it was */
        fallo = n < 0;
    }
    if (fallo || fcntl(copia, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(copia);
        return -1;
    }
    return copia;
}

int gBiblioteca = -1;
struct stat gRevisada;

void revisaBiblioteca(const char* ruta)
{
    ElfW(Ehdr) c;
    gBiblioteca = abreBiblioteca(ruta);
    if (gBiblioteca < 0)
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    if (fstat(gBiblioteca, &gRevisada) != 0) {
        snprintf(gDetalle, sizeof gDetalle, "%s: no se puede leer la biblioteca: %s.", ruta, porQueNoSeAbre(errno));
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    }
    const unsigned long long mide = (unsigned long long)gRevisada.st_size;
    if (!esArchivoComun(ruta, &gRevisada) || !esDeEstaMaquina(gBiblioteca, ruta, mide, &c)
        || !estaEntera(gBiblioteca, ruta, mide, &c, 1) || !segmentosEnOrden(gBiblioteca, ruta, &c))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);

    /* What the loader reads, copied and sealed, checked again there and
     * loaded from there: a library written over in place meanwhile (cut to
     * nothing and written again, as cp does) reaches neither the checks nor
     * the loader half written. */
    const char* nombre = strrchr(ruta, '/');
    const int copia = copiaSellada(gBiblioteca, finDeLoCargado(gBiblioteca, mide, &c), nombre ? nombre + 1 : ruta);
    if (copia < 0)
        return;
    close(gBiblioteca);
    gBiblioteca = copia;
    struct stat sellada;
    if (fstat(copia, &sellada) != 0) {
        snprintf(gDetalle, sizeof gDetalle, "%s: no se puede leer la biblioteca: %s.", ruta, porQueNoSeAbre(errno));
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    }
    const unsigned long long copiados = (unsigned long long)sellada.st_size;
    if (!esDeEstaMaquina(copia, ruta, copiados, &c) || !estaEntera(copia, ruta, copiados, &c, 0)
        || !segmentosEnOrden(copia, ruta, &c))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
}
