// A small embedded database with the voucher, print, stock, purchase and
// entry tables the sample forms read, and a report printer over it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/ado/Ado.h"
#include "platform/report/Reporte.h"
#include "support/TestSupport.h"

namespace reporttest {

// The workstation key the fixture's print rows carry.
inline const QString kEquipo = QStringLiteral("caja1|juan");

class ReporteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements (T-SQL, one per element) on the fixture connection.
    void ejecuta(const QStringList& sentencias);
    // Writes a report file into the application folder; returns its path.
    QString escribeReporte(const QString& nombre, const QByteArray& json);
    // Copies a sample form of reports/ into the application folder.
    void copiaFormulario(const QString& nombre);
    // The text pdftotext -layout reads from a PDF.
    static QString textoPdf(const QString& archivo);
    static int paginasPdf(const QString& archivo);
    // Inserts item rows of one voucher into AUX_MV_CPTE.
    void itemsAux(const QString& tc, const QString& id, const QString& usuario, int desde, int cuantos);

    testsupport::ScratchDir dir;
    ado::Connection cn;
    report::ClsReporte rep;
};

} // namespace reporttest
