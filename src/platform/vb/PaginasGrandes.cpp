#include "platform/vb/PaginasGrandes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#ifdef __linux__
#include <sys/mman.h>
#endif
#if defined(__unix__)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vb::paginas {

namespace {

std::size_t redondeado(std::size_t bytes) { return (bytes + kPagina - 1) & ~(kPagina - 1); }

// The least that is kept free under a limit, and its share of the limit.
constexpr std::size_t kMargenMinimo = std::size_t(64) << 20;
std::size_t margenDe(std::size_t limite) { return std::max(kMargenMinimo, limite / 8); }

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
    return getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? std::size_t(r.rlim_cur) : 0;
}

// The text of a small file of the system into `texto` (ended by a NUL);
// its length, or -1 when it cannot be read. Nothing allocated.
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

// The number a text starts with; false when it starts with none ("max").
bool numeroDe(const char* texto, std::size_t& numero)
{
    if (*texto < '0' || *texto > '9')
        return false;
    numero = 0;
    for (; *texto >= '0' && *texto <= '9'; ++texto)
        numero = numero * 10 + std::size_t(*texto - '0');
    return true;
}

// The address space the process takes now (the first figure of
// /proc/self/statm, in pages); 0 when it cannot be read. Nothing allocated.
std::size_t espacioEnUso()
{
    static const std::size_t pagina = std::size_t(sysconf(_SC_PAGESIZE));
    char texto[64];
    std::size_t paginas = 0;
    if (leeArchivo("/proc/self/statm", texto, sizeof texto) <= 0 || !numeroDe(texto, paginas))
        return 0;
    return paginas * pagina;
}

// ------------------------------------------------------------ memory groups

// The memory group's folder, and the folder of its hierarchy (none above it
// is read).
struct Grupo {
    std::string carpeta;
    std::string raiz;
};

std::mutex& mutexDeGrupo()
{
    static std::mutex m;
    return m;
}

// The group given for tests (usaGrupoDeMemoria), when one is.
std::string& grupoDado()
{
    static std::string carpeta = [] {
        const char* dada = std::getenv("KELO_GRUPO_DE_MEMORIA");
        return std::string(dada ? dada : "");
    }();
    return carpeta;
}

// The process's memory group, as the system says it: the hierarchy of the
// older groups that holds the memory controller where there is one, else the
// unified one. The folder is the mount point of the hierarchy followed by the
// group's path below the mount's own root (a container sees its group as
// the root of the hierarchy).
Grupo grupoDelSistema()
{
    const auto lineas = [](const char* ruta) {
        std::string texto;
        if (FILE* f = std::fopen(ruta, "re")) {
            char trozo[4096];
            for (std::size_t n; (n = std::fread(trozo, 1, sizeof trozo, f)) > 0;)
                texto.append(trozo, n);
            std::fclose(f);
        }
        std::vector<std::string> l;
        for (std::size_t i = 0; i < texto.size();) {
            const std::size_t fin = std::min(texto.find('\n', i), texto.size());
            l.push_back(texto.substr(i, fin - i));
            i = fin + 1;
        }
        return l;
    };
    const auto campos = [](const std::string& linea, char separador) {
        std::vector<std::string> c;
        std::size_t i = 0;
        for (std::size_t j; (j = linea.find(separador, i)) != std::string::npos; i = j + 1)
            c.push_back(linea.substr(i, j - i));
        c.push_back(linea.substr(i));
        return c;
    };
    const auto tieneMemoria = [&](const std::string& controladores) {
        for (const std::string& c : campos(controladores, ','))
            if (c == "memory")
                return true;
        return false;
    };
    // "id:controllers:path": the older groups' memory line, else the unified one ("0::path").
    std::string ruta;
    bool antiguo = false;
    for (const std::string& l : lineas("/proc/self/cgroup")) {
        const std::size_t a = l.find(':');
        const std::size_t b = a == std::string::npos ? a : l.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controladores = l.substr(a + 1, b - a - 1);
        if (tieneMemoria(controladores)) {
            ruta = l.substr(b + 1);
            antiguo = true;
            break;
        }
        if (controladores.empty() && l.compare(0, a, "0") == 0)
            ruta = l.substr(b + 1);
    }
    if (ruta.empty())
        return {};
    // mountinfo: "id parent dev root mountpoint options [tags] - type source superoptions".
    for (const std::string& l : lineas("/proc/self/mountinfo")) {
        const std::vector<std::string> c = campos(l, ' ');
        const auto guion = std::find(c.begin(), c.end(), std::string("-"));
        if (c.size() < 5 || guion == c.end() || c.end() - guion < 4)
            continue;
        const std::string& tipo = guion[1];
        if (antiguo ? tipo != "cgroup" || !tieneMemoria(guion[3]) : tipo != "cgroup2")
            continue;
        const std::string& raizDelMontaje = c[3];
        std::string debajo = ruta;
        if (raizDelMontaje != "/" && debajo.compare(0, raizDelMontaje.size(), raizDelMontaje) == 0)
            debajo = debajo.substr(raizDelMontaje.size());
        Grupo g;
        g.raiz = c[4];
        g.carpeta = g.raiz + (debajo == "/" ? std::string() : debajo);
        return g;
    }
    return {};
}

