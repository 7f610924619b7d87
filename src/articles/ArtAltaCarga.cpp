// Loading an article into the dialog (AsignarDatos, VerRelacion, the
// picture), the F5 lookups (Consultar) and the product-information lookups of
// a barcode.
#include "articles/FrmArtAlta.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <functional>

#include "articles/ElCodigo.h"
#include "articles/RegistroArticulo.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "lookup/ColumnasTablaConsulta.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/SubConsultaLike.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsControles.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "articles/RegistroArticuloWeb.h"
#include "productweb/IconoComercio.h"
#include "productweb/ImagenesArticulo.h"
#include "productweb/PreciosReferencia.h"
#include "startup/config/Archivos.h"
#include "startup/config/Cfg.h"

namespace {

// Ignores case but not blanks, so callers trim first where blanks may surround a name.
bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString cfg(const QString& clave) { return Cfg(clave, nullptr, kGrupoDatos); }

// Key column of a description label's DataField.
QString columnaClave(const QString& dataField)
{
    // Several fields hold codes of one same kind under different names, so the field name cannot
    // serve as the key column there. For example "UD_STOCK" gives IDUNIDAD and "politicaprecios"
    // gives CODIGO, whatever their case, while "IdRubro" comes back as it is.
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

// A picture file shown fitted in the picture area (shrunk keeping its
// proportions, never enlarged, centred). A path that cannot be opened empties
// the area, and so does a FIFO or a device there (never waited on); a file
// that opens but is no picture, or is larger than any picture, says so.
void FrmArtAlta::AsignarFoto(const QString& archivo)
{
    // The local form serves to open the file; the tooltip and the "Archivo" property below keep
    // the path as it was given.
    const QString local = vb::toLocalSeparators(archivo);
    bool grande = false;
    // Having no bytes can mean two things, which `grande` tells apart: the file could not be read,
    // or it is over kTopeImagen. A blank path never reaches the reader and counts as the first.
    const std::optional<QByteArray> bytes =
        archivo.trimmed().isEmpty() ? std::nullopt : vb::LeeArchivoRegular(local, vb::kTopeImagen, &grande);
    if (!bytes && !grande) {
        PicLogo->clear();
        PicLogo->setToolTip(QStringLiteral("No existe el archivo..."));
        return;
    }
    // A file that is too large leaves a null image on purpose, so it takes the same message as
    // bytes that do not decode.
    const QImage imagen = bytes ? QImage::fromData(*bytes) : QImage();
    if (imagen.isNull()) {
        prompt::MsgBox(QStringLiteral("El archivo no contiene una imagen válida: ") + vb::textoAMostrar(archivo),
                       prompt::vbCritical,
                       QStringLiteral("Aviso al operador!!!"));
        PicLogo->clear();
        return;
    }
    MuestraImagen(imagen);
    PicLogo->setToolTip(archivo);
    PicLogo->setProperty("Archivo", archivo);
}

// Fills the dialog from the row rsArticulo stands on, so the caller must have found the article
// first. The steps are wrapped one by one in Ignora rather than all together, and their order
// matters: the boxes are loaded first, and later steps read the article code, the price and the
// tax rate back from them.
void FrmArtAlta::AsignarDatos()
{
    using prompt::Ignora;
    ClsUtiles& u = gUtiles();
    auto columna = [&](const QString& nombre) { return rsArticulo(nombre).Value(); };

    // The price class is the suffix of a column name: class "2" reads Precio2. A blank setting
    // becomes "1", since "Precio" with nothing after it would name another column.
    Ignora([&] {
        mClasePrecioVenta = cfg(QStringLiteral("ClasePrecioVenta"));
        if (mClasePrecioVenta.trimmed().isEmpty())
            mClasePrecioVenta = QStringLiteral("1");
    });
    mArticuloExiste = true;
    Ignora([&] { ponBanner(false); });
    Ignora([&] {
        QList<QWidget*> ws;
        for (QLineEdit* t : txtfields)
            ws << t;
        gControles().CargaControles(ws, rsArticulo);
    });
    // A null description leaves the box as the general load above left it.
    Ignora([&] {
        const QVariant d = columna(QStringLiteral("Descripcion"));
        if (!d.isNull())
            txtfields[1]->setText(d.toString());
    });
    // Zero clears the box and any other number ticks it, so both 1 and -1 count as yes.
    for (QCheckBox* c : ChkFields)
        Ignora([&] { c->setChecked(u.SinNuloNumero(columna(c->property("DataField").toString())) != 0); });
    Ignora([&] {
        LblProceso->setText(QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
        LblProceso->repaint();
    });
    // Read back from the box, so it must come after the load; the price query below searches by
    // this code.
    Ignora([&] { CodArtNuevo = texto(QStringLiteral("IdArticulo")); });
    // Emptied first so that no code of the article shown before stays behind if one of the three
    // cannot be read.
    mCodigosCargados.clear();
    for (const char* c : {"IdUnidad", "IdRubro", "IdTipo"})
        Ignora([&] { mCodigosCargados.insert(QString::fromLatin1(c), texto(QString::fromLatin1(c))); });
    Ignora([&] { pIdLista = cfg(QStringLiteral("Mirb_ListaPR")); });
    // The price comes from the configured price list when there is one, else from the article's
    // own row. With class "2" and a list set, it is precio2 of v_ma_precios for that list and
    // article; with no list, it is Precio2 of rsArticulo.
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
            // An article missing from the list, or with a null price there, keeps what the general
            // load put in the Precio box; the article's own class column is not tried instead.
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
        // A rate of zero, or an empty one, counts as not set and is replaced by the configured
        // PIVA. The box is rewritten either way, so that it and mPIVA hold the same rate.
        const vb::Currency v = u.TextoAMoneda(texto(QStringLiteral("TasaIva")));
        mPIVA = v == vb::Currency() ? u.TextoAMoneda(cfg(QStringLiteral("PIVA"))) : v;
        ponTexto(QStringLiteral("TasaIva"), mPIVA.toString());
    });
    // The price and cost to compare with later are taken from the boxes once the price source is
    // settled and before RecalculaPrecio runs.
    Ignora([&] { mPrecioAnterior = vb::Currency::fromText(texto(QStringLiteral("Precio"))); });
    Ignora([&] { mCostoAnterior = vb::Currency::fromText(texto(QStringLiteral("Costo"))); });
    RecalculaPrecio(QStringLiteral("Precio"), false);

    // Picture: the thumbnail of the stored picture, else the folder's picture of the code.
    Ignora([&] {
        const QString F = productweb::RutaAbsoluta(mRutaImagenes);
        const QString G = u.AgregaBarra(F);
        const QString c = u.SinNuloTexto(columna(QStringLiteral("IdArticulo"))).trimmed();
        QString ruta;
        // Has its own Ignora inside the picture step: if this column cannot be read, `ruta` stays
        // empty and the folder is still searched.
        Ignora([&] { ruta = u.SinNuloTexto(columna(QStringLiteral("RutaImagen"))); });
        bool buscarCarpeta = true;
        // The stored path is not opened here; what counts is whether there is one. With a path,
        // the thumbnail is tried and, if found, ends the search. Without one, the area is emptied
        // before the folder is searched, so the last article's picture does not linger.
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
        // Leaves this lambda, not the method: the barcode lookup at the end still runs.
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
    // Comes last because the lookup takes a copy of the whole dialog through RegistroActual,
    // including whether a picture is showing.
    Ignora([&] { ObtenerDescMaestra2025(u.SinNuloTexto(columna(QStringLiteral("codigobarra"))).trimmed(), true); });
}

// Pairs each description label with the box of the same DataField. The box gives the code and, in
// its Tag, the table; the label's Tag names the column to show.
void FrmArtAlta::VerRelacion()
{
    for (QLabel* l : lblDesc) {
        for (QLineEdit* t : txtfields) {
            const QString campoCaja = t->property("DataField").toString().trimmed();
            const QString tag = t->property("Tag").toString();
            // A Tag of FECHA names no table, so such a box is passed over like one with no Tag.
            if (campoCaja.isEmpty() || tag.trimmed().isEmpty() || igual(tag.trimmed(), QStringLiteral("FECHA")))
                continue;
            if (!igual(l->property("DataField").toString().trimmed(), campoCaja))
                continue;
            // An emptied code must replace the old description, or the label would go on
            // describing the previous code.
            if (t->text().trimmed().isEmpty()) {
                l->setText(articulos::kSinDescripcion);
                if (l == lblDesc.value(4))
                    l->setVisible(false);
                continue;
            }
            const QString clave = columnaClave(l->property("DataField").toString());
            QVariant d;
            // Suppliers are read from MA_CUENTAS with a fixed description column; the box's Tag
            // and the label's Tag are not used as names here.
            if (igual(tag, QStringLiteral("VT_PROVEEDORES")))
                d = gDB().DatosTabla(QStringLiteral("MA_CUENTAS"), t->text().trimmed(), QStringLiteral("DESCRIPCION"),
                                     clave, 8, QString(), true, false);
            else
                d = gDB().DatosTabla(tag.trimmed(), t->text().trimmed(), l->property("Tag").toString(), clave, 8,
                                     QString(), true, false);
            l->setText(d.toString());
            l->setToolTip(d.toString());
            // The supplier's name, hidden while there is none, is shown.
            if (l == lblDesc.value(4))
                l->setVisible(!d.toString().trimmed().isEmpty());
        }
    }
}

// Copies the first three labels into their description boxes, matched by position. It reads what
// VerRelacion left in the labels, so it must run after it.
void FrmArtAlta::DescripcionesDeEtiquetas()
{
    for (int i = 0; i < 3; ++i) {
        // With an empty code the label holds the kSinDescripcion text, which must not land in an
        // editable box as if it were a description; the box is emptied instead.
        const QLineEdit* codigo = campo(TxtDesc[i]->property("DataField").toString());
        TxtDesc[i]->setText(codigo && codigo->text().trimmed().isEmpty() ? QString() : lblDesc[i]->text());
    }
}

// Looks up a value for the current field in two steps: the first picks a search by the field's Tag
// and leaves the choice in `v`, the second puts it in the field as if typed. A chosen article that
// is found is loaded at once and skips the second step.
void FrmArtAlta::Consultar()
{
    vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e, QStringLiteral("Consultar")); });
    // value() gives null for an index outside the list, so with no current field nothing is
    // searched.
    QLineEdit* t = txtfields.value(mCampoActual);
    if (!t)
        return;
    const QString tag = t->property("Tag").toString();
    QString v;
    // Tells the second step that the article is already loaded; without it, `v` would overwrite
    // the field and the Enter handling would run again.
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
            // Also moves rsArticulo to the chosen article, which AsignarDatos then reads. If it is
            // not found, `v` stays filled and the second step hands the code to the field's own
            // handling.
            if (gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), gUtiles().FormatoCodigo(v.trimmed(), 25),
                                    QStringLiteral("IDARTICULO"), &rsArticulo, 8, QString(), true)) {
                txtfields[8]->setText(gUtiles().SinNuloTexto(rsArticulo(QStringLiteral("codigobarra")).Value()));
                // The order is fixed: the codes go into the boxes, VerRelacion turns them into
                // labels, and the description boxes copy those labels.
                AsignarDatos();
                VerRelacion();
                DescripcionesDeEtiquetas();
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
        } else if (igual(t->property("DataField").toString(), QStringLiteral("CodigoArtProveedor"))) {
            // The box names no table: the supplier's article codes are those
            // the articles carry, of the supplier in "Codigo Proveedor" (of
            // every supplier while it is empty), with the article's description.
            const QString cuenta = texto(QStringLiteral("CuentaProveedor")).trimmed();
            // The query object is shared, so the field to return is set before the search and the
            // answer is read straight after it.
            Lib_ClsCons3& consultas = gConsultas();
            consultas.CampoDevuelto = QStringLiteral("CODIGOARTPROVEEDOR");
            consultas.ConsultaSearch(
                QStringLiteral("select DESCRIPCION,CODIGOARTPROVEEDOR from V_MA_ARTICULOS where CODIGOARTPROVEEDOR <> ''")
                + (cuenta.isEmpty() ? QString()
                                    : QStringLiteral(" and CUENTAPROVEEDOR = '") + textosql::ComillasSql(cuenta)
                                          + QStringLiteral("'")));
            v = consultas.ValorDevuelto.toString();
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
        // 13 is the Enter key: a looked-up code goes through the same handling as one typed and
        // entered by hand.
        txtfields_KeyDown(mCampoActual, 13);
        return vb::Step::Next;
    });
}

