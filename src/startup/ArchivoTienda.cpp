#include "startup/ArchivoTienda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "platform/ado/sqlite/SqliteEngine.h"

namespace {

QString noEsTienda(const QString& archivo, const QString& porque)
{
    return QStringLiteral("El archivo %1 no es una base de datos de KELO GESTION: %2.")
        .arg(QDir::toNativeSeparators(archivo), porque);
}

// The tables of `tablas` the file does not hold (names compared without
// regard to case); nullopt when the file could not be read (another program
// holds it, say): that is told where it is met, not as a file that is no shop.
std::optional<QStringList> faltantes(const QString& archivo, const QStringList& tablas)
{
    sqlite3* db = nullptr;
    const int abierta = sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    struct Cierra {
        sqlite3* db;
        ~Cierra() { sqlite3_close(db); }
    } cierra{db};
    if (abierta != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(db, ado::SqliteEngine::busyTimeoutMs());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')", -1, &st, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    QStringList hay;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        hay << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    QStringList r;
    for (const QString& t : tablas)
        if (!hay.contains(t.toUpper()))
            r << t;
    return r;
}

} // namespace

const QStringList& TablasDeLaTienda()
{
    static const QStringList t{QStringLiteral("TA_CONFIGURACION"), QStringLiteral("TA_USUARIOS"),
                               QStringLiteral("Control_Acceso")};
    return t;
}

std::optional<QString> ArchivoNoEsTienda(DB_Dll& db)
{
    auto* motor = dynamic_cast<ado::SqliteEngine*>(db.gCnn.engine());
    if (!motor || !motor->isOpen() || motor->fileName().isEmpty())
        return std::nullopt;
    const QString archivo = motor->fileName();
    if (QFileInfo(archivo).size() == 0)
        return noEsTienda(archivo, QStringLiteral("está vacío"));
    const std::optional<QStringList> faltan = faltantes(archivo, TablasDeLaTienda());
    if (!faltan || faltan->isEmpty())
        return std::nullopt;
    if (faltan->size() == 1)
        return noEsTienda(archivo, QStringLiteral("le falta la tabla ") + faltan->first());
    QStringList todas = *faltan;
    const QString ultima = todas.takeLast();
    return noEsTienda(archivo, QStringLiteral("le faltan las tablas ") + todas.join(QStringLiteral(", "))
                                   + QStringLiteral(" y ") + ultima);
}
