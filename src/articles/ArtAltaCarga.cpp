// Loading an article into the dialog (AsignarDatos, VerRelacion, the
// picture), the F5 lookups (Consultar) and the product-information lookups of
// a barcode.
#include "articles/FrmArtAlta.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <QUrl>

#include "articles/ElCodigo.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "lookup/ColumnasTablaConsulta.h"
#include "lookup/SubConsultaLike.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsControles.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "productweb/HttpSincrono.h"
#include "productweb/ImagenesArticulo.h"
#include "startup/config/Archivos.h"
#include "startup/config/Cfg.h"

namespace {

bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString cfg(const QString& clave) { return Cfg(clave, nullptr, kGrupoDatos); }

// Key column of a description label's DataField.
QString columnaClave(const QString& dataField)
{
    const QString d = dataField.trimmed();
    for (const char* c : {"UD_CPRA", "UD_STOCK", "UD_TTE", "UMCB1", "UMCB2", "UMCB3", "UMCB4"})
        if (igual(d, QString::fromLatin1(c)))
            return QStringLiteral("IDUNIDAD");
    for (const char* c : {"CUENTAPROVEEDOR", "CUENTACONTABLE", "CUENTACONTABLEC", "politicaprecios"})
        if (igual(d, QString::fromLatin1(c)))
            return QStringLiteral("CODIGO");
    return d;
}

} // namespace

