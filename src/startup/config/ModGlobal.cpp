/*
 * Holds the single ModGlobal instance, creating it on first use, and connects the data-access
 * layer to it through callbacks. It also forms the workstation key and resolves paths against the
 * program folder.
 */
#include "startup/config/ModGlobal.h"

#include <QDir>

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/App.h"
#include "platform/vb/Strings.h"
#include "startup/config/Formatos.h"
#include "startup/config/Servicios.h"

namespace {

std::unique_ptr<ModGlobal>& instancia()
{
    static std::unique_ptr<ModGlobal> g;
    return g;
}

} // namespace

ModGlobal& gGlobal()
{
    auto& g = instancia();
    if (!g) {
        g = std::make_unique<ModGlobal>();
        ConectaEntornoDatos();
    }
    return *g;
}

QString ClaveEquipoDelSistema()
{
    QString clave = gSistema().NombreMaquina().toUpper() + QLatin1Char('|') + gSistema().UsuarioWindows().toUpper();
    if (vb::Trim(clave).size() > 50)
        clave = clave.left(50);
    return clave;
}

void ReiniciaGlobal()
{
    // Destroys the previous object, so a reference kept from an earlier gGlobal() call must not be
    // used afterwards.
    instancia() = std::make_unique<ModGlobal>();
    ConectaEntornoDatos();
}

void ConectaEntornoDatos()
{
    EntornoDatos& e = gEntornoDatos();
    // Each callback asks gGlobal() when it is called, so the data layer sees later sign-in changes
    // instead of values captured here.
    e.usuarioLogeado = [] { return gGlobal().gUsuarioLogeado; };
    e.claveUsuario = [] { return gGlobal().gClaveUsuario; };
    e.ssConfidencialidad = [] { return gGlobal().gSSConfidencialidad; };
    e.parametroAdicional = [] { return gGlobal().gParametroAdicional; };
    e.fechaServidor = [] { return FechaServidor(); };
}

QString ModGlobal::RutaAbsoluta(const QString& Ruta)
{
    using namespace config::detail;
    // The test of the second character below relies on this length check.
    if (Ruta.size() <= 2)
        return QString();
    // Absolute: a network path, a drive, or (on this platform) a path from the root.
    const bool absoluta = Ruta.startsWith(QLatin1String("\\\\")) || Ruta.at(1) == QLatin1Char(':')
        || Ruta.startsWith(QLatin1Char('/'));
    // A "." from the second character on names a file.
    const bool archivo = Ruta.indexOf(QLatin1Char('.'), 1) >= 0;
    const QString carpetaPrograma = agregaBarra(vb::App::Path());
    // "logo.bmp" becomes the program folder plus "logo.bmp"; "Informes" also gets a closing
    // separator.
    if (archivo)
        return absoluta ? Ruta : carpetaPrograma + Ruta;
    return absoluta ? agregaBarra(Ruta) : agregaBarra(carpetaPrograma + Ruta);
}
