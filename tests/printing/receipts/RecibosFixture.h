// Fixture of the receipt and payment print-data tests: a company database
// DEMO on the embedded engine (server "(sqlite)\demo") in a scratch data
// folder, with a chart of accounts holding one account per means of payment,
// one bank, the retention accounts of TA_CUENTASIVA and the voucher types;
// gDB() open on it, workstation key "CAJA1|ANA", two configured decimals,
// TEMP pointing at the scratch folder (ZKERR.LOG lands there).
#pragma once

#include <gtest/gtest.h>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include "support/TestSupport.h"

class RecibosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Statements run on the database through the open connection.
    void ejecuta(const QStringList& sql);
    // A sales (V_MV_CPTE) or purchase (C_MV_CPTE) document.
    void documento(const QString& tabla, const QString& tc, const QString& clave, const QString& fecha,
                   const QString& importe, const QString& cuenta = QStringLiteral("C001"));
    // An application of `origen` (tco + 13-character key) printed with the voucher.
    void aplicacion(const QString& tcPrint, const QString& clavePrint, const QString& tco, const QString& claveOrigen,
                    const QString& importe, const QString& cuenta = QStringLiteral("C001"),
                    const QString& tc = QString(), const QString& clave = QString());
    // An entry line of the voucher; `extra` adds columns (name -> SQL literal).
    void asiento(const QString& tc, const QString& clave, const QString& cuenta, const QString& importe,
                 const QString& debeHaber, const QMap<QString, QString>& extra = {});

    // Builds the print data of the voucher; returns the formula list.
    QStringList genera(const QString& tc, const QString& clave, const QString& cuenta = QString(),
                       int itemsPorPagina = -1, int copias = 1);
    // The workstation's rows in insert order, the given columns joined by "|" (Null "NULL").
    QStringList filas(const QString& columnas) const;
    QStringList log() const;
    QString zkerr() const;

    testsupport::ScratchDir dir_;
    QString base_;   // the database file the rows are read from
    QByteArray datadirAnterior_, tempAnterior_;
};