void FrmArtAlta::AsignarFoto(const QString& archivo)
{
    QPixmap p(vb::toLocalSeparators(archivo));
    if (p.isNull()) {
        PicLogo->clear();
        return;
    }
    PicLogo->setPixmap(p.scaled(PicLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    PicLogo->setProperty("Archivo", archivo);
}

void FrmArtAlta::AsignarDatos()
{
    using prompt::Ignora;
    ClsUtiles& u = gUtiles();
    auto columna = [&](const QString& nombre) { return rsArticulo(nombre).Value(); };

    Ignora([&] {
        mClasePrecioVenta = cfg(QStringLiteral("ClasePrecioVenta"));
        if (mClasePrecioVenta.trimmed().isEmpty())
            mClasePrecioVenta = QStringLiteral("1");
    });
    mArticuloExiste = true;
    Ignora([&] {
        QList<QWidget*> ws;
        for (QLineEdit* t : txtfields)
            ws << t;
        gControles().CargaControles(ws, rsArticulo);
    });
    Ignora([&] {
        const QVariant d = columna(QStringLiteral("Descripcion"));
        if (!d.isNull())
            txtfields[1]->setText(d.toString());
    });
    for (QCheckBox* c : ChkFields)
        Ignora([&] { c->setChecked(u.SinNuloNumero(columna(c->property("DataField").toString())) != 0); });
    Ignora([&] {
        LblProceso->setText(QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
        LblProceso->repaint();
    });
    Ignora([&] { CodArtNuevo = texto(QStringLiteral("IdArticulo")); });
    Ignora([&] { pIdLista = cfg(QStringLiteral("Mirb_ListaPR")); });
    Ignora([&] {
        const QString precio = QStringLiteral("Precio") + mClasePrecioVenta;
        // The list id in its stored form, as the price rows are written.
        if (!pIdLista.isEmpty()) {
            ado::Recordset rs;
            gDB().AbrirRecordset(QStringLiteral("select precio") + mClasePrecioVenta
                                     + QStringLiteral(" from v_ma_precios where tipolista = 'V' and idlista = '")
                                     + textosql::ComillasSql(u.FormatoCodigo(pIdLista, 4))
                                     + QStringLiteral("' and idarticulo = '")
                                     + textosql::ComillasSql(u.FormatoCodigo(CodArtNuevo, 25)) + QStringLiteral("'"),
                                 rs);
            if (!rs.Eof()) {
                const QVariant v = rs(precio).Value();
                if (!v.isNull())
                    ponTexto(QStringLiteral("Precio"), u.TextoAMoneda(v).toString());
            }
        } else {
            const QVariant v = columna(precio);
            if (!v.isNull())
                ponTexto(QStringLiteral("Precio"), u.TextoAMoneda(v).toString());
        }
    });
    Ignora([&] {
        const vb::Currency v = u.TextoAMoneda(texto(QStringLiteral("TasaIva")));
        mPIVA = v == vb::Currency() ? u.TextoAMoneda(cfg(QStringLiteral("PIVA"))) : v;
        ponTexto(QStringLiteral("TasaIva"), mPIVA.toString());
    });
    Ignora([&] { mPrecioAnterior = vb::Currency::fromText(texto(QStringLiteral("Precio"))); });
    Ignora([&] { mCostoAnterior = vb::Currency::fromText(texto(QStringLiteral("Costo"))); });
    RecalculaPrecio(QStringLiteral("Precio"), false);

    // Picture: the thumbnail of the stored picture, else the folder's picture of the code.
    Ignora([&] {
        const QString F = productweb::RutaAbsoluta(mRutaImagenes);
        const QString G = u.AgregaBarra(F);
        const QString c = u.SinNuloTexto(columna(QStringLiteral("IdArticulo"))).trimmed();
        QString ruta;
        Ignora([&] { ruta = u.SinNuloTexto(columna(QStringLiteral("RutaImagen"))); });
        bool buscarCarpeta = true;
        if (!ruta.isEmpty()) {
            for (const char* ext : {".bmp", ".jpg"}) {
                const QString mini = F + QStringLiteral("thumbs4\\") + c + QString::fromLatin1(ext);
                if (ExisteArchivo(vb::toLocalSeparators(mini))) {
                    AsignarFoto(mini);
                    buscarCarpeta = false;
                    break;
                }
            }
        } else {
            PicLogo->clear();
        }
        if (!buscarCarpeta)
            return;
        for (const char* ext : {".bmp", ".jpg"}) {
            const QString archivo = G + c + QString::fromLatin1(ext);
            if (ExisteArchivo(vb::toLocalSeparators(archivo))) {
                AsignarFoto(archivo);
                ponTexto(QStringLiteral("RutaImagen"), archivo);
                return;
            }
        }
        PicLogo->clear();
    });
    Ignora([&] { ObtenerDescMaestra2025(u.SinNuloTexto(columna(QStringLiteral("codigobarra"))).trimmed(), true); });
}

void FrmArtAlta::VerRelacion()
{
    for (QLabel* l : lblDesc) {
        for (QLineEdit* t : txtfields) {
            const QString campoCaja = t->property("DataField").toString().trimmed();
            const QString tag = t->property("Tag").toString();
            if (campoCaja.isEmpty() || tag.trimmed().isEmpty() || igual(tag.trimmed(), QStringLiteral("FECHA")))
                continue;
            if (!igual(l->property("DataField").toString().trimmed(), campoCaja))
                continue;
            if (t->text().trimmed().isEmpty()) {
                l->setText(QStringLiteral("..."));
                continue;
            }
            const QString clave = columnaClave(l->property("DataField").toString());
            QVariant d;
            if (igual(tag, QStringLiteral("VT_PROVEEDORES")))
                d = gDB().DatosTabla(QStringLiteral("MA_CUENTAS"), t->text().trimmed(), QStringLiteral("DESCRIPCION"),
                                     clave, 8, QString(), true, false);
            else
                d = gDB().DatosTabla(tag.trimmed(), t->text().trimmed(), l->property("Tag").toString(), clave, 8,
                                     QString(), true, false);
            l->setText(d.toString());
            l->setToolTip(d.toString());
        }
    }
}

void FrmArtAlta::Consultar()
{
    vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e, QStringLiteral("Consultar")); });
    QLineEdit* t = txtfields.value(mCampoActual);
    if (!t)
        return;
    const QString tag = t->property("Tag").toString();
    QString v;
    bool listo = false;
    run([&] {
        if (tag.isEmpty())
            return vb::Step::Exit;
        if (igual(tag, QStringLiteral("V_MA_ARTICULOS"))) {
            // The article search; a search the lookup refused counts as no choice.
            QString tabla = QStringLiteral("V_MA_Articulos");
            QString buscado, a1, a2, a3;
            SubConsultaLike(tabla, buscado, v, 0, false, QString(), a1, a2, a3);
            if (v.trimmed().isEmpty())
                return vb::Step::Exit;
            if (gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), gUtiles().FormatoCodigo(v.trimmed(), 25),
                                    QStringLiteral("IDARTICULO"), &rsArticulo, 8, QString(), true)) {
                txtfields[8]->setText(gUtiles().SinNuloTexto(rsArticulo(QStringLiteral("codigobarra")).Value()));
                AsignarDatos();
                VerRelacion();
                for (int i = 0; i < 3; ++i)
                    TxtDesc[i]->setText(lblDesc[i]->text());
                mArticuloNuevo = false;
                mArticuloExiste = true;
                // The article-code field shows the article's code, the barcode field its barcode.
                const QString valor = igual(t->property("DataField").toString(), QStringLiteral("IdArticulo"))
                                          ? gUtiles().SinNuloTexto(rsArticulo(QStringLiteral("IdArticulo")).Value())
                                          : txtfields[8]->text();
                t->setText(valor.trimmed());
                listo = true;
                return vb::Step::Exit;
            }
        } else {
            QString descripcion, codigo, adicional;
            ColumnasTablaConsulta(tag, descripcion, codigo, adicional, true, QString());
            v = codigo;
        }
        return vb::Step::Next;
    });
    run([&] {
        if (listo || v.trimmed().isEmpty())
            return vb::Step::Exit;
        t->setText(v.trimmed());
        txtfields_KeyDown(mCampoActual, 13);
        return vb::Step::Next;
    });
}

