#include "printing/vouchers/TablasAparte.h"

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/FaultPlan.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace impresion::aparte {

ado::StatementResult crudo(const QString& sql, const QVariantList& valores)
{
    auto& cd = ado::ConnectionAccess::of(gDB().gCnn);
    cd.requireOpen();
    return cd.run(ado::FaultPlan::Op::Any, [&] { return cd.engine->executeBound(sql, valores); });
}

QString nombre(const QString& n)
{
    return gDB().gCnn.engine()->quoteName(n);
}

namespace {

// A column declared with the type of the shop's column, of the same affinity
// (SQLite's rules on the declared type), a text under the program's
// collation, as the program declares its own.
QString declaracionDe(const QString& columna, const QString& declarado)
{
    const QString t = declarado.toUpper();
    if (t.contains(QLatin1String("INT")))
        return columna + QStringLiteral(" INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return columna + QStringLiteral(" TEXT COLLATE ") + QLatin1String(ado::tsql::kTextCollation);
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return columna + QStringLiteral(" BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return columna + QStringLiteral(" REAL");
    return columna + QStringLiteral(" NUMERIC");
}

} // namespace

TablaImpresion DeclaraGemela(const QString& tabla, bool numerada)
{
    const ado::StatementResult r = crudo(QStringLiteral("SELECT name, type, sql FROM main.sqlite_master WHERE type IN ('table', "
                                                        "'view') AND name = ?1 COLLATE NOCASE"),
                                         {tabla});
    if (r.rows.rowCount() != 1)
        throw vb::VbError(ado::missingObject(tabla, QString()));
    TablaImpresion t;
    const QString comoEsta = r.rows.cell(0, 0).toString();
    t.comoEsta = comoEsta;
    t.nombre = nombre(comoEsta);
    t.vista = r.rows.cell(0, 1).toString() == QLatin1String("view");
    const ado::RowSet info = crudo(QStringLiteral("SELECT name, type, pk, (SELECT COUNT(*) FROM pragma_table_info(?1, 'main') WHERE "
                                                  "pk > 0), dflt_value FROM pragma_table_info(?1, 'main') ORDER BY cid"),
                                   {comoEsta})
                                 .rows;
    QStringList declaradas;
    // A view without an ID (allowed where the rows need no number) has none.
    t.numero = t.vista ? QString() : QStringLiteral("rowid");
    bool conId = false;
    for (qsizetype i = 0; i < info.rowCount(); ++i) {
        const QString columna = info.cell(i, 0).toString(), tipo = info.cell(i, 1).toString();
        const QString c = nombre(columna);
        t.columnas << c;
        // What numbers the row: a table's whole-number primary key (its
        // rowid), a view's ID.
        const bool numero = t.vista ? columna.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                                    : info.cell(i, 2).toInt() == 1 && info.cell(i, 3).toInt() == 1
                                          && tipo.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (!numero)
            t.nuevas << c;
        if (numero) {
            conId = true;
            if (t.vista)
                t.numero = c;   // a table's is its rowid
            declaradas << c + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            // What the shop puts in a column a new row is written without
            // (a default is no rule: a row of the build takes it as the
            // shop's would).
            const QVariant porDefecto = info.cell(i, 4);
            declaradas << declaracionDe(c, tipo)
                              + (porDefecto.isNull() ? QString() : QStringLiteral(" DEFAULT (") + porDefecto.toString() + QLatin1Char(')'));
        }
    }
    if (t.vista && !conId && numerada)
        throw vb::VbError(ado::missingColumn(QStringLiteral("ID"), QString()));
    // Declared from the columns alone: none of the shop's rules (a foreign
    // key, a check, NOT NULL, a unique column) goes with them. Those are met
    // where the copy writes into the shop's table, as the build in the shop
    // meets them; here a foreign key would look for its parent among the
    // temporary tables, and a check would refuse a row before the step the
    // shop refuses it at.
    crudo(QStringLiteral("CREATE TEMP TABLE ") + t.nombre + QStringLiteral(" (") + declaradas.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return t;
}

} // namespace impresion::aparte
