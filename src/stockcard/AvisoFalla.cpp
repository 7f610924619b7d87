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

namespace {

// The card's box for `e` in `estilo`, and its line in ZKERR.LOG.
int Caja(const vb::ErrInfo& e, int estilo, const QString& rutina)
{
    const int respuesta = prompt::MsgBox(vb::textoAMostrar(e.Description), estilo,
                                         QStringLiteral("Error ") + QString::number(e.Number)
                                             + QStringLiteral(" - Aviso al operador!!!"));
    const QString palabra = respuesta == prompt::vbOK ? QStringLiteral("Aceptar")
                                                      : zkerr::PalabraRespuesta(respuesta, false);
    zkerr::Log::DelReporte().Escribe(zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(rutina), zkerr::Mensaje(e),
                                                  QStringLiteral(" Respondio : "), palabra));
    return respuesta;
}

} // namespace

int AvisaFallaDeFicha(const vb::VbError& error, const QString& rutina)
{
    if (error.wasReported())
        return prompt::vbAbort;   // shown and written already
    const vb::ErrInfo e = error.info();
    if (e.Number == 0)
        return 0;
    // Memory refused: Cancel is the default answer. Retry asks the same of a
    // machine that just refused it; Enter pressed on the box as on any other
    // would bring it back again and again, the card never shown.
    return Caja(e,
                EsFaltaDeMemoria(error) ? prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2
                                        : prompt::vbAbortRetryIgnore + prompt::vbCritical,
                rutina);
}

bool EsValorSinNumero(const vb::VbError& error)
{
    return !error.wasReported()
           && (error.number() == vb::err::Overflow || error.number() == vb::err::TypeMismatch);
}

void AvisaValoresSinNumero(const vb::ErrInfo& primero, const QString& articulo, const QStringList& donde,
                           qsizetype cuantos, const QString& rutina)
{
    QString texto = primero.Description;
    if (!articulo.isEmpty())
        texto += QStringLiteral(" en el artículo ") + articulo;
    if (!donde.isEmpty()) {
        texto += (articulo.isEmpty() ? QStringLiteral(" en ") : QStringLiteral(", ")) + donde.join(QStringLiteral("; "));
        if (cuantos > donde.size())
            texto += QStringLiteral(" y ") + QString::number(cuantos - donde.size()) + QStringLiteral(" más");
    }
    vb::ErrInfo e = primero;
    e.Description = texto + QStringLiteral(": un valor de la fila no es un número que el programa pueda tomar. La lista "
                                           "se muestra entera; ese valor no se toma como 0: queda fuera de saldos y "
                                           "totales.");
    Caja(e, prompt::vbOKOnly + prompt::vbExclamation, rutina);
}
