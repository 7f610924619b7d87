// Fixture of the code search box tests: the real schema of a company
// database (KELO) in a scratch data folder of the embedded engine, a host
// form with one code field, and a search box over it whose chosen codes are
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "codesearch/BusquedaCodigo.h"
#include "support/TestSupport.h"

class BusquedaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The connection string the host hands over (as the data-access object builds it).
    static QString cadena(const QString& base = QStringLiteral("KELO"));
    // Runs statements straight on the database file (SQLite).
    void ejecuta(const QStringList& sql);
    // First column of the first row, read straight from the file; a null
    // QVariant when there is no row.
    QVariant valor(const QString& sql);
    // Every row of a one-column query, as texts.
    QStringList columna(const QString& sql);

    // Sets the connection string and configures the box for the table; the
    // statement log starts empty afterwards.
    bool prepara(const QString& tabla);
    QStringList log() { return box->conexion().statementLog(); }
    void limpiaLog() { box->conexion().clearStatementLog(); }
    // The lines of the result list.
    QStringList lineas() const;

    testsupport::ScratchDir dir_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<QWidget> form;
    QLineEdit* campo = nullptr;
    BusquedaCodigo* box = nullptr;
    QStringList elegidos;   // codigo at each CodigoElegido
};

// A description, 50 blanks and a code: the line the list shows.
QString linea(const QString& descripcion, const QString& codigo);

