/*
 * Builds, by searching and cutting text, the SQL with which a grid probes, pages, filters, counts
 * and sorts a query. PreparaCarga comes first: it takes the table and the aliases from sql and
 * clears the state of the previous query. CargarCamposDe then turns the probed fields into select
 * lists, and the condition and sort methods fill mFiltro and OrderBy. ConsultaPagina joins all of
 * this into the statement for one page. Queries with a join or a group by are not paged; their
 * filter is applied around them as a derived table.
 */
#include "grid/ZkDbGridSql.h"

#include "data/TextoSql.h"
#include "platform/vb/VbError.h"

namespace zkgrid {

int Pos(const QString& s, const QString& buscado, int desde)
{
    return s.indexOf(buscado, desde, Qt::CaseInsensitive);
}

bool Contiene(const QString& s, const QString& buscado)
{
    return Pos(s, buscado) >= 0;
}

QString Reemplaza(const QString& s, const QString& buscado, const QString& nuevo)
{
    // An empty search text matches at every position in QString::replace and would scatter nuevo
    // through the whole string.
    if (buscado.isEmpty())
        return s;
    QString r = s;
    r.replace(buscado, nuevo, Qt::CaseInsensitive);
    return r;
}

QString Trim(const QString& s)
{
    return textosql::Trim(s);
}

} // namespace zkgrid

using namespace zkgrid;

