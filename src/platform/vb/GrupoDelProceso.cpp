#include "platform/vb/GrupoDelProceso.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include <sys/stat.h>
#if defined(__linux__)
#include <dirent.h>
#endif

namespace vb::limites::detalle {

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

namespace {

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

} // namespace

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

void raizDelSistema(Ruta& ruta)
{
    std::lock_guard<std::mutex> l(gMutex);
    ruta.agrega(gRaiz);
}

void usaRaiz(const std::string& carpeta)
{
    std::lock_guard<std::mutex> l(gMutex);
    const std::size_t n = std::min(carpeta.size(), Ruta::kCapacidad);
    std::memcpy(gRaiz, carpeta.data(), n);
    gRaiz[n] = '\0';
    gMontaje.hallado = false;
    gBusqueda = Busqueda();
}

} // namespace vb::limites::detalle
