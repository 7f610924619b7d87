// Fixture of the configuration tests: a scratch data folder for the embedded
// engine holding the main database KELO (the program's schema) and,
// optionally, the statistics database; gDB() opened on it; the shared
// variables, the data-access instances and the launcher reset around every
// test.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "data/DB_Dll.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/TestSupport.h"

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates KELO.db with the main schema (and runs extra statements).
    void creaKelo(const QStringList& sql = {});
    // Creates ZK_PLOMVARUNEBO.db with the statistics schema.
    void creaEstadisticas(const QStringList& sql = {});
    // gDB() opened on "(sqlite)" / KELO, statement log empty.
    DB_Dll& abreKelo();
    // Runs statements straight on a database of the scratch folder.
    void ejecuta(const QStringList& sql, const QString& base = QStringLiteral("KELO"));
    // First column of the first row (null QVariant when there is no row).
    QVariant valor(const QString& sql, const QString& base = QStringLiteral("KELO"));
    // Every row of a query, columns joined by "|".
    QStringList filas(const QString& sql, const QString& base = QStringLiteral("KELO"));
    QStringList log() const { return gDB().gCnn.statementLog(); }
    // A TA_CONFIGURACION row of the main database.
    void config(const QString& clave, const QVariant& valor, const QString& grupo = QStringLiteral("DATOS"),
                const QVariant& valorAux = QVariant());

    testsupport::ScratchDir dir_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
};


// Answers every message box with the same answer (for failures whose texts
// belong to the data layer); restores the previous handler when it goes.
class RespondeSiempre : public prompt::Handler {
public:
    explicit RespondeSiempre(int respuesta) : respuesta_(respuesta), anterior_(prompt::handler())
    {
        prompt::setHandler(this);
    }
    ~RespondeSiempre() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int, const QString&) override
    {
        textos << text;
        return respuesta_;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return QString();
    }
    [[noreturn]] void endProgram(int code) override { throw prompt::ProgramEnded(code); }
    QStringList textos;

private:
    int respuesta_;
    prompt::Handler* anterior_;
};
