// The audit table V_MV_CPTEACCIONES and the error table AUX_ERR of the shared
// database, and the small helpers beside them (module ModGlobal). The writers
// ignore their own failures: nothing is shown or returned.
#pragma once

#include <QString>
#include <QVariant>

// Batch-process name written to V_MV_CPTEACCIONES.ProcesoLote (nothing
// assigns it in this program).
QString& gProcesoLote();

// One row of V_MV_CPTEACCIONES. An empty IdComplemento becomes "0" (in the
// caller's variable too). Action: "ER" when EsError, else "A" when EsAlta,
// else "M" when EsModificacion, else "B".
void RegistraAccionCpte(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                        bool EsModificacion, bool EsBaja, const QString& Detalle, const QString& Cuenta, bool EsError);
void RegistraAccionCpte(const QString& TC, const QString& IdComprobante, const QString& IdComplemento, bool EsAlta,
                        bool EsModificacion, bool EsBaja, const QString& Detalle, const QString& Cuenta, bool EsError);

// One row of AUX_ERR. An empty Proceso becomes the executable's name (in the
// caller's variable too). The statement and the description are kept with
// any password they quote masked (vb::maskSecrets), their lines as they are.
void RegistraErrorAux(const QString& Sentencia, QString& Proceso, long NroError, const QString& Descripcion);
void RegistraErrorAux(const QString& Sentencia, const QString& Proceso, long NroError, const QString& Descripcion);

// A yes/no text. An empty Texto becomes "0" (in the caller's variable too).
// PorDefecto true: false only for FALSE, FALSO, 0, NO, N (any case);
// otherwise true only for TRUE, VERDADERO, -1, 1, SI, S.
bool TextoABooleano(QString& Texto, const QVariant& PorDefecto);
bool TextoABooleano(const QString& Texto, const QVariant& PorDefecto);

// Date and time patterns of the platform's Format: "dd/mm/yy hh:mm",
// "dd/mm/yy", "hh:mm".
QString FmtFechaHoraCorta();
QString FmtFechaCorta();
QString FmtHoraCorta();