QString FrmArtAlta::ElCodigo(const QString& Tabla, QString& valor)
{
    // The namespace is needed: the bare name would find this method and call itself without end.
    return articulos::ElCodigo(Tabla, valor);
}

// ---- product information ------------------------------------------------------
// The lookups themselves are articulos::ObtenerDescMaestra2025 and
// articulos::ObtenerDescMaestra: they see the dialog's values as a
// PantallaConsulta and the dialog shows what they leave there.

namespace {

// A check box's value: 0 clear, 1 ticked, 2 grey.
int valorCasilla(const QCheckBox& c)
{
    return c.checkState() == Qt::Checked ? 1 : c.checkState() == Qt::PartiallyChecked ? 2 : 0;
}

// A colour &HBBGGRR& as the label's background.
QString fondo(int color)
{
    // The lowest byte is red, the reverse of the order in a style sheet. 0x0080FF splits into red
    // FF, green 80 and blue 00 and gives "background: #ff8000;".
    return QStringLiteral("background: %1;").arg(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF).name());
}

void muestraProceso(FrmArtAlta& d, const articulos::PantallaConsulta& p)
{
    // A negative colour means none was set, so the label keeps the style it has.
    if (p.colorProceso >= 0)
        d.LblProceso->setStyleSheet(fondo(p.colorProceso));
    d.LblProceso->setText(p.proceso);
    d.LblProceso->setVisible(p.procesoVisible);
}

