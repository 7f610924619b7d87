// Selection formulas become WHERE clauses with bound values, run here on a
// real embedded database.
#include <gtest/gtest.h>

#include "platform/report/Datos.h"
#include "platform/report/Errores.h"
#include "report_fixture.h"

using namespace report;

namespace {

// One formula with what it must produce. A formula that must be refused is written with both donde
// and ids empty.
struct Caso {
    QString seleccion;
    // Held without the word WHERE, which the test adds when this is not empty.
    QString donde;          // the WHERE clause the statement ends with
    QVariantList valores;   // bound values, in order (shown by the statement's "?")
    QList<int> ids;         // V_MV_CPTE rows selected
};

} // namespace

// Adds to the fixture a data source over V_MV_CPTE and a way to reduce a result to its ids, so a
// case can state its rows as a short list.
class Seleccion : public reporttest::ReporteTest {
protected:
    // Sorting by ID makes the row order fixed, which lets tests compare id lists element by
    // element. The leading plus asks for ascending order.
    OrigenDatos origen() const
    {
        OrigenDatos o;
        o.tabla = QStringLiteral("V_MV_CPTE");
        o.orden = {QStringLiteral("+{V_MV_CPTE.ID}")};
        return o;
    }
    // Reads the ids in result order. The column is looked up by table and name without the braces
    // used in formulas, and it must be among the fields the query asked for.
    QList<int> ids(const FilasReporte& f) const
    {
        QList<int> r;
        for (qsizetype i = 0; i < f.cuenta(); ++i)
            r << f.valor(i, QStringLiteral("V_MV_CPTE.ID")).toInt();
        return r;
    }
};