// The group read: the one given, else the system's (found once).
Grupo grupo()
{
    std::lock_guard<std::mutex> l(mutexDeGrupo());
    if (!grupoDado().empty())
        return Grupo{grupoDado(), std::string()};
    static const Grupo delSistema = grupoDelSistema();
    return delSistema;
}

// A figure of memory.stat (the line "nombre value"); 0 when it has none.
std::size_t figuraDeEstado(const char* estado, const char* nombre)
{
    const std::size_t largo = std::strlen(nombre);
    for (const char* l = estado; *l; ) {
        if (std::strncmp(l, nombre, largo) == 0 && l[largo] == ' ') {
            std::size_t n = 0;
            return numeroDe(l + largo + 1, n) ? n : 0;
        }
        const char* fin = std::strchr(l, '\n');
        if (!fin)
            break;
        l = fin + 1;
    }
    return 0;
}

// The limit of the group in `carpeta` and what it uses, when it has one:
// its memory less its inactive file pages (what the kernel drops before it
// ends anything). False when the folder has no limit file (above the
// groups) or no limit ("max", or the older groups' largest number).
bool limiteDelGrupo(const std::string& carpeta, bool& hayArchivo, Limite& l)
{
    char texto[64];
    char estado[8192];
    hayArchivo = true;
    const auto archivo = [&](const char* nombre) { return (carpeta + '/' + nombre); };
    std::size_t limite = 0;
    std::size_t usado = 0;
    bool antiguo = false;
    if (leeArchivo(archivo("memory.max").c_str(), texto, sizeof texto) < 0) {
        if (leeArchivo(archivo("memory.limit_in_bytes").c_str(), texto, sizeof texto) < 0) {
            hayArchivo = false;
            return false;
        }
        antiguo = true;
    }
    if (!numeroDe(texto, limite) || limite >= (std::size_t(1) << 62))
        return false;
    if (leeArchivo(archivo(antiguo ? "memory.usage_in_bytes" : "memory.current").c_str(), texto, sizeof texto) < 0
        || !numeroDe(texto, usado))
        return false;
    if (leeArchivo(archivo("memory.stat").c_str(), estado, sizeof estado) > 0) {
        const std::size_t inactivas = figuraDeEstado(estado, antiguo ? "total_inactive_file" : "inactive_file");
        usado -= std::min(usado, inactivas);
    }
    l = Limite{limite, usado};
    return true;
}

// The limits in force now: the address space's (first, when there is one)
// and those of the memory group and the groups above it.
std::vector<Limite> limites()
{
    std::vector<Limite> todos;
    if (const std::size_t espacio = limiteDeEspacio())
        todos.push_back(Limite{espacio, espacioEnUso()});
    const Grupo g = grupo();
    for (std::string carpeta = g.carpeta; !carpeta.empty();) {
        bool hayArchivo = false;
        Limite l;
        if (limiteDelGrupo(carpeta, hayArchivo, l))
            todos.push_back(l);
        if (!hayArchivo || carpeta == g.raiz)
            break;
        const std::size_t barra = carpeta.find_last_of('/');
        carpeta = barra == std::string::npos || barra == 0 ? std::string() : carpeta.substr(0, barra);
    }
    return todos;
}

