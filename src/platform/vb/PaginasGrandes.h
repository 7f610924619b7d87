// Memory for large arrays that a routine fills anew every time it runs (a
// long statement's token lists, a result list's chunks), mapped apart in
// 2 MB pages where the system gives them on request (Linux's transparent
// huge pages) and handed back whole when freed.
//
// On the virtual machines this runs on, the first write to a fresh 4 KB page
// costs some 10 to 20 us (the system maps it in and clears it): a hundred
// megabytes touched for the first time take about half a second, the same
// in 2 MB pages a few milliseconds. Where the system has no such pages the
// memory is mapped in 4 KB pages as before.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace vb::paginas {

// The size of a large page, and the least a block mapped apart takes.
inline constexpr std::size_t kPagina = std::size_t(2) << 20;

// A block of at least `bytes`, starting on a large page's boundary; throws
// std::bad_alloc when there is no memory, or when the block would leave too
// little of it under the machine's limits (vb::limites::exigeMargen). Its
// pages are mapped in as they are first written.
void* reserva(std::size_t bytes);
// Hands back a block of reserva() of `bytes`.
void libera(void* p, std::size_t bytes) noexcept;

// An allocator for standard containers: arrays of a large page or more are
// mapped apart (reserva), smaller ones come from the heap.
template <class T>
struct Asignador {
    using value_type = T;
    Asignador() = default;
    template <class U>
    Asignador(const Asignador<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kPagina ? reserva(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kPagina)
            libera(p, bytes);
        else
            ::operator delete(p);   // the sized form needs -fsized-deallocation on some compilers (clang)
    }
    friend bool operator==(const Asignador&, const Asignador&) { return true; }
};

// Blocks of one size (up to a large page) cut from large pages mapped for
// them: a page goes back to the system when its last block is returned.
// One owner's; not for use from several threads at once.
class Bloques {
public:
    explicit Bloques(std::size_t tamano);
    ~Bloques();
    Bloques(const Bloques&) = delete;
    Bloques& operator=(const Bloques&) = delete;

    // A free block: of the lowest page that has one, the lowest there.
    void* toma();
    // Hands back a block of toma().
    void devuelve(void* p) noexcept;
    // Bytes of the pages mapped.
    std::size_t bytes() const { return paginas_.size() * kPagina; }
    // Exchanges the pages (and the blocks taken of them) with `otros`.
    void intercambia(Bloques& otros) noexcept
    {
        std::swap(tamano_, otros.tamano_);
        std::swap(porPagina_, otros.porPagina_);
        paginas_.swap(otros.paginas_);
    }

private:
    struct Pagina {
        char* base;
        unsigned long long usados;   // a bit per block
    };
    std::size_t tamano_;
    int porPagina_;
    std::vector<Pagina> paginas_;   // in the order they were mapped
};

} // namespace vb::paginas
