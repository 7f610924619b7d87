// The textual rewrites of DB_Dll: the SS_ synonyms of users who are not
// administrators, the Oracle dialect and the Oracle script runner. None of
// them parses SQL: every match is a substring match ignoring case and every
// replacement replaces all occurrences.
#include <QCoreApplication>
#include <QDate>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/suitelib/ClsUtiles.h"

using namespace textosql;

namespace {

// One rewrite rule: the table name to look for and the name that takes its place. Both are spelled
// out because the new name is not always the table with SS_ in front: AC_CUENTASDIARIO_CCOSTO
// becomes SS_AC_CUENTAS_DIARIO_CCOSTO.
struct Sinonimo {
    const char* tabla;
    const char* sinonimo;
    bool conLlave;   // context (f): an opening brace before, a dot after
};

// Row 1 (MA_CUENTAS) goes first and on its own; see SS_TSinonimos.
const Sinonimo kMaCuentas{"MA_CUENTAS", "SS_MA_CUENTAS", true};
// Kept out of kResto because setExentoDeposito can switch off this one rule while the others go
// on.
const Sinonimo kVTaDeposito{"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", false};
// The order of these rows does not matter: AC_CUENTASDIARIO cannot hit the longer
// AC_CUENTASDIARIO_CCOSTO, since Aplica wants a blank or a dot right after the name.
const Sinonimo kResto[] = {
    {"MV_ASIENTOS", "SS_MV_ASIENTOS", false},
    {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", false},
    {"V_TA_CAJAS", "SS_V_TA_CAJAS", false},
    {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", false},
    {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", false},
};

// Renames the table only where it stands between one of the listed pairs of delimiters, so a name
// at the very end of the text, or before a comma or a closing parenthesis, stays. An SS_ name is
// not prefixed twice, because the character before the table part is then "_".
QString Aplica(QString s, const Sinonimo& r)
{
    const QString t = QString::fromLatin1(r.tabla);
    const QString n = QString::fromLatin1(r.sinonimo);
    static const char* const contextos[][2] = {{" ", " "}, {"(", " "}, {" ", "."}, {"(", "."}, {",", "."}, {"{", "."}};
    // The brace pair must stay last in contextos: the count of 5 is what leaves it out for rules
    // without conLlave.
    const int cuantos = r.conLlave ? 6 : 5;
    for (int i = 0; i < cuantos; ++i) {
        const QString antes = QString::fromLatin1(contextos[i][0]);
        const QString despues = QString::fromLatin1(contextos[i][1]);
        s = Reemplaza(s, antes + t + despues, antes + n + despues);
    }
    return s;
}


// With no function plugged in this is false, and SS_TSinonimos then leaves any statement naming
// MV_ASIENTOS on its base tables.
bool Confidencialidad()
{
    auto& f = gEntornoDatos().ssConfidencialidad;
    return f ? f() : false;
}

} // namespace

namespace {
bool gExentoDeposito = false;
}

void DB_Dll::setExentoDeposito(bool exento) { gExentoDeposito = exento; }
bool DB_Dll::ExentoDeposito() { return gExentoDeposito; }

QString DB_Dll::SS_TSinonimos(const QString& sql)
{
    const QString admin = QStringLiteral("@Admin_");
    QString copia = sql;
    if (gEsAdmin)
        return Reemplaza(copia, admin, QString());
    // The exit is for the whole statement: one mention of MV_ASIENTOS without confidentiality also
    // leaves the other tables in it without their synonyms.
    if (Contiene(copia, QStringLiteral("MV_ASIENTOS")) && !Confidencialidad())
        return Reemplaza(copia, admin, QString());
    copia = Aplica(copia, kMaCuentas);
    // A marker anywhere makes MA_CUENTAS the base table everywhere.
    if (Contiene(copia, QStringLiteral("@admin_"))) {
        // Undoes what Aplica has just done. In "FROM @Admin_MA_CUENTAS A, MA_CUENTAS B" only B was
        // renamed to SS_MA_CUENTAS; these two lines bring both back to MA_CUENTAS.
        copia = Reemplaza(copia, QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"));
        copia = Reemplaza(copia, QStringLiteral("SS_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"));
    }
    if (!ExentoDeposito())
        copia = Aplica(copia, kVTaDeposito);
    for (const Sinonimo& r : kResto)
        copia = Aplica(copia, r);
    // The marker has to go last. While it stands before a name, the "_" in front matches no
    // context of Aplica, and that is how a marked table keeps its base name.
    return Reemplaza(copia, admin, QString());
}

// Rewrites one statement by numbered steps whose order counts: step 8 looks for the TO_CHAR( that
// step 6 writes. Without ORACLE in gConnString the text comes back unchanged.
QString DB_Dll::ORACLE_Dicc(const QString& valor)
{
    QString copia = valor;
    if (!Contiene(gConnString, QStringLiteral("ORACLE")))
        return copia;
    // A text of one word is taken as a bare function name: only LEN is translated, and none of the
    // later steps run.
    if (Utiles().CantidadPalabras(valor) <= 1)
        return copia.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : copia;

    // 1. Row limit: TOP n becomes a ROWNUM condition before GROUP BY / ORDER BY.
    if (Contiene(copia, QStringLiteral("top "))) {
        // Example: "SELECT TOP 5 * FROM T WHERE A=1 ORDER BY B" gives k = 8, antes "SELECT ",
        // limite "5" and resto from "*" on. Apart from extra blanks the result is "SELECT * FROM T
        // WHERE A=1 AND ROWNUM <= 5 ORDER BY B".
        const int k = InStr(valor, QStringLiteral("top"));
        const QString antes = Left(valor, k - 1);
        const QString despues = Trim(Mid(valor, k + 3));
        const int blanco = InStr(despues, QStringLiteral(" "));
        const QString limite = Left(despues, blanco - 1);
        QString resto = Mid(despues, blanco + 1);
        QString grupo, orden;
        // The tail runs to the end of the text, so an ORDER BY after the GROUP BY travels inside
        // grupo and needs no search of its own.
        if (const int g = InStr(valor, QStringLiteral(" GROUP BY ")); g > 0)
            grupo = Mid(valor, g);
        else if (const int o = InStr(valor, QStringLiteral("ORDER BY ")); o > 0)
            orden = Mid(valor, o);
        const QString condicion = (Contiene(valor, QStringLiteral(" WHERE ")) ? QStringLiteral(" AND ROWNUM <= ")
                                                                              : QStringLiteral(" WHERE ROWNUM <= "))
                                  + limite;
        // The tail is taken out of resto here because it is added again after the ROWNUM
        // condition.
        resto = Reemplaza(resto, Trim(grupo), QStringLiteral(" "));
        resto = Reemplaza(resto, Trim(orden), QStringLiteral(" "));
        copia = antes + u' ' + resto + u' ' + condicion + u' ' + grupo + u' ' + orden;
    }

    // 2. Length.
    for (const char* f : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
        copia = Reemplaza(copia, QString::fromLatin1(f), QStringLiteral(" LENGTH("));

    // 3. Identifiers.
    copia.replace(u'[', u'"');
    copia.replace(u']', u'"');

    // 4. Date literals.
    {
        // The scan reads copia while the changes go to segunda, so pos stays valid and the format
        // literals just written are not scanned.
        QString segunda = copia;
        int pos = 1;
        for (;;) {
            const int abre = InStr(pos, copia, QStringLiteral("'"));
            if (abre == 0)
                break;
            const int cierra = InStr(abre + 1, copia, QStringLiteral("'"));
            const QString contenido = Mid(copia, abre + 1, cierra - abre - 1);
            QDate fecha;
            if (EsFecha(contenido, &fecha))
                segunda = Reemplaza(segunda, u'\'' + contenido + u'\'',
                                    QStringLiteral("TO_DATE('") + fecha.toString(QStringLiteral("dd/MM/yyyy"))
                                        + QStringLiteral("','DD/MM/YYYY')"));
            pos = cierra + 1;
        }
        // Since each replacement hits all occurrences, '15/03/2024' written twice is wrapped on
        // both turns, giving TO_DATE(TO_DATE('15/03/2024','DD/MM/YYYY'),'DD/MM/YYYY'). Each turn
        // here removes one level of nesting.
        while (Contiene(segunda, QStringLiteral("TO_DATE(TO_DATE("))) {
            segunda = Reemplaza(segunda, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
            segunda = Reemplaza(segunda, QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"));
        }
        copia = segunda;
    }

    // 5. Search.
    copia = Reemplaza(copia, QStringLiteral("Charindex"), QStringLiteral("InStr"));

    // 6. Conversions.
    copia = Reemplaza(copia, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    copia = Reemplaza(copia, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));

    // 7. Empty comparisons after the first WHERE.
    if (const int w = InStr(copia, QStringLiteral("WHERE ")); w > 0) {
        // Only the tail is changed, so assignments before the WHERE keep their empty text: "UPDATE
        // T SET A='' WHERE B=''" becomes "UPDATE T SET A='' WHERE B IS NULL ".
        QString cola = Mid(copia, w);
        cola = Reemplaza(cola, QStringLiteral("= ''"), QStringLiteral(" IS NULL "));
        cola = Reemplaza(cola, QStringLiteral("=''"), QStringLiteral(" IS NULL "));
        copia = Left(copia, w - 1) + cola;
    }

    // 8. Date style 103 of a TO_CHAR.
    {
        int pos = 1;
        for (;;) {
            const int k = InStr(pos, copia, QStringLiteral("103"));
            if (k == 0)
                break;
            // The nearest "(" before the number must close "TO_CHAR(". So "TO_CHAR(F,103)" becomes
            // "TO_CHAR(F,'DD/MM/YYYY')", while a 103 elsewhere, or after a nested call's
            // parenthesis, stays.
            const int parentesis = int(copia.left(k - 1).lastIndexOf(u'(')) + 1;
            if (parentesis > 0 && copia.left(parentesis).right(8).compare(QLatin1String("TO_CHAR("), Qt::CaseInsensitive) == 0)
                copia = Left(copia, k - 1) + QStringLiteral("'DD/MM/YYYY'") + Mid(copia, k + 3);
            pos = k + 3;
        }
    }

    // 9. Substring, 10. null replacement.
    copia = Reemplaza(copia, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    copia = Reemplaza(copia, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return copia;
}

// Cuts the script at its keywords and runs the pieces in order on gCnn. The caller's script is
// consumed on the way, text before the first keyword is dropped, and filas is added to, not reset.
void DB_Dll::EjecutaScriptOracle(QString& script, long& filas)
{
    static const char* const claves[] = {"INSERT ", "DELETE ", "UPDATE ", "CREATE ", "DROP ", "ALTER ",
                                         "SET TRANSACTION", "COMMIT", "ROLLBACK", "IF NOT EXIST", "IF EXIST", "GRANT "};
    // Stands for "no keyword" and must exceed any real position, as the searches below keep the
    // smallest one found.
    constexpr int kNoEncontrado = 1999999;
    const QString cr = QStringLiteral("\r");
    const QString crlf = QStringLiteral("\r\n");

    script = Reemplaza(script, QStringLiteral("SET NOCOUNT ON"), QString());
    script = Reemplaza(script, QStringLiteral("SET NOCOUNT OFF"), QString());
    script = Reemplaza(script, QStringLiteral(" GO "), QStringLiteral(" "));
    // The two GO forms with line ends must be removed before the line ends themselves become
    // blanks, or they would no longer match.
    script = Reemplaza(script, crlf + QStringLiteral("GO "), QStringLiteral(" "));
    script = Reemplaza(script, crlf + QStringLiteral("GO") + crlf, QStringLiteral(" "));
    script = Reemplaza(script, crlf, QStringLiteral(" "));
    script = Reemplaza(script, cr, QStringLiteral(" "));
    // The long form goes before the short one: the other way round, "BEGIN TRANSACTION" would end
    // as "SET TRANSACTIONACTION" and miss the comparison in the loop. The same holds for COMMIT
    // and ROLLBACK.
    script = Reemplaza(script, QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"));
    script = Reemplaza(script, QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"));
    script = Reemplaza(script, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"));
    script = Reemplaza(script, QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"));
    script = Reemplaza(script, QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"));
    script = Reemplaza(script, QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"));

    // A transaction this script began is rolled back when a later statement
    // fails: the failure never leaves it open for the statements that follow.
    bool enTransaccion = false;
    try {
        for (;;) {
            int inicio = kNoEncontrado;
            for (const char* c : claves)
                if (const int p = InStr(script, QString::fromLatin1(c)); p > 0 && p < inicio)
                    inicio = p;
            if (inicio == kNoEncontrado)
                break;
            int siguiente = kNoEncontrado;
            for (const char* c : claves)
                if (const int p = InStr(inicio + 1, script, QString::fromLatin1(c)); p > 0 && p < siguiente)
                    siguiente = p;
            // A piece ends just before the next keyword. In "DELETE T UPDATE U" the second keyword
            // is at 10, so fin is 9, "DELETE T" runs and "UPDATE U" is left for the next turn.
            const int fin = siguiente == kNoEncontrado ? int(script.size()) : siguiente - 1;
            QString sentencia = Trim(Mid(script, inicio, fin - inicio + 1));
            script = Mid(script, fin + 1);

            // Only the bare words become transaction calls of the connection; with anything after
            // them the piece is run as an ordinary statement.
            if (sentencia.compare(QLatin1String("SET TRANSACTION"), Qt::CaseInsensitive) == 0) {
                gCnn.BeginTrans();
                enTransaccion = true;
            } else if (sentencia.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
                gCnn.CommitTrans();
                // Cleared only after the commit succeeds, so a failed commit is still rolled back
                // by the handler.
                enTransaccion = false;
            } else if (sentencia.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
                // Cleared before the call, so a rollback that fails is not tried a second time by
                // the handler.
                enTransaccion = false;
                gCnn.RollbackTrans();
            } else {
                sentencia = ORACLE_Dicc(sentencia);
                FiltraSentencia(sentencia);
                if (!Trim(sentencia).isEmpty()) {
                    long n = 0;
                    gCnn.Execute(sentencia, &n, -1);
                    // Zero or negative counts are left out, so they cannot lower the total.
                    if (n > 0)
                        filas += n;
                }
            }
        }
    } catch (const vb::VbError&) {
        if (enTransaccion) {
            // The provider's errors of the failure stay for the caller.
            const ado::Errors errores = gCnn.errors();
            try {
                gCnn.RollbackTrans();
            } catch (const vb::VbError&) {
                // a lost connection has rolled it back already
            }
            gCnn.errors() = errores;
        }
        throw;
    }
    ado::Errors& errs = gCnn.errors();
    // The list is emptied only when this number is its single entry; with a second entry beside it
    // everything stays for the caller.
    if (errs.Count() == 1 && errs.Item(0).Number == 265929)
        errs.Clear();
}
