/*
 * Lets the user pick or type a connection and sign in, register a connection, or put a shortcut on
 * the desktop. The constructor builds and wires the controls, then fills the list from the
 * connections file; selecting a row looks its name up in that file again and copies the record to
 * the boxes through mServidorActual, mBaseActual and mPuerto. Registration tries the connection on
 * the shared gDB() object before it adds a record and reloads the list. Accepting hands user and
 * password to the session callback and ends the dialog, with Aceptar telling accepted from
 * cancelled. The shared window is created by Instancia and destroyed by Descarga.
 */
#include "data/frmAcceso.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Strings.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include "data/AccesoDirecto.h"
#include "data/ArchivoBases.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Screen.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/vb/VbError.h"
#include "ui/ControlProperties.h"
#include "ui/Estilo.h"
#include "ui/FormIcon.h"

namespace {

// The one shared window, null while none is loaded. It is a plain pointer, so the window lives
// until Descarga or another delete, and the destructor resets it.
frmAcceso* sInstancia = nullptr;
// Both callbacks start empty: without sMostrar the window runs its own exec(), and without
// sDestino the user and password are handed to nobody.
frmAcceso::Mostrar sMostrar;
frmAcceso::DestinoSesion sDestino;

// MensajeInicial compares a box's text with these exact strings to know whether it still shows its
// cue. The ones for database and server are also the tooltips of their boxes.
const QString kCueUsuario = QStringLiteral("Ingrese el usuario");
const QString kCueBase = QStringLiteral("ingrese el nombre de la base de datos");
const QString kCueServidor = QStringLiteral("ingrese el nombre del servidor e instancia");

// Blanks removed at both ends, as Trim did.
QString Recorta(const QString& s)
{
    return vb::Trim(s);
}

// The file opens for reading: a regular file of a reasonable size.
bool ExisteArchivo(const QString& ruta)
{
    // The file is opened only to test it; f closes it again when it goes out of scope.
    QFile f;
    return vb::AbreArchivoRegular(f, ruta, vb::kTopeConfiguracion);
}

QByteArray LeeArchivo(const QString& ruta)
{
    const auto contenido = vb::LeeArchivoRegular(ruta, vb::kTopeConfiguracion);
    // A failed read becomes a VbError, the type that the step runner in llenarList and the handler
    // in DatosBase deal with.
    if (!contenido)
        throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    return *contenido;
}

// Str() of a number: a blank before a number that is not negative.
QString Str(long n) { return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n); }

// Errors the registration passes over (3704: closing a connection that is not open).
bool ErrorIgnorable(long n)
{
    return n == 3704 || n == vb::hresult(0x80070420) || n == 1056 || n == 440 || n == 20480;
}

void Ubica(QWidget* w, int left, int top, int width, int height)
{
    // The numbers passed to the helpers below are twips relative to the parent widget, as in the
    // suite's forms; they become pixels here.
    w->setGeometry(vb::twipsRect(left, top, width, height));
}

QLabel* Etiqueta(QWidget* padre, const char* nombre, const QString& texto, int l, int t, int w, int h)
{
    auto* lbl = new QLabel(texto, padre);
    lbl->setObjectName(QString::fromLatin1(nombre));
    Ubica(lbl, l, t, w, h);
    return lbl;
}

QLineEdit* Caja(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda, int l, int t, int w,
                int h)
{
    auto* txt = new QLineEdit(padre);
    // More than a label for debugging: MensajeInicial picks the cue by this object name, so
    // renaming a box here means changing the comparison there.
    txt->setObjectName(QString::fromLatin1(nombre));
    txt->setText(texto);
    txt->setToolTip(ayuda);
    Ubica(txt, l, t, w, h);
    return txt;
}

QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto, int l, int t, int w, int h)
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    Ubica(b, l, t, w, h);
    return b;
}

void Negrita(QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// The white bold captions on a coloured band.
void Banda(QLabel* lbl, ui::OleColor fondo)
{
    Negrita(lbl);
    lbl->setAlignment(Qt::AlignCenter);
    ui::SetBackColor(lbl, fondo);
    ui::SetBackStyle(lbl, 1);
    ui::SetForeColor(lbl, ui::vbWhite);
}

} // namespace

