// The common error reporter of the program (module ModGlobal) and its
// companions.
//
// Error-trap convention: a trapped routine hands the failure of a step and
// its own routine name to a reporter and acts on the answer:
//   4 (Retry)  runs the failing step again,
//   5 (Ignore) goes on with the next step,
//   anything else (3 Abort, 2 Cancel, 0 ...) leaves the routine.
// With vb::StepRunner:
//
//   vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e, std::nullopt, "Guardar"); });
//
// ReportaError shows "Ha ocurrido el Siguiente Error (<number>) <description>"
// with the title "<source> - <routine> Aviso al operador!!! - 2 " (default
// style 18: Abort, Retry, Ignore with the stop icon) and appends one line to
// ZKERR.LOG in the temporary folder. An error numbered 0 shows nothing,
// writes nothing and answers 0. DB_Dll::TratamientoErrores is its twin for
// the data-access object (log in the program's folder).
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "platform/vb/VbError.h"

// Rutina: the routine name; a null QVariant means "not passed" (no routine
// part in the title or the log line).
int ReportaError(const vb::VbError& CodErr, std::optional<int> Botones = std::nullopt,
                 const QVariant& Rutina = QVariant());
inline int ReportaError(const vb::VbError& CodErr, const QString& Rutina)
{
    return ReportaError(CodErr, std::nullopt, QVariant(Rutina));
}
inline int ReportaError(const vb::VbError& CodErr, const char* Rutina)
{
    return ReportaError(CodErr, std::nullopt, QVariant(QString::fromUtf8(Rutina)));
}

// The program's own box for an error that ends it (the start that cannot
// open its window, memory that ran out): ReportaError with its one button
// (style vbOKOnly + vbCritical), whose line in ZKERR.LOG names it, as every
// line names its answer: " Respondio : Aceptar".
int ReportaErrorDelFin(const vb::VbError& CodErr, const QVariant& Rutina);

// A reporter for vb::StepRunner: [](const vb::VbError& e) -> int.
inline auto ReportaErrorEn(const QString& Rutina)
{
    return [Rutina](const vb::VbError& e) { return ReportaError(e, std::nullopt, QVariant(Rutina)); };
}

// Explains a failed save: value-conversion errors (3421, native 1010), NULL
// not allowed (native 515) and duplicate key (native 2627) get their own box
// (the main connection's error list is cleared, answer 0); anything else goes
// to ReportaError as "Actualizar Datos" and its answer 3, 4 or 5 is returned
// (0 otherwise).
int MensajeErrorGrabacion(const vb::VbError& CodErr, const QVariant& Campo);

// Full path of the log ReportaError appends to (data/RegistroZkErrC.h, the rule
// the start program follows too): the folder TEMP names (trimmed) or, where
// it is empty or names no folder of this system the user can write in, the
// system's temporary folder (TMPDIR, else /tmp), never the root, plus
// ZKERR.LOG; empty where there is none.
QString RutaLogReportaError();
