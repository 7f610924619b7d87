// Another program of the suite working on an embedded database file while a
// test goes on, as a process of its own: the test program started again,
// which does one thing on the file through the program's data-access layer
// (and its wait for other programs' locks) and says how it went.
//
//   // a write of another program, waited for:
//   EXPECT_EQ(testsupport::OtroPrograma(archivo, "UPDATE ...").espera(), QString());
//
//   // another program holding the file until libera():
//   testsupport::OtroPrograma otro(archivo, testsupport::BloqueoAjeno::Exclusivo);
//   ...
//   otro.libera();
//
// The test program runs its test OtroPrograma.EnSuProceso for it, which does
// nothing in an ordinary run.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

#include "support/db/Bloqueo.h"

namespace testsupport {

class OtroPrograma {
public:
    // Runs the statement (or batch) on the file and ends.
    OtroPrograma(const QString& archivo, const QString& sql);
    // Takes that lock on the file (returns once it holds it) and keeps it
    // until libera() or its end.
    OtroPrograma(const QString& archivo, BloqueoAjeno::Tipo tipo);
    ~OtroPrograma();
    OtroPrograma(const OtroPrograma&) = delete;
    OtroPrograma& operator=(const OtroPrograma&) = delete;

    // Waits for the program's end: "" when what it did went through, else
    // the error it met (or why it did not say).
    QString espera();
    // Lets the file go and waits for the program's end.
    void libera();

private:
    void arranca(const QString& que, const QString& archivo, const QString& detalle);

    std::unique_ptr<QProcess> proceso_;
    QString salida_;   // what it said so far
};

} // namespace testsupport