void muestraPrecios(QTreeWidget& lista, const articulos::PantallaConsulta& p)
{
    // The rows are rebuilt from p.precios in order, so the row numbers marked below match
    // positions in that list.
    lista.clear();
    for (const productweb::PrecioReferencia& e : p.precios) {
        auto* fila = new QTreeWidgetItem(&lista, productweb::CeldasPrecio(e));
        for (int c = 2; c <= 4; ++c)
            fila->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Row numbers count from 1 while the widget counts from 0. A number with no row, 0 included,
    // gives a null item and is ignored.
    const auto marca = [&](int numero, const QColor& color, bool negrita) {
        QTreeWidgetItem* fila = lista.topLevelItem(numero - 1);
        if (!fila)
            return;
        for (int c = 0; c < lista.columnCount(); ++c) {
            fila->setForeground(c, color);
            QFont f = fila->font(c);
            f.setBold(negrita);
            fila->setFont(c, f);
        }
    };
    for (int numero : p.filasRojas)
        marca(numero, Qt::red, false);
    // Painted after the red rows, so a row in both groups ends up green and bold.
    if (p.filaVerde >= 0)
        marca(p.filaVerde, QColor(0, 0x80, 0), true);
}

// The public texts of a lookup, which the dialog and the lookup name alike.
template <class De, class A>
void copiaTextos(const De& de, A& a)
{
    // Used in both directions, from the dialog to the lookup and back, so both types must keep
    // these member names. A text added to one side alone will not travel until it is listed here.
    a.pDescription = de.pDescription;
    a.pDescriptionBrand = de.pDescriptionBrand;
    a.pDescriptionUnitOfMeasurement = de.pDescriptionUnitOfMeasurement;
    a.pImageLinkToDownload = de.pImageLinkToDownload;
    a.pImageName = de.pImageName;
    a.ErrMessage = de.ErrMessage;
    a.URL_SERVICE = de.URL_SERVICE;
    a.API_KEY = de.API_KEY;
}

// Runs a lookup on the dialog's values and shows its result in the dialog.
QString consultaProducto(FrmArtAlta& d, const std::function<QString(articulos::PantallaConsulta&)>& consulta)
{
    // The lookup works on a copy of the dialog's values, which is written back when it ends. `p`
    // and its callbacks refer to the locals `r` and `p` and to the dialog, so none of them may be
    // kept beyond this call.
    articulos::RegistroArticulo r = d.RegistroActual();
    articulos::PantallaConsulta p;
    p.registro = &r;
    p.chkBaseMaestra = valorCasilla(*d.ChkBaseMaestra);
    // Clearing the dialog makes the copy stale, so it is taken again into the same object;
    // p.registro goes on pointing at it. Otherwise the values from before the clearing would be
    // written back at the end.
    p.inicializa = [&] {
        d.inicializa();
        r = d.RegistroActual();
    };
    p.proceso = d.LblProceso->text();
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // dialog is not yet on screen.
    p.procesoVisible = !d.LblProceso->isHidden();
    // Lets the lookup show its progress midway. The repaint draws at once, as no event loop runs
    // here to do it.
    p.muestraProceso = [&] {
        muestraProceso(d, p);
        d.LblProceso->repaint();
    };
    p.tagLabel9 = d.Label9->property("Tag").toString();
    p.precios = d.mPreciosReferencia;
    copiaTextos(d, p);

    const QString resultado = consulta(p);

    d.AplicaRegistro(r);
    muestraProceso(d, p);
    d.Label9->setProperty("Tag", p.tagLabel9);
    // An empty path means the lookup brought no picture, and the one showing stays.
    if (!p.imagen.isEmpty())
        d.AsignarFoto(p.imagen);
    // The list is redrawn when the lookup says it made a new one; otherwise the rows and their
    // colours stay.
    if (p.listaNueva)
        muestraPrecios(*d.ListView1, p);
    d.mPreciosReferencia = p.precios;
    copiaTextos(p, d);
    return resultado;
}

} // namespace