TEST_F(Seleccion, TranslatesToBoundConditionsAndSelectsTheRows)
{
    // Expected after each text comparison but not after numeric ones. The cases show its effect:
    // 'FC' and 'fc  ' both select the rows stored as 'FC  '.
    const QString k = QStringLiteral(" COLLATE KELOCI");
    // The table is written as the data source names it, while the column keeps the case typed in
    // the formula, as in [V_MV_CPTE].[tc]. Texts are bound with their blanks intact and numbers as
    // doubles. In the precedence pair, row 3 is the only OT and row 2 the only FC of 10, so
    // without parentheses both are selected, and with them only row 2, since row 3 amounts to 20.
    const Caso casos[] = {
        {"", "", {}, {1, 2, 3, 4}},
        {"{V_MV_CPTE.TC} = 'FC'", "([V_MV_CPTE].[TC] = ?" + k + ")", {"FC"}, {1, 2, 4}},
        {"{v_mv_cpte.tc} = 'fc  '", "([V_MV_CPTE].[tc] = ?" + k + ")", {"fc  "}, {1, 2, 4}},
        {"{V_MV_CPTE.IDCOMPLEMENTO} = 0", "([V_MV_CPTE].[IDCOMPLEMENTO] = ?)", {0.0}, {1, 2, 3}},
        {"{V_MV_CPTE.IMPORTE} >= 20", "([V_MV_CPTE].[IMPORTE] >= ?)", {20.0}, {1, 3, 4}},
        {"{V_MV_CPTE.IMPORTE} < 10.5", "([V_MV_CPTE].[IMPORTE] < ?)", {10.5}, {2}},
        {"({v_mv_cpte.tc} = 'OT') and ({V_MV_CPTE.IDCOMPROBANTE} = '000100000077X' )",
         "(([V_MV_CPTE].[tc] = ?" + k + ") AND ([V_MV_CPTE].[IDCOMPROBANTE] = ?" + k + "))",
         {"OT", "000100000077X"}, {3}},
        {" {V_MV_CPTE.TC} = 'FC  ' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000123A' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0",
         "(([V_MV_CPTE].[TC] = ?" + k + ") AND ([V_MV_CPTE].[IDCOMPROBANTE] = ?" + k
             + ") AND ([V_MV_CPTE].[IDCOMPLEMENTO] = ?))",
         {"FC  ", "000100000123A", 0.0}, {1}},
        // AND binds tighter than OR; parentheses change it
        {"{V_MV_CPTE.TC} = 'OT' OR {V_MV_CPTE.TC} = 'FC' AND {V_MV_CPTE.IMPORTE} = 10",
         "(([V_MV_CPTE].[TC] = ?" + k + ") OR (([V_MV_CPTE].[TC] = ?" + k + ") AND ([V_MV_CPTE].[IMPORTE] = ?)))",
         {"OT", "FC", 10.0}, {2, 3}},
        {"({V_MV_CPTE.TC} = 'OT' OR {V_MV_CPTE.TC} = 'FC') AND {V_MV_CPTE.IMPORTE} = 10",
         "((([V_MV_CPTE].[TC] = ?" + k + ") OR ([V_MV_CPTE].[TC] = ?" + k + ")) AND ([V_MV_CPTE].[IMPORTE] = ?))",
         {"OT", "FC", 10.0}, {2}},
        {"{V_MV_CPTE.TC} <> 'FC'", "([V_MV_CPTE].[TC] <> ?" + k + ")", {"FC"}, {3}},
        // hostile values are bound as they are, never pasted into the statement
        {"{V_MV_CPTE.NOMBRE} = 'O''Brien -- ; hermanos'", "([V_MV_CPTE].[NOMBRE] = ?" + k + ")",
         {"O'Brien -- ; hermanos"}, {3}},
        {"{V_MV_CPTE.NOMBRE} = 'x'' OR ''1''=''1'", "([V_MV_CPTE].[NOMBRE] = ?" + k + ")", {"x' OR '1'='1"}, {4}},
        {"{V_MV_CPTE.NOMBRE} = 'nadie'' OR 1=1 --'", "([V_MV_CPTE].[NOMBRE] = ?" + k + ")", {"nadie' OR 1=1 --"}, {}},
        {"{V_MV_CPTE.TC} = 'FC'; DELETE FROM V_MV_CPTE --'", "", {}, {}},   // does not parse: refused
        {"{V_MV_CPTE.CUENTA} = \"000123\"", "([V_MV_CPTE].[CUENTA] = ?" + k + ")", {"000123"}, {1, 3, 4}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.seleccion.toStdString());
        // Drops the statements of SetUp and of earlier cases, so the log can be compared whole
        // below.
        cn.clearStatementLog();
        CondicionPtr cond;
        try {
            cond = LeeSeleccion(c.seleccion);
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), err::Seleccion);
            // Keeps a refusal from hiding a broken case: a formula that should have parsed has a
            // clause or ids listed and fails here. In the other direction, a bad formula that was
            // accepted would go on and miss the expected statement or the empty id list.
            EXPECT_TRUE(c.donde.isEmpty() && c.ids.isEmpty()) << "refused: " << e.description().toStdString();
            continue;
        }
        const FilasReporte f = LeeFilas(cn, origen(), {LeeCampo("{V_MV_CPTE.ID}")}, cond, {});
        // With an empty sort list passed to LeeFilas, the order comes from the data source. The
        // first field asked for gets the alias c0.
        const QString esperado = "SELECT [V_MV_CPTE].[ID] AS [c0] FROM [V_MV_CPTE]"
            + (c.donde.isEmpty() ? QString() : " WHERE " + c.donde) + " ORDER BY [V_MV_CPTE].[ID]";
        // Comparing the full log also proves that exactly one statement was run.
        EXPECT_EQ(cn.statementLog(), QStringList{esperado});
        EXPECT_EQ(ids(f), c.ids);
        // The log shows only question marks, so the condition is translated once more to read its
        // bound values. The field writer passed here affects just the SQL text, which is not
        // compared.
        SqlSeleccion s = aSql(cond, [](const Campo& x) { return x.texto(); }, QString());
        EXPECT_EQ(s.valores, c.valores);
    }
    // the table the hostile texts named is still whole
    EXPECT_EQ(cn.Execute("SELECT COUNT(*) AS N FROM V_MV_CPTE").fields().Item(0).Value().toInt(), 4);
}