// ------------------------------------------------------------ the window

frmAcceso::frmAcceso(QWidget* parent) : QDialog(parent)
{
    // The order matters: Form_Load fills the list and the boxes, which must exist, and relies on
    // the signal connections made in construye to copy the selected row to the boxes.
    construye();
    Form_Load();
}

frmAcceso::~frmAcceso()
{
    // A window created apart from Instancia must not reset the shared pointer, and Descarga has
    // already cleared it by the time this runs.
    if (sInstancia == this)
        sInstancia = nullptr;
}

QString frmAcceso::DireccionWeb() { return QStringLiteral("https://www.kelovar.com.ar"); }

void frmAcceso::construye()
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(vb::twipsSize(8685, 4695));

    Label1[2] = Etiqueta(this, "Label1", QStringLiteral("Control de Acceso"), 0, 0, 8775, 375);
    Banda(Label1[2], ui::vbBlack);

    Label7 = Etiqueta(this, "Label7", QStringLiteral("KELOVAR"), 0, 360, 8775, 735);
    {
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(24);
        f.setBold(true);
        Label7->setFont(f);
        Label7->setAlignment(Qt::AlignCenter);
        ui::SetForeColor(Label7, ui::RGB(35, 35, 35));
    }

    Label8 = Etiqueta(this, "Label8", QStringLiteral("www.kelovar.com.ar"), 0, 900, 8775, 255);
    {
        QFont f = Label8->font();
        f.setUnderline(true);
        Label8->setFont(f);
        Label8->setAlignment(Qt::AlignCenter);
        Label8->setCursor(Qt::PointingHandCursor);
        ui::SetForeColor(Label8, ui::RGB(0, 0, 255));
        // A QLabel has no clicked signal, so the window watches the label's mouse release in
        // eventFilter.
        Label8->installEventFilter(this);
    }

    Label1[0] = Etiqueta(this, "Label1", QStringLiteral("AUTENTICACION"), 240, 1200, 4575, 255);
    Banda(Label1[0], ui::RGB(35, 95, 185));
    Label1[1] = Etiqueta(this, "Label1", QStringLiteral("Conexiones registradas"), 5040, 1200, 3375, 255);
    Banda(Label1[1], ui::RGB(35, 95, 185));
    // The three labels share one object name, so the Index property is what tells them apart.
    for (int i = 0; i < 3; ++i)
        Label1[i]->setProperty("Index", i);

    framAcceso = new QGroupBox(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    Ubica(framAcceso, 120, 1440, 4695, 2340);

    // From here on the controls are children of the frame, and their positions count from its
    // corner instead of the window's.
    QWidget* fr = framAcceso;
    Label2 = Etiqueta(fr, "Label2", QStringLiteral("Usuario"), 240, 240, 975, 255);
    TxtUserId = Caja(fr, "TxtUserId", QStringLiteral(" "), QStringLiteral("Ingrese el nombre de usuario"), 1440, 240,
                     3135, 285);
    Label3 = Etiqueta(fr, "Label3", QStringLiteral("Contraseña"), 240, 600, 975, 255);
    TxtUserPassword = Caja(fr, "TxtUserPassword", QString(), QStringLiteral("Ingrese la contraseña"), 1440, 600,
                           3135, 285);
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    // The style property takes a character code; 42 is the asterisk.
    TxtUserPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Label4 = Etiqueta(fr, "Label4", QStringLiteral("Base de datos"), 240, 960, 1215, 255);
    TxtDbName = Caja(fr, "TxtDbName", QString(), kCueBase, 1440, 960, 3135, 285);
    Label5 = Etiqueta(fr, "Label5", QStringLiteral("Servidor"), 240, 1320, 975, 255);
    TxtServidor = Caja(fr, "TxtServidor", QString(), kCueServidor, 1440, 1320, 3135, 285);
    Label6 = Etiqueta(fr, "Label6", QStringLiteral("Plataforma"), 240, 1920, 975, 255);
    CboPlataformaDB = new QComboBox(fr);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->setEditable(false);
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    Ubica(CboPlataformaDB, 1425, 1890, 2190, 315);
    TxtPuerto = Caja(fr, "TxtPuerto", QStringLiteral("1433"), QStringLiteral("Ingrese el Puerto "), 3840, 1920, 735,
                     285);

    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    Ubica(lstBases, 5040, 1440, 3375, 1830);
    lstBases->installEventFilter(this);

    CmdRegistrar = Boton(this, "CmdRegistrar", QStringLiteral("Registrar"), 5040, 3480, 1095, 255);
    CmdLineaComando = Boton(this, "CmdLineaComando", QStringLiteral("Crear Acceso Directo"), 6360, 3480, 1950, 255);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setGeometry(vb::twipsToPixels(240), vb::twipsToPixels(3960), vb::twipsToPixels(8400 - 240) + 1, 1);

    bcAceptar = Boton(this, "bcAceptar", QStringLiteral("Conectar"), 2527, 4200, 1590, 375);
    Negrita(bcAceptar);
    bcCancelar = Boton(this, "bcCancelar", QStringLiteral("Cancelar"), 4567, 4200, 1590, 372);
    Negrita(bcCancelar);
    bcCancelar->setProperty("Cancel", true);   // Esc presses it

    // Tab order by the suite's tab indexes.
    QWidget* orden[] = {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor, CboPlataformaDB, bcAceptar,
                        bcCancelar, lstBases, CmdRegistrar, TxtPuerto, CmdLineaComando};
    // Qt links the order pair by pair, so eleven controls take ten calls. The controls must
    // already belong to this window, which is why this follows their creation.
    for (size_t i = 0; i + 1 < std::size(orden); ++i)
        setTabOrder(orden[i], orden[i + 1]);

    // The filter makes Enter move from box to box. TxtPuerto is not in the list, so Enter there
    // keeps the dialog's normal handling.
    for (QLineEdit* t : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor})
        t->installEventFilter(this);
    // When one of these boxes is emptied its cue comes back at once. TxtUserId is left out and
    // gets its cue on receiving the focus, in eventFilter.
    for (QLineEdit* t : {TxtUserPassword, TxtDbName, TxtServidor})
        connect(t, &QLineEdit::textChanged, this, [this, t] { MensajeInicial(t); });

    connect(bcAceptar, &QPushButton::clicked, this, [this] { bcAceptar_Click(); });
    connect(bcCancelar, &QPushButton::clicked, this, [this] { bcCancelar_Click(); });
    connect(CmdRegistrar, &QPushButton::clicked, this, [this] { CmdRegistrar_Click(); });
    connect(CmdLineaComando, &QPushButton::clicked, this, [this] { CmdLineaComando_Click(); });
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int) { AsignarDatosBase(); });
    // Clicking the row that is already current emits no currentRowChanged, so this connection is
    // what lets a click restore the stored data over edited boxes. A click on another row runs the
    // assignment twice with the same result.
    connect(lstBases, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        AsignarDatosBase();
        bcAceptar_Click();
    });
}

