// FrmArtAlta: the suite's article dialog. It registers an article from its
// barcode or shows an existing one: barcode, description, VAT rate and
// exemption, cost, margin and sale price of the configured price list, unit,
// brand and category (by code, or by a typed description whose code ElCodigo
// finds or creates), supplier account and supplier article code, picture.
//
// Caller protocol: set DesdeConsulta, call Form_Load(), optionally set
// CodArtNuevo and call PonerCodigo(), show the dialog modally, then read
// pAceptar and CodArtNuevo.
//
// Fields are the text-box array txtfields (objectName "txtfields", dynamic
// properties "Index", "DataField" and "Tag"); the other Parts of the dialog
// find an element by its DataField (campo()). Keys reach Form_KeyDown before
// the focused control; Enter and leaving a field run CampoValida.
#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "codesearch/TeclasEnOrden.h"
#include "platform/ado/Ado.h"
#include "platform/vb/Currency.h"
#include "productweb/ClienteProductInfo.h"
#include "ui/commandbar/UtilVek.h"

namespace ado {
class LockWaitPause;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QScrollArea;
class QFrame;
namespace articulos {
struct RegistroArticulo;
class DisposicionArticulo;
}

class FrmArtAlta : public QDialog {
    Q_OBJECT
public:
    explicit FrmArtAlta(QWidget* parent = nullptr);
    ~FrmArtAlta() override;

    // ---- caller interface -------------------------------------------------
    bool pAceptar = false;
    QString CodArtNuevo;
    QString pIdLista;
    bool DesdeConsulta = false;
    QString pDescription, pDescriptionBrand, pDescriptionUnitOfMeasurement, pImageLinkToDownload, pImageName;
    QString URL_SERVICE, API_KEY, Description, ImageLinkToDownload, ImageName, DescriptionBrand,
        DescriptionUnitOfMeasurement, ErrMessage;

    // ---- public operations ------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void inicializa();
    void PonerCodigo();
    void EnfocaProveedor();
    void cargarbotones();
    void CmdAlta_Click();
    void cmdCancelar_Click();
    void CmdMaestro_Click();
    void CmdConsultar_Click() { Consultar(); }
    void Command1_Click();
    void UtilVek1_click(const QString& BTag);
    // Keys of the window (VB key codes: 113 F2, 27 Esc, 118 F7, 116 F5).
    void Form_KeyDown(int KeyCode);
    void txtfields_KeyDown(int Index, int KeyCode);
    void txtfields_GotFocus(int Index);
    void txtfields_Validate(int Index);
    void ListView1_DblClick();

    // Field validation, price arithmetic, loading and lookups.
    void CampoValida(QLineEdit* texto);
    void RecalculaPrecio(QString campo, bool desdeUtilidad);
    void AsignarDatos();
    void VerRelacion();
    // After a load, the description boxes of category, brand and unit get
    // what their labels show; beside an empty code a box stays empty (its
    // label's caption names nothing).
    void DescripcionesDeEtiquetas();
    void Consultar();
    void AsignarFoto(const QString& archivo);
    // The picture buttons (ArtAltaImagen.cpp): choose a file, paste from the
    // clipboard, remove, search the description on the web; and the download
    // of the picture published for the barcode.
    void CmdBuscar1_Click();
    void CmdPegar_Click();
    void CmdQuitar1_Click();
    void CmdGoogle_Click();
    void DescargarImagen();
    // Paints a picture in the picture area: fitted and centred, or at its own
    // size (a downloaded picture).
    void MuestraImagen(const QImage& imagen, bool ajustada = true);
    // Codes of typed descriptions (the dialog's face of ElCodigo).
    QString ElCodigo(const QString& Tabla, QString& valor);
    // Product-information lookups of a barcode (RegistroArticuloWeb.h) run on
    // the dialog's values, their outcome shown in the dialog.
    QString ObtenerDescMaestra(const QString& codigo);
    QString ObtenerDescMaestra2025(const QString& codigo, bool llenarList);
    // True when the icon file of a shop is there, fetched from the
    // product-information service (URL_SERVICE, API_KEY) when missing.
    QVariant TryGetFavIconCommerce(const QString& commerce, const QString& iconFile);
    // The boxes, labels and check boxes as the headless routines see them, and
    // their texts written back (changed boxes only).
    articulos::RegistroArticulo RegistroActual() const;
    void AplicaRegistro(const articulos::RegistroArticulo& r);
    // Save paths: not part of this version of the dialog.
    void AltaArticulos();

