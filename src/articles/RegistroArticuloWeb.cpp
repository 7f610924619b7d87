/*
 * Looks up a barcode over HTTP and copies the answers into the dialog state the caller passes in.
 * ObtenerDescMaestra first asks the service configured under WSArticulos; a refused connection, or
 * a non-empty answer without a description, hands the code to ObtenerDescMaestra2025 as a full
 * lookup. When the first service knows the article, the second is still called, with llenarList
 * true, to add reference prices and perhaps a picture. Both functions split their work into
 * StepRunner steps that share local variables by reference, so the order of the steps matters.
 */
#include "articles/RegistroArticuloWeb.h"

#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QUrl>

#include "articles/ElCodigo.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/StepRunner.h"
#include "productweb/HttpSincrono.h"
#include "productweb/ImagenesArticulo.h"
#include "productweb/PreciosReferencia.h"
#include "productweb/json/LeeJson.h"
#include "startup/config/Cfg.h"

using textosql::Trim;

namespace articulos {

namespace {

QString CfgDatos(const QString& clave)
{
    QString aux;
    return Cfg(clave, &aux, QStringLiteral("DATOS"));
}

// A negative colour keeps the one already set, so an error text appears in the colour of the
// message before it.
void Proceso(PantallaConsulta& p, const QString& texto, int color = -1)
{
    p.proceso = texto;
    if (color >= 0)
        p.colorProceso = color;
    if (p.muestraProceso)
        p.muestraProceso();
}

// A picture name from the service as a plain file name: no folder, no "..".
QString NombreSeguro(const QString& nombre)
{
    // Backslashes become slashes first, because QFileInfo does not split on them on every
    // platform: "..\fotos\a.jpg" gives "a.jpg".
    QString n = QFileInfo(QString(nombre).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    n.remove(QStringLiteral(".."));
    return n;
}

QString SinBlancos(const QString& s) { return QString(s).remove(QLatin1Char(' ')); }

} // namespace

DefectosProductInfo& gDefectosProductInfo()
{
    // One shared object, created on the first call and handed out by reference: a change made
    // through it holds for later lookups.
    static DefectosProductInfo d;
    return d;
}

QString ObtenerDescMaestra2025(PantallaConsulta& p, const QString& codigo, bool llenarList)
{
    vb::StepRunner run([](const vb::VbError& e) {
        return gUtiles().AvisaError(e, QVariant(), QStringLiteral("PerformSearch"));
    });
    productweb::ClienteProductInfo cliente;
    bool cache = false;
    bool respuesta = false;
    run([&] {
        // With llenarList the record already holds what the first service answered, so neither the
        // reset nor the code is applied again. In a full lookup the reset has to come before the
        // code is written, or it could wipe it.
        if (!llenarList) {
            if (p.inicializa)
                p.inicializa();
            p.registro->ponTexto(QStringLiteral("Codigo"), codigo);
            p.proceso.clear();   // the dialog starts again
        }
        p.tagLabel9 = codigo;
        cliente.URL_SERVICE = Trim(CfgDatos(QStringLiteral("WS_PRODUCTINFO_URL")));
        cliente.API_KEY = Trim(CfgDatos(QStringLiteral("WS_PRODUCTINFO_API_KEY")));
        if (cliente.URL_SERVICE.isEmpty())
            cliente.URL_SERVICE = gDefectosProductInfo().url;
        if (cliente.API_KEY.isEmpty())
            cliente.API_KEY = gDefectosProductInfo().apiKey;
        p.URL_SERVICE = cliente.URL_SERVICE;
        p.API_KEY = cliente.API_KEY;
        // Results of the previous lookup are dropped before the key is checked, so a lookup that
        // ends there leaves no old rows, marks or texts behind.
        p.precios.clear();
        p.filasRojas.clear();
        p.filaVerde = -1;
        p.listaNueva = true;
        p.pDescription.clear();
        p.pDescriptionBrand.clear();
        p.pDescriptionUnitOfMeasurement.clear();
        p.pImageLinkToDownload.clear();
        p.pImageName.clear();
        // A service that is not set up (no key) is not asked, and the
        // status line says nothing of it.
        if (cliente.API_KEY.isEmpty())
            return vb::Step::Exit;
        p.proceso.clear();
        Proceso(p, QStringLiteral("Consultando Base Maestra..."), kAmarillo);
        return vb::Step::Next;
    });
    run([&] {
        const QString aviso =
            QStringLiteral("No se ha podido consultar el EAN en el webservice, ha ocurrido el siguiente error: ")
            + QStringLiteral("\r\n\r\n");
        respuesta = cliente.GetProductInfo(codigo);
        if (!respuesta) {
            p.ErrMessage = cliente.ErrMessage;
            p.procesoVisible = true;
            Proceso(p, aviso + cliente.ErrMessage);
            return vb::Step::Exit;
        }
        return vb::Step::Next;
    });
    run([&] {
        // Keeps this service's texts from replacing the description, brand and unit the caller got
        // from the first service.
        if (llenarList)
            return;
        RegistroArticulo& r = *p.registro;
        r.ponTexto(QStringLiteral("Descripcion"), cliente.Description.toUpper());
        r.ponDesc(QStringLiteral("idtipo"), cliente.DescriptionBrand.toUpper());
        r.ponDesc(QStringLiteral("IdUnidad"), cliente.DescriptionUnitOfMeasurement.toUpper());
        // Read back from the record, so the public texts hold what the record holds, upper case
        // included.
        p.pDescription = r.texto(QStringLiteral("Descripcion"));
        p.pDescriptionBrand = r.desc(QStringLiteral("idtipo"));
        p.pDescriptionUnitOfMeasurement = r.desc(QStringLiteral("IdUnidad"));
        p.pImageLinkToDownload = cliente.ImageLinkToDownload;
        p.pImageName = cliente.ImageName;
        // Keeps what stands before the first dot, since the picture is requested as JPG below:
        // "123.front.png" becomes "123.jpg". pImageName has already taken the name as the service
        // sent it.
        cliente.ImageName = cliente.ImageName.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".jpg");
        const QString carpeta = Trim(CfgDatos(QStringLiteral("PRODUCTINFO_CACHE_IMAGE_DIRECTORY")));
        cache = !carpeta.isEmpty() && QFileInfo::exists(carpeta);
    });
    run([&] {
        // The grey state (2) still gets texts and prices, but no picture.
        if (p.chkBaseMaestra != 1)
            return;
        const QString cacheLeida = CfgDatos(QStringLiteral("PRODUCTINFO_CACHE_IMAGE_DIRECTORY"));
        const QString temporal = productweb::CarpetaTemporal();
        QString ruta = gUtiles().AgregaBarra(cache ? cacheLeida : temporal) + NombreSeguro(cliente.ImageName);
        // A file of that name already on disk is used as it is and nothing is downloaded, so a
        // picture changed at the service is not fetched again while the old file remains.
        if (!QFileInfo::exists(ruta)) {
            QString error;
            if (!cliente.DownloadProductImage(codigo, ruta, error, QVariant(QStringLiteral("JPG"))))
                ruta.clear();
            p.ErrMessage = error;
        }
        if (ruta.isEmpty())
            return;
        // A file that is not a picture is passed over: the path is still taken.
        if (!vb::LeeImagenRegular(ruta).isNull())
            p.imagen = ruta;
        p.registro->ponTexto(QStringLiteral("RutaImagen"), ruta);
    });
    run([&] {
        // The default value stands for "no best offer yet" in the comparison below.
        vb::Currency mejor;
        const QDate hoy = QDate::currentDate();
        for (int i = 0; i < cliente.mPreciosReferencia.size(); ++i) {
            const productweb::PrecioReferencia& e = cliente.mPreciosReferencia[i];
            p.precios.append(e);
            // Negative for a past date, 0 for today; QDate also gives 0 when the date is invalid,
            // so an undated offer counts as today's.
            const qint64 dias = hoy.daysTo(e.priceDate);
            // Green goes to the cheapest offer in stock dated today or later; on equal prices the
            // earlier row keeps it.
            if (e.availableQuantity > 0 && e.isAvailable && (mejor == vb::Currency() || e.currentPrice < mejor)
                && dias >= 0) {
                mejor = e.currentPrice;
                p.filaVerde = i + 1;
            }
            // An offer dated five days ago gives -5 and is marked red; one dated three days ago
            // gives -3 and, if in stock, gets no mark at all. The size of precios is the 1-based
            // row just appended, the same number as i + 1, because the list was emptied in the
            // first step.
            if (e.availableQuantity == 0 || !e.isAvailable || dias <= -5)
                p.filasRojas.append(p.precios.size());
        }
    });
    return p.pDescription;
}

QString ObtenerDescMaestra(PantallaConsulta& p, const QString& codigo, bool* pError, QString* mensaje)
{
    const QString noExiste = QStringLiteral("Actualmente el codigo informado no existe en la base maestra");
    const auto noEncontrado = [&] {
        if (pError)
            *pError = true;
        if (mensaje)
            *mensaje = noExiste;
        Proceso(p, noExiste, kBlanco);
        return QString();
    };
    // pError and mensaje are not touched on this path, nor when the article is found or the
    // request fails, so the caller must initialise them.
    if (p.chkBaseMaestra == 0) {
        Proceso(p, QStringLiteral("Consultando Base Maestra DESACTIVADA..."), kAmarillo);
        return QString();
    }
    Proceso(p, QStringLiteral("Consultando Base Maestra..."), kAmarillo);
    const QString prefijo = Trim(CfgDatos(QStringLiteral("WSArticulos")));
    if (prefijo.isEmpty()) {
        Proceso(p, QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, "
                                  "Configuracion del Sistema, Solapa Articulos"));
        // A missing setting is told through the label alone and is not flagged as an error, unlike
        // a blank code below.
        if (pError)
            *pError = false;
        return QString();
    }
    if (SinBlancos(codigo).isEmpty()) {
        if (mensaje)
            *mensaje = QStringLiteral("Debe informar el codigo.");
        prompt::MsgBox(QStringLiteral("Debe informar el numero de Codigo de Barras"), prompt::vbCritical + prompt::vbOKOnly,
                       QStringLiteral("Aviso al Operador"));
        if (pError)
            *pError = true;
        return QString();
    }
    // Set before the request, so that it is what remains on the label if the request throws; later
    // outcomes overwrite it.
    Proceso(p, QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS"));

    QString resultado;
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("AltaArticulos")));
    productweb::RespuestaHttp r;
    QString texto;
    json::Valor v;
    run([&] {
        // The code is one segment of the address: escaped, never a path of its own.
        r = productweb::ObtenerHttp(QUrl(prefijo + QString::fromLatin1(QUrl::toPercentEncoding(SinBlancos(codigo)))),
                                    productweb::gTiemposHttp());
        if (!r.ok) {
            // A server that refuses the connection: the product-information
            // service decides. A name that does not resolve, a time-out or any
            // other failure of the request is reported.
            if (r.errorRed == QNetworkReply::ConnectionRefusedError) {
                // Stored before leaving the step, because the check of run.active() below returns
                // resultado.
                resultado = ObtenerDescMaestra2025(p, codigo, false);
                return vb::Step::Exit;
            }
            // Any failure other than an unresolved host gets the second number; the actual cause
            // is in the text of r.error.
            const quint32 numero = r.errorRed == QNetworkReply::HostNotFoundError ? 0x80072EE7u : 0x80072EE2u;
            throw vb::VbError(vb::ErrInfo{vb::hresult(numero), r.error, QString(), QString(), 0});
        }
        texto = QString::fromUtf8(r.cuerpo);
        // The answer may come as a list: "[{...}]" is left as a single object, and "[]" as the
        // empty text that the blank check below looks for.
        texto.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        v = json::LeeJson(texto);
        return vb::Step::Next;
    });
    if (!run.active())
        return resultado;
    if (SinBlancos(texto).isEmpty()) {
        Proceso(p, QStringLiteral("NO HAY INFO"));
        return noEncontrado();
    }
    QString descripcion;
    run([&] { descripcion = v.Miembro(QStringLiteral("descripcion")).comoTexto(); });
    if (!run.active())
        return resultado;
    if (!SinBlancos(descripcion).isEmpty()) {
        run([&] {
            // Assigned first, so the description is still returned if a later line of this step
            // fails. It is not written to the record here; the caller receives it as the return
            // value.
            resultado = descripcion;
            QString textos[3] = {v.Miembro(QStringLiteral("descRubro")).comoTexto(),
                                 v.Miembro(QStringLiteral("descMarca")).comoTexto(),
                                 v.Miembro(QStringLiteral("descUnidad")).comoTexto()};
            (void)v.Miembro(QStringLiteral("descFamilia")).comoTexto();
            // textos, tablas and campos run in parallel by index: entry 0 looks up descRubro in
            // v_ta_rubros and fills idRubro. A new entry must take the same position in all three.
            const char* tablas[3] = {"v_ta_rubros", "V_TA_TipoArticulo", "v_ta_unidad"};
            const char* campos[3] = {"idRubro", "idTipo", "idUnidad"};
            QString codigos[3];
            // All three codes are obtained before any is written, so a failed lookup leaves the
            // record's code boxes unchanged.
            for (int i = 0; i < 3; ++i)
                codigos[i] = ElCodigo(QString::fromLatin1(tablas[i]), textos[i]);
            for (int i = 0; i < 3; ++i)
                p.registro->ponTexto(QString::fromLatin1(campos[i]), codigos[i]);
            for (int i = 0; i < 3; ++i)
                p.registro->ponEtiqueta(QString::fromLatin1(campos[i]), textos[i]);
            Proceso(p, QStringLiteral("Encontrado..."), kVerde);
            // The return value is ignored: in this mode pDescription has been emptied and is not
            // filled again.
            ObtenerDescMaestra2025(p, codigo, true);
        });
        return resultado;
    }
    run([&] { ObtenerDescMaestra2025(p, codigo, false); });
    return noEncontrado();
}

} // namespace articulos