void frmAcceso::Form_Load()
{
    AsignaIconoForm(this);
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->geometry();
        // Centres on the whole primary screen, taskbar area included. Adding left() and top()
        // matters when that screen does not start at 0,0. A 600 pixel wide window on a 1920 pixel
        // screen at 0 goes to 960 - 300 = 660.
        move(r.left() + r.width() / 2 - width() / 2, r.top() + r.height() / 2 - height() / 2);
    }
    // Must come before the cues: it selects the first connection and fills the boxes, and
    // MensajeInicial then acts only on those left blank.
    llenarList();
    MensajeInicial(TxtUserId);
    MensajeInicial(TxtUserPassword);
    MensajeInicial(TxtDbName);
    MensajeInicial(TxtServidor);
    AplicarEstilo(this, true, -1);
}

bool frmAcceso::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == Label8 && ev->type() == QEvent::MouseButtonRelease) {
        Label8_Click();
        return true;
    }
    // Runs before the list handles the key, so it applies the row that is still current. Returning
    // false lets the key through, and if it moves the selection, currentRowChanged applies the new
    // row.
    if (obj == lstBases && ev->type() == QEvent::KeyPress) {
        AsignarDatosBase();
        return false;
    }
    // AsignarDatosBase empties this box without any signal restoring its cue, so the cue is put
    // back when the user enters the box.
    if (obj == TxtUserId && ev->type() == QEvent::FocusIn) {
        MensajeInicial(TxtUserId);
        return false;
    }
    if (ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(ev)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            QWidget* siguiente = nullptr;
            if (obj == TxtUserId)
                siguiente = TxtUserPassword;
            else if (obj == TxtUserPassword)
                siguiente = TxtDbName;
            else if (obj == TxtDbName)
                siguiente = TxtServidor;
            else if (obj == TxtServidor)
                siguiente = bcAceptar;   // focus only: Conectar is not pressed
            if (siguiente) {
                siguiente->setFocus(Qt::OtherFocusReason);
                // Kept from the dialog, which would press the button that now has the focus.
                return true;
            }
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// QDialog sends Esc and the closing of the window here, so both go the way of the Cancelar button
// and leave Aceptar false. There is no recursion, because Oculta calls done() and not reject().
void frmAcceso::reject() { bcCancelar_Click(); }

// done() hides the window, ends a running exec() and makes resultado its return value. The object
// is not destroyed, so its boxes and Aceptar can still be read afterwards.
void frmAcceso::Oculta(int resultado) { done(resultado); }

// ------------------------------------------------------------ buttons

void frmAcceso::bcAceptar_Click()
{
    // Must run before RegistrarBases: a registration reloads the list, which selects a row and
    // empties the user and password boxes.
    if (sDestino)
        sDestino(TxtUserId->text(), TxtUserPassword->text());
    // Set before Oculta, so the answer is already in place when the modal loop ends.
    Aceptar = true;
    RegistrarBases();
    Oculta(QDialog::Accepted);
}

void frmAcceso::bcCancelar_Click()
{
    Aceptar = false;
    Oculta(QDialog::Rejected);
}

void frmAcceso::Label8_Click()
{
    QString destino = DireccionWeb();
    gSistema().Ejecuta(nullptr, QString(), destino, QString(), QString(), 6);
}

// ------------------------------------------------------------ cue texts

void frmAcceso::MensajeInicial(QLineEdit* ObjTxt)
{
    // The setText below emits textChanged, which is connected to this same method for three of the
    // boxes; mEnCue stops that nested call.
    if (!ObjTxt || mEnCue)
        return;
    // Stays empty for the password box, which has no cue: a password made only of blanks is simply
    // cleared.
    QString cue;
    const QString nombre = ObjTxt->objectName();
    if (nombre == QLatin1String("TxtUserId"))
        cue = kCueUsuario;
    else if (nombre == QLatin1String("TxtDbName"))
        cue = kCueBase;
    else if (nombre == QLatin1String("TxtServidor"))
        cue = kCueServidor;
    const QString texto = ObjTxt->text();
    // The cue is the box's real text, not a Qt placeholder, so it has to be recognised by
    // comparison. Typed text ends here untouched; blanks or the cue itself go on, and the cue is
    // written and selected again.
    if (!Recorta(texto).isEmpty() && texto != cue)
        return;
    mEnCue = true;
    ObjTxt->setText(cue);
    ui::SetForeColor(ObjTxt, 2);
    ObjTxt->setCursorPosition(0);
    const int largo = int(Recorta(ObjTxt->text()).size());
    // With the whole cue selected, the first key typed replaces it.
    if (largo > 0)
        ObjTxt->setSelection(0, largo);
    ObjTxt->update();
    mEnCue = false;
}

// ------------------------------------------------------------ registered connections

void frmAcceso::RegistrarBases()
{
    // Registers by itself only when the connections file cannot be opened, as on a first run. Once
    // there is a file, further connections are added with the Registrar button. The outcome is not
    // returned, so bcAceptar_Click accepts either way.
    mArchivo = ArchivoBases();
    if (!ExisteArchivo(mArchivo))
        CmdRegistrar_Click();
}

void frmAcceso::llenarList()
{
    // Each run() is one statement whose error goes to ReportaError under the name "FormLoad", so
    // one failure does not have to abandon the whole load.
    vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e, QStringLiteral("FormLoad")); });
    bool existe = false;
    run([&] { mArchivo = ArchivoBases(); });
    run([&] { existe = ExisteArchivo(mArchivo); });
    // existe also stays false when one of the two steps above fails, and the list is then left
    // empty.
    if (!existe) {
        run([&] { lstBases->clear(); });
        return;
    }
    run([&] { lstBases->clear(); });
    QByteArray datos;
    run([&] { datos = LeeArchivo(mArchivo); });
    LectorBases lector(datos);
    // The test of active() matters: if the runner stopped executing its steps, the reader would no
    // longer advance and Fin() alone could not end the loop.
    while (run.active() && !lector.Fin()) {
        run([&] { lector.Lee(mRegistro); });
        run([&] {
            // Records with a blank name are read but not listed.
            if (!Recorta(mRegistro.Nombre).isEmpty())
                lstBases->addItem(mRegistro.Nombre);
        });
    }
    run([&] {
        // Clearing left no current row, so choosing row 0 counts as a change: currentRowChanged
        // calls AsignarDatosBase, which fills the boxes.
        if (lstBases->count() > 0)
            lstBases->setCurrentRow(0);   // selecting applies it
    });
}

