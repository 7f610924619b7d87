// Helpers shared by the benchmarks: where their databases live, the shared
// data-access object on one of them, the text of a filled list or grid, and
// the program's main on the offscreen platform.
#pragma once

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"

namespace benchcomun {

// The folder the benchmarks keep their generated databases in: the build
// folder's bench-data (KELO_BENCH_DATOS, set by bench/CMakeLists.txt), or
// $KELO_BENCH_DIR.
inline QString carpetaDatos()
{
    const QString propia = qEnvironmentVariable("KELO_BENCH_DIR");
    return propia.isEmpty() ? QStringLiteral(KELO_BENCH_DATOS) : propia;
}

// A file of the source tree (KELO_SOURCE_DIR, set by bench/CMakeLists.txt).
inline QString fuente(const QString& relativo)
{
    return QStringLiteral(KELO_SOURCE_DIR) + QLatin1Char('/') + relativo;
}

// The windows drawn and every pending event handled, as they are when the
// user acts on a window that has been on screen a moment.
inline void asienta()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The large demo shop (1,000,000 movements, article 1 with 100,000): its
// data folder, generated there the first time.
inline QString tiendaGrande()
{
    const QString carpeta = carpetaDatos() + QStringLiteral("/large");
    if (!QFile::exists(carpeta + QStringLiteral("/demo/DEMO.db"))) {
        QDir().mkpath(carpeta);
        dbschema::DemoOptions o;
        o.dataFolder = carpeta;
        o.size = QStringLiteral("large");
        o.until = QDate(2025, 12, 31);
        const dbschema::DemoSummary s = dbschema::generateDemo(o);
        std::fprintf(stderr, "generated %lld movements in %s\n", s.movements, qPrintable(carpeta));
    }
    return carpeta;
}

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

// A line of the process's status (/proc/self/status) in kB: "RssAnon" (the
// heap and the stacks) or "RssFile" (the mapped database file and the code
// of the libraries read so far); 0 when it cannot be read.
inline long estadoKb(const char* clave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefijo = QByteArray(clave) + ':';
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(prefijo))
            return linea.mid(prefijo.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The filled movement card as text: every cell of every row, then the
// per-warehouse panel's rows.
inline std::string volcadoFicha(FrmTarsel& form)
{
    const ListaResultado& l = form.Motor().Lista1();
    std::string out = volcado(l, &ListaResultado::CantidadFilas, &ListaResultado::CantidadColumnas);
    for (const FilaPanel& f : form.Motor().Panel()) {
        out += "panel";
        for (const QString& t : f.celdas)
            out += '\t' + t.toStdString();
        out += '\n';
    }
    return out;
}

// The program's main: `cuerpo` on the offscreen platform (unless one is set);
// a message box shown is a failure of the run. Returns the exit code: 0, or
// 1 when a message box was shown (a difference from a reference ends the
// program before, with 1).
inline int corre(int argc, char** argv, const std::function<void()>& cuerpo)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prompt::ScriptedPrompt sinMensajes;   // any message box would be a failure of the run
    cuerpo();
    if (!sinMensajes.messages().isEmpty()) {
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(sinMensajes.messages().join(QStringLiteral(" | "))));
        return 1;
    }
    return 0;
}

} // namespace benchcomun