// What can still be taken before the margin of the tightest limit is
// reached (negative: past it), read now; none without limits.
std::optional<long long> holguraLeida()
{
    std::optional<long long> holgura;
    for (const Limite& l : limites()) {
        const long long h = (long long)l.limite - (long long)l.usado - (long long)margenDe(l.limite);
        holgura = holgura ? std::min(*holgura, h) : h;
    }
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

void exigeMargen(std::size_t bytes)
{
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
    for (const Limite& l : limites())
        libre = std::min(libre, l.limite - std::min(l.limite, l.usado));
#endif
    return libre;
}

void usaGrupoDeMemoria(const std::string& carpeta)
{
#if defined(__unix__)
    {
        std::lock_guard<std::mutex> l(mutexDeGrupo());
        grupoDado() = carpeta;
    }
    lectura().hecha.store(false);
#else
    (void)carpeta;
#endif
}

#ifdef __linux__
void* reserva(std::size_t bytes)
{
    // Mapped a large page longer than needed, then cut to start on a large
    // page's boundary (the system gives large pages only there).
    const std::size_t largo = redondeado(std::max<std::size_t>(bytes, 1));
    exigeMargen(largo);
    void* crudo = mmap(nullptr, largo + kPagina, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (crudo == MAP_FAILED)
        throw std::bad_alloc();
    const auto inicio = reinterpret_cast<std::uintptr_t>(crudo);
    const std::uintptr_t alineado = (inicio + kPagina - 1) & ~std::uintptr_t(kPagina - 1);
    if (alineado > inicio)
        munmap(crudo, alineado - inicio);
    if (const std::size_t cola = inicio + kPagina - alineado; cola > 0)
        munmap(reinterpret_cast<void*>(alineado + largo), cola);
    void* p = reinterpret_cast<void*>(alineado);
#ifdef MADV_HUGEPAGE
    madvise(p, largo, MADV_HUGEPAGE);
#endif
    return p;
}

void libera(void* p, std::size_t bytes) noexcept
{
    if (p)
        munmap(p, redondeado(std::max<std::size_t>(bytes, 1)));
}
#else
void* reserva(std::size_t bytes)
{
    void* p = std::aligned_alloc(kPagina, redondeado(std::max<std::size_t>(bytes, 1)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void libera(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

Bloques::Bloques(std::size_t tamano)
    : tamano_(tamano), porPagina_(int(std::min<std::size_t>(64, kPagina / std::max<std::size_t>(tamano, 1))))
{
    if (tamano == 0 || tamano > kPagina)
        throw std::bad_alloc();
}

Bloques::~Bloques()
{
    for (const Pagina& p : paginas_)
        libera(p.base, kPagina);
}

void* Bloques::toma()
{
    const unsigned long long llena = porPagina_ == 64 ? ~0ULL : (1ULL << porPagina_) - 1;
    for (Pagina& p : paginas_) {
        if (p.usados == llena)
            continue;
        const int i = std::countr_one(p.usados);
        p.usados |= 1ULL << i;
        return p.base + std::size_t(i) * tamano_;
    }
    paginas_.push_back(Pagina{static_cast<char*>(reserva(kPagina)), 1});
    return paginas_.back().base;
}

void Bloques::devuelve(void* p) noexcept
{
    if (!p)
        return;
    char* c = static_cast<char*>(p);
    for (auto it = paginas_.begin(); it != paginas_.end(); ++it) {
        if (c < it->base || c >= it->base + kPagina)
            continue;
        it->usados &= ~(1ULL << ((c - it->base) / std::ptrdiff_t(tamano_)));
        if (it->usados == 0) {
            libera(it->base, kPagina);
            paginas_.erase(it);
        }
        return;
    }
}

} // namespace vb::paginas