// The key is stored in capitals and asked for in lower case with trailing blanks; the row must
// still match, and the other workstation's row for the same voucher must not.
TEST_F(Seleccion, WorkstationKeyMatchesWithoutRegardToCaseOrPadding)
{
    // The fixture creates AUX_MV_CPTE empty, so these two are its only rows.
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('FC  ', 'CAJA1|JUAN', 'IN', '000100000123A', 0)",
             "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('FC  ', 'CAJA2|PEDRO', 'IN', '000100000123A', 0)"});
    OrigenDatos o;
    o.tabla = "AUX_MV_CPTE";
    const FilasReporte f = LeeFilas(cn, o, {LeeCampo("{AUX_MV_CPTE.USUARIO}")},
                                    LeeSeleccion("{Aux_MV_CPte.USUARIO} = 'caja1|juan  ' AND {AUX_MV_CPTE.TC} = 'fc'"), {});
    // Fatal on purpose, because the next line reads row 0.
    ASSERT_EQ(f.cuenta(), 1);
    // The value comes back as stored, not as the formula spelled it.
    EXPECT_EQ(f.valor(0, "AUX_MV_CPTE.USUARIO").toString(), "CAJA1|JUAN");
}

// Such names work only inside brackets in SQL, and the formula reader must take everything up to
// the closing brace as the column name.
TEST_F(Seleccion, ColumnNamesWithBlanksAndHyphens)
{
    OrigenDatos o;
    o.tabla = "MV_ASIENTOS";
    // Three rows share the period, type and month, and the entry number 15 leaves two of them,
    // accounts 11101 and 41101. The descending sort puts 41101 first, whose side is H.
    const FilasReporte f = LeeFilas(
        cn, o, {LeeCampo("{MV_ASIENTOS.cuenta}"), LeeCampo("{MV_ASIENTOS.DEBE-HABER}")},
        LeeSeleccion("{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.MES_OPERATIVO} = 6 "
                     "AND {MV_ASIENTOS.NUMERO ASIENTO} = 15"),
        {"-{MV_ASIENTOS.cuenta}"});
    ASSERT_EQ(f.cuenta(), 2);
    // Asked for as cuenta and read as CUENTA: the lookup of a result column ignores case.
    EXPECT_EQ(f.valor(0, "MV_ASIENTOS.CUENTA").toString(), "41101");
    EXPECT_EQ(f.valor(0, "MV_ASIENTOS.DEBE-HABER").toString(), "H");
    EXPECT_TRUE(cn.statementLog().last().contains("[MV_ASIENTOS].[NUMERO ASIENTO] = ?"));
    EXPECT_TRUE(cn.statementLog().last().endsWith(" ORDER BY [MV_ASIENTOS].[cuenta] DESC"));
}

// A minus means descending, while a plus or no sign means ascending. A blank entry must add
// neither an ORDER BY of its own nor a stray comma after a real one.
TEST_F(Seleccion, SortListOrdersAndBlankEntriesAddNothing)
{
    const QList<QPair<QStringList, QString>> casos = {
        {{""}, ""},
        {{"+{V_MV_CPTE.IMPORTE}"}, " ORDER BY [V_MV_CPTE].[IMPORTE]"},
        {{"-{V_MV_CPTE.IMPORTE}", ""}, " ORDER BY [V_MV_CPTE].[IMPORTE] DESC"},
        {{"{V_MV_CPTE.CUENTA}", "-{V_MV_CPTE.ID}"}, " ORDER BY [V_MV_CPTE].[CUENTA], [V_MV_CPTE].[ID] DESC"},
    };
    // No order is set on the source, so the ORDER BY can come only from the list under test.
    OrigenDatos o;
    o.tabla = "V_MV_CPTE";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.first.join('|').toStdString());
        // A null condition means no WHERE clause, so all four rows are expected whatever the
        // order.
        const FilasReporte f = LeeFilas(cn, o, {LeeCampo("{V_MV_CPTE.ID}")}, nullptr, c.first);
        EXPECT_EQ(f.sql(), "SELECT [V_MV_CPTE].[ID] AS [c0] FROM [V_MV_CPTE]" + c.second);
        EXPECT_EQ(f.cuenta(), 4);
    }
}

