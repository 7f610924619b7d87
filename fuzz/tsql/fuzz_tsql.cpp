// The T-SQL tokenizer and the rewrite of the embedded engine.
//
// Any text: the tokens give back the text exactly, and the rewrite either
// reads it or throws its syntax error. Then a property: a statement built
// around three pieces of the input (a string literal, a bracketed name and a
// block comment) comes out of the rewrite with the literal's value, the
// name and the comment unchanged (a literal that is a day-first date becomes
// the storage form of that date, as the rewrite promises).
#include "../FuzzSupport.h"

#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/VbError.h"

namespace {

namespace lex = ado::tsql::lex;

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

void propiedad(QString valor, QString nombre, QString comentario)
{
    // The rewrite refuses the character 0 anywhere in a statement.
    valor.remove(QChar(0));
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
    const QString esperado = fecha.isValid() ? ado::tsql::dates::storage(fecha) : valor;
    const QString literal = QLatin1Char('\'') + QString(valor).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
    const QString corchetes = QLatin1Char('[') + QString(nombre).replace(QLatin1String("]"), QLatin1String("]]")) + QLatin1Char(']');
    const QString bloque = QStringLiteral("/*") + comentario + QStringLiteral("*/");
    const QString sql = QStringLiteral("SELECT ") + literal + QStringLiteral(" AS ") + corchetes
        + QStringLiteral(" FROM T ") + bloque + QStringLiteral(" WHERE X = ") + literal;

    const QVector<ado::tsql::Statement> sentencias = ado::tsql::translate(sql);
    FUZZ_CHECK(sentencias.size() == 1);
    FUZZ_CHECK(sentencias.front().kind == ado::tsql::Statement::Sql);
    Hallado h;
    recoge(lex::parse(sentencias.front().sql), h);
    FUZZ_CHECK(h.cadenas.count(esperado) == 2);
    FUZZ_CHECK(h.nombres.contains(nombre));
    FUZZ_CHECK(h.comentarios.contains(bloque));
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
        ado::tsql::translate(crudo);
    } catch (const vb::VbError&) {
    }
    const QStringList p = fuzz::partes(data, size, 3);
    propiedad(p[0], p[1], p[2]);
    return 0;
}
