#include "platform/vb/LimitesMemoria.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#if defined(__unix__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/vb/GrupoDelProceso.h"
#endif

// Nothing here allocates: the limits are read where memory may be running
// out (before the box that says so), from threads that store results, with
// the system's files read into buffers on the stack.

namespace vb::limites {

#if defined(__unix__)
using namespace detalle;
#endif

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
    raizDelSistema(statm);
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
    // is taken from the room read then. A request that room cannot take is
    // judged on a new reading: memory handed back since (a list let go)
    // counts again.
    constexpr std::size_t kRelectura = std::size_t(4) << 20;
    Lectura& l = lectura();
    const std::size_t pedido = l.pedido.fetch_add(bytes) + bytes;
    if (pedido >= kRelectura || !l.hecha.load()
        || (l.conLimite.load() && l.holgura.load() < (long long)pedido)) {
        l.pedido.store(0);
        const std::optional<long long> holgura = holguraLeida();
        l.conLimite.store(holgura.has_value());
        l.holgura.store(holgura.value_or(0));
        l.hecha.store(true);
        if (holgura && *holgura < (long long)bytes)
            throw std::bad_alloc();
        return;
    }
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
    detalle::usaRaiz(carpeta);
    lectura().hecha.store(false);
#else
    (void)carpeta;
#endif
}

} // namespace vb::limites
