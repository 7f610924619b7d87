#include "printing/vouchers/FormaCopia.h"

#include "platform/ado/sqlite/TsqlLexer.h"

namespace impresion {

namespace {

using aparte::crudo;

// The program's own index on the print table (db/sqlite/ext_vouchers.sql):
// by its name, not unique, not partial, on exactly these columns.
const QString kIndicePropio = QStringLiteral("IX_AUX_MV_CPTE_USUARIO");
const QString kColumnasPropias = QStringLiteral("USUARIO,TC,IDCOMPROBANTE,IDCOMPLEMENTO");

// The triggers of the table: whether there are any, and whether one of them
// sees a change (an UPDATE trigger; a view's INSTEAD OF UPDATE too).
struct Disparadores {
    bool alguno = false, deCambio = false;
};
Disparadores disparadores(const QString& tabla)
{
    namespace lex = ado::tsql::lex;
    Disparadores d;
    const ado::RowSet r = crudo(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE "
                                               "NOCASE"),
                                {tabla})
                              .rows;
    for (qsizetype i = 0; i < r.rowCount(); ++i) {
        d.alguno = true;
        // The event is among the words before ON: CREATE [TEMP] TRIGGER
        // [IF NOT EXISTS] name [BEFORE|AFTER|INSTEAD OF] event [OF columns] ON.
        const lex::Seq s = lex::parse(r.cell(i, 0).toString());
        for (int k = lex::nextSig(s, 0); k >= 0 && !s[k].isWord("ON"); k = lex::nextSig(s, k + 1))
            if (s[k].isWord("UPDATE"))
                d.deCambio = true;
    }
    return d;
}

// An index of the table besides the program's own: a unique one (the
// table's own UNIQUE constraints too) or a partial one may refuse a row at
// one step and not at another, and an index on an expression evaluates it.
bool hayIndicesAjenos(const QString& tabla)
{
    const ado::RowSet indices = crudo(QStringLiteral("SELECT l.name, l.\"unique\", l.partial, (SELECT group_concat(upper(coalesce(i.name, "
                                                     "'')), ',') FROM (SELECT name FROM pragma_index_info(l.name, 'main') ORDER BY "
                                                     "seqno) AS i) FROM pragma_index_list(?1, 'main') AS l"),
                                      {tabla})
                                    .rows;
    for (qsizetype i = 0; i < indices.rowCount(); ++i) {
        const bool propio = indices.cell(i, 0).toString().compare(kIndicePropio, Qt::CaseInsensitive) == 0
                            && indices.cell(i, 1).toLongLong() == 0 && indices.cell(i, 2).toLongLong() == 0
                            && indices.cell(i, 3).toString() == kColumnasPropias;
        if (!propio)
            return true;
    }
    return false;
}

} // namespace

FormaCopia FormaDeCopia(const aparte::TablaImpresion& filas)
{
    if (filas.vista || hayIndicesAjenos(filas.comoEsta))
        return FormaCopia::PorPasos;
    const Disparadores d = disparadores(filas.comoEsta);
    if (d.deCambio)
        return FormaCopia::PorPasos;
    return d.alguno ? FormaCopia::AltasPorPasos : FormaCopia::Terminadas;
}

} // namespace impresion
