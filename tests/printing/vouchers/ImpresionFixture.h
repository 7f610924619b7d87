// Fixture of the voucher print-data tests: a company database DEMO on the
// embedded engine in a scratch data folder, opened as the shared gDB(), with
// helpers to write vouchers and read back the print rows of this workstation.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <QVariant>

#include "data/DB_Dll.h"
#include "support/TestSupport.h"

// A statement of the engine's own SQL on the shared connection, past the
// T-SQL rewrite and the statement log; its first value.
QVariant crudo(const QString& sql);

class ImpresionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the open database (no statement log kept for them).
    void sql(const QStringList& sentencias);
    void sql(const QString& sentencia) { sql(QStringList{sentencia}); }
    void cfg(const QString& clave, const QString& valor, const QString& valorAux = QString());
    // A voucher header: type, 13-character key, date "yyyy-MM-dd HH:mm:ss", amount.
    void cabecera(const QString& tc, const QString& id, double importe, const QString& fecha = QStringLiteral("2024-11-30 10:00:00"),
                  const QString& extra = QString(), const QString& extraValores = QString());
    // An item line with the given columns (names) and SQL values.
    void item(const QString& tc, const QString& id, const QString& columnas, const QString& valores);
    void observacion(const QString& tc, const QString& id, const QString& tipo, const QString& texto,
                     const QString& importe = QStringLiteral("NULL"), const QString& sinIva = QStringLiteral("NULL"));

    // Builds the voucher the way the printing road asks for it.
    void imprime(const QString& tc, const QString& id, short lineas = 3);
    // The workstation's print rows, in ID order, each as the listed columns joined by "|" (Null as NULL).
    QStringList filas(const QString& columnas = QStringLiteral("TIPO"), const QString& donde = QString()) const;
    QStringList consulta(const QString& select) const;
    QString clave() const;
    QStringList log() const { return gDB().gCnn.statementLog(); }

    testsupport::ScratchDir dir_;
    QByteArray datadirAnterior_;
};
