// Fixture of the stock card tests: a scratch data folder with a company
// database KELO built on the real schema (and, when asked, the group
// company's database GRUPO in the sub-folder grupo), the shared objects reset
// around every test, and gDB() open on KELO.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>

#include "data/DB_Dll.h"
#include "support/TestSupport.h"

class FichaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements straight on a database file of the scratch folder.
    void ejecuta(const QString& archivo, const QStringList& sql);
    void ejecutaKelo(const QStringList& sql) { ejecuta(QStringLiteral("KELO.db"), sql); }
    // The group database (grupo/GRUPO.db) and the settings that point at it.
    void creaGrupo(const QStringList& sql);
    // gDB() on KELO as the user ANA; the statement log starts empty.
    DB_Dll& abre();
    QStringList log() const { return gDB().gCnn.statementLog(); }
    // The log without the lines that start with a prefix.
    QStringList logSin(const QString& prefijo) const;

    // Article 7 (unit UN) with its movements, article 8 with others, the
    // reasons, a supplier, warehouses 1, 2 and 9.
    void cargaMovimientos();

    testsupport::ScratchDir dir_;
    QByteArray datadirAnterior_;
};

// The stored form of a code of digits (right-aligned with blanks).
QString cod(const QString& c, int ancho);

class FrmTarsel;
// The card of article 7 (FichaTest::cargaMovimientos) listed, its sale's
// invoice FC 000200000123B selected.
void conFacturaElegida(FrmTarsel& f);

