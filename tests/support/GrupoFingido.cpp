#include "support/GrupoFingido.h"

#include <string>

#include "platform/vb/LimitesMemoria.h"

namespace testsupport {

GrupoFingido::GrupoFingido()
{
    raiz_.write(QStringLiteral("proc/self/cgroup"), "0::/ficha\n");
    raiz_.write(QStringLiteral("proc/self/mountinfo"),
                "30 23 0:26 / /sys/fs/cgroup rw,relatime shared:4 - cgroup2 cgroup2 rw\n");
    raiz_.write(QStringLiteral("sys/fs/cgroup/ficha/memory.max"), "1073741824\n");
    conHolgura();
}

GrupoFingido::~GrupoFingido()
{
    vb::limites::pruebas::usaRaizDelSistema(std::string());
}

void GrupoFingido::usa(qint64 mb)
{
    raiz_.write(QStringLiteral("sys/fs/cgroup/ficha/memory.current"), QByteArray::number(mb << 20) + "\n");
    // Read again at the next block, whatever was asked for since the last reading.
    vb::limites::pruebas::usaRaizDelSistema(raiz_.path().toStdString());
}

} // namespace testsupport
