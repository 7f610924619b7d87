// UtilVek: the command bar user control.
//
// A strip of item cells (icon, caption, badge count, attention mark) in a
// column or a row, or caption chips that flow in rows. Every item has a text
// key; the host fills the bar (ClearItems / AddItem, or one of the fixed
// sets) and learns of the user's choice through the signal click(key), with
// the key in upper case, whether the item was clicked or reached by a
// function key (KeyAnalisis).
//
// The five cell controls of every position (the cell, its icon box, caption,
// badge and active-item bar) are records of one drawing surface: the layout
// and the painting routines fill the records in twips, paintEvent draws them,
// and the mouse is hit-tested against them in stacking order. Items live in
// arrays of 0..mCapacity positions that grow by 2n + 1.
//
// Properties keep the suite's names (Qt properties and getters / setters);
// every writer reports the change through PropertyChanged(name). The
// design-time settings go to and come from a property bag (BolsaPropiedades.h).
//
// Icons are PNG files named by the item key in the icon folder (KEY.png,
// KEY_over.png, KEY_dis.png): the configured folder, else "img_menu" (or
// "imagenes\img_menu", "images\img_menu") in the program's folder, else the
// control's own set, embedded under ":/img_menu/".
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include "ui/ControlProperties.h"

// A forward declaration is enough, since the class uses the bag just through references.
class BolsaPropiedades;

