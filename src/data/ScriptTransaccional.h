// Writes that must succeed or fail together: the pending column/value pairs,
// the INSERT / UPDATE builders and the transactional script runner of the
// shared module (ModGlobal).
//
//   AgregaCampoValor("Maquina", pc, "'", true);
//   AgregaCampoValor("Usuario", usuario, "'", false);
//   ArmaSentenciaSql(gCamposValores(), gSentenciasSql(), "Control_Acceso", false, condicion, false);
//   GActualizarDatoScript(gSentenciasSql(), huboError, nroError, false, false, sqlEnviado, descripcion, true);
//
// A list with no entry at all stands for the suite's unallocated array: the
// builders raise the runtime's subscript error (9) on it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct CampoValor {
    QString Campo;
    QString Valor;   // the SQL literal, or "Null"
};

// The pairs of the statement being built (one list for the whole program).
QVector<CampoValor>& gCamposValores();
// The statement list of the sign-in access record.
QStringList& gSentenciasSql();

// Adds a pair: "NULL" in any case is written Null, anything else through
// gDB().SQLValue with the type code ("'" text, its apostrophes doubled by the
// one quoting helper, so the stored text is the text as given; "@" number).
void AgregaCampoValor(const QString& Campo, const QString& Valor, const QString& Tipo, bool NuevaSentencia);

// "INSERT INTO T (A,B) VALUES (x,y)" or "UPDATE T SET A = x,B = y  WHERE ..."
// appended to Sentencias. Condicion gains " WHERE " when it holds no WHERE.
// Without ConservarPares the pairs are reset to one empty entry.
void ArmaSentenciaSql(QVector<CampoValor>& Pares, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      QString& Condicion, bool ConservarPares);
void ArmaSentenciaSql(QVector<CampoValor>& Pares, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      const QString& Condicion = QString(), bool ConservarPares = false);

// Texto + "(A,B) VALUES (x,y)"; VaciarPares releases the pairs entirely.
void ArmaValoresInsert(QString& Texto, QVector<CampoValor>& Pares, bool VaciarPares);

// Sends the non-blank statements as one transaction on gDB():
// "BEGIN TRANSACTION " CR CR (CR statement)... CR. Any provider error rolls
// the whole script back, writes one AUX_ERR row and (MostrarMensaje) shows
// the errors titled "Aviso al Operador!"; otherwise the script is committed.
// A commit that does not go through is rolled back before it is shown
// (ReportaError "GActualizarDatoScript"): Retry sends the script again (not
// inside a caller's transaction), any other answer leaves it unsaved, with
// its AUX_ERR row.
// NroError receives the first error's native number (0 when none; untouched
// when nothing was sent).
void GActualizarDatoScript(const QStringList& Sentencias, bool& HuboError, long& NroError, bool IgnorarDuplicado,
                           bool IgnorarRestriccion, QString& SqlEnviado, QString& DescripcionError,
                           bool MostrarMensaje);