    // ---- controls ---------------------------------------------------------
    QList<QLineEdit*> txtfields;
    QList<QLineEdit*> TxtDesc;
    QList<QLabel*> lblDesc;
    QList<QCheckBox*> ChkFields;
    QCheckBox* ChkBaseMaestra = nullptr;
    QCheckBox* ChkBuscarImagen = nullptr;
    QCheckBox* ChkOrdenDP = nullptr;
    QCheckBox* ChkControlPrecios = nullptr;
    QCheckBox* ChkLimpiar = nullptr;
    QLabel* Label1 = nullptr;   // banner
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label9 = nullptr;   // barcode caption; its "Tag" property carries the last looked-up barcode
    QLabel* LblProceso = nullptr;
    QLabel* LblLista = nullptr;
    QLabel* lblPreciosIva = nullptr;
    QLabel* lblMensaje = nullptr;
    QLabel* lbUtilidad = nullptr;   // lbRubro(4)
    QLabel* PicLogo = nullptr;
    QPushButton* CmdAlta = nullptr;
    QPushButton* CmdConsultar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* CmdMaestro = nullptr;
    QList<QPushButton*> botonesImagen;   // PEGAR, Buscar, Google, Quitar
    QTreeWidget* ListView1 = nullptr;
    UtilVek* UtilVek1 = nullptr;

    // The element of a control array whose DataField is `dataField` (any case).
    QLineEdit* campo(const QString& dataField) const;
    QLineEdit* desc(const QString& dataField) const;
    QLabel* etiqueta(const QString& dataField) const;
    QCheckBox* chk(const QString& dataField) const;
    QString texto(const QString& dataField) const;
    void ponTexto(const QString& dataField, const QString& valor);

    // ---- dialog state -----------------------------------------------------
    int mCampoActual = 0;
    bool mError = false;
    ado::Recordset rsArticulo;
    ado::Recordset rsAuxiliar;
    QString mClasePrecioVenta;
    QVariant mArticuloNuevo;
    bool mArticuloExiste = false;
    vb::Currency mPIVA;
    bool mGrabando = false;
    bool mClase2ConIva = false;
    bool mMaestroArticuloConIva = false;
    vb::Currency mPrecioAnterior;
    vb::Currency mCostoAnterior;
    // The last margin seen, as mPrecioAnterior and mCostoAnterior are the
    // last price and cost: the margin the dialog showed (worked out from a
    // price, rounded to the configured decimals) or validated. Leaving the
    // margin box with it unchanged works no price out of it: the price it
    // came from stays to the cent.
    vb::Currency mUtilidadAnterior;
    bool mRetail = false;
    QString mRutaImagenes;
    int mDigitosCodigo = 5;
    QList<productweb::PrecioReferencia> mPreciosReferencia;
    bool mCargado = false;   // Form_Load ran and the dialog was not unloaded

    // Executable names of the suite's purchases program (no sale list there).
    static QStringList& ProgramasCompras();
    // The INI entry of "Mantener valores al grabar".
    static QString SeccionLimpiar();
    // Number of code digits of scale barcodes for a TIPOEAN pattern.
    static int DigitosCodigo(const QString& tipoEan);
    // The message for a number box (Costo, Precio, TasaIVA, Utl_P1) whose
    // text is not a number, or for a negative cost or price; "" when the
    // text is fine (a blank reads 0).
    static QString AvisoNumero(const QString& dataField, const QString& texto);
    // The pictures folder when RutaImagenes is not set: "Imagenes" in the
    // data folder.
    static QString CarpetaImagenesPorDefecto();