// A widget that owns its items and their drawn cells. items_ and celdas_ share an index: positions
// 0 to mCount - 1 are in use, and the rest, up to mCapacity, are blank spares. mActiveIndex and
// mHoverIndex hold -1 or a position in use. A change that can move cells goes through Relayout,
// one that stays inside a cell through RepaintItem. Several property names can stand for one
// field: ShowCaptions, MostrarTitulo and ConTitulo read the same flag but have separate setters.
class UtilVek : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant Enabled READ Enabled WRITE setEnabledBarra)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE setShowCaptions)
    Q_PROPERTY(bool MostrarTitulo READ ShowCaptions WRITE setMostrarTitulo)
    Q_PROPERTY(QVariant ConTitulo READ ConTitulo WRITE setConTitulo)
    Q_PROPERTY(bool SoloTitulo READ SoloTitulo WRITE setSoloTitulo)
    Q_PROPERTY(bool Horizontal READ Horizontal WRITE setHorizontal)
    Q_PROPERTY(bool ModoHorizontal READ Horizontal WRITE setModoHorizontal)
    Q_PROPERTY(bool AutoOrientacion READ AutoOrientacion WRITE setAutoOrientacion)
    Q_PROPERTY(float ItemHeight READ ItemHeight WRITE setItemHeight)
    Q_PROPERTY(float ItemGap READ ItemGap WRITE setItemGap)
    Q_PROPERTY(float ButtonGap READ ItemGap WRITE setButtonGap)
    Q_PROPERTY(float SeparacionBotones READ ItemGap WRITE setSeparacionBotones)
    Q_PROPERTY(float TopOffset READ TopOffset WRITE setTopOffset)
    Q_PROPERTY(float TopBotones READ TopOffset WRITE setTopBotones)
    Q_PROPERTY(float GroupGap READ GroupGap WRITE setGroupGap)
    Q_PROPERTY(QString GroupBreakAfterTag READ GroupBreakAfterTag WRITE setGroupBreakAfterTag)
    Q_PROPERTY(QString GroupBreakTag READ GroupBreakAfterTag WRITE setGroupBreakTag)
    Q_PROPERTY(float IconSize READ IconSize WRITE setIconSize)
    Q_PROPERTY(int IconPx READ IconPx WRITE setIconPx)
    Q_PROPERTY(int TamanoIcono READ IconPx WRITE setTamanoIcono)
    Q_PROPERTY(QString ImageFolder READ ImageFolder WRITE setImageFolder)
    Q_PROPERTY(bool DebugMode READ DebugMode WRITE setDebugMode)
    Q_PROPERTY(QString ContextUserName READ ContextUserName WRITE setContextUserName)
    Q_PROPERTY(QString ContextDbName READ ContextDbName WRITE setContextDbName)
    Q_PROPERTY(bool EstiloVSCode READ EstiloVSCode WRITE setEstiloVSCode)
    Q_PROPERTY(int Estilo READ Estilo WRITE setEstilo)
    Q_PROPERTY(int Theme READ Estilo WRITE setTheme)
    Q_PROPERTY(int NormalBackColor READ NormalBackColor WRITE setNormalBackColor)
    Q_PROPERTY(int ActiveBackColor READ ActiveBackColor WRITE setActiveBackColor)
    Q_PROPERTY(int ActiveBarColor READ ActiveBarColor WRITE setActiveBarColor)
    Q_PROPERTY(bool ImpresoraCheckable READ ImpresoraCheckable WRITE setImpresoraCheckable)
    Q_PROPERTY(bool ImpresoraChecked READ ImpresoraChecked WRITE setImpresoraChecked)
    Q_PROPERTY(bool CompartirCheckable READ CompartirCheckable WRITE setCompartirCheckable)
    Q_PROPERTY(bool CompartirChecked READ CompartirChecked WRITE setCompartirChecked)
    Q_PROPERTY(QVariant NuevoEnabled READ NuevoEnabled WRITE setNuevoEnabled)
    Q_PROPERTY(QVariant NuevoVisible READ NuevoVisible WRITE setNuevoVisible)
    Q_PROPERTY(QVariant BorrarEnabled READ BorrarEnabled WRITE setBorrarEnabled)
    Q_PROPERTY(QVariant BorrarVisible READ BorrarVisible WRITE setBorrarVisible)
    Q_PROPERTY(QVariant ReporteEnabled READ ReporteEnabled WRITE setReporteEnabled)
    Q_PROPERTY(QVariant ReporteVisible READ ReporteVisible WRITE setReporteVisible)
    Q_PROPERTY(QVariant ConsultaEnabled READ ConsultaEnabled WRITE setConsultaEnabled)
    Q_PROPERTY(QVariant ConsultaVisible READ ConsultaVisible WRITE setConsultaVisible)
    Q_PROPERTY(QVariant consultarEnabled READ consultarEnabled WRITE setConsultarEnabled)
    Q_PROPERTY(QVariant consultarVisible READ consultarVisible WRITE setConsultarVisible)
    Q_PROPERTY(QVariant PlanillaEnabled READ PlanillaEnabled WRITE setPlanillaEnabled)
    Q_PROPERTY(QVariant PlanillaVisible READ PlanillaVisible WRITE setPlanillaVisible)
    Q_PROPERTY(QVariant CancelarEnabled READ CancelarEnabled WRITE setCancelarEnabled)
    Q_PROPERTY(QVariant CancelarVisible READ CancelarVisible WRITE setCancelarVisible)
    Q_PROPERTY(QVariant GrabarEnabled READ GrabarEnabled WRITE setGrabarEnabled)
    Q_PROPERTY(QVariant GrabarVisible READ GrabarVisible WRITE setGrabarVisible)
    Q_PROPERTY(QVariant CerrarEnabled READ CerrarEnabled WRITE setCerrarEnabled)
    Q_PROPERTY(QVariant CerrarVisible READ CerrarVisible WRITE setCerrarVisible)
    Q_PROPERTY(QVariant ClienteEnabled READ ClienteEnabled WRITE setClienteEnabled)
    Q_PROPERTY(QVariant ClienteVisible READ ClienteVisible WRITE setClienteVisible)
    Q_PROPERTY(QVariant PedidoEnabled READ PedidoEnabled WRITE setPedidoEnabled)
    Q_PROPERTY(QVariant PedidoVisible READ PedidoVisible WRITE setPedidoVisible)
    Q_PROPERTY(QVariant RemitoEnabled READ RemitoEnabled WRITE setRemitoEnabled)
    Q_PROPERTY(QVariant RemitoVisible READ RemitoVisible WRITE setRemitoVisible)
    Q_PROPERTY(QVariant CajeroEnabled READ CajeroEnabled WRITE setCajeroEnabled)
    Q_PROPERTY(QVariant CajeroVisible READ CajeroVisible WRITE setCajeroVisible)
    Q_PROPERTY(QVariant CajaEnabled READ CajaEnabled WRITE setCajaEnabled)
    Q_PROPERTY(QVariant CajaVisible READ CajaVisible WRITE setCajaVisible)
    Q_PROPERTY(QVariant UnidadNegocioEnabled READ UnidadNegocioEnabled WRITE setUnidadNegocioEnabled)
    Q_PROPERTY(QVariant UnidadNegocioVisible READ UnidadNegocioVisible WRITE setUnidadNegocioVisible)
    Q_PROPERTY(QVariant ImportarEnabled READ ImportarEnabled WRITE setImportarEnabled)
    Q_PROPERTY(QVariant ImportarVisible READ ImportarVisible WRITE setImportarVisible)
    Q_PROPERTY(QVariant ProcesarIAEnabled READ ProcesarIAEnabled WRITE setProcesarIAEnabled)
    Q_PROPERTY(QVariant ProcesarIAVisible READ ProcesarIAVisible WRITE setProcesarIAVisible)
    Q_PROPERTY(QVariant PantallaEnabled READ PantallaEnabled WRITE setPantallaEnabled)
    Q_PROPERTY(QVariant PantallaVisible READ PantallaVisible WRITE setPantallaVisible)
    Q_PROPERTY(QVariant ImpresoraEnabled READ ImpresoraEnabled WRITE setImpresoraEnabled)
    Q_PROPERTY(QVariant ImpresoraVisible READ ImpresoraVisible WRITE setImpresoraVisible)
    Q_PROPERTY(QVariant CompartirEnabled READ CompartirEnabled WRITE setCompartirEnabled)
    Q_PROPERTY(QVariant CompartirVisible READ CompartirVisible WRITE setCompartirVisible)
    Q_PROPERTY(QVariant AjustesEnabled READ AjustesEnabled WRITE setAjustesEnabled)
    Q_PROPERTY(QVariant AjustesVisible READ AjustesVisible WRITE setAjustesVisible)
    Q_PROPERTY(QVariant CambiarEnabled READ CambiarEnabled WRITE setCambiarEnabled)
    Q_PROPERTY(QVariant CambiarVisible READ CambiarVisible WRITE setCambiarVisible)
    Q_PROPERTY(QVariant ChangeEnabled READ ChangeEnabled WRITE setChangeEnabled)
    Q_PROPERTY(QVariant ChangeVisible READ ChangeVisible WRITE setChangeVisible)
    Q_PROPERTY(QVariant CausEnabled READ CausEnabled WRITE setCausEnabled)
    Q_PROPERTY(QVariant CausVisible READ CausVisible WRITE setCausVisible)
