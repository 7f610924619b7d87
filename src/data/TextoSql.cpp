/*
 * Turns values and typed text into pieces of SQL and takes statements apart for code that builds
 * its queries as strings. The position helpers count from 1 and convert to Qt's 0-based indexes,
 * and arguments out of range end in ArgumentoInvalido, which throws error 5. PartirClausulas and
 * SinCalificadores work on the node tree of the T-SQL lexer instead of raw characters. No state is
 * kept between calls.
 */
#include "data/TextoSql.h"
#include "platform/vb/Strings.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "platform/ado/Ado.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

namespace textosql {

QString Trim(const QString& s)
{
    return vb::Trim(s);
}

bool Contiene(const QString& s, const QString& buscado)
{
    return s.contains(buscado, Qt::CaseInsensitive);
}

int InStr(int desde, const QString& s, const QString& buscado)
{
    if (desde < 1)
        ArgumentoInvalido();
    // A start one past the end is still searched, so an empty buscado matches there. InStr(2,
    // "abcb", "B") searches from index 1 and gives 2.
    if (desde > s.size() + 1)
        return 0;
    const qsizetype i = s.indexOf(buscado, desde - 1, Qt::CaseInsensitive);
    return i < 0 ? 0 : int(i) + 1;
}

QString Reemplaza(QString s, const QString& buscado, const QString& nuevo)
{
    // With an empty search text Qt would insert nuevo around every character.
    if (buscado.isEmpty())
        return s;
    return s.replace(buscado, nuevo, Qt::CaseInsensitive);
}

void ArgumentoInvalido()
{
    throw vb::VbError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos"));
}

QString Left(const QString& s, int n)
{
    if (n < 0)
        ArgumentoInvalido();
    return s.left(n);
}

QString Mid(const QString& s, int inicio)
{
    if (inicio < 1)
        ArgumentoInvalido();
    return s.mid(inicio - 1);
}

QString Mid(const QString& s, int inicio, int n)
{
    if (inicio < 1 || n < 0)
        ArgumentoInvalido();
    return s.mid(inicio - 1, n);
}

double Val(const QString& texto)
{
    return vb::Val(texto);
}

QString NumeroSql(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    if (std::fabs(d) < 1e15 && d == std::floor(d))
        return QString::number(qint64(d));
    // Fifteen significant digits hide binary rounding (0.1 + 0.2 gives 0.3); whole values from
    // 1e15 up also come here and get an exponent, as 1e+15.
    QString t = QString::number(d, 'g', 15);
    return t;
}

QString TextoDe(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return vb::CStr(v);
}

QString TextoDe(const ado::Field& campo)
{
    const QVariant v = campo.Value();
    const int tipo = campo.Type();
    const int escala = campo.NumericScale();
    // The format gets one zero per decimal, so a scale of 2 gives "0.00". A value that already
    // arrives as text is left as it is.
    if ((tipo == ado::adNumeric || tipo == ado::adDecimal) && escala > 0 && !v.isNull()
        && v.typeId() != QMetaType::QString)
        return vb::Format(v, QStringLiteral("0.") + QString(escala, QLatin1Char('0')));
    return TextoDe(v);
}

bool EsFecha(const QString& texto, QDate* fecha)
{
    if (!vb::IsDate(texto))
        return false;
    // The time part is dropped, and fecha keeps its old value when the text is no date.
    if (fecha)
        *fecha = vb::CDate(texto).date();
    return true;
}

ClausulasConsulta PartirClausulas(const QString& sql, bool soloOrden)
{
    namespace lex = ado::tsql::lex;
    const lex::Seq s = lex::parse(sql);
    int orden = -1;
    int grupo = -1;
    int donde = -1;
    int union_ = -1;
    int largo = 0;   // characters before the node being looked at
    // Only the outer nodes are walked. A parenthesised group is one node: its words are not
    // tested, but its text still adds to largo, which keeps the offsets in step with sql.
    for (int i = 0; i < int(s.size()); ++i) {
        const lex::Node& n = s[i];
        if (n.isWord("WHERE") && donde < 0)
            donde = largo;
        if (n.isWord("JOIN") && union_ < 0)
            union_ = largo;
        if (n.isWord("ORDER") || n.isWord("GROUP")) {
            const int b = lex::nextSig(s, i + 1);
            int& clausula = n.isWord("ORDER") ? orden : grupo;
            if (b >= 0 && s[b].isWord("BY") && clausula < 0)
                clausula = largo;
        }
        largo += int(lex::toText(n).size());
    }
    ClausulasConsulta r;
    // GROUP BY wins because it stands before ORDER BY. For "SELECT A FROM T WHERE B=1 GROUP BY A",
    // WHERE is at 16 and GROUP at 26, so corte is 26 and tieneWhere is true.
    r.corte = grupo >= 0 && !soloOrden ? grupo : orden;
    r.tieneWhere = donde >= 0 && (r.corte < 0 || donde < r.corte);
    r.tieneJoin = union_ >= 0 && (r.corte < 0 || union_ < r.corte);
    return r;
}

namespace {

void quitaCalificadores(ado::tsql::lex::Seq& s)
{
    namespace lex = ado::tsql::lex;
    for (int i = 0; i < int(s.size()); ++i) {
        lex::Node& n = s[i];
        if (n.kind == lex::Kind::Group) {
            quitaCalificadores(n.kids);
            continue;
        }
        if (n.kind != lex::Kind::Word && n.kind != lex::Kind::Quoted)
            continue;
        const int punto = lex::nextSig(s, i + 1);
        if (punto < 0 || s[punto].kind != lex::Kind::Dot)
            continue;
        const int nombre = lex::nextSig(s, punto + 1);
        if (nombre < 0 || (s[nombre].kind != lex::Kind::Word && s[nombre].kind != lex::Kind::Quoted))
            continue;
        // Erases the qualifier, its dot and whatever lies between them and the name. In dbo.T.X
        // the first pass leaves T.X and the second leaves X.
        s.erase(s.begin() + i, s.begin() + nombre);
        --i;   // the name now here may be qualified in turn (dbo.T.X)
    }
}

} // namespace

QString SinCalificadores(const QString& clausula)
{
    ado::tsql::lex::Seq s = ado::tsql::lex::parse(clausula);
    quitaCalificadores(s);
    return ado::tsql::lex::toText(s);
}

QString ComillasSql(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return r;
}

QString NombreSql(const QString& nombre)
{
    QString r = nombre;
    r.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + r + QLatin1Char(']');
}

} // namespace textosql