// Searches the file from the start on each call and takes the first record with this name. Blanks
// at the ends are ignored but letter case counts. When nothing matches, mServidorActual and
// mBaseActual keep their values, so a caller that needs to tell "not found" must clear them first,
// as CmdRegistrar_Click does. A VbError is caught here and passed to ReportaError. The scan
// overwrites mRegistro.
void frmAcceso::DatosBase(const QString& Nombre)
{
    try {
        if (!ExisteArchivo(mArchivo))
            return;
        LectorBases lector(LeeArchivo(mArchivo));
        const QString buscado = Recorta(Nombre);
        while (!lector.Fin()) {
            lector.Lee(mRegistro);
            if (Recorta(mRegistro.Nombre) == buscado) {
                mServidorActual = mRegistro.Servidor;
                mBaseActual = mRegistro.Base;
                break;
            }
        }
    } catch (const vb::VbError& e) {
        ReportaError(e, QStringLiteral("DatosBase"));
    }
}

void frmAcceso::AsignarDatosBase()
{
    QListWidgetItem* item = lstBases->currentItem();
    // Without a current row the search is for an empty name.
    DatosBase(Recorta(item ? item->text() : QString()));
    const qsizetype dosPuntos = mServidorActual.indexOf(QLatin1Char(':'));
    // A stored server may carry its port: "srv1:1500" gives port "1500" and server "SRV1". The
    // port is taken first, because mServidorActual is overwritten two lines further on. A server
    // without a colon keeps its letter case.
    if (dosPuntos >= 0) {
        mPuerto = mServidorActual.mid(dosPuntos + 1);
        const QString servidor = Recorta(mServidorActual.toUpper());
        // The colon is looked up again because trimming and upper-casing can move it.
        mServidorActual = servidor.left(servidor.indexOf(QLatin1Char(':')));
    }
    TxtServidor->setText(mServidorActual);
    // User and password are blanked for each connection chosen, so nothing typed for the previous
    // one is carried over.
    TxtUserId->setText(QString());
    TxtUserPassword->setText(QString());
    TxtDbName->setText(mBaseActual);
    TxtPuerto->setText(mPuerto);
}

