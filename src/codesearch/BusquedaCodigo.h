// BusquedaCodigo: the code search box a form lays over one of its code text
// boxes while the user types a code.
//
// In list mode it lists up to 100 rows of the field's code table whose
// description or code contains the typed text (one query per change of the
// text, on the box's own connection); in date mode (table "FECHA") it shows a
// month calendar instead; for some simple code tables it offers to add the
// typed text as a new code. When the user accepts an entry (Enter,
// double-click, the accept image) or gives up (Esc, the close image) the box
// stores the code in `codigo` and raises `CodigoElegido`.
//
// Host protocol (what a form that hosts the box does):
//   1. on every key down in a code field: CodigoAnt = the field's text;
//   2. on every key released in a code field: setGConnString(gDB().gConnString),
//      Buscar = the field's text, then MostrarBusquedaCodigo(box, field, key, "0")
//      (Rt_BusquedaCodigo.h);
//   3. on CodigoElegido: the field gets codigo trimmed and the focus, is
//      validated as on Enter, and the box is hidden;
//   4. on LostFocus (the focus went to another control of the window): hide the box;
//   5. HostTabula: Tab and Shift+Tab in the box leave the field it is open
//      over, forward or back, the field holding what was typed (Tecleado).
//
// The box opens its own ado::Connection from the connection string the host
// hands over and sends its statements exactly as built (no synonyms, no
// "with(nolock)"); the connection's statement log shows them. Text typed by
// the user (and the user and account names the host sets) enters the
// statements with its apostrophes doubled.
//
// Sizes are the suite's twips converted to pixels (twips / 15).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/ado/Ado.h"
#include "platform/vb/VbError.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

class BusquedaCodigo : public QWidget {
    Q_OBJECT

public:
    explicit BusquedaCodigo(QWidget* parent = nullptr);
    ~BusquedaCodigo() override;
    void setVisible(bool visible) override;

    // ---- public variables (read and write for the host) -------------------
    QString Buscar;               // text to search for
    QString TextoIngresado;       // the text as the user left it in the text box
    QString codigo;               // the chosen code (read in the CodigoElegido handler)
    QString CodigoNoConfirmado;   // last text typed, not yet accepted
    QString CodigoAnt;            // the host field's text before the key
    // True when the user gave up (Esc, the close image) rather than chose:
    // the host then puts back what the field held before the typing (at the
    // least the text it had when the box opened, CodigoAnt) and validates nothing.
    bool Desistido = false;
    QString idLista;              // price list: when not blank the search lists its articles
    QString Cuenta;               // account of the phone search and of new maintenance rows
    // User of the task-rights check of direct addition and of the salesperson
    // limit of client and supplier searches. When empty, direct addition is
    // checked against the signed-in user (gGlobal().gUsuarioLogeado).
    QString Usuario;
    QString TablaEspecial;
    QString CampoEspecial;
    QString CodigoEspecial;
    bool DeshabilitarBCArticulos = false;   // switched off for articles (setting)
    bool DeshabilitarBCTodos = false;       // switched off for every table (setting)
    QString FechaCalendario;
    // Set by a host whose commands let events pass (a query, a print, a
    // save): while it answers true, the box's own commands that a click lets
    // through (the accept, add and close images, a double click on the list)
    // are not run inside the host's.
    std::function<bool()> HostOcupado;
    // Set by a host: Tab (`adelante`) or Shift+Tab pressed in the box. The
    // host leaves the field the box is open over that way, as Tab leaves the
    // field itself (the box closes as it loses the focus), and answers true.
    // Without it (or answered false) the keys walk the window from the box.
    std::function<bool(bool adelante)> HostTabula;

    // ---- properties --------------------------------------------------------
    // gConnString and ConnString are two names for one value: the connection
    // string of the box's own connection.
    QString gConnString() const { return mConnString; }
    void setGConnString(const QString& s) { mConnString = s; }
    QString ConnString() const { return mConnString; }
    void setConnString(const QString& s) { mConnString = s; }
    // Table or view being searched.
    QString Tabla() const { return mTabla; }
    void setTabla(const QString& t) { mTabla = t; }
    // The list (or the calendar) over the text row, the row at the box's
    // bottom: the box opened over its text box where there is no room under
    // it (UbicaBusquedaEntera). Under the row otherwise, as it opens.
    bool ListaArriba() const { return mListaArriba; }
    void setListaArriba(bool arriba);
    // Caret position restored in the text box in date mode.
    int SelStartInicial() const { return mSelStartInicial; }
    void setSelStartInicial(int p) { mSelStartInicial = p; }

