// The query model and SQL texts of the paged grid ZkDbGrid, free of widgets:
// the alias table of the host's statement, the select lists and date-column
// markers learnt from a probe, the WHERE clause, the paging clause (SQL
// Server and Oracle forms), the page query, the filtered count statement,
// the search conditions and the ORDER BY clause.
//
// Every search for a piece of text ignores letter case and also matches
// inside longer words; positions are those of the first occurrence. Select
// lists are kept in a "|"-separated working form and turned back into ","
// just before a statement runs.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>
#include <QVector>

struct CampoValor {
    QString Campo;   // the expression, in brackets
    QString Valor;   // its alias, in brackets
};

// A field of the column probe: its name and ADO type code.
struct CampoSonda {
    QString Nombre;
    int Tipo = 0;
};

class ZkDbGridSql {
public:
    // ---- ADO type codes the model distinguishes -----------------------------
    static constexpr int kTipoFecha = 135;
    static constexpr int kTipoNumerico = 131;
    static constexpr int kTipoMoneda = 6;
    static constexpr int kTipoTextoLargo = 203;
    static constexpr int kTipoBinarioLargo = 205;

    // ---- properties and private state ----------------------------------------
    QString sql;                  // the host's statement
    QString PrimaryKey = QStringLiteral("ID");
    int FormatDate = 103;
    QString Campos;
    QString CamposSel;
    bool Columnas = false;
    bool OcultarOrdenar = false;
    long PageSize = 4000;
    QString OrderBy;
    int OrdenSent = 0;            // 0 the statement's own order, 1 asc, 2 desc, 3 keep
    int Find = 2;                 // 1 mark in the page, other: filter on the server
    int Order = 1;                // 1 one column, other: several columns
    QString Proveedor;            // the provider text of the shared connection

    QString mListaCampos;
    QString mListaCamposSel;
    QString mColumnasFecha;
    QVector<int> mTiposCampo;     // ADO type of each field of the last probe
    QString mTabla;
    QVector<CampoValor> mEquivalencias{CampoValor{}};
    long mTotalRegistros = 0;
    QString mSqlActual;
    QString mFiltro;
    QString mWhere;
    int mColOrden = 0;
    std::int32_t PaginaActual = 1;   // 32-bit: a large table has more than 32,767 pages
    std::int32_t UltimaPagina = 0;

    // ---- query model -------------------------------------------------------
    // Hides the chooser and the ordering for joins and grouped statements,
    // builds the alias table, appends the blank, finds the FROM source and
    // resets paging (the parts of LoadZkDBGrid that touch no control).
    void PreparaCarga();
    void Equias();
    QString EquiCampo(const QString& Campo, bool Equivalencia) const;
    QString ArmarListaCampos(QString& lista) const;
    // The statement the column probe opens.
    QString SentenciaSonda() const;
    // Builds the select lists and markers from the probe's fields; returns
    // the entries of the search-field combo ("Todos" first).
    QStringList CargarCamposDe(const QVector<CampoSonda>& campos, const QString& sonda);

    // ---- paging SQL ----------------------------------------------------------
    void ArmarWhere();
    // The paging FROM clause of page p, or "" for statements never paged.
    QString ArmarPaginacion(int pagina);
    // True for statements that run whole on every page.
    bool SinPaginar() const;
    // True for joined and grouped statements: their search filters the
    // statement's own result, taken as a derived table, so that every
    // condition names a column of that result (a column both joined tables
    // have is never ambiguous).
    bool FiltraComoDerivada() const;
    // "SELECT * FROM (" statement without its ORDER BY ") AS Filtro WHERE "
    // filter, and with conOrden the statement's ORDER BY over the result's
    // columns.
    QString SentenciaDerivada(bool conOrden) const;
    // The page query of page p (CargarGrid's text: rewrites Campos or
    // CamposSel into the "|" form, builds mWhere; OrderBy as it stands).
    QString ConsultaPagina(int pagina);
    // The count statement of a filtered row set.
    QString SentenciaConteoFiltrada();
    // Number of pages of total records (the page-list walk).
    static int CantidadPaginas(long total, long pageSize);

    // ---- search and ordering -------------------------------------------------
    // Mode-2 condition on one column titled `titulo`, field index `indice`
    // (0-based). Empty when the column is a date and the text no date, when
    // it has no title, and for long text and byte columns.
    QString CondicionColumna(const QString& titulo, int indice, const QString& texto) const;
    bool EsColumnaFecha(int indice) const;
    // " (" ... ") " over every column title (grid column i+1 shows field i);
    // empty when no column can take part.
    QString CondicionTodas(const QStringList& titulos, const QString& texto) const;
    // Adds a condition to the accumulated filter.
    void AgregaFiltro(const QString& condicion);
    // The ORDER BY clause from the title of the current column.
    void ArmarOrderBy(int columna, const QString& titulo);

    // A text placed between apostrophes in SQL: apostrophes doubled.
    static QString Comillas(const QString& texto);
};

// Text helpers with the semantics the grid's code relies on.
namespace zkgrid {
int Pos(const QString& s, const QString& buscado, int desde = 0);   // -1 when absent; ignores case
bool Contiene(const QString& s, const QString& buscado);
QString Reemplaza(const QString& s, const QString& buscado, const QString& nuevo);   // ignores case
QString Trim(const QString& s);   // blanks only
} // namespace zkgrid