// ------------------------------------------------------------ registration

bool frmAcceso::ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario,
                                  const QString& Password, const QString& Proveedor)
{
    // Tries the connection by opening it and closing it again, and turns any VbError into false
    // instead of passing it on. It works on the program's shared connection: one that was open is
    // closed first and is not reopened here.
    bool resultado = true;
    DB_Dll& db = gDB();
    auto paso = [&](auto&& f) {
        try {
            f();
        } catch (const vb::VbError&) {
            resultado = false;
        }
    };
    paso([&] {
        if (db.gOpenFlag)
            db.gCnn.Close();
    });
    QString cadena;
    paso([&] {
        // A semicolon separates the keys of a connection string, so the values taken from the
        // parameters go through quoteConnectionValue instead of being joined as they are.
        cadena = QStringLiteral("PROVIDER=") + Proveedor + QStringLiteral(";") + QStringLiteral("Server=")
                 + ado::quoteConnectionValue(Servidor) + QStringLiteral(";") + QStringLiteral("Database =") + ado::quoteConnectionValue(Dbname)
                 + QStringLiteral(";") + QStringLiteral("UId=") + ado::quoteConnectionValue(Usuario) + QStringLiteral(";")
                 + QStringLiteral("Pwd=") + ado::quoteConnectionValue(Password) + QStringLiteral(";");
    });
    paso([&] { db.gCnn.Open(cadena, QString(), QString(), -1); });
    paso([&] {
        // After a failed Open there is nothing to close; after a good one the trial connection
        // must not stay open.
        if (resultado)
            db.gCnn.Close();
    });
    return resultado;
}

