/*
 * Puts a test in the place of the other parties to a locked database: the program that holds the
 * file, the engine's waiting time, and the user reading the boxes. Each class takes effect in its
 * constructor and undoes it in its destructor. The handlers and the waiting time restore whatever
 * they found, so nested ones must end in the reverse order of their making.
 */
#include "support/db/Bloqueo.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/SqliteEngine.h"

namespace testsupport {

BloqueoAjeno::BloqueoAjeno(const QString& archivo, Tipo tipo)
{
    // SQLITE_OPEN_CREATE is left out, so a missing file fails the test instead of being made
    // empty.
    const bool abierta = sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK;
    EXPECT_TRUE(abierta) << archivo.toStdString();
    // A plain BEGIN locks nothing until the first read, so Lectura adds a SELECT to start its
    // reading transaction. The other two take their lock at the BEGIN itself.
    const char* comienzo = tipo == Exclusivo ? "BEGIN EXCLUSIVE"
        : tipo == Escritura                  ? "BEGIN IMMEDIATE"
                                             : "BEGIN; SELECT count(*) FROM sqlite_master";
    char* error = nullptr;
    const int rc = abierta ? sqlite3_exec(db_, comienzo, nullptr, nullptr, &error) : SQLITE_CANTOPEN;
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " " << comienzo;
    sqlite3_free(error);
}

BloqueoAjeno::~BloqueoAjeno()
{
    libera();
}

void BloqueoAjeno::libera()
{
    if (!db_)
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    // Makes a second call do nothing, such as the destructor's after an explicit libera(), and
    // turns activo() false.
    db_ = nullptr;
}

EsperaDeBloqueo::EsperaDeBloqueo(int ms) : anterior_(ado::SqliteEngine::busyTimeoutMs())
{
    ado::SqliteEngine::setBusyTimeoutMs(ms);
}

EsperaDeBloqueo::~EsperaDeBloqueo()
{
    ado::SqliteEngine::setBusyTimeoutMs(anterior_);
}

UsuarioAnteLaCaja::UsuarioAnteLaCaja(std::function<int(const Caja&)> responde)
    : responde_(std::move(responde)), previo_(prompt::installedHandler())
{
    prompt::setHandler(this);
}

UsuarioAnteLaCaja::~UsuarioAnteLaCaja()
{
    prompt::setHandler(previo_);
}

int UsuarioAnteLaCaja::msgBox(const QString& text, int style, const QString& title)
{
    // Recorded before the answer is asked for, so responde already finds this box in cajas.
    cajas << Caja{text, style, title};
    return responde_(cajas.last());
}

QString UsuarioAnteLaCaja::inputBox(const QString& text, const QString&, const QString&, bool* ok)
{
    ADD_FAILURE() << "input box: " << text.toStdString();
    if (ok)
        *ok = false;
    return QString();
}

void UsuarioAnteLaCaja::endProgram(int exitCode)
{
    ADD_FAILURE() << "the program was ended";
    throw prompt::ProgramEnded(exitCode);
}

// Both handlers are read before this one is installed; otherwise debajo_ could be this object and
// msgBox would call itself without end.
CajasEnTransaccion::CajasEnTransaccion() : instalado_(prompt::installedHandler()), debajo_(prompt::handler())
{
    prompt::setHandler(this);
}

CajasEnTransaccion::~CajasEnTransaccion()
{
    prompt::setHandler(instalado_);
}

int CajasEnTransaccion::msgBox(const QString& text, int style, const QString& title)
{
    // The connection may have no engine; the box is then passed on without being counted.
    const ado::Engine* e = gDB().gCnn.engine();
    if (e && e->inTransaction())
        ++abiertas;
    return debajo_->msgBox(text, style, title);
}

QString CajasEnTransaccion::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    return debajo_->inputBox(text, title, defaultText, ok);
}

void CajasEnTransaccion::endProgram(int exitCode)
{
    debajo_->endProgram(exitCode);
}

} // namespace testsupport
