#include "printing/vouchers/FormaCopia.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <initializer_list>

#include "db/sqlite/DbSchema.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/VbError.h"
#include "printing/vouchers/ArmadoAparte.h"

namespace impresion {

namespace {

namespace lex = ado::tsql::lex;
using aparte::crudo;

// A statement's significant tokens in a row, so that two declarations
// compare as SQLite reads them: names and words in upper case (quoted or
// not), parentheses marked, blanks and comments left out, and the
// "IF NOT EXISTS" of a CREATE (which SQLite does not keep) dropped.
QStringList comoSeLee(const lex::Seq& s)
{
    QStringList t;
    const std::function<void(const lex::Seq&)> aplana = [&](const lex::Seq& seq) {
        for (const lex::Node& n : seq) {
            if (!n.significant())
                continue;
            if (n.kind == lex::Kind::Group) {
                t << QStringLiteral("(");
                aplana(n.kids);
                t << QStringLiteral(")");
            } else if (n.kind == lex::Kind::Word || n.kind == lex::Kind::Quoted) {
                t << n.name().toUpper();
            } else {
                t << n.text;
            }
        }
    };
    aplana(s);
    if (!t.isEmpty() && t.first() == QLatin1String("CREATE"))
        for (qsizetype i = 1; i + 2 < t.size() && i < 4; ++i)
            if (t.at(i) == QLatin1String("IF") && t.at(i + 1) == QLatin1String("NOT") && t.at(i + 2) == QLatin1String("EXISTS")) {
                t.remove(i, 3);
                break;
            }
    return t;
}

// The program's own declaration of a table: the table's statement, and its
// indexes' (each as comoSeLee reads it), by the table's name in upper case.
struct Declaracion {
    QStringList tabla;
    QSet<QStringList> indices;
};

const QHash<QString, Declaracion>& declaracionesDelPrograma()
{
    static const QHash<QString, Declaracion> d = [] {
        QHash<QString, Declaracion> r;
        const lex::Seq guion = lex::parse(dbschema::script(dbschema::Kind::Main));
        lex::Seq sentencia;
        const auto anota = [&] {
            const QStringList t = comoSeLee(sentencia);
            sentencia.clear();
            if (t.size() < 4 || t.first() != QLatin1String("CREATE"))
                return;
            if (t.at(1) == QLatin1String("TABLE")) {
                r[t.at(2)].tabla = t;
            } else if (t.at(1) == QLatin1String("INDEX") || (t.at(1) == QLatin1String("UNIQUE") && t.at(2) == QLatin1String("INDEX"))) {
                const qsizetype on = t.indexOf(QStringLiteral("ON"));
                if (on > 0 && on + 1 < t.size())
                    r[t.at(on + 1)].indices.insert(t);
            }
        };
        for (const lex::Node& n : guion) {
            if (n.kind == lex::Kind::Semi)
                anota();
            else
                sentencia.push_back(n);
        }
        anota();
        return r;
    }();
    return d;
}

// Whether the shop's print table is declared exactly as the program
// declares it: its own columns, types, collations and checks, no foreign
// key, its own indexes alone, a table and not a view. (Triggers are read
// apart, with every trigger that names the table.)
bool comoElPrograma(const aparte::TablaImpresion& t)
{
    if (t.vista)
        return false;
    const auto propia = declaracionesDelPrograma().constFind(t.comoEsta.toUpper());
    if (propia == declaracionesDelPrograma().constEnd())
        return false;
    const ado::RowSet r = crudo(QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE AND type IN "
                                               "('table', 'index')"),
                                {t.comoEsta})
                              .rows;
    QSet<QStringList> indices;
    for (qsizetype i = 0; i < r.rowCount(); ++i) {
        const QString sql = r.cell(i, 1).toString();
        if (r.cell(i, 0).toString() == QLatin1String("table")) {
            if (comoSeLee(lex::parse(sql)) != propia->tabla)
                return false;
        } else if (!r.cell(i, 1).isNull()) {
            indices.insert(comoSeLee(lex::parse(sql)));
        } else {
            return false;   // one a constraint of the table makes (its declaration is not the program's)
        }
    }
    return indices == propia->indices;
}

// Whether a statement names one of `tablas` (upper case) anywhere.
bool nombra(const lex::Seq& s, const QStringList& tablas)
{
    for (const lex::Node& n : s) {
        if (n.kind == lex::Kind::Group ? nombra(n.kids, tablas)
                                       : (n.kind == lex::Kind::Word || n.kind == lex::Kind::Quoted) && tablas.contains(n.name().toUpper()))
            return true;
    }
    return false;
}

bool esNombre(const lex::Node& n)
{
    return n.kind == lex::Kind::Word || n.kind == lex::Kind::Quoted;
}

// Whether the name at `t` (with or without its schema) is the table `tabla`
// (upper case); `t` is left at the table's own name.
bool esTabla(const lex::Seq& s, int& t, const QString& tabla)
{
    if (t < 0 || !esNombre(s[t]))
        return false;
    const int punto = lex::nextSig(s, t + 1);
    if (punto >= 0 && s[punto].kind == lex::Kind::Dot) {
        t = lex::nextSig(s, punto + 1);
        if (t < 0 || !esNombre(s[t]))
            return false;
    }
    return s[t].name().toUpper() == tabla;
}

// Whether the assignments after `j` name one of `columnas` (upper case):
// every name up to the statement's end or one of the words `fin`.
bool asignaAlguna(const lex::Seq& s, int j, const QStringList& columnas, std::initializer_list<const char*> fin)
{
    for (j = lex::nextSig(s, j + 1); j >= 0; j = lex::nextSig(s, j + 1)) {
        const lex::Node& n = s[j];
        if (n.kind == lex::Kind::Semi || std::any_of(fin.begin(), fin.end(), [&](const char* w) { return n.isWord(w); }))
            return false;
        if (nombra(lex::Seq{n}, columnas))
            return true;
    }
    return false;
}

// Whether `en` holds at some significant node of `s` or of a group in it
// (each checked with the sequence it stands in).
bool enAlguna(const lex::Seq& s, const std::function<bool(const lex::Seq&, int)>& en)
{
    for (int k = lex::nextSig(s, 0); k >= 0; k = lex::nextSig(s, k + 1))
        if (s[k].kind == lex::Kind::Group ? enAlguna(s[k].kids, en) : en(s, k))
            return true;
    return false;
}

// Whether statement text `s` (a trigger's) has an UPDATE of the print table
// `tabla` (upper case, with or without its schema) whose SET names one of
// `columnas` (upper case): every name up to the statement's WHERE, FROM or
// end is taken, so that a column only read there counts too (the build in
// the shop is never wrong, only slower).
bool actualiza(const lex::Seq& texto, const QString& tabla, const QStringList& columnas)
{
    return enAlguna(texto, [&](const lex::Seq& s, int k) {
        if (!s[k].isWord("UPDATE"))
            return false;
        int t = lex::nextSig(s, k + 1);
        if (t >= 0 && s[t].isWord("OR"))
            t = lex::nextSig(s, lex::nextSig(s, t + 1) + 1);
        if (!esTabla(s, t, tabla))
            return false;   // a trigger's event (UPDATE OF / UPDATE ON) or another table
        int j = lex::nextSig(s, t + 1);
        while (j >= 0 && !s[j].isWord("SET") && s[j].kind != lex::Kind::Semi)
            j = lex::nextSig(s, j + 1);
        return j >= 0 && s[j].isWord("SET") && asignaAlguna(s, j, columnas, {"WHERE", "FROM", "RETURNING"});
    });
}

// Whether statement text `s` (a trigger's) writes rows of the print table
// `tabla` (upper case, with or without its schema) in a way that may give an
// existing row other values of `columnas` (upper case) under its own number:
// an INSERT OR REPLACE or a REPLACE into it (any column: the row replaced is
// written anew), or an upsert into it whose DO UPDATE SET names one of them
// (every name up to the SET's WHERE or the statement's end is taken).
bool reemplaza(const lex::Seq& texto, const QString& tabla, const QStringList& columnas)
{
    return enAlguna(texto, [&](const lex::Seq& s, int k) {
        const bool reemplazo = s[k].isWord("REPLACE");
        if (!s[k].isWord("INSERT") && !reemplazo)
            return false;
        // INSERT [OR conflict] INTO, REPLACE INTO.
        int t = lex::nextSig(s, k + 1);
        bool todaLaFila = reemplazo;
        if (!reemplazo && t >= 0 && s[t].isWord("OR")) {
            t = lex::nextSig(s, t + 1);
            todaLaFila = t >= 0 && s[t].isWord("REPLACE");
            if (t >= 0)
                t = lex::nextSig(s, t + 1);
        }
        if (t < 0 || !s[t].isWord("INTO"))
            return false;
        t = lex::nextSig(s, t + 1);
        if (!esTabla(s, t, tabla))
            return false;
        if (todaLaFila)
            return true;
        // The statement's upsert: DO UPDATE SET ... up to its WHERE or end.
        int j = lex::nextSig(s, t + 1);
        while (j >= 0 && s[j].kind != lex::Kind::Semi && !s[j].isWord("DO"))
            j = lex::nextSig(s, j + 1);
        if (j < 0 || !s[j].isWord("DO"))
            return false;
        j = lex::nextSig(s, j + 1);
        return j >= 0 && s[j].isWord("UPDATE") && asignaAlguna(s, j, columnas, {"WHERE", "RETURNING", "END"});
    });
}

} // namespace