    // The size the dialog asks for: all of it in view, the field area and the
    // picture column side by side where the screen is wide enough.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;
    void changeEvent(QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void moveEvent(QMoveEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    // One command of the user at a time. A command lets pending events
    // through while it runs (the data-access object after each read, the
    // code searches, the replication, every few milliseconds of a wait for
    // another program's lock, and before each message box): the user's next
    // click or close must not start another command inside it (a second save
    // inside the first's transaction, a box waiting while it holds the shop).
    // Every command of the dialog (its keys, the command bar, the buttons,
    // Enter and leaving a field, the reference list, the close box) runs
    // through here; a click or close that comes while another runs is ignored
    // (false). Keys typed meanwhile wait and are handed on in order when it
    // ends (mTeclas): a command key or an accelerator (Alt+M) runs then at
    // most once, typing lands in the box that has the focus. What the option
    // boxes store, and the dialog's activation, wait for the command's end
    // (Despues).
    bool Orden(const std::function<void()>& orden);
    void Despues(const std::function<void()>& tarea);
    bool mOrdenEnCurso = false;
    QList<std::function<void()>> mDespues;
    bool mActivacionPendiente = false;
    // The activation's work (Form_Activate), run whole.
    void activacion();
    TeclasEnOrden mTeclas{this};
    std::unique_ptr<ado::LockWaitPause> mPausaBloqueo;   // while a command runs
    // The dialog's handling of a key press of a control, before the control
    // (`indice`: its box in txtfields, or -1): true when the control must not
    // have it.
    bool previaTecla(int indice, QObject* obj, QKeyEvent* k);

    void armaPantalla();

    // ---- window (ArtAltaVentana.cpp) ----------------------------------------
    // The dialog is laid out in pixels for the fonts its controls have (the
    // size the user configured, the desktop's font scale) and its size, by
    // DisposicionArticulo: the command bar across the top; under it the
    // banner, the field area and the picture column, in a view that scrolls
    // where the window cannot show them whole; the reference prices at the
    // foot, scrolling with the rest where the window is too low for them
    // under the least view.
    // The rows of the field area: a caption and groups of controls, each
    // group kept on one line.
    struct FilaCampos {
        QLabel* etiqueta;
        QList<QList<QWidget*>> grupos;
    };
    QList<FilaCampos> mFilas;
    QFrame* FramAlta = nullptr;
    QLabel* LabelOferta = nullptr;   // Label4(2), the hint under the reference list
    QLabel* Label5 = nullptr;      // title of the reference list
    QScrollArea* mVista = nullptr;
    QWidget* mContenido = nullptr;
    bool mUbicando = false;
    // The layout of the controls shown, measured for their fonts; each
    // control's key in it is its place in `controles`.
    articulos::DisposicionArticulo disposicion(QList<QWidget*>* controles = nullptr) const;
    // Places every control for the window's size.
    void ubicaVentana();
    // Scrolls the view to a control of it, whole (the view's own way shows a
    // box's caret only).
    void muestraEnVista(const QWidget* w);
    // The size the window takes at its load, within the screen's free area.
    void ajustaVentana();
    // Once the window system has framed the shown window: fitted again to
    // what its own frame leaves of the screen (the load took a usual frame,
    // too large where the desktop's scale is large), once.
    void ajustaAlMarco();
    bool mAjustadaAlMarco = false;
    // A setting larger than the screen holds the dialog at: see ui::LimitaFuentes.
    void limitaFuentes();
    // The reference list's columns as wide as their titles.
    void ajustaColumnas();
    // The room a control needs: its width with its text on one line (a box:
    // its digits), its height at a width.
    int anchoDe(const QWidget* w) const;
    int altoDe(const QWidget* w, int ancho) const;
    // The banner "Articulo inexistente..." while the dialog holds no stored
    // article (never when DesdeConsulta).
    void ponBanner(bool articuloNuevo);
    // Grabar first validates again each box whose value its validation has
    // not accepted (mNoAceptado), in tab order: the VAT rate, cost, price and
    // supplier's account, the boxes whose validation can refuse a value (the
    // rates and the account read as the shop holds them now). False at the
    // first refused, its own message shown and the focus in it.
    bool validaNoAceptadas();
    // Grabar then validates the box being edited, as leaving it would; false
    // when that validation failed (its message was shown).
    bool validaCampoEnEdicion();
    // Last, Grabar checks the unit, category and brand codes: a code no row
    // of its table holds, with no description typed beside it, would be
    // saved as some other code on a stored article (the update takes the
    // code of the description shown, the stored one's), and where its box
    // still shows another code's description that one would name the new
    // row. False at the first such box, in tab order: the message names it
    // and the focus goes back to it, its text selected. A stored article's
    // own code, as it was loaded, stays as it is (its row may have gone); on
    // a new article a code with nothing beside it is saved, its row made with
    // the empty description (the unit's "UNIDAD").
    bool validaCodigos();
    // The unit, category and brand codes of the article loaded last, by
    // DataField (AsignarDatos; emptied by a new entry).
    QHash<QString, QString> mCodigosCargados;
    // The focus back to a box its validation refused, its text selected; not
    // marked for validation again until it is changed.
    void vuelveA(int indice);
    // Each box takes no more characters than the columns it is stored in hold.
    void ajustaLargos();
    void ordenTabulacion();
    void conectaOpciones();
    int indiceDe(const QObject* obj) const;
    QList<bool> mMarcado;
    // Per box, the text its validation has not accepted: typed since its
    // last validation, refused by it, or not checked to its end (a read of
    // the shop abandoned); none once a validation accepts it. A text the
    // dialog itself puts in the box instead (an article loaded, a new entry)
    // is no such text. Leaving a box is never refused; this is what Grabar
    // checks again, so that a value refused once is never saved.
    QList<std::optional<QString>> mNoAceptado;
    // A box the focus went back to after its validation failed on leaving
    // it: not marked again until it is changed (-1: none).
    int mVueltaSinMarca = -1;
    // The box whose text vuelveA selects again once it has the focus in the
    // active window (-1: none).
    int mSeleccionAlVolver = -1;
    // A box whose validation failed as it was left gets the focus back once
    // the focus has got where the user sent it (a moment later). The keys
    // typed meanwhile (as the form comes back from the message) wait until
    // then: they are meant for that box, not for the one the focus was going
    // to. Held from the failure until every such return is done.
    int mVueltasPendientes = 0;
    std::optional<TeclasEnOrden::Ocupado> mTeclasHastaVolver;
    // The last validation of a unit, category or brand code found it.
    bool mCodigoHallado = false;
    // A box is being validated as it is left (Tab, Shift+Tab, a click), or
    // again at Grabar: the focus goes where the user sent it. The validation
    // sends it on (the price after the barcode, the description box after a
    // code not found, the supplier's box after its account) only after
    // Enter, or the keyboard would never walk the dialog back past those
    // boxes.
    bool mValidaAlSalir = false;
    // The validation's move of the focus to `w` (see mValidaAlSalir); true
    // when the focus went there.
    bool enfocaTrasValidar(QWidget* w);
};
