// Texts of the article query joined with the stock view: when the LIKE search
// of articles runs on the stock view STK_MA_ARTICULOS and its mask asks for no
// description column, the lookup reads the article table V_MA_ARTICULOS
// (alias A) left-joined with the stock view Stk_Stock_UDKG (alias S) instead,
// after setting on the main connection the options such a view needs.
//
// Pure text routines: no state, no database, no messages. Comparisons,
// searches and replacements ignore letter case.
#pragma once

#include <QString>

// Apostrophes doubled, for text placed inside an SQL string literal.
QString DuplicaComillas(const QString& Texto);
// The SET statements under which the server reads an indexed view with NOEXPAND.
QString OpcionesSetSql();
// True for the stock view (trimmed name) when the field list asks for no
// description column (DescFamilia, DescRubro, DescMarca, DescProveedor).
bool EsConsultaStkSinDescripciones(const QString& NombreTabla, const QString& ListaCampos);
// The select list over the aliases A and S.
QString ColumnasConsultaArticulos(const QString& ListaCampos);
// The condition without its first "(Deposito ...)" group, table prefixes
// turned into "A.".
QString QuitaCondicionDeposito(const QString& Condicion);
// That group as an extra join condition (" AND (S.IdDeposito ...)"), or "".
QString CondicionDeposito(const QString& Condicion);
// "STK_MA_ARTICULOS." and "V_MA_ARTICULOS." turned into "A.".
QString PrefijoTablaArticulos(const QString& Texto);
// The whole SELECT.
QString ArmaConsultaArticulosStock(long TopN, const QString& ListaCampos, const QString& Uniones,
                                   const QString& CampoFiltro, const QString& TextoBuscado,
                                   const QString& Condicion, bool UsaLike);
