/*
 * Maps memory in whole large pages and cuts such pages into small blocks of one size. reserva and
 * libera must round a size alike, or a block would be handed back with another length. Bloques
 * takes its pages from them one at a time and keeps a word of bits for each, a set bit being a
 * block in use. Its destructor hands back the pages still held, so blocks not returned end with
 * it.
 */
#include "platform/vb/PaginasGrandes.h"

#include "platform/vb/LimitesMemoria.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vb::paginas {

namespace {

std::size_t redondeado(std::size_t bytes) { return (bytes + kPagina - 1) & ~(kPagina - 1); }

} // namespace

#ifdef __linux__
void* reserva(std::size_t bytes)
{
    // Mapped a large page longer than needed, then cut to start on a large
    // page's boundary (the system gives large pages only there).
    const std::size_t largo = redondeado(std::max<std::size_t>(bytes, 1));
    limites::exigeMargen(largo);
    // With 2 MB wanted and the mapping placed at 3 MB, 3 to 7 MB is mapped, the block starts at 4
    // MB and 1 MB is cut from each end.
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

// The word of bits caps a page at 64 blocks: 512 KB blocks give 4, 16 KB blocks 64 though 128
// would fit. The max keeps a zero size from dividing before the body refuses it.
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
    // 64 blocks are a case apart, since shifting a 64-bit value by 64 is undefined.
    const unsigned long long llena = porPagina_ == 64 ? ~0ULL : (1ULL << porPagina_) - 1;
    for (Pagina& p : paginas_) {
        if (p.usados == llena)
            continue;
        // The run of ones from the low end is the index of the lowest free block: binary 1011
        // gives 2.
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
