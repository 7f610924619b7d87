// Fixture of the lookup tests: a scratch data folder holding the main
// database LOOKUP (the program's schema plus the lookup views and tables the
// suite's server provides: VT_MA_ARTICULOS, V_MV_FALTANTES, the supplier code
// column of the price rows) with a handful of articles; gDB() opened on it;
// the shared lookup object, the start-up globals, the launcher and the
// list-dialog hook reset around every test; the application folder is a
// scratch folder too (mask and width files).
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "data/DB_Dll.h"
#include "lookup/Lookup.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/TestSupport.h"

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements straight on the database (no statement log).
    void ejecuta(const QStringList& sql);
    // Every row of a query, columns joined by "|" (NULL for Null).
    QStringList filas(const QString& sql);
    // A TA_CONFIGURACION row.
    void config(const QString& clave, const QString& valor);
    QStringList log() const { return gDB().gCnn.statementLog(); }
    void limpiaLog() { gDB().gCnn.clearStatementLog(); }
    // The list dialog of the next lookups is worked by `accion` instead of
    // being shown (the dialog is real and loaded).
    void trabajaDialogo(std::function<void(Lib_FrmCons3&)> accion);
    // The next lookups only build their statement: the dialog is cancelled
    // before it loads (no query runs).
    void soloSentencia();
    // The statements of the log that begin with `inicio` (case ignored).
    QStringList sentencias(const QString& inicio) const;
    // The application folder's files.
    QString archivoApp(const QString& nombre) const { return app_.file(nombre); }
    // Article code in its stored form (digits right-aligned in 25).
    static QString cod(const QString& c);

    testsupport::ScratchDir dir_;
    testsupport::ScratchDir app_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
};


// Answers every message box with the same answer and keeps the texts (for
// failures whose texts belong to the data layer).
class RespondeSiempre : public prompt::Handler {
public:
    explicit RespondeSiempre(int respuesta) : respuesta_(respuesta), anterior_(prompt::handler())
    {
        prompt::setHandler(this);
    }
    ~RespondeSiempre() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int, const QString& title) override
    {
        textos << text;
        titulos << title;
        return respuesta_;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return QString();
    }
    [[noreturn]] void endProgram(int exitCode) override { throw prompt::ProgramEnded(exitCode); }
    QStringList textos;
    QStringList titulos;

private:
    int respuesta_;
    prompt::Handler* anterior_;
};
