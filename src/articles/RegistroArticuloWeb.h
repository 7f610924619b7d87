// The barcode lookups of the article dialog without its widgets: the
// product-information service (ObtenerDescMaestra2025) and the suite's older
// master-article service (ObtenerDescMaestra). Both write what the dialog
// shows into a PantallaConsulta: the process label, the boxes of the
// record, the picture, the reference-price rows and their marks.
//
//   PantallaConsulta p{&registro};
//   p.inicializa = [&] { dialogo.inicializa(); };
//   const QString descripcion = ObtenerDescMaestra(p, codigo);
//   dialogo.LblProceso->setText(p.proceso); ...
//
// The service's address and key are the settings WS_PRODUCTINFO_URL and
// WS_PRODUCTINFO_API_KEY; a blank address falls back to DefectosProductInfo()
// (a deployment setting, port 5712 and path "/api/v1"), and without a key
// the service is not set up: it is not asked and the process label is left
// as it was (no key is built into the program). Picture names from the
// answer are reduced to a plain file name before they touch the disk.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "articles/RegistroArticulo.h"
#include "productweb/ClienteProductInfo.h"

namespace articulos {

// Colours of the process label (&HBBGGRR&).
constexpr int kAmarillo = 0xFFFF;
constexpr int kVerde = 0xFF00;
constexpr int kBlanco = 0xFFFFFF;
constexpr int kRojo = 0xFF;

struct PantallaConsulta {
    RegistroArticulo* registro = nullptr;   // Codigo, Descripcion, RutaImagen, codes, TxtDesc, lblDesc
    int chkBaseMaestra = 1;                 // "Buscar en Base Maestra": 0, 1 or 2 (grey)
    // Resets the dialog for a new article (inicializa).
    std::function<void()> inicializa;
    // Shows the process label at once: a screen repaints it here, before a
    // request blocks it.
    std::function<void()> muestraProceso;

    // LblProceso.
    QString proceso;
    int colorProceso = -1;
    bool procesoVisible = true;
    // Label9's Tag.
    QString tagLabel9;
    // The picture loaded into imglogo (and fitted into PicLogo); "" for none.
    QString imagen;
    // ListView1: one row per reference price; the rows marked through
    // PaintListviewItem (1-based): stale offers red, the best one green.
    // listaNueva: the product lookup ran and the list is to be redrawn from these.
    QList<productweb::PrecioReferencia> precios;
    QList<int> filasRojas;
    int filaVerde = -1;
    bool listaNueva = false;
    // The public texts of the lookup; the service's address and key it used.
    QString pDescription, pDescriptionBrand, pDescriptionUnitOfMeasurement, pImageLinkToDownload, pImageName;
    QString ErrMessage;
    QString URL_SERVICE, API_KEY;
};

struct DefectosProductInfo {
    QString url = QStringLiteral("http://localhost:5712/api/v1");
    QString apiKey;
};
// The deployment's defaults (tests and installations set them).
DefectosProductInfo& gDefectosProductInfo();

QString ObtenerDescMaestra2025(PantallaConsulta& p, const QString& codigo, bool llenarList = false);
QString ObtenerDescMaestra(PantallaConsulta& p, const QString& codigo, bool* pError = nullptr,
                           QString* mensaje = nullptr);

} // namespace articulos