QString FrmArtAlta::ElCodigo(const QString& Tabla, QString& valor)
{
    return articulos::ElCodigo(Tabla, valor);
}

// ---- product information ------------------------------------------------------

QString FrmArtAlta::ObtenerDescMaestra2025(const QString& codigo, bool llenarList)
{
    if (!llenarList) {
        inicializa();
        ponTexto(QStringLiteral("Codigo"), codigo);
    }
    Label9->setProperty("Tag", codigo);
    productweb::ClienteProductInfo cliente;
    cliente.URL_SERVICE = URL_SERVICE = cfg(QStringLiteral("WS_PRODUCTINFO_URL")).trimmed();
    cliente.API_KEY = API_KEY = cfg(QStringLiteral("WS_PRODUCTINFO_API_KEY")).trimmed();
    ListView1->clear();
    LblProceso->setText(QString());
    pDescription.clear();
    pDescriptionBrand.clear();
    pDescriptionUnitOfMeasurement.clear();
    pImageLinkToDownload.clear();
    pImageName.clear();
    LblProceso->setStyleSheet(QStringLiteral("background: #FFFF00;"));
    LblProceso->setText(QStringLiteral("Consultando Base Maestra..."));
    const QString aviso = QStringLiteral(
        "No se ha podido consultar el EAN en el webservice, ha ocurrido el siguiente error: \r\n\r\n");
    // The service's address and key are settings; without them there is no lookup.
    if (URL_SERVICE.isEmpty() || API_KEY.isEmpty()) {
        LblProceso->setVisible(true);
        LblProceso->setText(aviso + QStringLiteral("El servicio de informacion de productos no esta configurado"));
        return QString();
    }
    if (!cliente.GetProductInfo(codigo)) {
        ErrMessage = cliente.ErrMessage;
        LblProceso->setVisible(true);
        LblProceso->setText(aviso + cliente.ErrMessage);
        return QString();
    }
    LblProceso->setStyleSheet(QStringLiteral("background: white;"));
    LblProceso->setText(QString());
    if (!llenarList) {
        ponTexto(QStringLiteral("Descripcion"), cliente.Description.toUpper());
        desc(QStringLiteral("idtipo"))->setText(cliente.DescriptionBrand.toUpper());
        desc(QStringLiteral("IdUnidad"))->setText(cliente.DescriptionUnitOfMeasurement.toUpper());
        pDescription = cliente.Description.toUpper();
        pDescriptionBrand = cliente.DescriptionBrand.toUpper();
        pDescriptionUnitOfMeasurement = cliente.DescriptionUnitOfMeasurement.toUpper();
        pImageLinkToDownload = cliente.ImageLinkToDownload;
        pImageName = cliente.ImageName.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".jpg");
    }
    mPreciosReferencia = cliente.mPreciosReferencia;
    for (const productweb::PrecioReferencia& p : mPreciosReferencia) {
        if (p.commerce.isEmpty() && p.url.isEmpty())
            continue;
        auto* fila = new QTreeWidgetItem(ListView1);
        fila->setText(0, p.commerce);
        fila->setText(1, p.priceDate.toString(QStringLiteral("dd/MM/yyyy")));
        fila->setText(2, p.currentPrice.toString());
        fila->setText(3, QString::number(p.availableQuantity));
        fila->setText(4, p.isAvailable ? QStringLiteral("SI") : QStringLiteral("NO"));
        fila->setText(5, p.url);
        for (int c = 2; c <= 4; ++c)
            fila->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    return llenarList ? QString() : pDescription;
}

