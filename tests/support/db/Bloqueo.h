// Another program holding a lock on an embedded database file: a second
// SQLite connection, past the program's data-access layer, that takes the
// lock when made and keeps it until libera() or its end.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/prompt/Prompt.h"

struct sqlite3;

namespace testsupport {

// What a user reads when the data is held by another user or program.
inline const char* const kDatosEnUso = "Los datos están en uso por otro usuario o programa (se agotó el tiempo de espera). "
                                       "Intente de nuevo en unos segundos.";

class BloqueoAjeno {
public:
    // Exclusivo: nobody else reads or writes the file. Escritura: nobody else
    // writes it (reads go on). Lectura: an open reading transaction, so
    // nobody else can commit a write.
    enum Tipo { Exclusivo, Escritura, Lectura };
    BloqueoAjeno(const QString& archivo, Tipo tipo);
    ~BloqueoAjeno();
    BloqueoAjeno(const BloqueoAjeno&) = delete;
    BloqueoAjeno& operator=(const BloqueoAjeno&) = delete;

    void libera();
    bool activo() const { return db_ != nullptr; }

private:
    sqlite3* db_ = nullptr;
};

// The embedded engine waits `ms` milliseconds for a lock (instead of the
// program's seconds) while this lives.
class EsperaDeBloqueo {
public:
    explicit EsperaDeBloqueo(int ms);
    ~EsperaDeBloqueo();
    EsperaDeBloqueo(const EsperaDeBloqueo&) = delete;
    EsperaDeBloqueo& operator=(const EsperaDeBloqueo&) = delete;

private:
    int anterior_;
};

// A user in front of each message box (while another program holds the
// data, say): sees it and answers what `responde` says, which may first let
// the other program go. An input box or the program's end fails the test.
class UsuarioAnteLaCaja : public prompt::Handler {
public:
    struct Caja {
        QString texto;
        int estilo = 0;
        QString titulo;
    };
    explicit UsuarioAnteLaCaja(std::function<int(const Caja&)> responde);
    ~UsuarioAnteLaCaja() override;
    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
    QList<Caja> cajas;

private:
    std::function<int(const Caja&)> responde_;
    prompt::Handler* previo_;
};

// Counts the message boxes shown while the shared gDB's connection holds a
// transaction (none may be: the shop stays held while the user reads) and
// lets the handler below answer them.
class CajasEnTransaccion : public prompt::Handler {
public:
    CajasEnTransaccion();
    ~CajasEnTransaccion() override;
    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
    int abiertas = 0;

private:
    prompt::Handler* instalado_;   // restored at the end
    prompt::Handler* debajo_;      // answers the boxes
};

} // namespace testsupport
