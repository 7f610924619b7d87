// Helpers shared by the benchmarks of the stock card window.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <cstdio>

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
