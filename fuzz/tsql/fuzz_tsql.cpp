// The T-SQL tokenizer and the rewrite of the embedded engine.
//
// Any text: the tokens give back the text exactly, and the rewrite either
// reads it or throws its syntax error. Then a property: a statement built
// around three pieces of the input (a string literal, a bracketed name and a
// block comment), on a table with a text column X and a date column F, comes
// out of the rewrite with the name and the comment unchanged, and the
// literal unchanged everywhere but where it meets F (a day-first date
// becomes the storage form there, as the server reads it). The literal,
// run alone on SQLite, gives back its value byte for byte, NULs included.
#include "../FuzzSupport.h"

#include <sqlite3.h>

#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/VbError.h"

namespace {

namespace lex = ado::tsql::lex;

// A database in memory with the engine's functions and the table T.
sqlite3* base()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        ado::tsql::registerSqliteFunctions(d);
        sqlite3_exec(d, "CREATE TABLE T (X VARCHAR(20), F DATETIME)", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

class Esquema : public ado::tsql::Schema {
public:
    QVector<Column> columns(const QString&, const QString& table) override
    {
        return ado::tsql::tableColumns(base(), QStringLiteral("main"), table);
    }
};

// The first value of the one statement sql rewrites into, as text.
QString valorDe(const QString& sql, Esquema& esquema)
{
    const QVector<ado::tsql::Statement> st = ado::tsql::translate(sql, &esquema);
    FUZZ_CHECK(st.size() == 1 && st.front().kind == ado::tsql::Statement::Sql);
    const QByteArray texto = st.front().sql.toUtf8();
    sqlite3_stmt* p = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(base(), texto.constData(), int(texto.size()), &p, nullptr) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_step(p) == SQLITE_ROW);
    const QString v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(p, 0)), sqlite3_column_bytes(p, 0));
    sqlite3_finalize(p);
    return v;
}

struct Hallado {
    QStringList cadenas;
    QStringList nombres;
    QStringList comentarios;
};

void recoge(const lex::Seq& s, Hallado& h)
{
    for (const lex::Node& n : s) {
        if (n.kind == lex::Kind::String)
            h.cadenas << n.stringValue();
        else if (n.kind == lex::Kind::Quoted)
            h.nombres << n.name();
        else if (n.kind == lex::Kind::Comment)
            h.comentarios << n.text;
        else if (n.kind == lex::Kind::Group)
            recoge(n.kids, h);
    }
}

void propiedad(const QString& valor, QString nombre, QString comentario)
{
    // A NUL is refused outside literals (and a comment holding one becomes a blank).
    nombre.remove(QChar(0));
    comentario.remove(QChar(0));
    if (nombre.isEmpty())
        nombre = QStringLiteral("n");
    // No "*" inside, and no "/" just before the end mark: the comment
    // neither ends early nor opens a nested one.
    comentario.replace(QLatin1Char('*'), QLatin1Char('+'));
    if (comentario.endsWith(QLatin1Char('/')))
        comentario += QLatin1Char(' ');
    const QDateTime fecha = ado::tsql::dates::parseDayFirst(valor);
    const QString comoFecha = fecha.isValid() ? ado::tsql::dates::storage(fecha) : valor;
    const QString literal = QLatin1Char('\'') + QString(valor).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
    const QString corchetes = QLatin1Char('[') + QString(nombre).replace(QLatin1String("]"), QLatin1String("]]")) + QLatin1Char(']');
    const QString bloque = QStringLiteral("/*") + comentario + QStringLiteral("*/");
    const QString sql = QStringLiteral("SELECT ") + literal + QStringLiteral(" AS ") + corchetes
        + QStringLiteral(" FROM T ") + bloque + QStringLiteral(" WHERE X = ") + literal + QStringLiteral(" OR F = ")
        + literal;

    Esquema esquema;
    const QVector<ado::tsql::Statement> sentencias = ado::tsql::translate(sql, &esquema);
    FUZZ_CHECK(sentencias.size() == 1);
    FUZZ_CHECK(sentencias.front().kind == ado::tsql::Statement::Sql);
    Hallado h;
    recoge(lex::parse(sentencias.front().sql), h);
    if (!valor.contains(QChar(0)))
        FUZZ_CHECK(h.cadenas == (QStringList{valor, valor, comoFecha}));
    FUZZ_CHECK(h.nombres.contains(nombre));
    FUZZ_CHECK(h.comentarios.contains(bloque));
    FUZZ_CHECK(valorDe(QStringLiteral("SELECT ") + literal, esquema) == valor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString crudo = fuzz::texto(data, size);
    try {
        FUZZ_CHECK(lex::toText(lex::parse(crudo)) == crudo);
    } catch (const vb::VbError&) {
    }
    try {
        Esquema esquema;
        ado::tsql::translate(crudo, &esquema);
    } catch (const vb::VbError&) {
    }
    const QStringList p = fuzz::partes(data, size, 3);
    propiedad(p[0], p[1], p[2]);
    return 0;
}
