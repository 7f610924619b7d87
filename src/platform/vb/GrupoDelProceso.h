// Where the process's memory group is: its folder, found from the system's
// files (/proc/self/cgroup and the list of mounts), or, where the path they
// give places no folder under a mount (a cgroup namespace; /proc hidden),
// the group whose cgroup.procs holds the process. What LimitesMemoria reads
// of the group's limits, and the small readers of the system's files both
// use. Nothing here allocates (LimitesMemoria.h says why).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace vb::limites::detalle {

// The text of a small file of the system into `texto` (ended by a NUL);
// its length, or -1 when it cannot be read.
ssize_t leeArchivo(const char* ruta, char* texto, std::size_t capacidad);

// The number a text starts with; false when it starts with none ("max") or
// it does not fit.
bool numeroDe(const char* texto, std::size_t& numero);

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
Hallazgo grupoDelProceso(Ruta& carpeta, std::size_t& raiz, bool& antiguo);

// Appends to `ruta` the folder below which the system's files are read
// (pruebas::usaRaizDelSistema; empty: the root).
void raizDelSistema(Ruta& ruta);

// Reads the system's files below `carpeta` from now on (empty: the root),
// forgetting the mount and the group found before.
void usaRaiz(const std::string& carpeta);

} // namespace vb::limites::detalle
