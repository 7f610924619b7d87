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

// "A", "A y B", "A, B y C".
QString enumera(QStringList nombres)
{
    if (nombres.size() < 2)
        return nombres.value(0);
    const QString ultimo = nombres.takeLast();
    return nombres.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
}

// Closes the file's handle however the reading ends.
struct Archivo {
    sqlite3* db = nullptr;
    ~Archivo() { sqlite3_close(db); }
};

// The names of the first column of a statement's rows, in upper case;
// nullopt when it could not be read.
std::optional<QStringList> nombres(sqlite3* db, const char* sql, const QString& parametro = QString())
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    const QByteArray valor = parametro.toUtf8();
    if (!parametro.isNull())
        sqlite3_bind_text(st, 1, valor.constData(), int(valor.size()), SQLITE_STATIC);
    QStringList r;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return r;
}

// What the file lacks of the shop's tables and their columns (names compared
// without regard to case): empty for a shop; nullopt when the file could not
// be read (another program holds it, say): that is told where it is met, not
// as a file that is no shop.
std::optional<QStringList> faltantes(const QString& archivo)
{
    Archivo a;
    const int abierta = sqlite3_open_v2(QFile::encodeName(archivo).constData(), &a.db, SQLITE_OPEN_READONLY, nullptr);
    if (abierta != SQLITE_OK)
        return std::nullopt;
    sqlite3_busy_timeout(a.db, ado::SqliteEngine::busyTimeoutMs());
    const std::optional<QStringList> hay
        = nombres(a.db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
    if (!hay)
        return std::nullopt;
    QStringList tablas;
    QStringList columnas;
    for (const TablaDeLaTienda& t : TablasDeLaTienda()) {
        if (!hay->contains(t.nombre.toUpper())) {
            tablas << t.nombre;
            continue;
        }
        const std::optional<QStringList> tiene = nombres(a.db, "SELECT name FROM pragma_table_info(?1)", t.nombre);
        if (!tiene)
            return std::nullopt;
        QStringList faltan;
        for (const QString& c : t.columnas)
            if (!tiene->contains(c.toUpper()))
                faltan << c;
        if (faltan.size() == 1)
            columnas << QStringLiteral("a la tabla %1 le falta la columna %2").arg(t.nombre, faltan.first());
        else if (!faltan.isEmpty())
            columnas << QStringLiteral("a la tabla %1 le faltan las columnas %2").arg(t.nombre, enumera(faltan));
    }
    QStringList r;
    if (tablas.size() == 1)
        r << QStringLiteral("le falta la tabla ") + tablas.first();
    else if (!tablas.isEmpty())
        r << QStringLiteral("le faltan las tablas ") + enumera(tablas);
    return r + columnas;
}

} // namespace

const QVector<TablaDeLaTienda>& TablasDeLaTienda()
{
    // The settings: read by key (Cfg), written by key and group (GrabaDfg).
    // The users: the administrator check, the password and user check, and
    // the user's business unit, price class and pro-forma right of the
    // preloaded settings. The access record: the row written at each start.
    static const QVector<TablaDeLaTienda> t{
        {QStringLiteral("TA_CONFIGURACION"),
         {QStringLiteral("CLAVE"), QStringLiteral("GRUPO"), QStringLiteral("VALOR"), QStringLiteral("VALORAUX"),
          QStringLiteral("PoliticaNegocio")}},
        {QStringLiteral("TA_USUARIOS"),
         {QStringLiteral("NOMBRE"), QStringLiteral("SISTEMA"), QStringLiteral("Password"), QStringLiteral("Administrador"),
          QStringLiteral("UNegocio"), QStringLiteral("CLASEPUSA"), QStringLiteral("verproforma")}},
        {QStringLiteral("Control_Acceso"),
         {QStringLiteral("Maquina"), QStringLiteral("Usuario"), QStringLiteral("Formulario"), QStringLiteral("Tarea"),
          QStringLiteral("Ingreso"), QStringLiteral("NombreUsuario")}},
    };
    return t;
}

std::optional<QString> ArchivoNoEsTienda(const QString& archivo)
{
    if (QFileInfo(archivo).size() == 0)
        return noEsTienda(archivo, QStringLiteral("está vacío"));
    const std::optional<QStringList> faltan = faltantes(archivo);
    if (!faltan || faltan->isEmpty())
        return std::nullopt;
    return noEsTienda(archivo, faltan->join(QStringLiteral("; ")));
}

std::optional<QString> ArchivoNoEsTienda(DB_Dll& db)
{
    auto* motor = dynamic_cast<ado::SqliteEngine*>(db.gCnn.engine());
    if (!motor || !motor->isOpen() || motor->fileName().isEmpty())
        return std::nullopt;
    return ArchivoNoEsTienda(motor->fileName());
}
