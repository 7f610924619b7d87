// Internal helpers of the configuration library (not part of its interface):
// the suite utility operations and the error reporter as this folder uses
// them, and small text rules shared by its routines.
#pragma once

#include <QString>
#include <QVariant>
#include <exception>

#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/Currency.h"
#include "platform/vb/VbError.h"

namespace config::detail {

// ClsUtiles.SinNulo as text: Null reads as "".
QString sinNulo(const QVariant& v);
// ClsUtiles.TextoAMoneda: the amount in the text, 0 for a blank or a text
// that is not a number.
vb::Currency textoAMoneda(const QString& s);
// ClsUtiles.FormatoCodigo: the code in its stored fixed-width form.
QString formatoCodigo(const QString& codigo, int ancho);
// ClsUtiles.AgregaBarra: the folder with a trailing separator.
QString agregaBarra(const QString& carpeta);
// ClsUtiles.AlineaDerecha: the text right-aligned in ancho characters.
QString alineaDerecha(const QString& texto, int ancho);
// ClsUtiles.QuitaCaracteres: every occurrence of quitar removed.
QString quitaCaracteres(const QString& texto, const QString& quitar);

// ReportaError: shows the error with Abort / Retry / Ignore, logs it and
// returns the user's answer.
int reportaError(const vb::VbError& e, const QString& rutina);

// Blanks removed at both ends (tabs and line breaks stay), as Trim did.
QString trim(const QString& s);
// Apostrophes doubled: text from outside placed between quotes in SQL (the
// data folder's one quoting helper under its old name here).
inline constexpr auto& comillas = textosql::ComillasSql;
// Text comparison ignoring case.
bool igual(const QString& a, const QString& b);

using prompt::Ignora;

} // namespace config::detail
