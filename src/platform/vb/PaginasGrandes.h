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
#include <string>
#include <vector>

namespace vb::paginas {

// The size of a large page, and the least a block mapped apart takes.
inline constexpr std::size_t kPagina = std::size_t(2) << 20;

// Whether the process runs under a limit of its address space (ulimit -v,
// prlimit --as), as it is now. Memory is then taken as it is needed and
// never ahead of it (no mapping of a database's file, no heap made ready for
// large results before they come): under such a limit every mapping counts
// whole, used or not, and one made ahead took the room that a smaller limit,
// where it could not be made, left to the work itself.
bool espacioLimitado();

// Refuses (std::bad_alloc) a large block of `bytes` that would leave less
// than a margin free under one of the limits in force: an eighth of the
// limit, and at least 64 MB. The limits are the address space's, against
// what the process maps, and those of the memory groups (cgroups) the
// process runs in, the group and each group above it, against what the
// group already uses (its memory less the file pages it can drop at once):
// a desktop session's or a container's memory.max (memory.limit_in_bytes of
// the older groups), past which the kernel kills the program. The large
// arrays of a result (its store, the stock card's list) are the ones
// refused, while there is still room for what the windows need to show the
// rows or to tell why they could not: an allocation of Qt's that fails may
// end the program on the spot (a tree view lays out a row in some 40 bytes),
// and the kernel ends a group past its limit with no word. The margin grows
// more slowly than the limit, so a work that fits under a limit fits under
// every larger one. The limits and what is used are read again once 4 MB
// more were asked for since the last reading (at once for a block of that
// size); in between, what was asked for is added to them. Without a limit
// it does nothing more. reserva() asks it; the stores of large results ask
// it for their blocks.
void exigeMargen(std::size_t bytes);

// The memory the process can still take, read now: the least, over the
// limits in force, of the limit less what is used (see exigeMargen); SIZE_MAX
// when there is none.
std::size_t memoriaLibre();

// The folder of the memory group read as the process's own, instead of the
// one the system says (/proc/self/cgroup): the group's files there and in
// each folder above it that has them (memory.max and memory.current, or
// memory.limit_in_bytes and memory.usage_in_bytes; memory.stat). Empty: the
// system's again. The environment variable KELO_GRUPO_DE_MEMORIA names it
// for a whole run. For tests.
void usaGrupoDeMemoria(const std::string& carpeta);

// A block of at least `bytes`, starting on a large page's boundary; throws
// std::bad_alloc when there is no memory. Its pages are mapped in as they
// are first written.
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