public:
    using OleColor = ui::OleColor;

    // A new bar, as placed on a form (the new-instance values, the configured
    // colour style and the default item set). A bar loaded with its form then
    // gets ReadProperties.
    explicit UtilVek(QWidget* parent = nullptr);
    ~UtilVek() override;

    // ---- items ----------------------------------------------------------------
    Q_INVOKABLE void ClearItems();
    // False means that the tag was blank and nothing was added. A blank BToolTip takes the
    // caption. bCheckable applies to updates too, so leaving it out for an existing checkable item
    // takes its check away.
    Q_INVOKABLE bool AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip = QString(),
                             bool bCheckable = false);
    Q_INVOKABLE bool SetItemIcon(const QString& BTag, const QString& zFile);
    // The count is stored even while the item is hidden; an unknown tag is ignored.
    Q_INVOKABLE void SetItemBadge(const QString& BTag, qint32 nCount);
    // The item remembers nColor, so a later call with the default -1 shows the colour given last.
    Q_INVOKABLE void SetItemAttention(const QString& BTag, bool bAttention, OleColor nColor = -1);
    // False for an unknown tag as well, so the result does not tell a missing item from one
    // without attention.
    Q_INVOKABLE bool ItemAttention(const QString& BTag) const;
    // A second name for SetItemAttention, with the same default colour argument.
    Q_INVOKABLE void SetItemAviso(const QString& BTag, bool bAviso, OleColor nColor = -1)
    {
        SetItemAttention(BTag, bAviso, nColor);
    }
    Q_INVOKABLE bool ItemAviso(const QString& BTag) const { return ItemAttention(BTag); }
    // Hiding the active item leaves the bar without one; showing it again does not make it active.
    Q_INVOKABLE void SetItemVisible(const QString& BTag, bool bVisible);
    // Reports the item's own flag, not whether the bar itself is on the screen.
    Q_INVOKABLE bool ItemVisible(const QString& BTag) const;
    // Concerns one item and is independent of the bar's Enabled value; ClickItem asks for both.
    Q_INVOKABLE void SetItemEnabled(const QString& BTag, bool bEnabled);
    Q_INVOKABLE bool ItemEnabled(const QString& BTag) const;
    // Ignored for an unknown, hidden or disabled item, in which case the earlier active item
    // stays.
    Q_INVOKABLE void SetActive(const QString& BTag);
    // Esc, F2..F6 and F10 of the host's key handling (vb key codes); raises
    // click for the mapped item when it is available. KeyCode stays as it came.
    Q_INVOKABLE void KeyAnalisis(int& KeyCode);
    // For IMPRESORA and COMPARTIR this writes the fields that the ImpresoraCheckable and
    // CompartirCheckable properties read.
    Q_INVOKABLE void SetItemCheckable(const QString& BTag, bool bCheckable);
    Q_INVOKABLE bool ItemCheckable(const QString& BTag) const;
    // Sets the state from code: CheckClick is not sent, unlike after a click on the item.
    Q_INVOKABLE void SetItemChecked(const QString& BTag, bool bChecked);
    Q_INVOKABLE bool ItemChecked(const QString& BTag) const;

    // ---- colour styles and fixed sets -------------------------------------------
    Q_INVOKABLE void ApplyColorStyle(int nStyle);
    Q_INVOKABLE void AplicarEstiloVSCode(bool MostrarTitulos = true, int TamIconoPx = 32);
    Q_INVOKABLE void LoadDefaultItems();
    Q_INVOKABLE void LoadDefaultItemsReportes();
    Q_INVOKABLE void LoadVSCodeSample();

    // ---- icons ------------------------------------------------------------------
    Q_INVOKABLE void LoadIconsFromFolder(const QString& zFolder);
    Q_INVOKABLE void RefreshIcons();
    Q_INVOKABLE void ActualizarBotones();

    // ---- the host form's key handling -------------------------------------------
    // Offers the function keys that reach the form (or any of its controls)
    // to KeyAnalisis, as a form with KeyPreview calling it from its KeyDown.
    void AtenderTeclasDe(QWidget* form);

    // ---- properties --------------------------------------------------------------
    QVariant Enabled() const { return pEnabled_; }
    void setEnabledBarra(const QVariant& v);
    bool ShowCaptions() const { return pShowCaptions_; }
    void setShowCaptions(bool v);
    void setMostrarTitulo(bool v);
    // The flag that ShowCaptions returns as a bool, wrapped in a QVariant.
    QVariant ConTitulo() const { return pShowCaptions_; }
    void setConTitulo(const QVariant& v);
    bool SoloTitulo() const { return pSoloTitulo_; }
    void setSoloTitulo(bool v);
    bool Horizontal() const { return pHorizontal_; }
    void setHorizontal(bool v);
    void setModoHorizontal(bool v);
    bool AutoOrientacion() const { return pAutoOrientacion_; }
    void setAutoOrientacion(bool v);
    // In twips: the initial 520 is about 34.7 pixels at 15 twips to a pixel.
    float ItemHeight() const { return pItemHeight_; }
    void setItemHeight(float v);
    // One field stands behind ItemGap, ButtonGap and SeparacionBotones.
    float ItemGap() const { return pItemGap_; }
    void setItemGap(float v);
    void setButtonGap(float v);
    void setSeparacionBotones(float v);
    float TopOffset() const { return pTopOffset_; }
    void setTopOffset(float v);
    void setTopBotones(float v);
    float GroupGap() const { return pGroupGap_; }
    void setGroupGap(float v);
    QString GroupBreakAfterTag() const { return pGroupBreak_; }
    void setGroupBreakAfterTag(const QString& v);
    void setGroupBreakTag(const QString& v);
    // The icon size in twips, next to IconPx in pixels. The initial pair agrees: 42 pixels x 15 =
    // 630 twips.
    float IconSize() const { return pIconSize_; }
    void setIconSize(float v);
    int IconPx() const { return pIconPx_; }
    void setIconPx(int v);
    void setTamanoIcono(int v);
    QString ImageFolder() const { return pImageFolder_; }
    void setImageFolder(const QString& v);
    bool DebugMode() const { return pDebugMode_; }
    void setDebugMode(bool v);
    QString ContextUserName() const { return pContextUser_; }
    void setContextUserName(const QString& v);
    QString ContextDbName() const { return pContextDb_; }
    void setContextDbName(const QString& v);
    bool EstiloVSCode() const { return pEstiloVSCode_; }
    void setEstiloVSCode(bool v);
    // The Theme property reads this same number.
    int Estilo() const { return pEstilo_; }
    void setEstilo(int v);
    void setTheme(int v);
    int NormalBackColor() const { return pNormalBack_; }
    void setNormalBackColor(int v);
    int ActiveBackColor() const { return pActiveBack_; }
    void setActiveBackColor(int v);
    int ActiveBarColor() const { return pActiveBar_; }
    void setActiveBarColor(int v);
    // Backed by a member of the bar, so it has a value whether or not an IMPRESORA item exists.
    bool ImpresoraCheckable() const { return pImpresoraCheckable_; }
    void setImpresoraCheckable(bool v);
    bool ImpresoraChecked() const { return pImpresoraChecked_; }
    void setImpresoraChecked(bool v);
    bool CompartirCheckable() const { return pCompartirCheckable_; }
    void setCompartirCheckable(bool v);
    bool CompartirChecked() const { return pCompartirChecked_; }
    void setCompartirChecked(bool v);

    // The 24 pairs of button properties: the enabled / visible flag of one
    // standard item (a bar without items first takes the default set).
    QVariant NuevoEnabled() { return GetButtonEnabled(QStringLiteral("NUEVO")); }
    // The pattern of the pairs below: v is converted with CBool, the flag goes to SetItemEnabled
    // or SetItemVisible, and PropertyChanged carries the name passed last. The getters are not
    // const because reading from an empty bar loads the default set.
    void setNuevoEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("NUEVO"), v, QStringLiteral("NuevoEnabled")); }
    // On a bar that has items but not this key the getters read false, and a write changes no item
    // yet still sends PropertyChanged.
    QVariant NuevoVisible() { return GetButtonVisible(QStringLiteral("NUEVO")); }
    void setNuevoVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("NUEVO"), v, QStringLiteral("NuevoVisible")); }
    QVariant BorrarEnabled() { return GetButtonEnabled(QStringLiteral("BORRAR")); }
    void setBorrarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("BORRAR"), v, QStringLiteral("BorrarEnabled")); }
    QVariant BorrarVisible() { return GetButtonVisible(QStringLiteral("BORRAR")); }
    void setBorrarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("BORRAR"), v, QStringLiteral("BorrarVisible")); }
    QVariant ReporteEnabled() { return GetButtonEnabled(QStringLiteral("REPORTE")); }
    void setReporteEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("REPORTE"), v, QStringLiteral("ReporteEnabled")); }
    QVariant ReporteVisible() { return GetButtonVisible(QStringLiteral("REPORTE")); }
    void setReporteVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("REPORTE"), v, QStringLiteral("ReporteVisible")); }
    // Consulta and consultar are two names for the CONSULTAR item: both pairs read and write the
    // same flags.
    QVariant ConsultaEnabled() { return GetButtonEnabled(QStringLiteral("CONSULTAR")); }
    void setConsultaEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CONSULTAR"), v, QStringLiteral("ConsultaEnabled")); }
    QVariant ConsultaVisible() { return GetButtonVisible(QStringLiteral("CONSULTAR")); }
    void setConsultaVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CONSULTAR"), v, QStringLiteral("ConsultaVisible")); }
    QVariant consultarEnabled() { return GetButtonEnabled(QStringLiteral("CONSULTAR")); }
    // Differs from setConsultaEnabled just in the property name it reports.
    void setConsultarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CONSULTAR"), v, QStringLiteral("consultarEnabled")); }
    QVariant consultarVisible() { return GetButtonVisible(QStringLiteral("CONSULTAR")); }
    void setConsultarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CONSULTAR"), v, QStringLiteral("consultarVisible")); }
    QVariant PlanillaEnabled() { return GetButtonEnabled(QStringLiteral("PLANILLA")); }
    void setPlanillaEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("PLANILLA"), v, QStringLiteral("PlanillaEnabled")); }
    QVariant PlanillaVisible() { return GetButtonVisible(QStringLiteral("PLANILLA")); }
    void setPlanillaVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("PLANILLA"), v, QStringLiteral("PlanillaVisible")); }
    QVariant CancelarEnabled() { return GetButtonEnabled(QStringLiteral("CANCELAR")); }
    // Disabling CANCELAR also changes what Esc does: the key then goes to CERRAR, if that item is
    // available.
    void setCancelarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CANCELAR"), v, QStringLiteral("CancelarEnabled")); }
    QVariant CancelarVisible() { return GetButtonVisible(QStringLiteral("CANCELAR")); }
    void setCancelarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CANCELAR"), v, QStringLiteral("CancelarVisible")); }
    QVariant GrabarEnabled() { return GetButtonEnabled(QStringLiteral("GRABAR")); }
    void setGrabarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("GRABAR"), v, QStringLiteral("GrabarEnabled")); }
    QVariant GrabarVisible() { return GetButtonVisible(QStringLiteral("GRABAR")); }
    void setGrabarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("GRABAR"), v, QStringLiteral("GrabarVisible")); }
    QVariant CerrarEnabled() { return GetButtonEnabled(QStringLiteral("CERRAR")); }
    void setCerrarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CERRAR"), v, QStringLiteral("CerrarEnabled")); }
    QVariant CerrarVisible() { return GetButtonVisible(QStringLiteral("CERRAR")); }
    void setCerrarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CERRAR"), v, QStringLiteral("CerrarVisible")); }
    QVariant ClienteEnabled() { return GetButtonEnabled(QStringLiteral("CLIENTE")); }
    void setClienteEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CLIENTE"), v, QStringLiteral("ClienteEnabled")); }
    QVariant ClienteVisible() { return GetButtonVisible(QStringLiteral("CLIENTE")); }
    void setClienteVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CLIENTE"), v, QStringLiteral("ClienteVisible")); }
    QVariant PedidoEnabled() { return GetButtonEnabled(QStringLiteral("PEDIDO")); }
    void setPedidoEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("PEDIDO"), v, QStringLiteral("PedidoEnabled")); }
    QVariant PedidoVisible() { return GetButtonVisible(QStringLiteral("PEDIDO")); }
    void setPedidoVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("PEDIDO"), v, QStringLiteral("PedidoVisible")); }
    QVariant RemitoEnabled() { return GetButtonEnabled(QStringLiteral("REMITO")); }
    void setRemitoEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("REMITO"), v, QStringLiteral("RemitoEnabled")); }
    QVariant RemitoVisible() { return GetButtonVisible(QStringLiteral("REMITO")); }
    void setRemitoVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("REMITO"), v, QStringLiteral("RemitoVisible")); }
    QVariant CajeroEnabled() { return GetButtonEnabled(QStringLiteral("CAJERO")); }
    void setCajeroEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CAJERO"), v, QStringLiteral("CajeroEnabled")); }
    QVariant CajeroVisible() { return GetButtonVisible(QStringLiteral("CAJERO")); }
    void setCajeroVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CAJERO"), v, QStringLiteral("CajeroVisible")); }
    QVariant CajaEnabled() { return GetButtonEnabled(QStringLiteral("CAJA")); }
    void setCajaEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CAJA"), v, QStringLiteral("CajaEnabled")); }
    QVariant CajaVisible() { return GetButtonVisible(QStringLiteral("CAJA")); }
    void setCajaVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CAJA"), v, QStringLiteral("CajaVisible")); }
    // The key is one word. Lookups ignore case and outer blanks, but "UNIDAD NEGOCIO" with an
    // inner blank would not match.
    QVariant UnidadNegocioEnabled() { return GetButtonEnabled(QStringLiteral("UNIDADNEGOCIO")); }
    void setUnidadNegocioEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("UNIDADNEGOCIO"), v, QStringLiteral("UnidadNegocioEnabled")); }
    QVariant UnidadNegocioVisible() { return GetButtonVisible(QStringLiteral("UNIDADNEGOCIO")); }
    void setUnidadNegocioVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("UNIDADNEGOCIO"), v, QStringLiteral("UnidadNegocioVisible")); }
    QVariant ImportarEnabled() { return GetButtonEnabled(QStringLiteral("IMPORTAR")); }
    void setImportarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("IMPORTAR"), v, QStringLiteral("ImportarEnabled")); }
    QVariant ImportarVisible() { return GetButtonVisible(QStringLiteral("IMPORTAR")); }
    void setImportarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("IMPORTAR"), v, QStringLiteral("ImportarVisible")); }
    QVariant ProcesarIAEnabled() { return GetButtonEnabled(QStringLiteral("PROCESARIA")); }
    void setProcesarIAEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("PROCESARIA"), v, QStringLiteral("ProcesarIAEnabled")); }
    QVariant ProcesarIAVisible() { return GetButtonVisible(QStringLiteral("PROCESARIA")); }
    void setProcesarIAVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("PROCESARIA"), v, QStringLiteral("ProcesarIAVisible")); }
    QVariant PantallaEnabled() { return GetButtonEnabled(QStringLiteral("PANTALLA")); }
    void setPantallaEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("PANTALLA"), v, QStringLiteral("PantallaEnabled")); }
    QVariant PantallaVisible() { return GetButtonVisible(QStringLiteral("PANTALLA")); }
    void setPantallaVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("PANTALLA"), v, QStringLiteral("PantallaVisible")); }
    // Enabled and visible are flags of the item and need it to exist, unlike its check state,
    // which the bar holds itself.
    QVariant ImpresoraEnabled() { return GetButtonEnabled(QStringLiteral("IMPRESORA")); }
    void setImpresoraEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("IMPRESORA"), v, QStringLiteral("ImpresoraEnabled")); }
    QVariant ImpresoraVisible() { return GetButtonVisible(QStringLiteral("IMPRESORA")); }
    void setImpresoraVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("IMPRESORA"), v, QStringLiteral("ImpresoraVisible")); }
    QVariant CompartirEnabled() { return GetButtonEnabled(QStringLiteral("COMPARTIR")); }
    void setCompartirEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("COMPARTIR"), v, QStringLiteral("CompartirEnabled")); }
    QVariant CompartirVisible() { return GetButtonVisible(QStringLiteral("COMPARTIR")); }
    void setCompartirVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("COMPARTIR"), v, QStringLiteral("CompartirVisible")); }
    QVariant AjustesEnabled() { return GetButtonEnabled(QStringLiteral("AJUSTES")); }
    void setAjustesEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("AJUSTES"), v, QStringLiteral("AjustesEnabled")); }
    QVariant AjustesVisible() { return GetButtonVisible(QStringLiteral("AJUSTES")); }
    void setAjustesVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("AJUSTES"), v, QStringLiteral("AjustesVisible")); }
    QVariant CambiarEnabled() { return GetButtonEnabled(QStringLiteral("CAMBIAR")); }
    void setCambiarEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CAMBIAR"), v, QStringLiteral("CambiarEnabled")); }
    QVariant CambiarVisible() { return GetButtonVisible(QStringLiteral("CAMBIAR")); }
    void setCambiarVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CAMBIAR"), v, QStringLiteral("CambiarVisible")); }
    // CAMBIAR and CHANGE are separate keys, so their flags are independent.
    QVariant ChangeEnabled() { return GetButtonEnabled(QStringLiteral("CHANGE")); }
    void setChangeEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CHANGE"), v, QStringLiteral("ChangeEnabled")); }
    QVariant ChangeVisible() { return GetButtonVisible(QStringLiteral("CHANGE")); }
    void setChangeVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CHANGE"), v, QStringLiteral("ChangeVisible")); }
    QVariant CausEnabled() { return GetButtonEnabled(QStringLiteral("CAUS")); }
    void setCausEnabled(const QVariant& v) { LetButtonEnabled(QStringLiteral("CAUS"), v, QStringLiteral("CausEnabled")); }
    QVariant CausVisible() { return GetButtonVisible(QStringLiteral("CAUS")); }
    void setCausVisible(const QVariant& v) { LetButtonVisible(QStringLiteral("CAUS"), v, QStringLiteral("CausVisible")); }
    // ---- design-time settings --------------------------------------------------
    void ReadProperties(const BolsaPropiedades& bolsa);
    void WriteProperties(BolsaPropiedades& bolsa) const;

    // ---- state read by the tests and by the painting -----------------------------
    int Count() const { return mCount; }
    // The highest index and not a count: a new bar with storage for 19 items reports 18.
    int Capacity() const { return mCapacity; }
    // Also an index: cells 0 up to and including this one exist.
    int CellsLoaded() const { return mCellsLoaded; }
    // This and HoverIndex give -1 when no item has the mark.
    int ActiveIndex() const { return mActiveIndex; }
    int HoverIndex() const { return mHoverIndex; }
    // A linear search that ignores case and outer blanks and finds hidden items too; -1 when the
    // key is absent. Updating an item through AddItem does not change its index.
    int FindItem(const QString& key) const;
    // The tag trimmed but in the spelling the host gave; click sends it in upper case.
    QString TagAt(int i) const { return at(i).tag; }
    QString CaptionAt(int i) const { return at(i).caption; }
    QString ToolTipAt(int i) const { return at(i).toolTip; }
    bool VisibleAt(int i) const { return at(i).visible; }
    bool EnabledAt(int i) const { return at(i).enabled; }
    qint32 BadgeAt(int i) const { return at(i).badge; }
    // Has a value even without attention: RGB(220, 64, 64) until SetItemAttention supplies another
    // colour.
    OleColor AttentionColorAt(int i) const { return at(i).attentionColor; }
    bool HasFileIconAt(int i) const { return at(i).hasFileIcon; }
    QString IconFileAt(int i) const { return at(i).iconFile; }
    QString IconFileForState(int i) const;
    // The condition for a function key to raise a click: the item exists, is visible and is
    // enabled.
    bool IsItemAvailable(const QString& key) const;
    // Needs no bar, since the list is fixed; the key is trimmed and compared in upper case.
    static bool IsCoreKey(const QString& key);
    static int BaseIconIndex(const QString& key);

    // Colour arithmetic of the styles.
    static OleColor ShadeColor(OleColor color, int amount);
    static bool IsLightColor(OleColor color);
    static int NormalizeStyle(int style);
    OleColor EffectiveNormalColor() const;
    OleColor EffectiveActiveColor() const;
    // Computed at the time of the call, so the line colour follows the fill colour without a field
    // of its own.
    OleColor BorderLineColor() const { return ShadeColor(EffectiveNormalColor(), 28); }
    OleColor StyleNormalColor() const;
    OleColor StyleActiveColor() const;
    int LookupBarStyle() const;

    // Screen conversions of the icon sizes (15 twips to a pixel at 96 dpi).
    static float PxToTwips(int px);
    // The way back from PxToTwips: 630 twips are 42 pixels.
    static int TwipsToPx(float twips);

    // The caption as it fits the width (twips): one line, cut with "...".
    QString FitCaption(int i, const QString& caption, float width) const;

    // Layout suspension (reading the property bag).
    void SuspendLayout() { ++mLayoutSuspend; }
    // Has to be paired with SuspendLayout; if a call is left out, the counter stays above 0 and
    // the owed layout does not run from here.
    void ResumeLayout();

    // One element of a cell as the layout and the painting left it (twips,
    // relative to the bar).
    struct Elemento {
        // A first cell of 840 x 720 twips covers 56 x 48 pixels.
        QRectF rect;
        // EnsureItemCells sets this back to false for the five elements of the cells it goes
        // through.
        bool visible = false;
        OleColor back = 0;
        OleColor fore = 0;
        QString text;
        QString toolTip;
        bool enabled = true;
    };
    // A mark drawn on a cell or its icon box: a filled rectangle, a
    // rectangle outline, a line or a filled circle (twips, target-relative).
    struct Trazo {
        // There is no default, so whoever builds a mark has to set it. Relleno, Contorno and
        // Circulo go by rect, Linea by a and b.
        enum Tipo { Relleno, Contorno, Linea, Circulo } tipo;
        QRectF rect;        // rectangle, or the circle's bounds
        QPointF a, b;       // line ends
        OleColor color;
    };
    // The drawing record of one position: five elements plus the fonts, the icon image and the
    // marks that go with them. In a default record the five elements are hidden, as suits a spare
    // position.
    struct Celda {
        Elemento pic, icon, text, badge, bar;
        QString tag;                 // the cell's Tag (captions of the fixed sets)
        // EnsureItemCells puts this and wordWrap back to false, and badgeOpaque back to true.
        bool picBorder = false;      // single-line border of the cell
        bool wordWrap = false;
        bool centrado = true;
        float fontSize = 0;
        // Applies to the first cells created; cells added later copy the name from cell 0.
        QString fontName = QStringLiteral("Segoe UI");
        QString badgeFont = QStringLiteral("MS Sans Serif");
        float badgeFontSize = 8.25f;
        bool badgeBold = false;
        bool badgeOpaque = true;
        QImage imagen;               // the icon as drawn into the icon box
        QRectF imagenRect;           // where, relative to the icon box (twips)
        // Also decides which element the coordinates in marcas are relative to.
        bool marcasEnIcono = false;  // marks drawn on the icon box, else the cell
        QVector<Trazo> marcas;
    };
    // Has no fallback for a wrong index, unlike at(): i has to lie within 0 to CellsLoaded().
    const Celda& CeldaAt(int i) const { return celdas_.at(i); }
    // The position whose element lies under a point of the bar (pixels), or -1.
    int ItemAt(QPoint px) const;
    // Clicks and mouse moves of a cell element (what the five controls' handlers do).
    void ClickItem(int i);
    // Takes -1 for no item. The repaint is limited to the item left and the item entered, and a
    // move within the same item does nothing.
    void SetHoverIndex(int i);

