#include "lookup/Soporte.h"

#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/vb/Strings.h"

#include "data/ReportaError.h"

namespace lookup::detail {

QString trim(const QString& s)
{
    return vb::Trim(s);
}

bool igual(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

bool contiene(const QString& texto, const QString& buscado)
{
    return texto.contains(buscado, Qt::CaseInsensitive);
}

int posicion(const QString& texto, const QString& buscado, int desde)
{
    return texto.indexOf(buscado, desde, Qt::CaseInsensitive);
}

ClausulasConsulta partirClausulas(const QString& sql, bool soloOrden)
{
    namespace lex = ado::tsql::lex;
    const lex::Seq s = lex::parse(sql);
    int orden = -1;
    int grupo = -1;
    int donde = -1;
    int largo = 0;   // characters before the node being looked at
    for (int i = 0; i < int(s.size()); ++i) {
        const lex::Node& n = s[i];
        if (n.isWord("WHERE") && donde < 0)
            donde = largo;
        if (n.isWord("ORDER") || n.isWord("GROUP")) {
            const int b = lex::nextSig(s, i + 1);
            int& clausula = n.isWord("ORDER") ? orden : grupo;
            if (b >= 0 && s[b].isWord("BY") && clausula < 0)
                clausula = largo;
        }
        largo += int(lex::toText(n).size());
    }
    ClausulasConsulta r;
    r.corte = grupo >= 0 && !soloOrden ? grupo : orden;
    r.tieneWhere = donde >= 0 && (r.corte < 0 || donde < r.corte);
    return r;
}

int reportaError(const vb::VbError& e, const QString& rutina) { return ReportaError(e, rutina); }

} // namespace lookup::detail