namespace {

QString sinCaracteres(QString s, const QString& quitar)
{
    for (const QChar c : quitar)
        s.remove(c);
    return s;
}

// Text that already holds a "[" is left alone, so a bracketed name is not wrapped twice.
QString entreCorchetes(const QString& s)
{
    return s.contains(QLatin1Char('[')) ? s : QLatin1Char('[') + Trim(s) + QLatin1Char(']');
}

// A column of a result named as a bracketed name ("]" doubled inside).
QString nombreColumna(const QString& titulo)
{
    QString n = titulo;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

} // namespace

QString ZkDbGridSql::Comillas(const QString& texto)
{
    return textosql::ComillasSql(texto);
}

// Must run when sql changes, before the other methods: they read the aliases, table name and
// cleared filter it leaves. OrderBy is not reset here.
void ZkDbGridSql::PreparaCarga()
{
    if (Contiene(sql, QStringLiteral(" join ")) || Contiene(sql, QStringLiteral(" group by "))) {
        Columnas = false;
        OcultarOrdenar = true;
    }
    Equias();
    // The closing blank lets searches for a keyword or name followed by a blank succeed at the
    // very end of the query too.
    sql += QLatin1Char(' ');
    const int f = Pos(sql, QStringLiteral(" FROM "));
    if (f >= 0) {
        // Skips the six characters of " FROM ". In "SELECT * FROM Ventas WHERE Id>3" f is 8,
        // inicio 14 and w 20, so mTabla is "Ventas". Without a WHERE the name ends at the first
        // blank.
        const int inicio = f + 6;
        const int w = Pos(sql, QStringLiteral(" where"));
        if (w >= 0)
            mTabla = Trim(sql.mid(inicio, w - inicio));
        else {
            const int b = sql.indexOf(QLatin1Char(' '), inicio);
            mTabla = Trim(b >= 0 ? sql.mid(inicio, b - inicio) : sql.mid(inicio));
        }
    } else {
        mTabla.clear();
    }
    mTotalRegistros = 0;
    PaginaActual = 1;
    UltimaPagina = 0;
    mColOrden = 0;
    mFiltro.clear();
    mWhere.clear();
    mColumnasFecha.clear();
}

// Fills mEquivalencias with one pair per " as " in the query, expression in Campo and alias in
// Valor. "SELECT Id, Nombre as Cliente FROM T" gives Campo "[Nombre]" and Valor "[Cliente]". It
// works on the copy s and removes each pair once read, so the next search finds the following one;
// sql itself is not changed.
void ZkDbGridSql::Equias()
{
    // The list always ends in one empty entry, which the loop fills before appending the next, so
    // last() is valid even for a query without aliases.
    mEquivalencias = {CampoValor{}};
    QString s = sql;
    const QString as = QStringLiteral(" as ");
    for (int p = Pos(s, as); p >= 0; p = Pos(s, as)) {
        // Alias: what follows " as ".
        const QString t = Trim(s.mid(p + 4));
        QString aliasCrudo;
        // A bracketed alias may contain blanks and commas, so it ends at its "]"; a bare one ends
        // at the first comma or blank, whichever comes first, or at the end of the text.
        if (t.startsWith(QLatin1Char('['))) {
            const int c = t.indexOf(QLatin1Char(']'));
            aliasCrudo = c >= 0 ? t.left(c + 1) : t;
        } else {
            const int c = t.indexOf(QLatin1Char(','));
            int b = t.indexOf(QLatin1Char(' '));
            if (b < 0)
                b = int(t.size());
            aliasCrudo = (c >= 0 && c < b) ? t.left(c) : t.left(b);
        }
        const QString alias = entreCorchetes(sinCaracteres(aliasCrudo, QStringLiteral(",")));

        // Expression: what stands before " as ".
        const QString u = Trim(s.left(p));
        QString exprCruda;
        if (u.endsWith(QLatin1Char(']'))) {
            // Cuts at the last "[", so a qualifier before it is dropped: "V.[Nombre]" is kept as
            // "[Nombre]".
            exprCruda = u.mid(u.lastIndexOf(QLatin1Char('[')));
        } else {
            const int c = u.lastIndexOf(QLatin1Char(','));
            const int b = u.lastIndexOf(QLatin1Char(' '));
            exprCruda = (c >= 0 && c > b) ? u.mid(c + 1) : u.mid(b + 1);
        }
        const QString expr = entreCorchetes(sinCaracteres(exprCruda, QStringLiteral(",()")));

        mEquivalencias.last().Valor = alias;
        mEquivalencias.last().Campo = expr;
        mEquivalencias.append(CampoValor{});

        const QString antes = s;
        s = Reemplaza(s, exprCruda + as + aliasCrudo, QStringLiteral(" "));
        // Text between expression and alias that is not exactly " as " (two
        // blanks, say) removes nothing: consume this " as " so the walk ends.
        if (s == antes)
            s = s.left(p) + QLatin1Char(' ') + s.mid(p + 4);
    }
}

// Translates between the two sides of the alias pairs: expression to alias when Equivalencia is
// true, alias to expression when it is false. Blanks are ignored only in the second direction,
// since names cut from a list may carry them. The first match wins, and a name without a pair
// comes back unchanged, which is how ArmarListaCampos tells that there is nothing to expand.
QString ZkDbGridSql::EquiCampo(const QString& Campo, bool Equivalencia) const
{
    auto sinBlancos = [](QString x) { return Trim(x.remove(QLatin1Char(' '))); };
    for (const CampoValor& e : mEquivalencias) {
        if (Equivalencia) {
            if (QString::compare(e.Campo, Campo, Qt::CaseInsensitive) == 0)
                return e.Valor;
        } else if (QString::compare(sinBlancos(e.Valor), sinBlancos(Campo), Qt::CaseInsensitive) == 0) {
            return e.Campo;
        }
    }
    return Campo;
}

// Expands the aliases of a list back into "expression as alias", since the alias is not a column
// of the table. With the pair above, "[Id]|[Cliente]" becomes "[Id]|[Nombre] as [Cliente]". The
// caller's list is changed too. Running it again on the result does no harm, because the expanded
// piece no longer equals an alias.
QString ZkDbGridSql::ArmarListaCampos(QString& lista) const
{
    QString r = lista;
    r.replace(QLatin1String(", "), QLatin1String("|"));
    // The closing bar guarantees that the last name is also cut off by a separator.
    r += QLatin1Char('|');
    while (!Trim(r).isEmpty()) {
        const int b = r.indexOf(QLatin1Char('|'));
        const QString n = b >= 0 ? r.left(b) : r;
        const QString e = EquiCampo(n, false);
        if (QString::compare(e, n, Qt::CaseInsensitive) != 0)
            lista = Reemplaza(lista, n, e + QStringLiteral(" as ") + n);
        r = b >= 0 ? r.mid(b + 1) : QString();
    }
    return lista;
}

// Gives a statement for learning the fields. A query with an ORDER BY is cut before it and limited
// to one row; one without is returned whole, and so is a sorted query with its own SELECT TOP when
// no columns have been chosen.
QString ZkDbGridSql::SentenciaSonda() const
{
    const bool conOrden = Contiene(sql, QStringLiteral("Order by"));
    const bool conEleccion = !Trim(CamposSel).isEmpty();
    if (conOrden && (conEleccion || !Contiene(sql, QStringLiteral("SELECT TOP")))) {
        const QString antes = sql.left(Pos(sql, QStringLiteral("Order By")));
        return Reemplaza(antes, QStringLiteral("SELECT"), QStringLiteral("SELECT TOP 1"));
    }
    return sql;
}

QStringList ZkDbGridSql::CargarCamposDe(const QVector<CampoSonda>& campos, const QString& sonda)
{
    QStringList combo{QStringLiteral("Todos")};
    mListaCampos.clear();
    Campos.clear();
    mTiposCampo.clear();
    for (const CampoSonda& c : campos)
        mTiposCampo << c.Tipo;
    const QString fd = QString::number(FormatDate);
    auto agregaPlano = [](QString& lista, const QString& item, const QString& sep) {
        lista += (lista.isEmpty() ? QString() : sep) + item;
    };
    const QString clave = PrimaryKey.isEmpty() ? QStringLiteral("ID") : PrimaryKey;

    if (Trim(CamposSel).isEmpty()) {
        for (int i = 0; i < campos.size(); ++i) {
            const CampoSonda& c = campos[i];
            if (c.Tipo == kTipoTextoLargo || c.Tipo == kTipoBinarioLargo)
                continue;
            combo << c.Nombre;
            const QString n = c.Nombre;
            const bool primero = Campos.isEmpty();
            if (c.Tipo == kTipoFecha) {
                // The bars on both sides keep the numbers apart: EsColumnaFecha(1) looks for "|1|"
                // and does not find it in "|13|".
                mColumnasFecha += QLatin1Char('|') + QString::number(i) + QLatin1Char('|');
                agregaPlano(mListaCampos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(","));
                Campos += (primero ? QStringLiteral(" CONVERT(NVARCHAR,[") : QStringLiteral(", CONVERT(NVARCHAR,[")) + n
                    + QStringLiteral("],") + fd + QStringLiteral(") AS [") + n + QLatin1Char(']');
            } else if (c.Tipo == kTipoNumerico || c.Tipo == kTipoMoneda) {
                // An alias stays a bare name so that ArmarListaCampos can recognise the piece and
                // put its expression back. Wrapped in CONVERT it would no longer match.
                const bool esAlias = Contiene(sonda, QStringLiteral(" AS ") + n)
                    || Contiene(sonda, QStringLiteral(" AS [") + n + QLatin1Char(']'));
                if (esAlias)
                    Campos += (primero ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
                else
                    Campos += (primero ? QStringLiteral(" CONVERT(decimal(14\u00E22),[")
                                       : QStringLiteral(", CONVERT(Decimal(14\u00E22),["))
                        + n + QStringLiteral("]) AS [") + n + QLatin1Char(']');
                agregaPlano(mListaCampos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(","));
            } else {
                agregaPlano(mListaCampos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(", "));
                Campos += (primero ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
            }
        }
        if (!Contiene(mListaCampos, QStringLiteral("[ID],")) && !Contiene(mListaCampos, QStringLiteral(", [ID]"))) {
            agregaPlano(mListaCampos, clave, QStringLiteral(", "));
            if (!Contiene(Campos, QLatin1Char('[') + PrimaryKey + QLatin1Char(']')))
                agregaPlano(Campos, clave, QStringLiteral(", "));
        }
        return combo;
    }

    // With a choice of columns, the lists come from the probed fields, while the combo comes from
    // mListaCamposSel.
    for (const CampoSonda& c : campos) {
        if (c.Tipo == kTipoTextoLargo || c.Tipo == kTipoBinarioLargo)
            continue;
        const QString n = c.Nombre;
        if (c.Tipo == kTipoFecha) {
            agregaPlano(mListaCampos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(","));
            Campos += (Campos.isEmpty() ? QStringLiteral("convert(nvarchar,[") : QStringLiteral(",convert(nvarchar,["))
                + n + QStringLiteral("],") + fd + QStringLiteral(") as [") + n + QLatin1Char(']');
        } else {
            agregaPlano(mListaCampos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(", "));
            agregaPlano(Campos, QLatin1Char('[') + n + QLatin1Char(']'), QStringLiteral(", "));
        }
    }
    if (!Contiene(mListaCampos, QStringLiteral("[ID],"))) {
        agregaPlano(Campos, clave, QStringLiteral(", "));
        agregaPlano(mListaCampos, clave, QStringLiteral(", "));
    }
    QString l = mListaCamposSel;
    l.replace(QLatin1String(", "), QLatin1String("|"));
    l += QLatin1Char('|');
    while (!Trim(l).isEmpty()) {
        const int b = l.indexOf(QLatin1Char('|'));
        combo << sinCaracteres(l.left(b), QStringLiteral("[]"));
        l = l.mid(b + 1);
    }
    if (combo.size() > 1)
        combo.removeLast();
    return combo;
}

// Rebuilds mWhere from sql and mFiltro on each call, so filters do not pile up from page to page.
// The query's WHERE is taken up to its ORDER BY, and the filter is joined with AND; without a
// WHERE the filter opens its own, and without either the result is empty.
void ZkDbGridSql::ArmarWhere()
{
    const QString sep = mFiltro.isEmpty() ? QString() : QStringLiteral(" AND ");
    const int w = Pos(sql, QStringLiteral("WHERE"));
    if (w >= 0) {
        const int o = Pos(sql, QStringLiteral("order by"));
        const QString texto = o >= 0 ? sql.mid(w, o - w) : sql.mid(w);
        mWhere = texto + sep + mFiltro;
    } else {
        mWhere = (mFiltro.isEmpty() ? QString() : QStringLiteral(" where ")) + mFiltro;
    }
}

bool ZkDbGridSql::SinPaginar() const
{
    return Contiene(sql, QStringLiteral("exec ")) || Contiene(sql, QStringLiteral(" join "))
        || Contiene(sql, QStringLiteral(" group by "));
}

// Narrower than SinPaginar: a stored procedure call is not paged either, but it cannot stand
// inside the parentheses of a FROM.
bool ZkDbGridSql::FiltraComoDerivada() const
{
    return Contiene(sql, QStringLiteral(" join ")) || Contiene(sql, QStringLiteral(" group by "));
}

// Wraps the query as "SELECT * FROM (...) AS Filtro WHERE" plus the filter. mFiltro must not be
// empty, or the statement would end in a bare WHERE; ConsultaPagina checks this before calling.
QString ZkDbGridSql::SentenciaDerivada(bool conOrden) const
{
    QString cuerpo = sql;
    QString orden;
    try {
        const textosql::ClausulasConsulta p = textosql::PartirClausulas(sql, true);
        if (p.corte >= 0) {
            cuerpo = sql.left(p.corte);
            // The sort moves outside the parentheses, where SQL Server accepts it. Table aliases
            // of the inner query are unknown there, so the qualifiers are taken off.
            orden = Trim(textosql::SinCalificadores(sql.mid(p.corte)));
        }
    } catch (const vb::VbError&) {
        // text the tokenizer cannot read goes to the server whole, unordered
    }
    QString r = QStringLiteral("SELECT * FROM (") + Trim(cuerpo) + QStringLiteral(") AS Filtro WHERE ") + mFiltro;
    if (conOrden && !orden.isEmpty())
        r += QLatin1Char(' ') + orden;
    return r;
}

// Returns the part of the page statement from FROM onwards, or an empty text for joins and groups.
// A page is the first PageSize rows whose key is not among the rows of the earlier pages. It needs
// mWhere from ArmarWhere, and it sets PrimaryKey to ID for good when it was empty.
QString ZkDbGridSql::ArmarPaginacion(int pagina)
{
    if (Contiene(sql, QStringLiteral(" join ")) || Contiene(sql, QStringLiteral(" group by ")))
        return QString();
    const int f = Pos(sql, QStringLiteral("FROM "));
    QString s;
    if (f >= 0) {
        const int b = sql.indexOf(QLatin1Char(' '), f + 5);
        s = Trim(b >= 0 ? sql.mid(f + 5, b - f - 5) : sql.mid(f + 5));
    }
    if (PrimaryKey.isEmpty())
        PrimaryKey = QStringLiteral("ID");
    const QString k = PrimaryKey;
    // A page number below 1 never comes from the page list: page 1.
    const long p = qMax(1, pagina);
    // Number of rows before the page: with PageSize 20, page 3 skips 40 and page 1 skips 0.
    const QString n = QString::number(PageSize * p - PageSize);
    const bool oracle = Contiene(Proveedor, QStringLiteral("ORACLE"));

    QString r;
    if (!oracle) {
        r = QStringLiteral(" FROM (SELECT TOP ") + QString::number(PageSize) + QStringLiteral(" *  FROM ") + s
            + QStringLiteral(" WHERE ");
        r += k + QStringLiteral(" NOT IN (SELECT TOP ") + n + QLatin1Char(' ') + k + QStringLiteral(" FROM ") + s
            + QLatin1Char(' ') + mWhere + QLatin1Char(' ') + OrderBy + QStringLiteral(") ");
    } else {
        r = QStringLiteral(" FROM (SELECT *  FROM ") + s + QStringLiteral(" WHERE ROWNUM<=")
            + QString::number(PageSize) + QStringLiteral(" AND ");
        r += k + QStringLiteral(" NOT IN (SELECT ") + k + QStringLiteral(" FROM ") + s + QLatin1Char(' ') + mWhere
            + (Trim(mWhere).isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral(" ROWNUM<=")
            + n + QLatin1Char(' ') + OrderBy + QStringLiteral(") ");
    }
    if (Find != 1 && !mFiltro.isEmpty())
        r += QStringLiteral(" and ") + mFiltro;
    // Reduces mWhere to the query's own condition, because the filter has just been handled above.
    // From "WHERE Pais='ES' AND " plus the filter only "Pais='ES'" is left; a where made of the
    // filter alone leaves nothing to add.
    QString w = Reemplaza(mWhere, QStringLiteral("where "), QString());
    if (!Trim(mFiltro).isEmpty()) {
        w = Reemplaza(w, QStringLiteral(" and ") + mFiltro, QString());
        w = Reemplaza(w, mFiltro, QString());
    }
    if (!Trim(w).isEmpty())
        r += QStringLiteral(" and ") + w;
    r += QLatin1Char(' ') + OrderBy + (oracle ? QStringLiteral(")  Paginacion ") : QStringLiteral(") AS Paginacion "));
    return r;
}

// ArmarWhere has to come first, since both the page clause and the outer statement use mWhere. The
// chosen columns take precedence over Campos, and the list used is rewritten in place: it keeps
// its bars and expanded aliases for the next page.
QString ZkDbGridSql::ConsultaPagina(int pagina)
{
    ArmarWhere();
    QString* lista;
    if (CamposSel.isEmpty()) {
        Campos = Reemplaza(Campos, QStringLiteral("Decimal(10,2)"), QStringLiteral("Decimal(14\u00E22)"));
        // Commas become bars before U+00E2 becomes a comma; the other way round the comma inside
        // decimal(14,2) would be taken for a separator as well.
        Campos.replace(QLatin1Char(','), QLatin1Char('|'));
        Campos.replace(QChar(0x00E2), QLatin1Char(','));
        lista = &Campos;
    } else {
        CamposSel.replace(QLatin1Char(','), QLatin1Char('|'));
        lista = &CamposSel;
    }
    QString q = QStringLiteral("SELECT ");
    q += QLatin1Char(' ') + ArmarListaCampos(*lista);
    q += QLatin1Char(' ') + ArmarPaginacion(pagina) + QLatin1Char(' ') + mWhere + QLatin1Char(' ') + OrderBy;
    // Queries that cannot be paged discard the text built so far. They run as written, or inside
    // the derived table when a join or group by has a filter.
    if (SinPaginar())
        q = FiltraComoDerivada() && !Trim(mFiltro).isEmpty() ? SentenciaDerivada(true) : sql;
    q.replace(QLatin1Char('|'), QLatin1Char(','));
    return q;
}

// Returns the filtered rows without page limits or sort; the text holds no COUNT of its own. It
// expects a non-empty mFiltro, which is appended with "and" or "where" depending on whether the
// query already has a WHERE.
QString ZkDbGridSql::SentenciaConteoFiltrada()
{
    if (FiltraComoDerivada())
        return SentenciaDerivada(false);
    QString c;
    const int o = Pos(sql, QStringLiteral("Order by"));
    if (o >= 0) {
        c = sql.left(o);
    } else {
        QString& l = CamposSel.isEmpty() ? Campos : CamposSel;
        const int f = Pos(sql, QStringLiteral(" FROM"));
        c = QStringLiteral("SELECT ") + ArmarListaCampos(l) + (f >= 0 ? sql.mid(f) : QString());
    }
    c += (Contiene(sql, QStringLiteral("Where")) ? QStringLiteral(" and ") : QStringLiteral(" where ")) + mFiltro;
    // The list may still hold the bars left by ConsultaPagina.
    c.replace(QLatin1Char('|'), QLatin1Char(','));
    return c;
}

int ZkDbGridSql::CantidadPaginas(long total, long pageSize)
{
    if (total <= 0)
        return 0;
    if (pageSize <= 0)
        return 1;   // the walk's row counter never meets the page size: one page at the last record
    // Rounds up: 41 records at 20 per page give 60 / 20 = 3 pages, 40 give 59 / 20 = 2.
    return int((total + pageSize - 1) / pageSize);
}

bool ZkDbGridSql::EsColumnaFecha(int indice) const
{
    return mColumnasFecha.contains(QLatin1Char('|') + QString::number(indice) + QLatin1Char('|'));
}

// Condition for one column, or an empty text when the column takes no part. "ana" on Nombre gives
// CONVERT(NVARCHAR,[Nombre]) LIKE '%ana%', while a date column is compared for equality. An index
// outside mTiposCampo is treated as an ordinary column.
QString ZkDbGridSql::CondicionColumna(const QString& titulo, int indice, const QString& texto) const
{
    // A column without a title names nothing; long text and byte columns
    // take no part in a search.
    if (Trim(titulo).isEmpty())
        return QString();
    if (indice >= 0 && indice < mTiposCampo.size()
        && (mTiposCampo[indice] == kTipoTextoLargo || mTiposCampo[indice] == kTipoBinarioLargo))
        return QString();
    // Around a derived table only the result's column names are visible. Otherwise the alias is
    // changed back to its expression, because a WHERE cannot refer to an alias of its own SELECT.
    const QString e = FiltraComoDerivada() ? nombreColumna(titulo)
                                           : EquiCampo(QLatin1Char('[') + titulo + QLatin1Char(']'), false);
    if (EsColumnaFecha(indice)) {
        // Text that is not a date cannot match a date column; returning nothing lets a search over
        // all columns go on with the rest.
        if (!textosql::EsFecha(texto))
            return QString();
        return QLatin1Char(' ') + e + QStringLiteral(" = '") + Comillas(texto) + QLatin1Char('\'');
    }
    return QStringLiteral(" CONVERT(NVARCHAR,") + e + QStringLiteral(") LIKE '%") + Comillas(texto)
        + QStringLiteral("%'");
}

// Joins the conditions of the columns with "or". The parentheses keep them together when
// AgregaFiltro or ArmarWhere puts an "and" beside them. The position in titulos serves as the
// column index, so titles must follow the order of the probed fields.
QString ZkDbGridSql::CondicionTodas(const QStringList& titulos, const QString& texto) const
{
    QString c = QStringLiteral(" (");
    bool alguna = false;
    for (int i = 0; i < titulos.size(); ++i) {
        const QString parte = CondicionColumna(titulos[i], i, texto);
        if (parte.isEmpty())
            continue;
        c += (alguna ? QStringLiteral(" or ") : QString()) + parte;
        alguna = true;
    }
    // Every column skipped: an empty pair of parentheses is no condition.
    if (!alguna)
        return QString();
    return c + QStringLiteral(") ");
}

// Narrows the current filter. The caller must leave out an empty condition, which would end an
// existing filter in a loose "and".
void ZkDbGridSql::AgregaFiltro(const QString& condicion)
{
    mFiltro += (Trim(mFiltro).isEmpty() ? QString() : QStringLiteral(" and ")) + condicion;
}

// Sets OrderBy according to OrdenSent: 3 keeps it, 0 restores the query's own clause, 1 sorts
// ascending and other values descending. When Order is 1, or no sort exists yet, the column
// replaces the clause; otherwise it is added as the last sort column.
void ZkDbGridSql::ArmarOrderBy(int columna, const QString& titulo)
{
    mColOrden = columna;
    switch (OrdenSent) {
    case 3:
        return;
    case 0: {
        int p = Pos(sql, QStringLiteral(" Order by"));
        if (p < 0)
            p = Pos(sql, QStringLiteral("Order by"));
        OrderBy = p >= 0 ? sql.mid(p) : QString();
        return;
    }
    default:
        break;
    }
    // The ordinal column has no title and no expression: the clause stays.
    if (Trim(titulo).isEmpty())
        return;
    const QString e = EquiCampo(QLatin1Char('[') + titulo + QLatin1Char(']'), false);
    const QString d = OrdenSent == 1 ? QStringLiteral(" Asc ") : QStringLiteral(" Desc ");
    if (Order == 1 || Trim(OrderBy).isEmpty()) {
        OrderBy = QStringLiteral(" Order by ") + e + d;
        return;
    }
    // Takes the column's earlier entry out first, so it does not appear twice. The forms with a
    // comma come before those without, so that the comma goes too: " Order by [A] Asc , [B] Desc "
    // sorted again by [A] descending becomes " Order by  [B] Desc , [A] Desc ".
    for (const QString& x : {e + QStringLiteral(" Asc ,"), QStringLiteral(", ") + e + QStringLiteral(" Asc "),
                             QStringLiteral(", ") + e + QStringLiteral(" Asc"), QLatin1Char(' ') + e + QStringLiteral(" Asc "),
                             QLatin1Char(' ') + e + QStringLiteral(" Asc"), e + QStringLiteral(" Desc ,"),
                             QStringLiteral(", ") + e + QStringLiteral(" Desc "), QStringLiteral(", ") + e + QStringLiteral(" Desc"),
                             QLatin1Char(' ') + e + QStringLiteral(" Desc "), QLatin1Char(' ') + e + QStringLiteral(" Desc")})
        OrderBy = Reemplaza(OrderBy, x, QString());
    // If the removed entry was the only one, just "Order by" remains and the new column must
    // follow without a comma.
    const QString s = QString::compare(Trim(OrderBy), QStringLiteral("Order by"), Qt::CaseInsensitive) == 0
        ? QStringLiteral(" ")
        : QStringLiteral(", ");
    OrderBy += s + e + d;
}
