/*
 * Tells the operator about an error in a box, records the answer in the log, and hands back the
 * number the trapped routine acts on. ReportaError and ReportaErrorDelFin share one sequence of
 * steps and differ in their buttons and in whether OK is named in the log. MensajeErrorGrabacion
 * looks first at the error's own number, then at the first entry of the main connection's error
 * list, and passes what it does not recognise to ReportaError.
 */
#include "data/ReportaError.h"

#include <QFile>
#include <climits>

#include "data/DB_Dll.h"
#include "data/RegistroZkErrC.h"
#include "data/RegistroZkErr.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/TextoAMostrar.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

QString RutaLogReportaError()
{
    // The rule the start program follows too.
    char ruta[PATH_MAX + sizeof "/ZKERR.LOG"];
    // A 0 answer becomes an empty QString. The buffer holds a folder of PATH_MAX bytes plus the
    // name, and sizeof on the literal counts its '\0' too.
    return kelo_ruta_zkerr(ruta, sizeof ruta) ? QFile::decodeName(ruta) : QString();
}

namespace {

// ReportaError's steps; `aceptar` names the answer OK ("Aceptar") in the
// log, where the reporter's own words leave it without a word.
int reporta(const vb::VbError& CodErr, int estilo, const QVariant& Rutina, bool aceptar)
{
    // Answering Abort makes an outer trap leave its routine without a second box or log line for
    // the same error.
    if (CodErr.wasReported())
        return prompt::vbAbort;   // shown already
    const vb::ErrInfo e = CodErr.info();
    // The log is open from before the box until the line is written.
    zkerr::Log log = zkerr::Log::DelReporte();
    log.Abre();
    const QString mensaje = zkerr::Mensaje(e);
    const QString rutina = zkerr::ParteRutina(Rutina);
    const QString titulo = vb::textoAMostrar(e.Source) + rutina + QStringLiteral(" Aviso al operador!!! - 2 ");
    if (e.Number == 0)
        return 0;
    const int respuesta = prompt::MsgBox(mensaje, estilo, titulo);
    const QString palabra = aceptar && respuesta == prompt::vbOK ? QStringLiteral("Aceptar")
                                                                 : zkerr::PalabraRespuesta(respuesta, false);
    // Written after the box closes, because the line carries the operator's answer.
    log.Escribe(zkerr::Linea(zkerr::Ahora(), rutina, mensaje, QStringLiteral(" Respondio : "), palabra));
    return respuesta;
}

} // namespace

int ReportaError(const vb::VbError& CodErr, std::optional<int> Botones, const QVariant& Rutina)
{
    // The default applies only when Botones is absent: a passed 0 is kept and shows a lone OK
    // button.
    return reporta(CodErr, Botones.value_or(prompt::vbAbortRetryIgnore + prompt::vbCritical), Rutina, false);
}

int ReportaErrorDelFin(const vb::VbError& CodErr, const QVariant& Rutina)
{
    return reporta(CodErr, prompt::vbOKOnly + prompt::vbCritical, Rutina, true);
}

// ------------------------------------------------------------ failed saves

namespace {

QString TextoConversion(const QVariant& Campo)
{
    return QStringLiteral("Verifique las siguientes opciones: ") + CRLF + CRLF
           + QStringLiteral("1) Ha ingresado letras donde debe ingresar numeros") + CRLF + CRLF
           + QStringLiteral("2) Debe ingresar una fecha y el formato es incorrecto") + CRLF + CRLF
           + QStringLiteral("En el campo: ") + textosql::TextoDe(Campo);
}

} // namespace

int MensajeErrorGrabacion(const vb::VbError& CodErr, const QVariant& Campo)
{
    const int estilo = prompt::vbCritical + prompt::vbOKOnly;
    // Tested on the error itself, so a conversion failure is explained even when the connection's
    // list is empty.
    if (CodErr.number() == 3421) {
        prompt::MsgBox(TextoConversion(Campo), estilo, QStringLiteral("Error en conversion de datos"));
        return 0;
    }
    ado::Errors& errores = gDB().gCnn.errors();
    if (errores.Count() > 0) {
        // Only the first entry decides: a 2627 listed behind another error goes to ReportaError.
        const ado::Error primero = errores.Item(0);
        const QString descripcion = QStringLiteral("Descripcion del Error: ") + QString::number(primero.NativeError)
                                    + QStringLiteral(" - ") + vb::textoAMostrar(primero.Description);
        switch (primero.NativeError) {
        case 1010:
            prompt::MsgBox(TextoConversion(Campo), estilo, QStringLiteral("Error en conversion de datos "));
            // Emptied once explained, so this entry is not taken for the cause of a later failure.
            errores.Clear();
            return 0;
        case 515:
            prompt::MsgBox(descripcion, estilo, QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
            errores.Clear();
            return 0;
        case 2627:
            prompt::MsgBox(descripcion + CRLF + CRLF
                               + QStringLiteral("La grabacion se ha cancelado... Cambie el campo principal e intente "
                                                "grabar nuevamente"),
                           estilo, QStringLiteral("Clave Duplicada"));
            errores.Clear();
            return 0;
        default:
            break;
        }
    }
    const int r = ReportaError(CodErr, std::nullopt, QStringLiteral("Actualizar Datos"));
    // An error already reported comes back as 3 and is returned as 3; one numbered 0 gives 0.
    return r == prompt::vbRetry || r == prompt::vbIgnore || r == prompt::vbAbort ? r : 0;
}
