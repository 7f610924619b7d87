// Small helpers of the lookup folder (not part of its interface).
#pragma once

#include <QString>
#include <exception>

#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/VbError.h"

namespace lookup::detail {

// Blanks removed at both ends (tabs and line breaks stay), as Trim did.
QString trim(const QString& s);
// Text comparisons and searches ignoring case.
bool igual(const QString& a, const QString& b);
bool contiene(const QString& texto, const QString& buscado);
// 0-based position of the first occurrence ignoring case, -1 when absent.
int posicion(const QString& texto, const QString& buscado, int desde = 0);
// Apostrophes doubled: outside text placed between quotes in SQL (the data
// folder's one quoting helper under its old name here).
inline constexpr auto& comillas = textosql::ComillasSql;

// The statement's outer clauses (the data folder's splitter, under its old
// name here).
using ClausulasConsulta = textosql::ClausulasConsulta;
inline ClausulasConsulta partirClausulas(const QString& sql, bool soloOrden = false)
{
    return textosql::PartirClausulas(sql, soloOrden);
}

// The common error reporter (ReportaError): 4 repeat, 5 go on, other leave.
int reportaError(const vb::VbError& e, const QString& rutina);

using prompt::Ignora;

} // namespace lookup::detail
