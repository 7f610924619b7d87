// The scripts an administrator runs on a shop kept on SQL Server
// (db/sqlserver): every batch between their GO lines reads as T-SQL (strings,
// names and comments closed, parentheses balanced), and the print table's
// script leaves alone only the index it makes itself, so that running it
// again changes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

namespace lex = ado::tsql::lex;

namespace {

// The batches of a script: the text between its GO lines.
QStringList lotes(const QString& archivo)
{
    const QString texto = QString::fromUtf8(testsupport::readFile(archivo));
    static const QRegularExpression go(QStringLiteral("^[ \\t]*GO[ \\t]*\\r?$"),
                                       QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& l : texto.split(go))
        if (!l.trimmed().isEmpty())
            out << l;
    return out;
}

// The significant tokens of a tree, in order, a group's own between tokens
// "(" and ")" of their own.
void aplana(const lex::Seq& s, lex::Seq& out)
{
    for (const lex::Node& n : s) {
        if (n.kind == lex::Kind::Group) {
            out.push_back(lex::Node::make(lex::Kind::Other, QStringLiteral("(")));
            aplana(n.kids, out);
            out.push_back(lex::Node::make(lex::Kind::Other, QStringLiteral(")")));
        } else if (n.significant()) {
            out.push_back(n);
        }
    }
}

lex::Seq tokens(const QString& lote)
{
    lex::Seq out;
    aplana(lex::parse(lote), out);
    return out;
}

QString archivo(const char* nombre)
{
    return QStringLiteral(KELO_SQLSERVER_DIR) + QLatin1Char('/') + QLatin1String(nombre);
}

} // namespace

TEST(SqlServerScripts, CadaLoteSeLeeComoTsql)
{
    const QStringList scripts = QDir(QStringLiteral(KELO_SQLSERVER_DIR)).entryList({QStringLiteral("*.sql")}, QDir::Files);
    EXPECT_TRUE(scripts.contains(QStringLiteral("print_indexes.sql")));
    for (const QString& s : scripts) {
        const QStringList l = lotes(QStringLiteral(KELO_SQLSERVER_DIR) + QLatin1Char('/') + s);
        EXPECT_GE(l.size(), 2) << s.toStdString();
        for (const QString& lote : l) {
            try {
                lex::parse(lote);
            } catch (const vb::VbError& e) {
                ADD_FAILURE() << s.toStdString() << ": " << e.description().toStdString() << "\n" << lote.toStdString();
            }
        }
    }
}

// The index the script makes is on USUARIO and ID, in that order (what the
// print's held read seeks and orders by), and the test before its drop keeps
// an index of that name exactly when it has those columns in that order,
// both ascending, and no others, and the server can use it (enabled, not
// filtered, not a hypothetical index of the tuning advisor's, which holds no
// rows): the script makes what it then keeps.
TEST(SqlServerScripts, ElIndiceDeImpresionEsElQueElScriptConservaAlCorrerDeNuevo)
{
    QStringList creadas;
    QMap<int, QString> conservadas;   // key ordinal -> column name the drop test asks for
    QList<int> ascendentes;           // key ordinals it asks to be ascending
    QStringList usables;              // the index's own columns it asks to be 0
    int cuantas = -1;                 // the count of columns it asks for
    for (const QString& lote : lotes(archivo("print_indexes.sql"))) {
        const lex::Seq t = tokens(lote);
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].isWord("INDEX") && i > 0 && t[i - 1].isWord("NONCLUSTERED")) {
                // CREATE NONCLUSTERED INDEX name ON dbo . table ( columns )
                size_t j = i + 1;
                while (j < t.size() && t[j].text != QLatin1String("("))
                    ++j;
                for (++j; j < t.size() && t[j].kind != lex::Kind::Other; ++j)
                    if (t[j].kind == lex::Kind::Word)
                        creadas << t[j].upper();
            }
            // ... key_ordinal = n AND UPPER ( c . name ) = N'COLUMN'
            if (t[i].isWord("key_ordinal") && i + 2 < t.size() && t[i + 1].isOp("=")
                && t[i + 2].kind == lex::Kind::Number) {
                for (size_t j = i + 3; j < t.size(); ++j) {
                    if (t[j].kind == lex::Kind::String) {
                        conservadas.insert(t[i + 2].text.toInt(), t[j].stringValue());
                        break;
                    }
                    // ... AND ic . is_descending_key = 0 AND ...
                    if (t[j].isWord("is_descending_key") && j + 2 < t.size() && t[j + 1].isOp("=")
                        && t[j + 2].text == QLatin1String("0"))
                        ascendentes << t[i + 2].text.toInt();
                }
            }
            // ... i . is_disabled = 0 AND i . has_filter = 0 ...
            if (i + 4 < t.size() && t[i].isWord("i") && t[i + 1].text == QLatin1String(".") && t[i + 3].isOp("=")
                && t[i + 4].text == QLatin1String("0"))
                usables << t[i + 2].text.toLower();
            // ( SELECT COUNT ( * ) FROM sys . index_columns ... ) = n
            if (t[i].isWord("COUNT") && cuantas < 0) {
                for (size_t j = i + 1; j + 2 < t.size(); ++j)
                    if (t[j].text == QLatin1String(")") && t[j + 1].isOp("=") && t[j + 2].kind == lex::Kind::Number) {
                        cuantas = t[j + 2].text.toInt();
                        break;
                    }
            }
        }
    }
    EXPECT_EQ(creadas, (QStringList{QStringLiteral("USUARIO"), QStringLiteral("ID")}));
    EXPECT_EQ(conservadas.values(), creadas);
    EXPECT_EQ(conservadas.keys(), (QList<int>{1, 2}));
    EXPECT_EQ(cuantas, creadas.size());
    EXPECT_EQ(ascendentes, (QList<int>{1, 2}));
    usables.sort();
    EXPECT_EQ(usables, (QStringList{"has_filter", "is_disabled", "is_hypothetical"}));
}
