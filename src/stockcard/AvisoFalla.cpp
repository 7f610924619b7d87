#include "stockcard/AvisoFalla.h"

#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/ado/AdoErrors.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/TextoAMostrar.h"

bool EsFaltaDeMemoria(const vb::VbError& error)
{
    return error.number() == ado::outOfMemory().Number;
}

int AvisaFallaDeFicha(const vb::VbError& error, const QString& rutina)
{
    if (error.wasReported())
        return prompt::vbAbort;   // shown and written already
    const vb::ErrInfo e = error.info();
    if (e.Number == 0)
        return 0;
    const int estilo =
        (EsFaltaDeMemoria(error) ? prompt::vbRetryCancel : prompt::vbAbortRetryIgnore) + prompt::vbCritical;
    const int respuesta = prompt::MsgBox(vb::textoAMostrar(e.Description), estilo,
                                         QStringLiteral("Error ") + QString::number(e.Number)
                                             + QStringLiteral(" - Aviso al operador!!!"));
    zkerr::Log::DelReporte().Escribe(zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(rutina), zkerr::Mensaje(e),
                                                  QStringLiteral(" Respondio : "),
                                                  zkerr::PalabraRespuesta(respuesta, false)));
    return respuesta;
}
