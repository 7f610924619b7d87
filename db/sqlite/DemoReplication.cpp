// Demo content of replication: two points of sale, each its own server and
// database beside the demo ("(sqlite)\tpv1" TPV1 and "(sqlite)\tpv2" TPV2,
// holding a copy of the shop's master tables), listed in V_TA_TPV, and the
// group settings that send articles, their prices, categories, brands and
// units to the group company's database the generator already wrote
// ("(sqlite)\grupo" GRUPO). Saving an article then replicates for real, with
// the category, brand and unit it refers to.
#include "db/sqlite/DemoGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/vb/VbError.h"

namespace dbschema::demo {

namespace {

struct Terminal {
    const char* codigo;
    const char* descripcion;
    const char* carpeta;   // server sub-folder of the data folder
    const char* base;
    bool exceptoPrecios;
};

constexpr Terminal kTerminales[] = {
    {"1", "CAJA MOSTRADOR", "tpv1", "TPV1", false},
    {"2", "SUCURSAL NORTE", "tpv2", "TPV2", true},
};

// Master tables a point of sale starts with, copied from the main database.
constexpr const char* kCopiadas[] = {"TA_USUARIOS", "V_TA_RUBROS", "V_TA_TIPOARTICULO", "V_TA_UNIDAD", "V_TA_FAMILIAS",
                                     "MA_CUENTAS", "V_MA_PRECIOSCAB", "V_MA_ARTICULOS", "V_MA_PRECIOS", "S_TA_EQUIV"};

QString literal(const QString& s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void creaTerminal(const QString& mainPath, const QString& path)
{
    createDatabase(path, Kind::Main);
    sqlite3* db = openDatabase(path, false);
    try {
        exec(db, QStringLiteral("ATTACH DATABASE %1 AS origen").arg(literal(mainPath)));
        exec(db, QStringLiteral("BEGIN"));
        for (const char* t : kCopiadas)
            exec(db, QStringLiteral("INSERT INTO main.%1 SELECT * FROM origen.%1").arg(QLatin1String(t)));
        exec(db, QStringLiteral("COMMIT"));
        exec(db, QStringLiteral("DETACH DATABASE origen"));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace

void writeReplication(DemoContext& ctx)
{
    const QDir data(ctx.options.dataFolder);
    const QString mainPath = ctx.summary.mainPath;
    QStringList filas;
    for (const Terminal& t : kTerminales) {
        const QString path = data.filePath(QStringLiteral("%1/%2.db").arg(QLatin1String(t.carpeta), QLatin1String(t.base)));
        if (QFileInfo::exists(path)) {
            if (!ctx.options.force)
                throw vb::VbError(vb::ErrInfo{5, QStringLiteral("La base de datos %1 ya existe; use --force para reemplazarla")
                                                     .arg(QDir::toNativeSeparators(path)),
                                              QString(), QString(), 0});
            QFile::remove(path);
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        ctx.createdFiles << path;
        creaTerminal(mainPath, path);
        filas << QStringLiteral("(%1, %2, %3, %4, %4, 0, 0, %5)")
                     .arg(literal(storedCode(QString::fromLatin1(t.codigo), 25)), literal(QString::fromLatin1(t.descripcion)),
                          literal(QStringLiteral("(sqlite)\\") + QString::fromLatin1(t.carpeta)),
                          literal(QString::fromLatin1(t.base)), t.exceptoPrecios ? QStringLiteral("1") : QStringLiteral("NULL"));
    }

    sqlite3* db = openDatabase(mainPath, false);
    try {
        exec(db, QStringLiteral("BEGIN"));
        exec(db, QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, INTERNET, BAJA, "
                                "OL_ExceptoPrecios) VALUES ")
                     + filas.join(QStringLiteral(", ")));
        exec(db, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
                                "('GRP_Deshabilitado', 'DATOS', '0', NULL), "
                                "('GRP_Tablas', 'DATOS', '', '|V_MA_ARTICULOS|V_MA_PRECIOS|V_TA_RUBROS|V_TA_TIPOARTICULO|V_TA_UNIDAD|'), "
                                "('GRP_Tipos', 'DATOS', '110', NULL), "
                                "('GRP_User', 'DATOS', %1, NULL)")
                     .arg(literal(QString::fromLatin1(kGroupDbName))));
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace dbschema::demo