signals:
    // The argument is a non-const reference, so receivers need a direct connection: Qt cannot
    // queue such an argument. They run inside the emit and may write to the text.
    void click(QString& key);
    // Sent before click for the same press, with the state just stored. It names the item by its
    // caption, not by its key.
    void CheckClick(bool checked, const QString& caption);
    // For the button properties nombre is the name that was written, so consultarVisible and
    // ConsultaVisible are reported apart although they share an item.
    void PropertyChanged(const QString& nombre);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void leaveEvent(QEvent*) override;
    // Serves the keys that reach the bar itself; eventFilter serves those that reach the widgets
    // registered by AtenderTeclasDe.
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    // One command of the bar. The default values are the blank state that ResetItem restores:
    // hidden, enabled, without badge or attention, and not checkable.
    struct Item {
        // Set together with tag in AddItem; a tag changed without it would no longer be found.
        QString clave;  // the tag in upper case (what FindItem compares)
        QString tag, caption, toolTip, iconFile, iconOverFile, iconDisFile;
        bool visible = false;
        // A new item can therefore be clicked as soon as it is visible.
        bool enabled = true;
        // SetItemBadge keeps this at 0 or above.
        qint32 badge = 0;
        bool attention = false;
        // The colour is kept when attention is switched off, ready for the next time.
        OleColor attentionColor = ui::RGB(220, 64, 64);
        // ItemCheckableAt does not consult this for IMPRESORA and COMPARTIR, whose flags are
        // pImpresoraCheckable_ and pCompartirCheckable_.
        bool checkable = false;
        bool checked = false;
        bool hasFileIcon = false;
    };
    // The tolerant read behind the getters that take a position; writers test the range themselves
    // and index items_ directly.
    const Item& at(int i) const;

    // items (UtilVek.cpp)
    void EnsureItemCapacity(int needed);
    // Takes the highest index, reads a negative one as 18 and does not shrink the array.
    void EnsureItemCells(int upper);
    void ResetItem(int i);
    // Meant for changes inside a cell, such as a badge or a check; a change of visibility needs
    // Relayout.
    void RepaintItem(int i);
    bool ItemCheckableAt(int i) const;
    bool ItemCheckedAt(int i) const;
    void SetItemCheckedAt(int i, bool v);
    QVariant GetButtonEnabled(const QString& key);
    QVariant GetButtonVisible(const QString& key);
    // key picks the item and nombre is the text for PropertyChanged. They are separate because two
    // properties can share one key.
    void LetButtonEnabled(const QString& key, const QVariant& v, const QString& nombre);
    void LetButtonVisible(const QString& key, const QVariant& v, const QString& nombre);
    void EnsureDefaultItems();
    bool barraHabilitada() const;
    QString ClaveDeTecla(int KeyCode) const;
    // Run by the constructor once the storage exists. It writes the settings' fields directly and
    // does not go through their setters.
    void InitProperties();
    // styles and sets (UtilVekEstilos.cpp)
    void ApplyIniFont();
    void AppendDefaultItem(const QString& key, const QString& caption, const QString& toolTip);
    void AplicarColoresDeEstilo(int style);
    // icons (UtilVekIconos.cpp)
    QString ResolveImageFolder() const;
    void BuscarIconos(int i, const QString& folder);
    void LoadItemIcon(int i);
    void RenderItemIcon(int i);
    bool DrawPngScaled(int i, const QString& file, float width, float height);
    void SetBaseIcon(int i);
    // layout and painting (UtilVekDibujo.cpp)
    void Relayout();
    void LayoutCaptionsOnly();
    float CaptionChipWidth(int i) const;
    int VisibleItemCount() const;
    void ApplyItemStyle(int i);
    void PaintItem(int i);
    void PaintCaptionChip(int i);
    void DrawCheckMark(int i, OleColor background);
    void DrawAttentionDot(int i, OleColor background);
    bool ItemHasIcon(int i) const;
    void ocultarCelda(int i);
    QFont fuenteTexto(const Celda& c) const;
    float anchoTexto(const QFont& f, const QString& s) const;
    // Takes a plain literal, which has to be Latin-1 text, and saves callers the conversion.
    void notifica(const char* nombre) { emit PropertyChanged(QString::fromLatin1(nombre)); }

    // Holds mCapacity + 1 entries, blank from mCount on. A growth may move them, so a reference
    // must not be kept across EnsureItemCapacity.
    QVector<Item> items_;
    // Grown along with items_ by EnsureItemCapacity; ClearItems blanks the items but leaves the
    // array of cells at its size.
    QVector<Celda> celdas_;
    // Also the index that the next new item takes.
    int mCount = 0;
    int mActiveIndex = -1;
    int mHoverIndex = -1;
    // 0 means that there is no storage yet, so EnsureItemCapacity makes the first allocation
    // instead of doubling.
    int mCapacity = 0;
    int mCellsLoaded = 0;
    // 0 means not set; EnsureItemCells then puts in 8.25 and leaves a positive value alone.
    float mBaseFontSize = 0;
    int mLayoutSuspend = 0;
    // Notes that a layout is owed; it is paid when the suspension counter is back at 0.
    bool mLayoutPending = false;
    int presionado_ = -1;

    // the border fill of the last relayout (twips); empty when none
    QRectF relleno_;
    // Has a meaning just while relleno_ is not empty.
    OleColor rellenoColor_ = 0;
    OleColor fondo_ = ui::RGB(52, 52, 52);

    // The bar's own switch, a field apart from QWidget's enabled state. It is kept as a QVariant,
    // and barraHabilitada reads it through toBool.
    QVariant pEnabled_ = true;
    bool pShowCaptions_ = true;
    bool pSoloTitulo_ = false;
    bool pHorizontal_ = false;
    bool pAutoOrientacion_ = true;
    // The sizes and gaps start with the same values InitProperties sets, so the first Relayout in
    // the constructor already has usable numbers.
    float pItemHeight_ = 520;
    float pItemGap_ = 0;
    float pTopOffset_ = 10;
    float pGroupGap_ = 0;
    QString pGroupBreak_;
    float pIconSize_ = 630;
    int pIconPx_ = 42;
    QString pImageFolder_;
    bool pDebugMode_ = false;
    QString pContextUser_;
    QString pContextDb_;
    bool pEstiloVSCode_ = false;
    // Replaced during construction by the style that LookupBarStyle finds, after NormalizeStyle.
    int pEstilo_ = 2;
    OleColor pNormalBack_ = ui::RGB(52, 52, 52);
    OleColor pActiveBack_ = ui::RGB(74, 74, 74);
    OleColor pActiveBar_ = ui::RGB(58, 162, 242);
    // ClearItems leaves this alone, but adding an IMPRESORA item writes it from bCheckable, so an
    // AddItem call without that argument turns it off.
    bool pImpresoraCheckable_ = true;
    bool pImpresoraChecked_ = false;
    // Starts false where the IMPRESORA flag starts true; setting it to false through
    // SetItemCheckable also clears pCompartirChecked_.
    bool pCompartirCheckable_ = false;
    bool pCompartirChecked_ = false;
};
