// Helpers shared by the benchmarks of the stock card window.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string>

#include "data/DB_Dll.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"

namespace benchcomun {

// gDB() on the embedded database `base` of `servidor`, login and password
// the database's name, as an administrator, with ANA logged in.
inline DB_Dll& abreGDB(const QString& servidor, const QString& base)
{
    DB_Dll& db = gDB();
    db.gServidor = servidor;
    db.gDBName = base;
    db.gUsuario = base;
    db.gUserPassWord = base;
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    db.gEsAdmin = true;
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    return db;
}

// The statements run by the embedded engine alone: each opened as a
// recordset and every field of every row read. Returns the values read.
inline long leeSentencias(ado::Connection& cn, const QStringList& sentencias)
{
    long valores = 0;
    for (const QString& sql : sentencias) {
        ado::Recordset rs;
        rs.Open(sql, cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        if (rs.State() != ado::adStateOpen)
            continue;
        const int n = rs.fields().Count();
        while (!rs.Eof()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(rs(i).Value());
            valores += n;
            rs.MoveNext();
        }
        rs.Close();
    }
    return valores;
}

// Every cell of every row of a table the program filled (a result list or
// grid: anything with a row count, a column count and Texto(row, column)),
// cells joined by tabs, rows ended by a line feed: the text a benchmark
// compares with its reference's.
template <class Tabla, class Filas, class Columnas>
std::string volcado(const Tabla& t, Filas filas, Columnas columnas)
{
    std::string out;
    const int nf = (t.*filas)();
    const int nc = (t.*columnas)();
    for (int r = 0; r < nf; ++r) {
        for (int c = 0; c < nc; ++c) {
            if (c)
                out += '\t';
            out += t.Texto(r, c).toStdString();
        }
        out += '\n';
    }
    return out;
}

// The program's main: the benchmarks on the offscreen platform (unless one is
// set); any message box shown is a failure of the run and is reported.
inline int corre(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prompt::ScriptedPrompt sinMensajes;   // any message box would be a failure of the run
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!sinMensajes.messages().isEmpty())
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(sinMensajes.messages().join(QStringLiteral(" | "))));
    return 0;
}

} // namespace benchcomun
