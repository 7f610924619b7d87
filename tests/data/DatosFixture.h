// Fixture of the data-access tests: a scratch data folder for the embedded
// engine with a small database KELO, and the shared instances reset around
// every test.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <memory>

#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/ado/FaultPlan.h"
#include "support/TestSupport.h"

class DatosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates <folder>/<nombre>.db and runs the statements (the suite's
    // T-SQL) on it through the embedded engine. Returns the file's path.
    QString creaBase(const QString& nombre, const QStringList& tsql, const QString& carpeta = QString());
    // The database KELO with the tables the tests read.
    void creaKelo();
    // Adds to KELO the audit and error tables and the access record
    // (V_MV_CPTEACCIONES, AUX_ERR, Control_Acceso).
    void creaTablasAuditoria();
    // TEMP, where ReportaError keeps ZKERR.LOG, a folder of the test's own (tmp_).
    void temporalPropio();
    // KELO with the audit tables, and a TEMP of the test's own: for the
    // routines that run scripts.
    void creaKeloParaScripts();
    // gDB() opened on the embedded server "(sqlite)", database KELO; the
    // statement log starts empty.
    DB_Dll& abreKelo(bool esAdmin = true);
    QStringList log(DB_Dll& db) const { return db.gCnn.statementLog(); }
    // One value read straight from the database (first column, first row).
    QVariant valor(const QString& sql);

    testsupport::ScratchDir dir_;
    QByteArray datadirAnterior_;
    testsupport::ScratchDir tmp_;
    std::unique_ptr<testsupport::EnvScope> temp_;
};

// The error a connection string or a statement gives (statement empty: the opening's).
vb::VbError errorDe(const QString& cadena, const QString& sentencia);
// The text the library's error service (ClsUtiles::AvisaError) shows for an error.
QString textoAvisaError(const vb::VbError& e, const QString& rutina);

// Texts in test failures as text.
