// Codes of typed descriptions, on the main connection gDB().
//
// ElCodigo(Tabla, valor) gives the code of the description `valor` in the
// table named by Tabla (matched in any case, used in the SQL as spelled):
//   "v_ta_tipoarticulo", "v_ta_rubros", "v_ta_Unidad"  the row's code; a new
//        description gets the next free 4-character code (blank-led group
//        where it exists, then 1000-9999, A001-Z999, a001-z999) and a row;
//        categories and units in their 4-character stored form
//   "v_ta_familias"  a tree of two digits per level; levels separated by
//        the character 255; missing levels are created; the last level's code
//   "Talle", "Color"  rows TALLE_ART_<text> / COLOR_ART_<text> of
//        TA_CONFIGURACION numbered in the 25-character code form
//   "Sexo"  "M", "F", "D", "I" or "U", no database access
//   anything else  "" with no database access
// `valor` comes back without apostrophes, double quotes and commas (for
// families: the last level's trimmed text). A refused insert shows the
// database's first error; a code another workstation took in the meantime
// is computed again (a few times) instead of being handed out twice. When
// `creado` is given it tells whether the code's row was made by this call.
//
// CodigoPorCrear(Tabla, valor, codigo): whether ElCodigo would make a new
// row for the description of a category, brand or unit (no row of the table
// holds it); `valor` comes back as ElCodigo would store it, and *codigo (when
// given) gets the code of the row that holds it, as stored. False for the
// other tables. It writes nothing.
//
// BuscaCodigoLibre(CodigoPropuesto, ponCodigo): the first gap among the
// numeric article codes (from the second code on), as plain digits; the
// candidates are shown through ponCodigo as they are tried.
#pragma once

#include <QString>
#include <functional>

namespace articulos {

QString ElCodigo(const QString& Tabla, QString& valor, bool* creado = nullptr);
bool CodigoPorCrear(const QString& Tabla, QString& valor, QString* codigo = nullptr);
void BuscaCodigoLibre(QString& CodigoPropuesto, const std::function<void(const QString&)>& ponCodigo = {});

} // namespace articulos
