// A memory group (cgroup) of the test's own, real: a folder made below the
// group the test program runs in, in the hierarchy that holds the memory
// controller (the older groups' memory hierarchy, or the unified one where
// the memory controller is handed down to the groups below the test's), with
// a limit the kernel applies. Only where the process may make one (as root,
// or in a group delegated to it); elsewhere porque() says why, for
// GTEST_SKIP. At its end its processes go back to the group above it and the
// folder is removed.
//
//   testsupport::GrupoDeMemoria g(300 << 20);
//   if (!g.hecho())
//       GTEST_SKIP() << g.porque().toStdString();
//   QProcess p;
//   p.setChildProcessModifier(g.alEmpezar());   // the child runs in the group
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace testsupport {

class GrupoDeMemoria {
public:
    // A group with a limit of `limite` bytes (0: no limit of its own).
    explicit GrupoDeMemoria(qint64 limite = 0);
    ~GrupoDeMemoria();
    GrupoDeMemoria(const GrupoDeMemoria&) = delete;
    GrupoDeMemoria& operator=(const GrupoDeMemoria&) = delete;

    bool hecho() const { return !carpeta_.isEmpty(); }
    // Why it could not be made.
    QString porque() const { return porque_; }
    QString carpeta() const { return carpeta_; }
    // Whether it is one of the older groups (memory.limit_in_bytes).
    bool antiguo() const { return antiguo_; }

    // Moves the process `pid` (every thread of it) into the group; false
    // for none (0).
    bool mete(qint64 pid) const;
    // For QProcess::setChildProcessModifier: the child moves itself into the
    // group before it runs its program.
    std::function<void()> alEmpezar() const;
    // Removes the group now (its processes back to the group above first);
    // false when it could not.
    bool quita();

    // The bytes of files the group holds in memory, active or inactive, and
    // the active ones alone (memory.stat).
    qint64 archivos() const;
    qint64 archivosActivos() const;
    // How many times the kernel ended a process of the group for being past
    // its limit.
    qint64 muertesPorLimite() const;

    // A file of `bytes` written and read twice from inside the group (by a
    // child that runs there), so that its pages are the group's, in its file
    // cache (active, where the kernel keeps an active and an inactive list of
    // pages rather than generations of them), and written to the disk
    // (clean, as a file read only). False, saying why in porque(), where the
    // group does not hold them so (the folder keeps its files in memory:
    // tmpfs).
    bool leeDosVeces(const QString& archivo, qint64 bytes);
    // An existing file (a shop's database) read twice from inside the group,
    // its pages first put out of the system's cache (written to the disk
    // and dropped), so that they come back as the group's. False, saying
    // why in porque(), as leeDosVeces.
    bool cargaEnCache(const QString& archivo);

private:
    qint64 figura(const QByteArray& nombre) const;
    // Runs the shell's `guion` ("$1" the file) as a child in the group, then
    // checks that the group holds `bytes` of the file as file pages.
    bool leeEnElGrupo(const QString& guion, const QString& archivo, qint64 bytes);

    QString carpeta_;
    QString arriba_;   // the group above, where its processes go back
    QByteArray procesos_;   // its cgroup.procs, for alEmpezar
    bool antiguo_ = false;
    QString porque_;
};

} // namespace testsupport
