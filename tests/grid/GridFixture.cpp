/*
 * Gives grid tests a scratch data folder with its own databases and the means to check what a test
 * produced. SetUp points the data folder variable at the scratch folder and drops the shared
 * instances, so creaGrupo and creaDemo, which both write through creaBase, must run after it and
 * before abre connects to their files. TearDown undoes the shared state. Apart from the fixture,
 * leeXlsx reads a workbook back through a Python process, and AvisosGrabados takes the place of
 * the message box handler while it lives.
 */
#include "GridFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>

#include "db/sqlite/DbSchema.h"
#include "support/db/BaseEmbebida.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/suitelib/ClsSistema.h"
#include "startup/config/ModGlobal.h"
#include "ui/Dll_Display.h"

void GridTest::SetUp()
{
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    // The variable is set before the resets, so an instance rebuilt from here on finds the scratch
    // folder in the environment.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    exportexcel::reset();
}

void GridTest::TearDown()
{
    // An empty handler removes whatever a test installed, so it can't reach the next test.
    ClsSistema::setShellHandler({});
    ui::resetCartel();
    exportexcel::reset();
    ReiniciaInstanciasDB();
    qputenv("KELO_DATADIR", datadirAnterior_);
}

void GridTest::creaBase(const QString& carpeta, const QString& nombre, bool grupo, const QStringList& sql)
{
    // SQLite creates a missing database file but not a missing folder, so the folder comes first.
    // mkpath also succeeds when it already exists.
    QDir().mkpath(dir_.file(carpeta));
    const QString ruta = dir_.file(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".db"));
    dbschema::createDatabase(ruta, grupo ? dbschema::Kind::Group : dbschema::Kind::Main);
    testsupport::ejecutaSqlite(ruta, sql);
}

void GridTest::creaGrupo(int reservas)
{
    // Article codes are right-aligned in 25 characters: "1" becomes 24 blanks and a 1. Warehouse
    // codes take 4, as in '   9'. Lookups must use the same padding to match.
    QStringList sql{
        QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('%1', 'Tornillo', 'UN')")
            .arg(QStringLiteral("1"), 25),
        QStringLiteral("INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   9', 'Depósito del grupo')"),
    };
    // One arg call fills every %1, so i = 3 gives ID 3, quantity 3, 'Cliente 3' and the date
    // 2024-03-04. With 0 reservations the loop adds nothing.
    for (int i = 1; i <= reservas; ++i)
        sql << QStringLiteral("INSERT INTO V_MV_RESERVAS (ID, FECHA, IDARTICULO, IDDEPOSITO, CANTIDAD, NOMBRE, TC) "
                              "VALUES (%1, '%2', '%3', '   9', %1, 'Cliente %1', 'NP')")
                   .arg(i)
                   .arg(QDate(2024, 3, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd 00:00:00")))
                   .arg(QStringLiteral("1"), 25);
    // IDs 1001 and 1002 stay clear of the first loop's as long as reservas is at most 1000. With
    // the default 25, a statement without the article filter would find 27 rows.
    for (int i = 1; i <= 2; ++i)
        sql << QStringLiteral("INSERT INTO V_MV_RESERVAS (ID, FECHA, IDARTICULO, IDDEPOSITO, CANTIDAD, NOMBRE, TC) "
                              "VALUES (%1, '2024-05-01 00:00:00', '%2', '   9', 1, 'Otro', 'NP')")
                   .arg(1000 + i)
                   .arg(QStringLiteral("2"), 25);
    creaBase(QStringLiteral("grupo"), QStringLiteral("GRUPO"), true, sql);
}

void GridTest::creaDemo()
{
    // The two GRP_ settings lead to the database creaGrupo makes. The article is 'Tornillo local'
    // here and 'Tornillo' there, so a description tells which database was read. The voucher and
    // its item share TC, IDCOMPROBANTE and IdComplemento; 8 ordered less 3 delivered leaves 5
    // pending.
    creaBase(QStringLiteral("demo"), QStringLiteral("DEMO"), false,
             {
                 QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRP_Server', 'DATOS', "
                                "'(sqlite)\\grupo')"),
                 QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRP_Base', 'DATOS', 'GRUPO')"),
                 QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('%1', "
                                "'Tornillo local', 'UN')")
                     .arg(QStringLiteral("1"), 25),
                 QStringLiteral("INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   1', 'Central')"),
                 QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, FECHA, CUENTA, NOMBRE, "
                                "IdDeposito, REPARTO, ANULADA) VALUES ('NP', '00010000001AX', 0, '2024-04-02 00:00:00', "
                                "'C1', 'Cliente reparto', '   1', 1, 0)"),
                 QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, "
                                "DESCRIPCION, CANTIDAD, CANTIDADENTREGADA) VALUES ('NP', '00010000001AX', 0, 1, '%1', "
                                "'Tornillo', 8, 3)")
                     .arg(QStringLiteral("1"), 25),
             });
}

DB_Dll& GridTest::abre(const QString& servidor, const QString& base)
{
    return testsupport::abreGDB(servidor, base);
}

QJsonObject leeXlsx(const QString& ruta)
{
    // Cells with neither value nor style are left out. Colours that are not plain RGB, such as
    // theme colours, come back as null, and so does a fill that is not solid. Dates become ISO
    // text, since JSON has no date type.
    static const char* kScript = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def color(c):
    try:
        return c.rgb if c is not None and c.type == 'rgb' else None
    except Exception:
        return None
out = {"sheets": len(wb.worksheets), "autofilter": ws.auto_filter.ref, "view": ws.sheet_view.view or "normal",
       "widths": {k: v.width for k, v in ws.column_dimensions.items()}, "cells": {}}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        v = c.value
        if hasattr(v, 'isoformat'):
            v = v.isoformat()
        out["cells"][c.coordinate] = {"v": v, "fmt": c.number_format, "b": bool(c.font.b),
            "color": color(c.font.color), "size": c.font.sz,
            "fill": color(c.fill.fgColor) if c.fill.fill_type == 'solid' else None,
            "border": c.border.left.style}
print(json.dumps(out, default=str))
)PY";
    QProcess p;
    // The arguments go as a list without a shell, so blanks in the path need no quoting; the
    // script sees the path as sys.argv[1].
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), ruta});
    p.waitForFinished(60000);
    const QByteArray salida = p.readAllStandardOutput();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. Output that isn't JSON ends as an empty object.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(salida).object();
}

// The handler in force is saved before this one replaces it. Nested recorders must therefore end
// in reverse order, or an outer one's restore is undone.
AvisosGrabados::AvisosGrabados(int r) : respuesta(r), anterior(prompt::installedHandler())
{
    prompt::setHandler(this);
}

AvisosGrabados::~AvisosGrabados()
{
    prompt::setHandler(anterior);
}

// The four lists grow together, so one index describes one message in all of them.
int AvisosGrabados::msgBox(const QString& text, int style, const QString& title)
{
    textos << text;
    estilos << style;
    titulos << title;
    conCartel << (gCartel().ventana() != nullptr);
    return respuesta;
}
