#include "platform/vb/PaginasGrandes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>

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

// The limit of the address space in bytes, as it was when first asked; 0
// when there is none.
std::size_t limiteDeEspacio()
{
#if defined(__unix__)
    static const std::size_t limite = [] {
        rlimit r{};
        return getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? std::size_t(r.rlim_cur) : 0;
    }();
    return limite;
#else
    return 0;
#endif
}

#if defined(__unix__)
// The address space the process takes now (the first figure of
// /proc/self/statm, in pages); 0 when it cannot be read. Nothing allocated.
std::size_t espacioEnUso()
{
    static const std::size_t pagina = std::size_t(sysconf(_SC_PAGESIZE));
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char texto[64];
    const ssize_t n = ::read(fd, texto, sizeof texto - 1);
    ::close(fd);
    std::size_t paginas = 0;
    for (ssize_t i = 0; i < n && texto[i] >= '0' && texto[i] <= '9'; ++i)
        paginas = paginas * 10 + std::size_t(texto[i] - '0');
    return paginas * pagina;
}
#endif

} // namespace

bool espacioLimitado()
{
    return limiteDeEspacio() != 0;
}

void exigeMargen(std::size_t bytes)
{
#if defined(__unix__)
    const std::size_t limite = limiteDeEspacio();
    if (limite == 0)
        return;
    // The figure of the system is read again once 4 MB more were asked for
    // since it was read (the stores ask for blocks of some 64 KB); in
    // between, what was asked for is added to it.
    static std::atomic<std::size_t> leido{0};
    static std::atomic<std::size_t> pedido{0};
    constexpr std::size_t kRelectura = std::size_t(4) << 20;
    std::size_t enUso;
    if (const std::size_t antes = pedido.fetch_add(bytes) + bytes; antes >= kRelectura || leido.load() == 0) {
        pedido.store(0);
        enUso = espacioEnUso();
        leido.store(enUso);
        enUso += bytes;
    } else {
        enUso = leido.load() + antes;
    }
    const std::size_t margen = std::max<std::size_t>(std::size_t(64) << 20, limite / 8);
    if (enUso + margen > limite)
        throw std::bad_alloc();
#else
    (void)bytes;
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
