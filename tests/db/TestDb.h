// A raw SQLite handle on a database file for the schema and generator tests,
// with the few reads they check.
#pragma once

#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"

namespace dbschema::detail {
std::string script_ext_speed();
}

class Db {
public:
    // create: make the file when it is missing (otherwise it must exist).
    explicit Db(const QString& path, bool create = false) : db_(dbschema::openDatabase(path, create)) {}
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }
    void exec(const QString& sql) { dbschema::exec(db_, sql); }
    // First column of the first row as text; "<null>" for Null, "<none>" without rows.
    QString value(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
        QString out = QStringLiteral("<none>");
        if (sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QStringLiteral("<null>")
                                                           : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    long long number(const QString& sql) { return value(sql).toLongLong(); }
    // Names of the schema's objects of one type ("table", "view", ...), upper case.
    QStringList names(const QString& type)
    {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray q = QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' ORDER BY name").arg(type).toUtf8();
        sqlite3_prepare_v2(db_, q.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_;
};

// Takes a database of schema version 5 back to how version 4 left it: the
// narrower indexes of the movements by article and date and of the items by
// article and voucher type in place of the stock card's (measured when the
// database keeps measures), no index of the accounts' trimmed codes nor of
// the size/colour children's stock, and no flat form of the balance view.
inline void comoVersion4(Db& db)
{
    db.exec("DROP INDEX IX_MV_STOCK_FICHA; DROP INDEX IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE; "
            "DROP INDEX IX_V_MV_CPTE_REPARTO_PENDIENTE; DROP INDEX IX_MA_CUENTAS_CODIGO_RECORTADO; DROP INDEX IX_STK_STOCK_HIJOS; "
            "DROP INDEX IX_STK_STOCK_DEPOSITO; "
            "DROP VIEW Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana; "
            "DROP TRIGGER TR_MV_STOCK_CODIGOS; DROP TRIGGER TR_MV_STOCK_CODIGOS_UPDATE; DROP TABLE STK_MV_CODIGOS; "
            "CREATE INDEX IX_MV_STOCK_ARTICULO_FECHA ON MV_STOCK (IDARTICULO, FECHA); "
            "CREATE INDEX IX_V_MV_CPTEINSUMOS_ARTICULO ON V_MV_CPTEINSUMOS (IDARTICULO, TC); "
            "UPDATE SCHEMA_VERSION SET VERSION = 4");
    // The size/colour stock view as version 4 wrote it.
    db.exec(QString::fromStdString(dbschema::detail::script_ext_speed()));
    if (db.value("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'") == "1")
        db.exec("ANALYZE IX_MV_STOCK_ARTICULO_FECHA; ANALYZE IX_V_MV_CPTEINSUMOS_ARTICULO");
}