bool TiendaMueveRenglones()
{
    static const QStringList kBuscadas{QStringLiteral("USUARIO"),       QStringLiteral("TC"),   QStringLiteral("IDCOMPROBANTE"),
                                       QStringLiteral("IDCOMPLEMENTO"), QStringLiteral("TIPO"), QStringLiteral("SECCION"),
                                       QStringLiteral("COLUMNA1")};
    // A view: its rows are where its triggers put them, under the key
    // columns they give them (and any rule of the tables it reads moves them
    // there).
    if (crudo(QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'view' AND name = 'AUX_MV_CPTE' COLLATE NOCASE"))
            .rows.cell(0, 0)
            .toLongLong()
        > 0)
        return true;
    const ado::RowSet r = crudo(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'trigger'")).rows;
    for (qsizetype i = 0; i < r.rowCount(); ++i) {
        const lex::Seq s = lex::parse(r.cell(i, 0).toString());
        if (actualiza(s, QStringLiteral("AUX_MV_CPTE"), kBuscadas) || reemplaza(s, QStringLiteral("AUX_MV_CPTE"), kBuscadas))
            return true;
    }
    return false;
}

Camino CaminoDeArmado()
{
    if (!ArmadoAparte::corresponde())
        return Camino::EnLaTienda;
    try {
        return TiendaMueveRenglones() ? Camino::EnLaTienda : Camino::Aparte;
    } catch (const vb::VbError&) {
        return Camino::EnLaTienda;   // the shop's rules could not be read
    }
}

FormaCopia FormaDeCopia(const aparte::TablaImpresion& filas, const aparte::TablaImpresion& imagenes)
{
    if (!comoElPrograma(filas) || !comoElPrograma(imagenes))
        return FormaCopia::PorPasos;
    // Every trigger of the shop that names a print table (on it, or writing
    // it, or reading it from another table's): one of the print rows' own
    // table on its inserts or deletions meets the new rows as they are
    // inserted; any other may see a row between two statements of the build.
    const QStringList tablas{filas.comoEsta.toUpper(), imagenes.comoEsta.toUpper()};
    const ado::RowSet r = crudo(QStringLiteral("SELECT tbl_name, sql FROM main.sqlite_master WHERE type = 'trigger'")).rows;
    bool alguno = false;
    for (qsizetype i = 0; i < r.rowCount(); ++i) {
        const lex::Seq s = lex::parse(r.cell(i, 1).toString());
        if (!nombra(s, tablas))
            continue;
        if (r.cell(i, 0).toString().compare(filas.comoEsta, Qt::CaseInsensitive) != 0)
            return FormaCopia::PorPasos;
        alguno = true;
        // The event is among the words before ON: CREATE [TEMP] TRIGGER
        // [IF NOT EXISTS] name [BEFORE|AFTER|INSTEAD OF] event [OF columns] ON.
        for (int k = lex::nextSig(s, 0); k >= 0 && !s[k].isWord("ON"); k = lex::nextSig(s, k + 1))
            if (s[k].isWord("UPDATE"))
                return FormaCopia::PorPasos;
    }
    return alguno ? FormaCopia::AltasPorPasos : FormaCopia::Terminadas;
}

} // namespace impresion