// Covers two kinds of refusal: a text that cannot be parsed, and one that parses but names a table
// other than the report's own.
TEST_F(Seleccion, BadTextsAndForeignFieldsAreErrorsToTheCaller)
{
    struct Malo {
        QString seleccion;
        long numero;
    };
    // A closing bracket in a column name is refused because it would end the bracketed SQL name
    // early. The 5000 nested parentheses must give an ordinary error instead of deep recursion.
    // C_MV_CPTE and AUX_MV_CPTE do exist in the database, so their refusal comes from the report
    // code and not from a missing table.
    const Malo casos[] = {
        {"{V_MV_CPTE.TC} = 'FC", err::Seleccion},
        {"{V_MV_CPTE.TC} 'FC'", err::Seleccion},
        {"{V_MV_CPTE.TC} = 'FC' AND", err::Seleccion},
        {"({V_MV_CPTE.TC} = 'FC'", err::Seleccion},
        {"{V_MV_CPTE.TC} = 'FC')", err::Seleccion},
        {"{V_MV_CPTE} = 'FC'", err::Seleccion},
        {"{V_MV_CPTE.T]C} = 'FC'", err::Seleccion},
        {"V_MV_CPTE.TC = 'FC'", err::Seleccion},
        {"{V_MV_CPTE.TC} = FC", err::Seleccion},
        {QString(5000, '(') + "{V_MV_CPTE.TC} = 'FC'" + QString(5000, ')'), err::Seleccion},
        {"{C_MV_CPTE.CUENTA}= '000123'", err::CampoAjeno},
        {"{V_MV_CPTE.TC} = 'FC' OR {AUX_MV_CPTE.USUARIO} = 'x'", err::CampoAjeno},
    };
    OrigenDatos o;
    o.tabla = "V_MV_CPTE";
    for (const Malo& c : casos) {
        // Cut to 80 characters because the nested case is over 10000 long.
        SCOPED_TRACE(c.seleccion.left(80).toStdString());
        cn.clearStatementLog();
        try {
            LeeFilas(cn, o, {LeeCampo("{V_MV_CPTE.ID}")}, LeeSeleccion(c.seleccion), {});
            ADD_FAILURE() << "accepted";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), c.numero) << e.description().toStdString();
        }
        // The refusal has to come before any statement reaches the database, for both kinds of
        // error.
        EXPECT_TRUE(cn.statementLog().isEmpty());
    }
    // a sort field of a table outside the report too
    EXPECT_THROW(LeeFilas(cn, o, {}, nullptr, {"+{V_Mv_CpteInsumos.Id}"}), vb::VbError);
}

