/*
 * Carries the connection data of a DatosLogin through the modal frmAcceso and back, and passes the
 * signed-in user to gGlobal(). InstalaFormularioAcceso has to run before the first connection is
 * asked for. From then on the form is reached through the LoginFormHost interface.
 */
#include "startup/FormularioAcceso.h"

#include <QComboBox>
#include <QLineEdit>

#include "data/LoginFormHost.h"
#include "data/frmAcceso.h"
#include "platform/ado/ConnectionString.h"
#include "startup/config/ModGlobal.h"

namespace {

class HostAcceso : public LoginFormHost {
public:
    bool PideConexion(DatosLogin& datos) override
    {
        frmAcceso& f = frmAcceso::Instancia();
        f.TxtDbName->setText(datos.TxtDbName);
        f.TxtServidor->setText(datos.TxtServidor);
        f.TxtUserId->setText(datos.TxtUserId);
        f.TxtUserPassword->setText(datos.TxtUserPassword);
        MuestraPlataforma(f, datos.TxtServidor, datos.CboPlataformaDB);
        f.MostrarModal();
        // Everything wanted from the form is copied out before Descarga unloads it. The texts are
        // copied back even when the user did not accept, so the caller must go by the returned
        // value.
        const bool aceptar = f.Aceptar;
        datos.TxtDbName = f.TxtDbName->text();
        datos.TxtServidor = f.TxtServidor->text();
        datos.TxtUserId = f.TxtUserId->text();
        datos.TxtUserPassword = f.TxtUserPassword->text();
        datos.CboPlataformaDB = f.CboPlataformaDB->currentIndex();
        frmAcceso::Descarga();
        return aceptar;
    }
};

} // namespace

void MuestraPlataforma(frmAcceso& f, const QString& servidor, int plataforma)
{
    ado::ConnectionParams p;
    p.server = servidor;
    if (!ado::isEmbeddedServer(p)) {
        f.CboPlataformaDB->setPlaceholderText(QString());
        f.CboPlataformaDB->setCurrentIndex(plataforma);
        return;
    }
    f.CboPlataformaDB->setPlaceholderText(QStringLiteral("SQLite"));
    // With no entry selected the combo box shows its placeholder text, set just above.
    f.CboPlataformaDB->setCurrentIndex(-1);
    f.TxtPuerto->clear();
}

LoginFormHost& HostFormularioAcceso()
{
    static HostAcceso host;
    return host;
}

void InstalaFormularioAcceso()
{
    frmAcceso::setDestinoSesion([](const QString& usuario, const QString& clave) {
        gGlobal().gUsuarioLogeado = usuario;
        gGlobal().gClaveUsuario = clave;
    });
    if (!loginFormHost())
        setLoginFormHost(&HostFormularioAcceso());
}