QString FrmArtAlta::ObtenerDescMaestra(const QString& codigo)
{
    const QString sinServicio = QStringLiteral("Actualmente el codigo informado no existe en la base maestra");
    if (!ChkBaseMaestra->isChecked()) {
        LblProceso->setText(QStringLiteral("Consultando Base Maestra DESACTIVADA..."));
        return QString();
    }
    LblProceso->setText(QStringLiteral("Consultando Base Maestra..."));
    const QString direccion = cfg(QStringLiteral("WSArticulos")).trimmed();
    if (direccion.isEmpty()) {
        LblProceso->setText(QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS,  Vaya a Utilidades, "
                                           "Configuracion del Sistema, Solapa Articulos"));
        return QString();
    }
    if (codigo.trimmed().isEmpty()) {
        prompt::MsgBox(QStringLiteral("Debe informar el numero de Codigo de Barras"), prompt::vbCritical,
                       QStringLiteral("Aviso al Operador"));
        return QString();
    }
    LblProceso->setText(QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS"));
    const productweb::RespuestaHttp r = productweb::ObtenerHttp(
        QUrl(direccion + QString::fromLatin1(QUrl::toPercentEncoding(codigo.trimmed()))),
        productweb::gTiemposHttp());
    if (!r.ok) {
        ObtenerDescMaestra2025(codigo, false);
        return QString();
    }
    QByteArray cuerpo = r.cuerpo;
    cuerpo.replace('[', QByteArray()).replace(']', QByteArray());
    if (cuerpo.trimmed().isEmpty()) {
        LblProceso->setText(sinServicio);
        return QString();
    }
    const QJsonObject o = QJsonDocument::fromJson(cuerpo).object();
    const QString descripcion = o.value(QStringLiteral("descripcion")).toString();
    if (descripcion.isEmpty()) {
        ObtenerDescMaestra2025(codigo, false);
        LblProceso->setText(sinServicio);
        return QString();
    }
    struct Rel { const char* clave; const char* tabla; const char* campo; };
    for (const Rel& rel : {Rel{"descRubro", "v_ta_rubros", "idRubro"}, Rel{"descMarca", "V_TA_TipoArticulo", "idTipo"},
                           Rel{"descUnidad", "v_ta_unidad", "idUnidad"}}) {
        QString d = o.value(QString::fromLatin1(rel.clave)).toString();
        const QString c = ElCodigo(QString::fromLatin1(rel.tabla), d);
        ponTexto(QString::fromLatin1(rel.campo), c);
        if (QLabel* l = etiqueta(QString::fromLatin1(rel.campo)))
            l->setText(d);
    }
    LblProceso->setText(QStringLiteral("Encontrado..."));
    ObtenerDescMaestra2025(codigo, true);
    return descripcion;
}