// Steps 1 to 3 reject a connection already registered, 4 to 8 tidy the boxes and 9 makes a trial
// connection. If that succeeds, step 10 adds the record and jumps to 20. Otherwise 11 to 16 open
// the connection through OpenServerADODB, 17 adds the record and jumps if it is open, and 18 tells
// the user and gives up. Steps 20 to 22 start the external program, close the connection and
// reload the list.
void frmAcceso::CmdRegistrar_Click()
{
    DB_Dll& db = gDB();
    QString nombre;
    QString servidorOdbc;
    bool conecta = false;

    // Statement by statement, so that an error passed over goes on with the
    // next one; any other error shows its box and goes on at the external
    // program (statement 20).
    constexpr int kOdbc = 20;
    int paso = 1;
    while (paso <= 22) {
        try {
            switch (paso) {
            case 1: {
                // The list name joins database and server in upper case without the port: "ventas"
                // on "srv1:1433" gives "VENTAS / SRV1". DatosBase compares letter case, so this
                // form must stay the same for duplicates to be found.
                QString servidor = Recorta(TxtServidor->text().toUpper());
                const qsizetype p = servidor.indexOf(QLatin1Char(':'));
                if (p >= 0)
                    servidor = servidor.left(p);
                nombre = Recorta(TxtDbName->text().toUpper()) + QStringLiteral(" / ") + servidor;
                break;
            }
            case 2:
                // Cleared first because DatosBase leaves it untouched when the name is not found;
                // step 3 reads an empty server as not registered.
                mServidorActual.clear();
                DatosBase(nombre);
                break;
            case 3:
                if (!Recorta(mServidorActual).isEmpty()) {
                    prompt::MsgBox(QStringLiteral("La conexion que intenta registrar ya existe "), prompt::vbInformation,
                                   QStringLiteral("Atencion"));
                    return;
                }
                break;
            case 4: TxtServidor->setText(Recorta(TxtServidor->text())); break;
            case 5: TxtUserId->setText(Recorta(TxtUserId->text())); break;
            case 6: TxtUserPassword->setText(Recorta(TxtUserPassword->text())); break;
            case 7: TxtDbName->setText(Recorta(TxtDbName->text())); break;
            // Taken after step 4, so the external program gets the trimmed name, with the port if
            // one was typed.
            case 8: servidorOdbc = TxtServidor->text(); break;
            case 9: {
                const QString base = TxtDbName->text().toUpper();
                conecta = ExisteBaseDeDatos(TxtServidor->text(), base, base, base, QStringLiteral("SQLOLEDB"));
                break;
            }
            case 10:
                if (conecta) {
                    AgregaConexionBases(nombre, TxtDbName->text(), TxtDbName->text(), TxtDbName->text(),
                                        TxtServidor->text());
                    // The continue belongs to the while loop and skips the ++paso below, so the
                    // next round runs exactly step 20.
                    paso = kOdbc;
                    continue;
                }
                break;
            case 11:
                if (db.gOpenFlag)
                    db.gCnn.Close();
                break;
            // Steps 12 to 15 must come before 16, whose call names neither server, user nor
            // database in its arguments.
            case 12: db.gServidor = TxtServidor->text(); break;
            case 13: db.gUsuario = TxtUserId->text(); break;
            case 14: db.gUserPassWord = TxtUserPassword->text(); break;
            case 15: db.gDBName = TxtDbName->text(); break;
            case 16: db.OpenServerADODB(false, 3, QString(), true, true); break;
            case 17:
                // The flag decides, not the absence of an error: an error that ErrorIgnorable
                // accepts in step 16 also leads here, with no connection open.
                if (db.gOpenFlag) {
                    AgregaConexionBases(nombre, TxtDbName->text(), TxtDbName->text(), TxtDbName->text(),
                                        TxtServidor->text());
                    paso = kOdbc;
                    continue;
                }
                break;
            case 18:
                prompt::MsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + vb::textoAMostrar(TxtServidor->text())
                                   + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                               prompt::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
                return;
            case kOdbc: ArrancaOdbc(servidorOdbc, db.gDBName); break;
            // After a successful trial in step 9 the connection is already closed, so this can
            // raise 3704, which ErrorIgnorable lets pass.
            case 21: db.gCnn.Close(); break;
            // Besides showing the new record, the reload selects the first row, so the boxes then
            // hold that connection and no longer what was typed.
            case 22: llenarList(); break;
            default: break;
            }
            ++paso;
        } catch (const vb::VbError& e) {
            if (ErrorIgnorable(e.number()) || paso >= kOdbc) {
                // From the external program on, a failure only skips its statement.
                if (!ErrorIgnorable(e.number()))
                    prompt::MsgBox(QStringLiteral("SQL Server start failed.  ") + QLatin1Char('\r')
                                       + QStringLiteral("SQL-DMO error:  ") + Str(e.number()) + QLatin1Char(' ')
                                       + vb::textoAMostrar(e.description()),
                                   prompt::vbOKOnly);
                ++paso;
                continue;
            }
            prompt::MsgBox(QStringLiteral("SQL Server start failed.  ") + QLatin1Char('\r')
                               + QStringLiteral("SQL-DMO error:  ") + Str(e.number()) + QLatin1Char(' ')
                               + vb::textoAMostrar(e.description()),
                           prompt::vbOKOnly);
            // Only steps below 20 get here, so the jump is forward, and from 20 on a failure
            // advances by one. No step can repeat, and the loop ends.
            paso = kOdbc;
        }
    }
}

