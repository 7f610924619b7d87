// Fixture of the grid tests: a scratch data folder for the embedded engine
// with the group company's database (server "(sqlite)\grupo", database
// GRUPO) holding reservations, and the company database (server
// "(sqlite)\demo", database DEMO) whose settings point at it; the shared
// instances reset around every test. Spreadsheets are read back with
// python3 + openpyxl.
#pragma once

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QStringList>

#include "data/DB_Dll.h"
#include "platform/prompt/Prompt.h"
#include "support/TestSupport.h"

class GridTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates <data>/<carpeta>/<nombre>.db with the schema of its kind and
    // runs the statements on it.
    void creaBase(const QString& carpeta, const QString& nombre, bool grupo, const QStringList& sql);
    // The group database with `reservas` reservations of article 1 in warehouse 9
    // (IDs 1..n, CANTIDAD = ID, FECHA 01/03/2024 + ID days, NOMBRE "Cliente <ID>")
    // and two of article 2.
    void creaGrupo(int reservas = 25);
    // The company database DEMO: settings GRP_Server / GRP_Base, article 1
    // and warehouse 9, and a pending distribution of article 1.
    void creaDemo();
    DB_Dll& abre(const QString& servidor, const QString& base);
    QStringList log() const { return gDB().gCnn.statementLog(); }

    testsupport::ScratchDir dir_;
    QByteArray datadirAnterior_;
};

// Cells, number formats, fonts, fills and widths of the first sheet of an
// .xlsx file, as openpyxl reads them:
// {"sheets": n, "autofilter": "A1:C1", "view": "normal" / "pageLayout", "widths": {"A": 12.0},
//  "cells": {"A1": {"v": ..., "fmt": "...", "b": true, "color": "FFFF0000",
//            "size": 16, "fill": "FF0000FF", "border": "thin"}}}
QJsonObject leeXlsx(const QString& ruta);


// Message boxes whose texts a test cannot know beforehand (a workbook's name
// holds the time it was made): each one is kept, with its style and title,
// and answered with `respuesta`. Installed for its lifetime.
struct AvisosGrabados : prompt::Handler {
    explicit AvisosGrabados(int respuesta = prompt::vbOK);
    ~AvisosGrabados() override;
    QStringList textos;
    QList<int> estilos;
    QStringList titulos;
    QList<bool> conCartel;   // the notice window was still open behind the message
    int respuesta;
    prompt::Handler* anterior;

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString&, const QString&, const QString&, bool*) override { return QString(); }
    [[noreturn]] void endProgram(int) override { throw prompt::ProgramEnded(0); }
};
