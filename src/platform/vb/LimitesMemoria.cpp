#include "platform/vb/LimitesMemoria.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <dirent.h>
#endif

// Nothing here allocates: the limits are read where memory may be running
// out (before the box that says so), from threads that store results, with
// the system's files read into buffers on the stack.

namespace vb::limites {

namespace {

// The least that is kept free under a limit, and its share of the limit.
constexpr std::size_t kMargenMinimo = std::size_t(64) << 20;
std::size_t margenDe(std::size_t limite) { return std::max(kMargenMinimo, limite / 8); }

// A limit this large is none: no address space reaches it (the older
// groups write their largest number, 9223372036854771712, for none).
constexpr std::size_t kInalcanzable = std::size_t(1) << 62;

// A limit and what is used of it, in bytes.
struct Limite {
    std::size_t limite = 0;
    std::size_t usado = 0;
};

#if defined(__unix__)
// The limit of the address space in bytes, as it is now; 0 when there is none.
std::size_t limiteDeEspacio()
{
    rlimit r{};
    return getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < kInalcanzable
               ? std::size_t(r.rlim_cur)
               : 0;
}

// The text of a small file of the system into `texto` (ended by a NUL);
// its length, or -1 when it cannot be read.
ssize_t leeArchivo(const char* ruta, char* texto, std::size_t capacidad)
{
    const int fd = ::open(ruta, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t n = 0;
    while (n + 1 < capacidad) {
        const ssize_t leido = ::read(fd, texto + n, capacidad - 1 - n);
        if (leido < 0 && errno == EINTR)
            continue;
        if (leido <= 0)
            break;
        n += std::size_t(leido);
    }
    ::close(fd);
    texto[n] = '\0';
    return ssize_t(n);
}

// The number a text starts with; false when it starts with none ("max") or
// it does not fit.
bool numeroDe(const char* texto, std::size_t& numero)
{
    if (*texto < '0' || *texto > '9')
        return false;
    numero = 0;
    for (; *texto >= '0' && *texto <= '9'; ++texto) {
        const std::size_t digito = std::size_t(*texto - '0');
        if (numero > (SIZE_MAX - digito) / 10)
            return false;
        numero = numero * 10 + digito;
    }
    return true;
}

// A file of the system read a line at a time through a buffer of its own.
// A line longer than the buffer is passed over whole.
class Lineas {
public:
    explicit Lineas(const char* ruta) : fd_(::open(ruta, O_RDONLY | O_CLOEXEC)) {}
    ~Lineas()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Lineas(const Lineas&) = delete;
    Lineas& operator=(const Lineas&) = delete;

    // The next line without its end, ended by a NUL; nullptr after the last.
    char* siguiente()
    {
        for (;;) {
            if (char* fin = static_cast<char*>(std::memchr(texto_ + inicio_, '\n', largo_ - inicio_))) {
                char* linea = texto_ + inicio_;
                *fin = '\0';
                inicio_ = std::size_t(fin + 1 - texto_);
                if (saltando_) {
                    saltando_ = false;
                    continue;
                }
                return linea;
            }
            if (fd_ < 0) {
                // The last line, without an end of its own.
                if (inicio_ == largo_ || saltando_)
                    return nullptr;
                char* linea = texto_ + inicio_;
                texto_[largo_] = '\0';
                inicio_ = largo_;
                return linea;
            }
            // What is left of the buffer goes to its start; a line that
            // fills it is passed over.
            if (inicio_ == 0 && largo_ == kCapacidad) {
                saltando_ = true;
                largo_ = 0;
            }
            std::memmove(texto_, texto_ + inicio_, largo_ - inicio_);
            largo_ -= inicio_;
            inicio_ = 0;
            ssize_t leido;
            do
                leido = ::read(fd_, texto_ + largo_, kCapacidad - largo_);
            while (leido < 0 && errno == EINTR);
            if (leido <= 0) {
                ::close(fd_);
                fd_ = -1;
            } else {
                largo_ += std::size_t(leido);
            }
        }
    }

private:
    static constexpr std::size_t kCapacidad = 4096;
    int fd_;
    char texto_[kCapacidad + 1];
    std::size_t inicio_ = 0;   // of what is not handed out yet
    std::size_t largo_ = 0;    // of what was read
    bool saltando_ = false;    // in a line longer than the buffer
};

// A path of the system, built in place.
struct Ruta {
    static constexpr std::size_t kCapacidad = 4096 + 256;
    char texto[kCapacidad + 1] = {};
    std::size_t largo = 0;

    bool agrega(const char* s, std::size_t n)
    {
        if (n > kCapacidad - largo)
            return false;
        std::memcpy(texto + largo, s, n);
        largo += n;
        texto[largo] = '\0';
        return true;
    }
    bool agrega(const char* s) { return agrega(s, std::strlen(s)); }
    void corta(std::size_t n)
    {
        largo = n;
        texto[largo] = '\0';
    }
};

// ------------------------------------------------------------ memory groups

// The folder below which the system's files are read (pruebas::usaRaizDelSistema;
// empty: the root), and the mount of the memory groups' hierarchy found
// last there: the mounts seldom change, while the process's group may, so
// the list of mounts is read again only where the group's folder is not
// under the mount found last.
struct Montaje {
    bool hallado = false;
    bool antiguo = false;
    char raiz[Ruta::kCapacidad + 1] = {};    // the mount's own root in the hierarchy, without a last '/'
    char punto[Ruta::kCapacidad + 1] = {};   // where it is mounted, without a last '/'
};
std::mutex gMutex;
char gRaiz[Ruta::kCapacidad + 1] = {};
Montaje gMontaje;

// The group found by its processes (where the process's path places no
// folder): below which mount point it was looked for and what was found,
// the group's path below that point. Looked for once; the group found is
// checked again at each reading, and looked for again once it no longer
// holds the process.
struct Busqueda {
    bool hecha = false;
    bool hallada = false;
    bool antiguo = false;
    char punto[Ruta::kCapacidad + 1] = {};
    char grupo[Ruta::kCapacidad + 1] = {};
};
Busqueda gBusqueda;

// The address space the process takes now, under the limit `limite`: the
// first figure of /proc/self/statm (in pages); where /proc cannot be read
// (a sandbox hides it), the limit less the largest block of addresses that
// can still be reserved (reserved without memory and given back at once,
// found by halving, to a megabyte), so that what cannot be read is not
// taken for room.
std::size_t espacioEnUso(std::size_t limite)
{
    static const std::size_t pagina = std::size_t(sysconf(_SC_PAGESIZE));
    Ruta statm;
    {
        std::lock_guard<std::mutex> l(gMutex);
        statm.agrega(gRaiz);
    }
    char texto[64];
    std::size_t paginas = 0;
    if (statm.agrega("/proc/self/statm") && leeArchivo(statm.texto, texto, sizeof texto) > 0
        && numeroDe(texto, paginas))
        return paginas * pagina;
    constexpr std::size_t kPrecision = std::size_t(1) << 20;
    std::size_t libre = 0;
    std::size_t tope = limite;
    while (tope - libre > kPrecision) {
        const std::size_t medio = (libre + (tope - libre) / 2) & ~(pagina - 1);
        void* p = ::mmap(nullptr, medio, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            tope = medio;
        } else {
            ::munmap(p, medio);
            libre = medio;
        }
    }
    return limite - libre;
}

// Whether `nombre` is one of the names of a list separated by commas.
bool enLista(const char* lista, const char* nombre)
{
    const std::size_t largo = std::strlen(nombre);
    for (const char* c = lista;; ++c) {
        if (std::strncmp(c, nombre, largo) == 0 && (c[largo] == ',' || c[largo] == '\0'))
            return true;
        c = std::strchr(c, ',');
        if (!c)
            return false;
    }
}

// A field of mountinfo with its escapes ("\040" for a blank) undone, in place.
void sinEscapes(char* campo)
{
    char* a = campo;
    for (const char* de = campo; *de; ++a) {
        if (de[0] == '\\' && de[1] >= '0' && de[1] <= '3' && de[2] >= '0' && de[2] <= '7' && de[3] >= '0'
            && de[3] <= '7') {
            *a = char((de[1] - '0') * 64 + (de[2] - '0') * 8 + (de[3] - '0'));
            de += 4;
        } else {
            *a = *de++;
        }
    }
    *a = '\0';
}

// `texto` without the '/' it ends with, copied into `destino`.
void sinBarraFinal(char* destino, const char* texto)
{
    std::size_t largo = std::min(std::strlen(texto), Ruta::kCapacidad);
    while (largo > 0 && texto[largo - 1] == '/')
        --largo;
    std::memcpy(destino, texto, largo);
    destino[largo] = '\0';
}

// Whether the group `ruta` of the hierarchy is seen through the mount `m`
// (at or below its own root).
bool seVePor(const Montaje& m, const char* ruta)
{
    const std::size_t largo = std::strlen(m.raiz);
    return std::strncmp(ruta, m.raiz, largo) == 0 && (ruta[largo] == '/' || ruta[largo] == '\0');
}

// The group's folder: the system's root, the mount point and the group's
// path below the mount's own root; `raiz` is where the mount point ends.
bool carpetaDelGrupo(const Ruta& sistema, const Montaje& m, const Ruta& ruta, Ruta& carpeta, std::size_t& raiz)
{
    const std::size_t desde = std::strlen(m.raiz);
    std::size_t hasta = ruta.largo;
    while (hasta > desde && ruta.texto[hasta - 1] == '/')
        --hasta;
    carpeta.corta(0);
    if (!carpeta.agrega(sistema.texto, sistema.largo) || !carpeta.agrega(m.punto))
        return false;
    raiz = carpeta.largo;
    return carpeta.agrega(ruta.texto + desde, hasta - desde);
}

// A line of the list of mounts, "id parent dev root mountpoint options
// [tags] - type source superoptions", cut into its fields in place.
class LineaMontaje {
public:
    // False where the line lacks the fields after the dash.
    bool lee(char* l)
    {
        for (char* c = l; c && n_ < kMaximo;) {
            campos_[n_++] = c;
            c = std::strchr(c, ' ');
            if (c)
                *c++ = '\0';
        }
        guion_ = 5;
        while (guion_ < n_ && std::strcmp(campos_[guion_], "-") != 0)
            ++guion_;
        return guion_ + 3 < n_;
    }
    char* operator[](std::size_t i) const { return campos_[i]; }
    const char* tipo() const { return campos_[guion_ + 1]; }
    const char* superOpciones() const { return campos_[guion_ + 3]; }

private:
    static constexpr std::size_t kMaximo = 64;
    char* campos_[kMaximo] = {};
    std::size_t n_ = 0, guion_ = 0;
};

// The mount of the hierarchy (`antiguo`: the older groups' that holds the
// memory controller; else the unified one) through which the group `ruta`
// is seen, from the list of mounts.
bool montajeDe(const Ruta& sistema, const Ruta& ruta, bool antiguo, Montaje& m)
{
    Ruta archivo;
    archivo.agrega(sistema.texto, sistema.largo);
    if (!archivo.agrega("/proc/self/mountinfo"))
        return false;
    Lineas lineas(archivo.texto);
    while (char* l = lineas.siguiente()) {
        LineaMontaje campos;
        if (!campos.lee(l))
            continue;
        const char* tipo = campos.tipo();
        if (antiguo ? std::strcmp(tipo, "cgroup") != 0 || !enLista(campos.superOpciones(), "memory")
                    : std::strcmp(tipo, "cgroup2") != 0)
            continue;
        sinEscapes(campos[3]);
        sinEscapes(campos[4]);
        sinBarraFinal(m.raiz, campos[3]);
        sinBarraFinal(m.punto, campos[4]);
        m.antiguo = antiguo;
        m.hallado = true;
        if (seVePor(m, ruta.texto))
            return true;
    }
    m.hallado = false;
    return false;
}

// Whether the file of a group's processes in the folder `carpeta` holds the
// process `pid` (one number a line).
bool tieneAlProceso(Ruta& carpeta, long pid)
{
    const std::size_t largo = carpeta.largo;
    bool tiene = false;
    if (carpeta.agrega("/cgroup.procs")) {
        Lineas lineas(carpeta.texto);
        while (const char* l = lineas.siguiente()) {
            std::size_t n = 0;
            const char* fin = l;
            while (*fin >= '0' && *fin <= '9')
                ++fin;
            if (*fin == '\0' && numeroDe(l, n) && n == std::size_t(pid)) {
                tiene = true;
                break;
            }
        }
    }
    carpeta.corta(largo);
    return tiene;
}

#if defined(__linux__)
// The folders of a hierarchy looked at, at most, and how deep.
constexpr int kHonduraDeBusqueda = 16;
constexpr int kCarpetasDeBusqueda = 100000;

// Looks in `carpeta` and the folders below it for the group that holds the
// process `pid`; `carpeta` is left naming it. The folders are read with
// the system's calls into a buffer on the stack.
bool buscaDebajo(Ruta& carpeta, long pid, int hondura, int& vistas)
{
    if (tieneAlProceso(carpeta, pid))
        return true;
    if (hondura >= kHonduraDeBusqueda || ++vistas > kCarpetasDeBusqueda)
        return false;
    const int fd = ::open(carpeta.texto, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const std::size_t largo = carpeta.largo;
    alignas(dirent64) char entradas[1024];
    bool hallada = false;
    for (;;) {
        ssize_t leidos;
        do
            leidos = ::getdents64(fd, entradas, sizeof entradas);
        while (leidos < 0 && errno == EINTR);
        if (leidos <= 0)
            break;
        for (ssize_t desde = 0; desde < leidos && !hallada;) {
            const auto* e = reinterpret_cast<const dirent64*>(entradas + desde);
            desde += e->d_reclen;
            const char* nombre = e->d_name;
            if (nombre[0] == '.' && (nombre[1] == '\0' || (nombre[1] == '.' && nombre[2] == '\0')))
                continue;
            bool esCarpeta = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st{};
                esCarpeta = ::fstatat(fd, nombre, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (!esCarpeta)
                continue;
            if (carpeta.agrega("/") && carpeta.agrega(nombre))
                hallada = buscaDebajo(carpeta, pid, hondura + 1, vistas);
            if (!hallada)
                carpeta.corta(largo);
        }
        if (hallada)
            break;
    }
    ::close(fd);
    return hallada;
}
#endif

// The group of the hierarchy mounted at `m` (its mount point below the
// system's root in `carpeta`, the first `raiz` characters) whose processes
// hold this one: the one found before while it still holds it, else looked
// for anew, once. Under gMutex.
bool grupoPorSusProcesos(const Montaje& m, Ruta& carpeta, std::size_t raiz)
{
#if defined(__linux__)
    const long pid = long(::getpid());
    Busqueda& b = gBusqueda;
    const bool mismoPunto = b.hecha && b.antiguo == m.antiguo && std::strcmp(b.punto, m.punto) == 0;
    if (mismoPunto && !b.hallada)
        return false;
    if (mismoPunto) {
        if (carpeta.agrega(b.grupo) && tieneAlProceso(carpeta, pid))
            return true;
        carpeta.corta(raiz);
    }
    b.hecha = true;
    b.hallada = false;
    b.antiguo = m.antiguo;
    std::memcpy(b.punto, m.punto, sizeof b.punto);
    int vistas = 0;
    if (!buscaDebajo(carpeta, pid, 0, vistas)) {
        carpeta.corta(raiz);
        return false;
    }
    b.hallada = true;
    sinBarraFinal(b.grupo, carpeta.texto + raiz);
    return true;
#else
    (void)m;
    (void)carpeta;
    (void)raiz;
    return false;
#endif
}

// Whether the text of the file `ruta` names `nombre` among its words
// (cgroup.controllers).
bool nombraPalabra(const char* ruta, const char* nombre)
{
    char texto[512];
    if (leeArchivo(ruta, texto, sizeof texto) <= 0)
        return false;
    const std::size_t largo = std::strlen(nombre);
    for (const char* c = texto; *c;) {
        while (*c == ' ' || *c == '\n')
            ++c;
        const char* fin = c;
        while (*fin && *fin != ' ' && *fin != '\n')
            ++fin;
        if (std::size_t(fin - c) == largo && std::strncmp(c, nombre, largo) == 0)
            return true;
        c = fin;
    }
    return false;
}

// A mount of a memory hierarchy to look for the process's group in: from
// the list of mounts, the older groups' memory hierarchy or the unified one
// that holds the memory controller (`cual`: 1 the older, 2 the unified, 0
// either, the older first); where the list cannot be read (/proc hidden),
// where the system mounts them.
bool jerarquiaMontada(const Ruta& sistema, int cual, Montaje& m)
{
    const auto conMemoria = [&](const char* punto) {
        Ruta r;
        r.agrega(sistema.texto, sistema.largo);
        return r.agrega(punto) && r.agrega("/cgroup.controllers") && nombraPalabra(r.texto, "memory");
    };
    Ruta archivo;
    archivo.agrega(sistema.texto, sistema.largo);
    if (archivo.agrega("/proc/self/mountinfo") && ::access(archivo.texto, R_OK) == 0) {
        Montaje unificada;
        Lineas lineas(archivo.texto);
        while (char* l = lineas.siguiente()) {
            LineaMontaje campos;
            if (!campos.lee(l))
                continue;
            const char* tipo = campos.tipo();
            const bool antigua = std::strcmp(tipo, "cgroup") == 0 && enLista(campos.superOpciones(), "memory");
            if (antigua && cual != 2) {
                sinEscapes(campos[4]);
                sinBarraFinal(m.punto, campos[4]);
                m.raiz[0] = '\0';
                m.antiguo = true;
                m.hallado = true;
                return true;
            }
            if (std::strcmp(tipo, "cgroup2") == 0 && cual != 1 && !unificada.hallado) {
                sinEscapes(campos[4]);
                sinBarraFinal(unificada.punto, campos[4]);
                unificada.hallado = conMemoria(unificada.punto);
            }
        }
        if (!unificada.hallado)
            return false;
        std::memcpy(m.punto, unificada.punto, sizeof m.punto);
        m.raiz[0] = '\0';
        m.antiguo = false;
        m.hallado = true;
        return true;
    }
    // Where the system mounts them.
    Ruta r;
    r.agrega(sistema.texto, sistema.largo);
    if (cual != 2 && r.agrega("/sys/fs/cgroup/memory/memory.usage_in_bytes") && ::access(r.texto, F_OK) == 0) {
        std::strcpy(m.punto, "/sys/fs/cgroup/memory");
        m.antiguo = true;
    } else if (cual != 1 && conMemoria("/sys/fs/cgroup")) {
        std::strcpy(m.punto, "/sys/fs/cgroup");
        m.antiguo = false;
    } else {
        return false;
    }
    m.raiz[0] = '\0';
    m.hallado = true;
    return true;
}

// How the process's memory group was found.
enum class Hallazgo {
    Grupo,          // its folder is known
    SinJerarquia,   // no memory hierarchy is mounted: no group has a limit
    Perdido,        // one is mounted, but no group of it can be found for the process
};

// The process's memory group, as the system says it now: the hierarchy of
// the older groups that holds the memory controller where there is one,
// else the unified one. `carpeta` is the group's folder: the mount point of
// the hierarchy (its first `raiz` characters) followed by the group's path
// below the mount's own root (a container sees its group as the root of
// the hierarchy). Where that path places no folder under a mount (a cgroup
// namespace, whose mount's root lies above the group it shows as "/"), or
// cannot be read (/proc hidden), the group whose processes hold this one.
Hallazgo grupoDelProceso(Ruta& carpeta, std::size_t& raiz, bool& antiguo)
{
    Ruta sistema;
    {
        std::lock_guard<std::mutex> l(gMutex);
        sistema.agrega(gRaiz);
    }
    const std::size_t prefijo = sistema.largo;

    // "id:controllers:path": the older groups' memory line, else the unified one ("0::path").
    Ruta ruta;
    bool hallada = false;
    antiguo = false;
    if (!sistema.agrega("/proc/self/cgroup"))
        return Hallazgo::SinJerarquia;
    {
        Lineas lineas(sistema.texto);
        while (char* l = lineas.siguiente()) {
            char* a = std::strchr(l, ':');
            char* b = a ? std::strchr(a + 1, ':') : nullptr;
            if (!b)
                continue;
            *a = *b = '\0';
            const bool deMemoria = enLista(a + 1, "memory");
            if (!deMemoria && !(a[1] == '\0' && std::strcmp(l, "0") == 0))
                continue;
            ruta.corta(0);
            hallada = ruta.agrega(b + 1);
            if (deMemoria) {
                antiguo = true;
                break;
            }
        }
    }
    sistema.corta(prefijo);

    std::lock_guard<std::mutex> l(gMutex);
    if (hallada && ruta.texto[0] == '/') {
        // Through the mount found last while the group's folder is there.
        if (gMontaje.hallado && gMontaje.antiguo == antiguo && seVePor(gMontaje, ruta.texto)
            && carpetaDelGrupo(sistema, gMontaje, ruta, carpeta, raiz) && ::access(carpeta.texto, F_OK) == 0)
            return Hallazgo::Grupo;
        if (montajeDe(sistema, ruta, antiguo, gMontaje) && carpetaDelGrupo(sistema, gMontaje, ruta, carpeta, raiz))
            return Hallazgo::Grupo;
    }
    // The path places no folder: the group is the one that holds the process.
    Montaje m;
    if (!jerarquiaMontada(sistema, hallada ? (antiguo ? 1 : 2) : 0, m))
        return Hallazgo::SinJerarquia;
    antiguo = m.antiguo;
    carpeta.corta(0);
    if (!carpeta.agrega(sistema.texto, sistema.largo) || !carpeta.agrega(m.punto))
        return Hallazgo::Perdido;
    raiz = carpeta.largo;
    return grupoPorSusProcesos(m, carpeta, raiz) ? Hallazgo::Grupo : Hallazgo::Perdido;
}

// The bytes of files the group in `carpeta` holds, active and inactive (the
// figures named so in its memory.stat); 0 when it says none.
std::size_t archivosDelGrupo(const char* carpeta, bool antiguo)
{
    Ruta r;
    r.agrega(carpeta);
    if (!r.agrega("/memory.stat"))
        return 0;
    // The older groups' figures with "total_" count the groups below, as
    // their usage does.
    const char* const nombres[] = {antiguo ? "total_active_file " : "active_file ",
                                   antiguo ? "total_inactive_file " : "inactive_file "};
    std::size_t suma = 0;
    int hallados = 0;
    Lineas lineas(r.texto);
    while (const char* l = lineas.siguiente()) {
        for (const char* nombre : nombres) {
            const std::size_t largo = std::strlen(nombre);
            std::size_t n = 0;
            if (std::strncmp(l, nombre, largo) == 0 && numeroDe(l + largo, n)) {
                suma += n;
                ++hallados;
            }
        }
        if (hallados == 2)
            break;
    }
    return suma;
}

// What a file of a group says: nothing (there is no such file), a number,
// no limit ("max", or the older groups' largest number), or what cannot be
// read (empty, not a number, refused).
enum class Cifra { Falta, Numero, SinLimite, Ilegible };

Cifra cifraDe(const char* ruta, std::size_t& numero)
{
    char texto[64];
    const ssize_t n = leeArchivo(ruta, texto, sizeof texto);
    if (n < 0)
        return errno == ENOENT ? Cifra::Falta : Cifra::Ilegible;
    if (std::strncmp(texto, "max", 3) == 0)
        return Cifra::SinLimite;
    if (n == 0 || !numeroDe(texto, numero))
        return Cifra::Ilegible;
    return numero >= kInalcanzable ? Cifra::SinLimite : Cifra::Numero;
}

// The limit of the group in `carpeta` and what it uses that the kernel
// cannot take back: its memory less its file pages, active and inactive.
// False when the folder has neither file (the hierarchy's root, or a group
// whose parent does not hand it the memory controller) or the group has no
// limit ("max", or the older groups' largest number). A limit or a use
// that cannot be read while the other file is there is read on the safe
// side: no room under that level.
bool limiteDelGrupo(Ruta& carpeta, bool antiguo, Limite& l)
{
    const std::size_t largo = carpeta.largo;
    const auto lee = [&](const char* nombre, std::size_t& numero) {
        carpeta.corta(largo);
        const Cifra c = carpeta.agrega(nombre) ? cifraDe(carpeta.texto, numero) : Cifra::Ilegible;
        carpeta.corta(largo);
        return c;
    };
    std::size_t limite = 0;
    std::size_t usado = 0;
    const Cifra deLimite = lee(antiguo ? "/memory.limit_in_bytes" : "/memory.max", limite);
    const Cifra deUso = lee(antiguo ? "/memory.usage_in_bytes" : "/memory.current", usado);
    if ((deLimite == Cifra::Falta && deUso == Cifra::Falta) || deLimite == Cifra::SinLimite)
        return false;
    if (deLimite != Cifra::Numero) {
        l = Limite{0, 0};
        return true;
    }
    if (deUso != Cifra::Numero) {
        l = Limite{limite, limite};
        return true;
    }
    // What the kernel takes back before it ends anything: the pages of
    // files, active or inactive.
    l = Limite{limite, usado - std::min(usado, archivosDelGrupo(carpeta.texto, antiguo))};
    return true;
}

// Hands `cada` each limit in force now: the address space's (first, when
// there is one), then those of the process's memory group and of every
// group above it.
template <class F>
void recorreLimites(F&& cada)
{
    if (const std::size_t espacio = limiteDeEspacio())
        cada(Limite{espacio, espacioEnUso(espacio)});
    Ruta carpeta;
    std::size_t raiz = 0;
    bool antiguo = false;
    if (grupoDelProceso(carpeta, raiz, antiguo) != Hallazgo::Grupo)
        return;
    for (;;) {
        Limite l;
        if (limiteDelGrupo(carpeta, antiguo, l))
            cada(l);
        if (carpeta.largo <= raiz)
            break;
        std::size_t barra = carpeta.largo;
        while (barra > raiz && carpeta.texto[barra - 1] != '/')
            --barra;
        carpeta.corta(barra > raiz ? barra - 1 : raiz);
    }
}

// What can still be taken before the margin of the tightest limit is
// reached (negative: past it), read now; none without limits.
std::optional<long long> holguraLeida()
{
    std::optional<long long> holgura;
    recorreLimites([&](const Limite& l) {
        const long long h = (long long)l.limite - (long long)l.usado - (long long)margenDe(l.limite);
        holgura = holgura ? std::min(*holgura, h) : h;
    });
    return holgura;
}

// What was read last, and what was asked for since.
struct Lectura {
    std::atomic<bool> hecha{false};
    std::atomic<bool> conLimite{false};
    std::atomic<long long> holgura{0};
    std::atomic<std::size_t> pedido{0};
};

Lectura& lectura()
{
    static Lectura l;
    return l;
}
#endif

} // namespace

bool espacioLimitado()
{
#if defined(__unix__)
    return limiteDeEspacio() != 0;
#else
    return false;
#endif
}

bool modoCauteloso()
{
#if defined(__unix__)
    if (espacioLimitado())
        return true;
    Ruta carpeta;
    std::size_t raiz = 0;
    bool antiguo = false;
    return grupoDelProceso(carpeta, raiz, antiguo) == Hallazgo::Perdido;
#else
    return false;
#endif
}

namespace {
std::atomic<bool> gGuardaPuesta{false};
std::atomic<long> gRechazoDesde{0};
std::atomic<long> gRechazoVeces{0};
std::atomic<long> gPedidos{0};
} // namespace

bool rechazadoPorPrueba() noexcept
{
    if (!gGuardaPuesta.load(std::memory_order_relaxed))
        return false;
    const long pedido = gPedidos.fetch_add(1) + 1;
    const long desde = gRechazoDesde.load();
    return desde > 0 && pedido >= desde && pedido - desde < gRechazoVeces.load();
}

void pruebas::rechazaDesde(long n, long veces)
{
    gRechazoDesde.store(n);
    gRechazoVeces.store(veces);
    gPedidos.store(0);
    gGuardaPuesta.store(true);
}

long pruebas::pedidos()
{
    return gPedidos.load();
}

void exigeMargen(std::size_t bytes)
{
    if (rechazadoPorPrueba())
        throw std::bad_alloc();
#if defined(__unix__)
    // Read again once 4 MB more were asked for since the last reading (the
    // stores ask for blocks of some 64 KB); in between, what was asked for
    // is taken from the room read then.
    constexpr std::size_t kRelectura = std::size_t(4) << 20;
    Lectura& l = lectura();
    const std::size_t pedido = l.pedido.fetch_add(bytes) + bytes;
    if (pedido >= kRelectura || !l.hecha.load()) {
        l.pedido.store(0);
        const std::optional<long long> holgura = holguraLeida();
        l.conLimite.store(holgura.has_value());
        l.holgura.store(holgura.value_or(0));
        l.hecha.store(true);
        if (holgura && *holgura < (long long)bytes)
            throw std::bad_alloc();
        return;
    }
    if (l.conLimite.load() && l.holgura.load() < (long long)pedido)
        throw std::bad_alloc();
#else
    (void)bytes;
#endif
}

std::size_t memoriaLibre()
{
    std::size_t libre = SIZE_MAX;
#if defined(__unix__)
    recorreLimites([&](const Limite& l) { libre = std::min(libre, l.limite - std::min(l.limite, l.usado)); });
#endif
    return libre;
}

void pruebas::usaRaizDelSistema(const std::string& carpeta)
{
#if defined(__unix__)
    {
        std::lock_guard<std::mutex> l(gMutex);
        const std::size_t n = std::min(carpeta.size(), Ruta::kCapacidad);
        std::memcpy(gRaiz, carpeta.data(), n);
        gRaiz[n] = '\0';
        gMontaje.hallado = false;
        gBusqueda = Busqueda();
    }
    lectura().hecha.store(false);
#else
    (void)carpeta;
#endif
}

} // namespace vb::limites
