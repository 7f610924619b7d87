// The error log ZKERR.LOG of the two reporters (ReportaError and
// DB_Dll::TratamientoErrores): Windows-1252 text, opened for appending, one
// CR LF ended line per reported error:
//   12-10-2026 21:05:33 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (11) ... Respondio : Abortar
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/vb/VbError.h"

namespace zkerr {

// "Ha ocurrido el Siguiente Error (" + number + ") " + trimmed description,
// as a text from outside is shown (vb::textoAMostrar: any password or secret
// it quotes masked, its controls as blanks).
QString Mensaje(const vb::ErrInfo& e);
// " - " + the routine name, or "" when none was passed (null QVariant).
QString ParteRutina(const QVariant& Rutina);

// The word written for an answer: 4 "Reintentar", 5 "Ignorar", 3 "Abortar",
// 2 "Cancelar", 6 "Si" ("Sí" with conAcento), 7 "No"; anything else "".
QString PalabraRespuesta(int respuesta, bool conAcento);

// One line without its CR LF, whatever its parts hold (their controls are
// blanks). parteRutina and mensaje are trimmed here.
QString Linea(const QDateTime& momento, const QString& parteRutina, const QString& mensaje,
              const QString& etiquetaRespuesta, const QString& palabra);

// ZKERR.LOG in the folder (an existing file is found whatever the case of
// its name); the folder gets its trailing separator first.
QString ArchivoEnCarpeta(const QString& carpeta);

// Opens the log for appending (false when it cannot be opened: the report
// goes on without it) and writes one line with its CR LF in Windows-1252.
bool Abre(QFile& f, const QString& ruta);
void Escribe(QFile& f, const QString& linea);

// The moment written to the log (the clock, unless a test set another).
QDateTime Ahora();
void setReloj(std::function<QDateTime()> reloj);

} // namespace zkerr
