// The memory group a test runs in, laid out below a folder of the test's
// own as the kernel's files are (proc/self/cgroup, proc/self/mountinfo, the
// group's memory.max and memory.current) and read in place of the system's
// while it lives (vb::limites::pruebas::usaRaizDelSistema): a limit of 1 GB
// and a use the test sets, read at the next block asked for. With room
// (conHolgura) the program's large blocks are granted; without (sinHolgura)
// every one is refused, as where the group is nearly full.
//
//   testsupport::GrupoFingido grupo;
//   grupo.sinHolgura();
//   EXPECT_THROW(lista.ReservaFilas(100000), vb::VbError);
#pragma once

#include <QtGlobal>

#include "support/TestSupport.h"

namespace testsupport {

class GrupoFingido {
public:
    GrupoFingido();
    ~GrupoFingido();
    GrupoFingido(const GrupoFingido&) = delete;
    GrupoFingido& operator=(const GrupoFingido&) = delete;

    // The group uses `mb` of its 1,024 MB now.
    void usa(qint64 mb);
    void conHolgura() { usa(100); }
    void sinHolgura() { usa(1000); }

private:
    ScratchDir raiz_;
};

} // namespace testsupport