// A chain of terms is one level of the tree, however long: the longest
// formula taken runs on the database and in memory, a longer one (a
// caller's, or a report file's fixed condition of 3.4 MB) is refused as a
// bad formula, quoting only its start, and never exhausts the stack.
TEST_F(Seleccion, LongChainsAreTakenUpToTheLimitAndRefusedPastIt)
{
    // Joins n comparisons against the values 1000, 1001 and so on. These lie above the fixture's
    // ids 1 to 4, so each "<>" term is true and each "=" term false for every stored row.
    const auto cadena = [](int n, const QString& comparacion, const QString& union_) {
        QStringList t;
        t.reserve(n);
        for (int i = 0; i < n; ++i)
            t << comparacion.arg(1000 + i);
        return t.join(union_);
    };
    OrigenDatos o = origen();
    const QString todas = cadena(kComparacionesMaximas, "{V_MV_CPTE.ID} <> %1", " AND ");
    const FilasReporte f = LeeFilas(cn, o, {LeeCampo("{V_MV_CPTE.ID}")}, LeeSeleccion(todas), {});
    EXPECT_EQ(ids(f), QList<int>({1, 2, 3, 4}));
    // One bound value per comparison, so none was dropped or merged.
    EXPECT_EQ(cn.statementLog().last().count('?'), kComparacionesMaximas);
    // The terms follow one another inside a single pair of parentheses. A tree nested pair by pair
    // would open many more at the start.
    EXPECT_TRUE(cn.statementLog().last().contains(" WHERE (([V_MV_CPTE].[ID] <> ?) AND ([V_MV_CPTE].[ID] <> ?) AND "));
    // One generated term fewer plus the final one makes exactly the limit. Only that last term can
    // match, so the whole chain has to be evaluated; the mixed "or" and "OR" must also count as
    // one chain.
    const QString alguna = cadena(kComparacionesMaximas - 1, "{V_MV_CPTE.ID} = %1", " or ") + " OR {V_MV_CPTE.ID} = 3";
    EXPECT_EQ(ids(LeeFilas(cn, o, {LeeCampo("{V_MV_CPTE.ID}")}, LeeSeleccion(alguna), {})), QList<int>({3}));
    // Stands in for row 3 when a condition is evaluated without the database; other fields give a
    // null value.
    const auto fila = [](const QString& k) { return k == "V_MV_CPTE.ID" ? QVariant(3) : QVariant(); };
    EXPECT_TRUE(evalua(LeeSeleccion(todas), fila));
    // Only the last term is false for id 3, so an evaluation that stopped short of the end would
    // wrongly give true.
    EXPECT_FALSE(evalua(LeeSeleccion(cadena(kComparacionesMaximas - 1, "{V_MV_CPTE.ID} <> %1", " AND ") + " AND {V_MV_CPTE.ID} <> 3"), fila));
    EXPECT_TRUE(evalua(LeeSeleccion(alguna), fila));

    // The first length is the smallest one refused, which pins the limit exactly; the second is
    // long enough to show that the refusal does not depend on recursion depth.
    for (const int n : {kComparacionesMaximas + 1, 200000}) {
        for (const char* union_ : {" AND ", " OR "}) {
            const QString formula = cadena(n, "{V_MV_CPTE.ID} = %1", union_);
            SCOPED_TRACE(QString("%1 x%2").arg(n).arg(union_).toStdString());
            try {
                LeeSeleccion(formula);
                ADD_FAILURE() << "accepted";
            } catch (const vb::VbError& e) {
                EXPECT_EQ(e.number(), err::Seleccion);
                EXPECT_EQ(e.description(), QString("Fórmula de selección no válida (más de %1 condiciones): ")
                                                   .arg(kComparacionesMaximas)
                                               + formula.left(kTextoEnMensaje) + "...");
            }
        }
    }

    const QString donde = cadena(200000, "{V_MV_CPTE.ID} = %1", " AND ");
    // The formula holds no quotes or backslashes, so it can be placed in the JSON string without
    // escaping.
    const QByteArray reporte = R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE", "where": ")"
        + donde.toUtf8() + R"("}, "details": {"height": 5, "objects": []}})";
    ASSERT_GT(reporte.size(), 3400000);
    escribeReporte("Cadena.rpt", reporte);
    try {
        // The name is given without its extension and resolves to the Cadena.rpt just written.
        // Inside a report file the same long chain is reported as an invalid report rather than as
        // a bad selection.
        rep.Arma("Cadena", {""}, "");
        ADD_FAILURE() << "accepted";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::ReporteInvalido);
        // Bounds the message so that it cannot carry the formula of several megabytes along.
        EXPECT_LT(e.description().size(), 2 * kTextoEnMensaje + 200);
    }
}

// Uses no fixture or database: evalua gets each field through a callback. Padding and case are
// ignored as in the queries, so 'IN  ' equals 'in', and a null equals the empty text.
TEST(SeleccionEnMemoria, DecidesSectionsLikeTheServerCompares)
{
    const QHash<QString, QVariant> fila = {{"A.TIPO", "IN  "}, {"A.N", 3}, {"A.NULO", QVariant()}, {"A.T", "Caja1|Juan"}};
    // Keys are table and column without braces. A hash lookup is case sensitive, so the formulas
    // below spell the names exactly as the keys do.
    const auto valor = [&](const QString& k) { return fila.value(k); };
    const QList<QPair<QString, bool>> casos = {
        {"{A.TIPO} = 'in'", true},   {"{A.TIPO} = 'IN' AND {A.N} > 2", true}, {"{A.TIPO} = 'M' OR {A.N} = 3", true},
        {"{A.N} <= 2", false},       {"{A.NULO} = ''", true},                  {"{A.NULO} <> ''", false},
        {"{A.T} = 'CAJA1|JUAN'", true}, {"({A.TIPO} = 'M') OR ({A.TIPO} = 'XX')", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.first.toStdString());
        EXPECT_EQ(evalua(LeeSeleccion(c.first), valor), c.second);
    }
}