// The suite's external registration program: on this platform an executable
// file named "ODBC" (any letter case) in the application folder, started with
// its one argument and not waited for; without it nothing is started.
void frmAcceso::ArrancaOdbc(const QString& servidor, const QString& base)
{
    const QString programa = vb::findFile(vb::App::Path(), QStringLiteral("ODBC"));
    if (programa.isEmpty() || !QFileInfo(programa).isExecutable() || !QFileInfo(programa).isFile())
        return;
    // Passed as a single list element, so blanks in a name do not split it into several arguments.
    // For server SRV1 and base VENTAS it reads "Server=SRV1;DB=VENTAS;".
    const QString argumento = QStringLiteral("Server=") + servidor + QStringLiteral(";DB=") + base + QStringLiteral(";");
    QProcess::startDetached(programa, {argumento}, vb::App::Path());
}

bool frmAcceso::EjecutarCmdRegDB(const QString& Archivo, QString* ErrDevuelto)
{
    QProcess proceso;
    // Qt splits this text into program and arguments at its blanks, so a path containing blanks
    // must come in double quotes.
    proceso.startCommand(Archivo);
    if (!proceso.waitForStarted())
        throw vb::VbError(53, QStringLiteral("No se ha encontrado el archivo"));
    // Must be read before waiting, since Qt gives 0 once the process has ended. The result rests
    // on this id alone; the exit code of the command is not looked at.
    const qint64 id = proceso.processId();
    while (proceso.state() != QProcess::NotRunning) {
        // Waits in slices of 50 ms with events handled in between, so the window goes on
        // repainting while the command runs. Other handlers of the program can therefore run
        // before this method returns.
        proceso.waitForFinished(50);
        vb::DoEvents();
    }
    if (id > 0)
        return true;
    if (ErrDevuelto)
        *ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
    return false;
}

