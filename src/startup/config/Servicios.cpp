/*
 * Plain forwards that give the configuration routines free functions over the gUtiles() object,
 * the vb text functions and the message box; nothing is kept here between calls.
 */
#include "startup/config/Servicios.h"
#include "platform/vb/Strings.h"

#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/TextoAMostrar.h"

namespace config::detail {

QString sinNulo(const QVariant& v) { return gUtiles().SinNuloTexto(v); }

vb::Currency textoAMoneda(const QString& s) { return gUtiles().TextoAMoneda(s); }

QString formatoCodigo(const QString& codigo, int ancho) { return gUtiles().FormatoCodigo(codigo, ancho); }

QString agregaBarra(const QString& carpeta) { return gUtiles().AgregaBarra(carpeta); }

QString alineaDerecha(const QString& texto, int ancho) { return gUtiles().AlineaDerecha(texto, ancho); }

QString quitaCaracteres(const QString& texto, const QString& quitar)
{
    return gUtiles().QuitaCaracteres(texto, quitar);
}

int reportaError(const vb::VbError& e, const QString& rutina)
{
    // The routine's name serves as the box's title, and the button pressed goes back unchanged for
    // the caller to act on.
    return prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbAbortRetryIgnore + prompt::vbCritical, rutina);
}

QString trim(const QString& s)
{
    return vb::Trim(s);
}

bool igual(const QString& a, const QString& b)
{
    // Locale plays no part: "caja" equals "CAJA", and a null string equals an empty one.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace config::detail