articulos::RegistroArticulo FrmArtAlta::RegistroActual() const
{
    // The values are stored in the order of the widget lists, which AplicaRegistro relies on to
    // put them back by position.
    articulos::RegistroArticulo r;
    for (QLineEdit* t : txtfields)
        r.txtfields.append({t->property("DataField").toString(), t->text()});
    for (QLineEdit* t : TxtDesc)
        r.TxtDesc.append({t->property("DataField").toString(), t->text()});
    for (QLabel* l : lblDesc)
        r.lblDesc.append({l->property("DataField").toString(), l->text()});
    for (QCheckBox* c : ChkFields)
        r.ChkFields.append({c->property("DataField").toString(), valorCasilla(*c)});
    r.hayImagen = !PicLogo->pixmap().isNull();
    return r;
}

void FrmArtAlta::AplicaRegistro(const articulos::RegistroArticulo& r)
{
    // Writes a text only where it changed, since setText on an edit box moves the cursor and drops
    // its undo history. The two sizes limit the loop, so a shorter list leaves the remaining
    // widgets alone. Check boxes and the picture flag are not written back.
    const auto pon = [](auto& widgets, const QVector<articulos::CampoArticulo>& valores) {
        for (int i = 0; i < widgets.size() && i < valores.size(); ++i)
            if (widgets[i]->text() != valores[i].Texto)
                widgets[i]->setText(valores[i].Texto);
    };
    pon(txtfields, r.txtfields);
    pon(TxtDesc, r.TxtDesc);
    pon(lblDesc, r.lblDesc);
}

QString FrmArtAlta::ObtenerDescMaestra2025(const QString& codigo, bool llenarList)
{
    return consultaProducto(*this, [&](articulos::PantallaConsulta& p) {
        return articulos::ObtenerDescMaestra2025(p, codigo, llenarList);
    });
}

QVariant FrmArtAlta::TryGetFavIconCommerce(const QString& commerce, const QString& iconFile)
{
    // A client is made for each call, so it takes the service address and key the dialog holds at
    // that moment.
    productweb::ClienteProductInfo cliente;
    cliente.URL_SERVICE = URL_SERVICE;
    cliente.API_KEY = API_KEY;
    return productweb::TryGetFavIconCommerce(cliente, commerce, iconFile);
}

QString FrmArtAlta::ObtenerDescMaestra(const QString& codigo)
{
    return consultaProducto(*this, [&](articulos::PantallaConsulta& p) { return articulos::ObtenerDescMaestra(p, codigo); });
}
