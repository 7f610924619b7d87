/*
 * Fills the status bar, reads a user's hide-amounts setting, draws text and progress in a picture
 * box, and measures seconds. CargaBarraEstado takes its texts from gGlobal() and gDB(), so it
 * belongs after the connection and sign-in, and it may add a missing cash box row. DibujaPaso and
 * DibujaProgreso share textoCentrado, which clears the box and sets the scale the bar relies on.
 */
#include "startup/config/BarraEstado.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTime>
#include <QVersionNumber>
#include <cmath>

#include "data/DB_Dll.h"
#include "platform/vb/Format.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/PictureBox.h"
#include "startup/config/Servicios.h"
#include "startup/config/StatusBarPanels.h"

using namespace config::detail;

namespace {

// Description of the cash box, both sides of the comparison trimmed; any
// failure reads as "".
QString descripcionCaja(const QString& tabla, const QString& caja)
{
    return gDB()
        .DatosTabla(tabla, caja, QStringLiteral("Descripcion"), QStringLiteral("IdCajas"), 8, QString(), true, true)
        .toString();
}

} // namespace

void CargaBarraEstado(StatusBarPanels& Barra, const QString& Texto)
{
    // Every statement runs even when an earlier one failed.
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    int w = 0;
    Ignora([&] { w = static_cast<std::int16_t>(Barra.width()); });
    Ignora([&] { Barra.setTexto(QStringLiteral("MENSAJE"), Texto); });
    bool llena = false;
    // The SERVER panel doubles as the mark of a filled bar: its text starts with "Srv: ", so it is
    // not empty even without a server name. Later calls change only the message.
    Ignora([&] { llena = !Barra.Texto(QStringLiteral("SERVER")).isEmpty(); });
    if (llena)
        return;

    // Shares of the bar's width, adding up to 1; panels count from 1. A width of 1000 gives 50,
    // 150, 150, 150, 100, 100 and 300.
    static const double partes[] = {0.05, 0.15, 0.15, 0.15, 0.1, 0.1, 0.3};
    for (int i = 0; i < 7; ++i)
        Ignora([&] { Barra.setAncho(i + 1, static_cast<int>(std::lround(w * partes[i]))); });

    QString servidor, usuario, caja;
    Ignora([&] {
        servidor = QStringLiteral("Srv: ") + db.gServidor;
        Barra.setTexto(QStringLiteral("SERVER"), servidor);
    });
    Ignora([&] {
        usuario = QStringLiteral("Uid: ") + (g.gUsuarioLogeado.isEmpty() ? db.gUsuario : g.gUsuarioLogeado);
        Barra.setTexto(QStringLiteral("USUARIO"), usuario);
    });
    Ignora([&] {
        const QString base = QStringLiteral("Db: ") + db.gDBName;
        Barra.setTexto(QStringLiteral("BASEDEDATOS"), base);
        Barra.setToolTipText(QStringLiteral("BASEDEDATOS"), base);
    });
    if (g.gCaja.isEmpty())
        g.gCaja = QStringLiteral("1");

    QString descripcion;
    Ignora([&] { descripcion = descripcionCaja(QStringLiteral("@Admin_V_TA_Cajas"), g.gCaja); });
    // A cash box without a description gets a row: box "3" is described as "CAJA 3". The next step
    // reads the description again, so the panel can show "3 CAJA 3".
    if (trim(descripcion).isEmpty())
        Ignora([&] {
            // The cash box comes from the command line: quoted safely.
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('")
                                  + comillas(formatoCodigo(trim(g.gCaja), 4)) + QStringLiteral("','CAJA ")
                                  + comillas(g.gCaja) + QStringLiteral("')"));
        });
    Ignora([&] {
        caja = g.gCaja + QLatin1Char(' ') + descripcionCaja(QStringLiteral("V_TA_Cajas"), g.gCaja);
        Barra.setTexto(QStringLiteral("CAJA"), caja);
    });
    Ignora([&] {
        // Missing parts count as 0: version "2.5" shows as V.2.5.0.
        const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
        Barra.setTexto(QStringLiteral("VERSION"), QStringLiteral("V.%1.%2.%3")
                                                     .arg(v.majorVersion())
                                                     .arg(v.minorVersion())
                                                     .arg(v.microVersion()));
    });
    Ignora([&] { Barra.setToolTipText(QStringLiteral("SERVER"), servidor); });
    Ignora([&] { Barra.setToolTipText(QStringLiteral("USUARIO"), usuario); });
    Ignora([&] { Barra.setToolTipText(QStringLiteral("CAJA"), caja); });
}

bool UsuarioOcultaImportes(const QString& Usuario)
{
    const QVariant v = gDB().DatosTabla(QStringLiteral("TA_USUARIOS"), Usuario, QStringLiteral("StockOcultaImportes"),
                                        QStringLiteral("NOMBRE"), 8, QString(), true, false);
    // A read that failed was told by the data layer; the caller stops there.
    if (v.isNull())
        throw LecturaInformada(gDB());
    // An empty setting means false and does not reach CBool.
    const QString texto = trim(v.toString());
    return !texto.isEmpty() && vb::CBool(texto);
}

namespace {

// The box cleared, 100 units across, and the text printed centred in it.
void textoCentrado(PictureBox& Caja, const QString& s)
{
    if (!Caja.AutoRedraw())
        Caja.setAutoRedraw(true);
    Caja.Cls();
    // Set before anything is measured: a text 30 units wide starts at 50 - 15 = 35, and a
    // percentage can serve directly as a horizontal position.
    Caja.setScaleWidth(100);
    // The bar is drawn after the text. In this mode it shows its own colour on white and the
    // inverted colour on black, so the text stays readable under it.
    Caja.setDrawMode(PictureBox::vbNotXorPen);
    Caja.setCurrentX(50 - Caja.TextWidth(s) / 2);
    Caja.setCurrentY((Caja.ScaleHeight() > 0 ? Caja.ScaleHeight() : Caja.height()) / 2.0 - Caja.TextHeight(s) / 2);
    Caja.Print(s);
}

} // namespace

void DibujaPaso(PictureBox& Caja, const QString& Texto)
{
    textoCentrado(Caja, Texto);
    Caja.Refresh();
}

void DibujaProgreso(PictureBox& Caja, double Porcentaje, qint32 Color, const QString& Texto)
{
    textoCentrado(Caja, Texto + QLatin1Char(' ') + vb::Format(Porcentaje, QStringLiteral("###")) + QLatin1Char('%'));
    const double alto = Caja.ScaleHeight() > 0 ? Caja.ScaleHeight() : Caja.height();
    // Color holds red in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128,
    // blue 255.
    Caja.LineBF(0, 0, Porcentaje, alto, QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
    Caja.Refresh();
}

float Timer()
{
    const QTime t = QTime::currentTime();
    return static_cast<float>(t.msecsSinceStartOfDay() / 1000.0);
}

void RegistraPerf(const QString& Paso, float Inicio, const QString& Detalle)
{
    Q_UNUSED(Paso);
    Q_UNUSED(Inicio);
    Q_UNUSED(Detalle);
}

float SegundosDesde(float Inicio, float Ahora)
{
    const float d = Ahora - Inicio;
    // Also catches a tiny negative difference, which the next test would turn into almost a whole
    // day.
    if (std::fabs(d) < 0.01f)
        return 0;
    // A negative difference means midnight has passed: from 86390 to 5 gives -86385 + 86400 = 15
    // seconds.
    if (d < 0)
        return d + 86400.0f;
    return d;
}

float SegundosDesde(float Inicio) { return SegundosDesde(Inicio, Timer()); }
