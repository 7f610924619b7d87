// Tests of what two programs do to the same files at the same time: the
// running test runs again in processes of their own (this test program,
// filtered to the same test), each told its number through the environment.
// The children wait for one another before they start (Largada), so that
// their work overlaps.
//
//   TEST(Ini, TwoProgramsWriteKeysAtOnce)
//   {
//       if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
//           testsupport::Largada();
//           ... what program `hijo` does (its failures fail its run) ...
//           return;
//       }
//       testsupport::CorreEnHijos(2, {{"KELO_PRUEBA_INI", ruta}});
//       ... what is left when both have ended ...
//   }
//
// A child can run as another user (`Usuario`: through setpriv, with the
// user's and group's numbers, no supplementary groups): its temporary folder
// and everything it is to reach must then be open to that user (see
// CarpetaParaOtroUsuario).
#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// The number of this child (0, 1 ...); -1 in the test itself.
int NumeroDeHijo();

// In a child: says it is ready and waits until every child is (at most a
// minute).
void Largada();

// The user a child runs as (setpriv --reuid --regid --clear-groups).
struct Usuario {
    unsigned uid = 0;
    unsigned gid = 0;
};

// Runs the current test in `cuantos` children at once, with the environment
// variables given, and waits for them all (at most four minutes). Each child
// that does not pass fails the test, with its output. `temporal`: the
// children's temporary folder (TMPDIR); by default the test's own.
void CorreEnHijos(int cuantos, const QList<QPair<QString, QString>>& entorno = {}, const Usuario* usuario = nullptr,
                  const QString& temporal = QString());

// Starts this test program, run only for the test `prueba` ("Suite.Name"),
// with the environment variables given over this process's own (its output
// channels merged), as `usuario` when given, under the command `envoltorio`
// when given (a program and its arguments, as "unshare -m": the program run
// last); returns at once.
std::unique_ptr<QProcess> ArrancaPrueba(const QString& prueba, const QList<QPair<QString, QString>>& entorno,
                                        const Usuario* usuario = nullptr, const QStringList& envoltorio = {});

// Starts the current test in child `numero` and returns at once (a test
// that stops the child itself; it has no Largada). `temporal` as below.
std::unique_ptr<QProcess> ArrancaHijo(int numero, const QList<QPair<QString, QString>>& entorno = {},
                                      const QString& temporal = QString());

// Waits for a run of the current test in a process of its own (until
// `plazo`; then it is killed) and fails the test unless that run passed,
// with its output (its channels merged), `quien` naming it.
void JuzgaHijo(QProcess& p, const QDeadlineTimer& plazo, const QString& quien);

// Whether children can run as another user here (as root, with setpriv).
bool PuedeCorrerComoOtroUsuario();

// A folder that another user can reach (outside the test run's private
// temporary folder, open to all: mode 0777 with the sticky bit), removed with
// all it holds at its end.
class CarpetaParaOtroUsuario {
public:
    CarpetaParaOtroUsuario();
    bool valida() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString file(const QString& nombre) const { return dir_.filePath(nombre); }

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