// ------------------------------------------------------------ desktop shortcut

void frmAcceso::CmdLineaComando_Click()
{
    // Every failure is shown and the next statement follows.
    auto paso = [](auto&& f) {
        try {
            f();
        } catch (const vb::VbError& e) {
            prompt::MsgBox(QStringLiteral("Se ha producido un error: ") + vb::textoAMostrar(e.description()), prompt::vbCritical,
                           QStringLiteral("Error"));
        }
    };
    QString archivo;
    QString destino;
    paso([&] {
        archivo = ArchivoAccesoDirecto(vb::App::Title());
        destino = DestinoAccesoDirecto();
    });
    // Checked before anything is written, so an existing shortcut is left as it is.
    if (QFileInfo::exists(archivo)) {
        prompt::MsgBox(QStringLiteral("El acceso directo ya existe."), prompt::vbInformation,
                       QStringLiteral("Acceso Directo"));
        return;
    }
    QString argumentos;
    paso([&] {
        // The connection is written as "; @key=value" pairs: server SRV1, database VENTAS and user
        // ana start as " ; @server=SRV1; @dbname=VENTAS; @usuario=ana". @Password is left empty,
        // so the typed password does not reach the shortcut file.
        argumentos = QStringLiteral(" ; @server=") + TxtServidor->text() + QStringLiteral("; @dbname=")
                     + TxtDbName->text() + QStringLiteral("; @usuario=") + TxtUserId->text()
                     + QStringLiteral("; @Password=; @ParametroAdicional=; kelo@ ; @UsuarioLogeado = ; @Caja=;");
    });
    paso([&] {
        // An application title that is empty or only blanks is replaced by the name of the
        // executable.
        const QString titulo = vb::App::Title().trimmed().isEmpty() ? vb::App::EXEName() : vb::App::Title().trimmed();
        GrabaAccesoDirecto(archivo, ContenidoAccesoDirecto(titulo, destino, argumentos));
    });
    prompt::MsgBox(QStringLiteral("Acceso directo creado correctamente en el escritorio."), prompt::vbInformation,
                   QStringLiteral("Acceso Directo"));
}

// ------------------------------------------------------------ shared instance

frmAcceso& frmAcceso::Instancia()
{
    // Created on first use, and creating it already reads the connections file and fills the
    // boxes. The window has no parent to delete it, and the reference is valid only until
    // Descarga.
    if (!sInstancia)
        sInstancia = new frmAcceso();
    return *sInstancia;
}

// Asks without side effects, whereas calling Instancia to find out would create the window.
bool frmAcceso::Cargado() { return sInstancia != nullptr; }

void frmAcceso::Descarga()
{
    frmAcceso* f = sInstancia;
    // Cleared before hiding and deleting, so code that runs meanwhile sees Cargado() as false and
    // does not get the dying window. The next Instancia builds a new one with empty state.
    sInstancia = nullptr;
    if (f) {
        f->hide();
        delete f;
    }
}

void frmAcceso::setMostrarModal(Mostrar mostrar) { sMostrar = std::move(mostrar); }

void frmAcceso::MostrarModal()
{
    // A registered callback replaces exec() completely, so it is then up to the callback whether
    // this call waits for the user's answer.
    if (sMostrar) {
        sMostrar(*this);
        return;
    }
    exec();
}

// Kept for the whole program and not per window, so it outlasts Descarga. Setting an empty
// function turns the hand-over in bcAceptar_Click off.
void frmAcceso::setDestinoSesion(DestinoSesion destino) { sDestino = std::move(destino); }
