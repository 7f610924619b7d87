// The memory the machine lets the program use: the limit of its address
// space (ulimit -v, prlimit --as) and those of the memory groups (cgroups)
// it runs in, read as the kernel applies them, and the margin kept under
// them before a large block is taken.
//
// A memory group's limit (memory.max, or memory.limit_in_bytes of the older
// groups) is where the kernel ends the program with no word. Before that it
// takes back every clean page of a file that the group holds, active or
// inactive (the shop's own file read twice, a copy of it): those count as
// room, and as used only what the kernel cannot take back. The limit of the
// group and of every group above it applies, up to the hierarchy's root:
// a folder that has no limit file (a group whose parent does not hand it
// the memory controller) is passed over, not the end of the walk. The group
// is found again at each reading (/proc/self/cgroup), so a program moved to
// another group is judged by the limits of its new one. Where that path
// cannot be placed under a mount of the hierarchy (a cgroup namespace shows
// the process its group as "/" while the mount is the host's; a sandbox may
// hide /proc), the group is the one whose cgroup.procs holds the process,
// looked for once below the hierarchy's mount point and checked again at
// each reading by reading that file. A level whose limit or use cannot be
// read leaves no room under it.
#pragma once

#include <cstddef>
#include <string>

namespace vb::limites {

// Whether the process runs under a limit of its address space (ulimit -v,
// prlimit --as), as it is now; one no address space reaches (2^62 bytes and
// more) is none. Memory is then taken as it is needed and
// never ahead of it (no mapping of a database's file, no heap made ready for
// large results before they come): under such a limit every mapping counts
// whole, used or not, and one made ahead took the room that a smaller limit,
// where it could not be made, left to the work itself.
bool espacioLimitado();

// Whether memory is taken only as it is needed and never ahead of it (see
// espacioLimitado): under a limit of the address space, and where a memory
// hierarchy is mounted but no group of it can be found for the process, so
// that no limit of the groups can be read and the kernel may end the
// program with no word.
bool modoCauteloso();

// Refuses (std::bad_alloc) a large block of `bytes` that would leave less
// than a margin free under one of the limits in force: an eighth of the
// limit, and at least 64 MB. The limits are the address space's, against
// what the process maps, and those of the memory group the process runs in
// and of each group above it, against what the group uses and the kernel
// cannot take back (its memory less its file pages). The large arrays of a
// result (its store, the stock card's list) are the ones refused, while
// there is still room for what the windows need to show the rows or to tell
// why they could not: an allocation of Qt's that fails may end the program
// on the spot (a tree view lays out a row in some 40 bytes), and the kernel
// ends a group past its limit with no word. The margin grows more slowly
// than the limit, so a work that fits under a limit fits under every larger
// one. The limits and what is used are read again once 4 MB more were asked
// for since the last reading (at once for a block of that size); in between,
// what was asked for is added to them. Without a limit it does nothing more.
// Blocks in large pages (vb::paginas::reserva) ask it; the stores of large
// results ask it for their blocks.
void exigeMargen(std::size_t bytes);

// The memory the process can still take, read now: the least, over the
// limits in force, of the limit less what is used (see exigeMargen); SIZE_MAX
// when there is none.
std::size_t memoriaLibre();

namespace pruebas {
// The system's files that say where the process's memory group is
// (proc/self/cgroup, proc/self/mountinfo), the groups' folders they name and
// what the process maps (proc/self/statm), read below `carpeta` instead of
// the root: a layout of a test's own, as the kernel's. Empty: the system's
// again. The programs never call it.
void usaRaizDelSistema(const std::string& carpeta);
// A guard that refuses memory where a test says: counted from this call,
// the n-th request (a large block asked of exigeMargen, or a result list's
// or grid's work on its rows, ado::sinMemoriaFalla) and the `veces` - 1
// after it are refused (std::bad_alloc), as where the machine's limits
// refuse them. n = 0: none is refused, and requests are only counted.
void rechazaDesde(long n, long veces = 0x7FFFFFFF);
// The requests counted since the last rechazaDesde.
long pedidos();
} // namespace pruebas

// Counts a request for the tests' guard (pruebas::rechazaDesde): true where
// it is to be refused. Nothing but a load where no guard was ever set.
bool rechazadoPorPrueba() noexcept;

} // namespace vb::limites