    // ---- methods -----------------------------------------------------------
    // Whether the current table admits direct addition (sets the width of new codes).
    bool AltaDisponible();
    // Catalogue of code tables: true when the box serves TB; prepares the
    // table, columns and filter of the search. TB receives the rewrites.
    bool BusquedaDisponible(QString& TB);
    bool BusquedaDisponible(const QString& TB)
    {
        QString copia = TB;
        return BusquedaDisponible(copia);
    }
    // Calendar of date fields.
    void CargarCalendario();
    // Opens the own connection and reads the two switch-off settings.
    void AbrirConexion();
    // The own connection open, opened again when it was lost; false (the user
    // told once, until it opens again) when it cannot be opened.
    bool AseguraConexion();
    // A statement on the own connection; a connection lost on the way is
    // opened again and the statement repeated once.
    ado::Recordset EjecutaConReconexion(const QString& sql, long* afectadas = nullptr);
    // Refreshes the list (or, in date mode, the calendar) for the current text.
    void Busqueda();
    // Sets codigo and raises CodigoElegido.
    void ObtieneCodigo(bool DesdeTxt = false);
    // Esc or the close image: codigo empty, Desistido set, CodigoElegido raised.
    void Desiste();
    // What the user has given the box so far, for the field it is open over
    // (nothing taken, nothing raised): the code of the list's selected line
    // when the list has the focus, else the text typed (a date of the
    // calendar too), trimmed.
    QString Tecleado() const;
    // What Enter takes where the focus is in the box: the selected line in
    // the list, else the text typed (a date of the calendar too), without
    // asking to add it as a new code. For a host that runs its query on a
    // key (F9) with the box open: the user's typing is not left behind.
    void AceptaComoEnter();
    // The box's error dialog: the answer (3 Abort, 4 Retry, 5 Ignore ...); 0
    // without showing anything when the error number is 0.
    int TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones = std::nullopt,
                           const QString& Rutina = QString());
    // A numeric code trimmed and right-aligned in Largo characters (cut when
    // longer); any other code trimmed. Without Largo (or Largo <= 0) the
    // width is the length of the code.
    QString FmtLeerCodigo(const QString& codigo, const QVariant& Largo = QVariant()) const;
    // A field value as text; Null gives "".
    QString FieldVal(const QVariant& recFieldVal) const;
    // The key code ClsDatosOk takes for Delete (the ASCII DEL).
    static constexpr int kTeclaSuprimir = 127;
    // Fixed date mask of a text box whose Tag is "FECHA"; may change or swallow the key.
    // Backspace blanks the digit before the caret, Delete (kTeclaSuprimir)
    // the one after it, each in its place.
    // Eight digits typed in a row are a whole date, wherever the caret stood
    // when the first came: the digits typed into the field and then into the
    // box opened over it make one row. Anything else between them (another
    // key, a click, the text changed or the caret moved) starts a new row.
    void ClsDatosOk(QLineEdit* Textos, int& KeyAscii);
    // The host's date field got the focus or a click: the next digit starts a new row.
    void NuevaFecha() { mDigitosFecha.clear(); }

    // Calendar helpers.
    int IndCaption(const QString& Caption) const;
    void CargarMesAño();
    // The month and year lists as wide as their longest entry needs in their
    // font (never narrower than the layout's places), the year list beside
    // the month list and the calendar (and the box) around both.
    void AjustaListasCalendario();
    void ArmarAlmanaque(int Mes, int año);
    void Seleccionar(int DIA);
    QString NombreMes(int Nromes) const;
    int Nromes(const QString& NombreMes) const;
    int CantidadDeDiasDelmes(int Mes, int año) const;

    // Configuration value through the stored procedure sp1_getCfg on the own connection.
    QString sp_Cfg(const QString& Campo, QString* ValorAux = nullptr);

    // ---- handlers of the constituent controls (public for the host and tests) --
    void imgMas_Click();
    void IMGOK_Click();
    void ImgX_Click();
    void LstBusqueda_Click();
    void LstBusqueda_DblClick();
    void OptDia_Click(int Index);
    void OptDia_DblClick(int Index);
    void CmbMes_Click();
    void CmbAño_Click();

    // ---- for hosts and tests ------------------------------------------------
    ado::Connection& conexion() { return mConexion; }
    bool conexionAbierta() const { return mConexionAbierta; }
    QString campoCodigo() const { return mCampoCodigo; }
    QString campoDescripcion() const { return mCampoDescripcion; }
    QString filtro() const { return mFiltro; }
    int anchoCodigo() const { return mAnchoCodigo; }
    QLineEdit* txtBusqueda() const { return TxtBusqueda; }
    QListWidget* lstBusqueda() const { return LstBusqueda; }
    QFrame* calendario() const { return Calendar; }
    QComboBox* cmbMes() const { return CmbMes; }
    QComboBox* cmbAño() const { return CmbAño; }
    QRadioButton* optDia(int i) const { return OptDia.value(i); }
    QLabel* imgOk() const { return IMGOK; }
    QLabel* imgMasImagen() const { return imgMas; }
    QLabel* imgX() const { return ImgX; }

    // The line of the result list: description, exactly 50 blanks, code.
    static QString LineaResultado(const QString& descripcion, const QString& codigo);
    // The description of a result line (the line without its last 50
    // characters, trimmed); a line shorter than 50 characters gives "".
    static QString DescripcionDeLinea(const QString& linea);

signals:
    // The user chose (codigo set) or gave up (codigo empty).
    void CodigoElegido();
    // The focus went from the box to another control of its window.
    void LostFocus();

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool hostOcupado() const;
    void EstiloPlano();
    void Layout();
    // The box as tall as what it shows (see Layout).
    void ajustaMascara();
    void TxtBusqueda_Change();
    bool TxtBusqueda_KeyPress(int& KeyAscii);
    void TxtBusqueda_KeyDown(int KeyCode);
    void TxtBusqueda_GotFocus();
    void LstBusqueda_KeyPress(int KeyAscii);
    void LstBusqueda_KeyUp(int KeyCode);
    void OptDia_KeyPress(int Index, int KeyAscii);
    // Text of the search box written as the suite's text box did: the caret
    // goes to the start and the change handling runs when the text differs.
    void ponTexto(const QString& texto);
    QString codigoDeLinea(int fila) const;
    QString textoDia(int Index) const;
    void cargaFiltroVendedor();
    void seleccionaCelda(int Index, bool marcada);
    void focoCambiado(QWidget* antes, QWidget* ahora);

    // members
    QString mConnString;
    QString mTabla;
    int mSelStartInicial = 0;
    ado::Connection mConexion;
    bool mConexionAbierta = false;
    QString mBaseConexion;            // the default database of the own connection
    bool mAvisoSinConexion = false;   // the user was told the connection cannot be opened
    QString mCampoCodigo;
    QString mCampoDescripcion;
    QString mFiltro;
    // The catalogue's last answer: the box serves mTabla with a code and a
    // description column. The search runs no statement otherwise.
    bool mTablaServida = false;
    short mAnchoCodigo = 4;
    bool mAltaPermitida = false;   // the last AltaDisponible answered True ...
    QString mTablaAlta;            // ... for this table
    // The digits typed in a row into a date field (ClsDatosOk), and the text
    // and caret the last of them left, where the next must find them.
    QString mDigitosFecha;
    QString mTextoTrasDigito;
    int mCaretTrasDigito = -1;
    bool mClickLista = false;
    bool mClickDiaActivo = false;
    bool mEnLayout = false;
    bool mListaArriba = false;

    // constituent controls
    QLineEdit* TxtBusqueda = nullptr;
    QListWidget* LstBusqueda = nullptr;
    QFrame* Calendar = nullptr;
    QComboBox* CmbMes = nullptr;
    QComboBox* CmbAño = nullptr;
    QList<QRadioButton*> OptDia;
    QButtonGroup* grupoDias = nullptr;
    QLabel* IMGOK = nullptr;
    QLabel* imgMas = nullptr;
    QLabel* ImgX = nullptr;
    QList<QLabel*> lblDesc;
};
