/*
 * Gives the look-and-feel tests a private application folder and a ready-made form to style and
 * measure. The folder object comes first, since its constructor redirects KELO_APPDIR and clears
 * the shared context, style and notice state; a test can then write INI files, build and style the
 * form, show it and read colours from a grabbed image. The controls stand at fixed coordinates
 * with no layout, and the form owns them through Qt parenting, so the struct's raw pointers die
 * with it.
 */
#include "ui/UiTestSupport.h"

#include <QFile>
#include <QTest>

#include "platform/suitelib/ClsSistema.h"

namespace uitest {

AppFolder::AppFolder()
{
    // qgetenv gives empty bytes both for an unset variable and for one set to nothing; this flag
    // lets the destructor choose between restoring and unsetting.
    hadAppDir_ = qEnvironmentVariableIsSet("KELO_APPDIR");
    oldAppDir_ = qgetenv("KELO_APPDIR");
    qputenv("KELO_APPDIR", dir_.path().toLocal8Bit());
    // The resets follow the change of variable, so that state built from here on starts with the
    // new folder in place.
    ui::resetContext();
    ui::resetEstilo();
    ui::resetCartel();
}

AppFolder::~AppFolder()
{
    ui::resetCartel();
    ui::resetContext();
    ui::resetEstilo();
    if (hadAppDir_)
        qputenv("KELO_APPDIR", oldAppDir_);
    else
        qunsetenv("KELO_APPDIR");
}

void AppFolder::write(const QString& name, const QString& text) const
{
    // Without the Text flag the line ends stay as given. A failed open is silent: the test goes on
    // without the file.
    QFile f(dir_.file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toLatin1());
}

QString AppFolder::prefix(const QString& db)
{
    return gSistema().UsuarioWindows().toUpper() + QLatin1Char('_') + db.toUpper();
}

namespace {

// The parent passed to the constructor takes ownership, and geo counts from that parent, not from
// the form.
template <typename T>
T* make(QWidget* parent, const char* name, QRect geo)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geo);
    return w;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geo)
{
    auto* b = make<QPushButton>(parent, name, geo);
    b->setText(caption);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, QRect geo)
{
    auto* l = make<QLabel>(parent, name, geo);
    l->setText(caption);
    return l;
}

} // namespace

FormPrueba::FormPrueba(const QString& name) : form(std::make_unique<QWidget>())
{
    QWidget* f = form.get();
    f->setObjectName(name);
    f->setWindowTitle(QStringLiteral("Formulario de prueba"));
    f->resize(640, 420);

    Label1 = label(f, "Label1", QStringLiteral("Artículo:"), {10, 10, 90, 20});
    LblBlancoTransparente = label(f, "LblBlancoTransparente", QStringLiteral("Blanco"), {10, 34, 90, 20});
    // The next three labels share white text and differ in what is behind it: nothing of their
    // own, opaque dark blue, opaque yellow.
    ui::SetForeColor(LblBlancoTransparente, ui::vbWhite);
    ui::SetBackStyle(LblBlancoTransparente, 0);
    LblBlancoAzul = label(f, "LblBlancoAzul", QStringLiteral("Azul"), {10, 58, 90, 20});
    ui::SetForeColor(LblBlancoAzul, ui::vbWhite);
    ui::SetBackColor(LblBlancoAzul, rgb(0, 0, 128));
    ui::SetBackStyle(LblBlancoAzul, 1);
    LblBlancoAmarillo = label(f, "LblBlancoAmarillo", QStringLiteral("Amarillo"), {10, 82, 90, 20});
    ui::SetForeColor(LblBlancoAmarillo, ui::vbWhite);
    ui::SetBackColor(LblBlancoAmarillo, rgb(255, 255, 0));
    ui::SetBackStyle(LblBlancoAmarillo, 1);
    lbltotal = label(f, "lbltotal", QStringLiteral("1.234,56"), {10, 106, 90, 20});
    ui::SetForeColor(lbltotal, rgb(255, 0, 0));
    ui::SetBackColor(lbltotal, rgb(0, 0, 0));
    ui::SetBackStyle(lbltotal, 1);
    {
        // font() gives a const reference, so the size is changed on a copy and set back; the
        // family stays.
        QFont fnt = lbltotal->font();
        fnt.setPointSize(12);
        lbltotal->setFont(fnt);
    }
    LblMarlett = label(f, "LblMarlett", QStringLiteral("r"), {10, 130, 30, 20});
    {
        QFont fnt(QStringLiteral("Marlett"));
        fnt.setPointSize(8);
        LblMarlett->setFont(fnt);
    }
    LblGrande = label(f, "LblGrande", QStringLiteral("Grande"), {50, 130, 90, 24});
    {
        QFont fnt = LblGrande->font();
        fnt.setPointSize(14);
        LblGrande->setFont(fnt);
    }

    Text1 = make<QLineEdit>(f, "Text1", {110, 10, 120, 22});
    Text1->setText(QStringLiteral("0001"));
    TxtBlanco = make<QLineEdit>(f, "TxtBlanco", {110, 36, 120, 22});
    ui::SetBackColor(TxtBlanco, ui::vbWhite);
    ui::SetBorderStyle(TxtBlanco, 0);
    Combo1 = make<QComboBox>(f, "Combo1", {110, 62, 120, 22});
    Combo1->addItems({QStringLiteral("Depósito 1"), QStringLiteral("Depósito 2")});
    List1 = make<QListWidget>(f, "List1", {110, 88, 120, 60});
    List1->addItems({QStringLiteral("Uno"), QStringLiteral("Dos")});
    Check1 = make<QCheckBox>(f, "Check1", {110, 152, 120, 20});
    Check1->setText(QStringLiteral("Con lote"));
    Option1 = make<QRadioButton>(f, "Option1", {110, 174, 120, 20});
    Option1->setText(QStringLiteral("Movimientos"));

    Frame1 = make<QGroupBox>(f, "Frame1", {240, 10, 180, 70});
    Frame1->setTitle(QStringLiteral("Filtros"));
    // Coordinates count from Frame1, which puts this box at (250, 40) of the form.
    Text2 = make<QLineEdit>(Frame1, "Text2", {10, 30, 150, 22});

    SSTab1 = make<QTabWidget>(f, "SSTab1", {240, 90, 180, 120});
    // The page starts without a parent; addTab hands it to the tab widget, which also places it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Pagina0"));
    SSTab1->addTab(page, QStringLiteral("Saldos"));
    SSTab1->addTab(new QWidget, QStringLiteral("Lotes"));
    Frame2 = make<QGroupBox>(page, "Frame2", {6, 6, 160, 70});
    Frame2->setTitle(QStringLiteral("En solapa"));
    Check2 = make<QCheckBox>(Frame2, "Check2", {10, 30, 140, 20});
    Check2->setText(QStringLiteral("Valorizado"));

    CmdAceptar = button(f, "CmdAceptar", QStringLiteral("&Aceptar"), {10, 380, 90, 28});
    CmdCancelar = button(f, "CmdCancelar", QStringLiteral("&Cancelar"), {110, 380, 90, 28});
    CmdBuscar = button(f, "CmdBuscar", QStringLiteral("&Buscar"), {210, 380, 90, 28});
    CmdEscape = button(f, "CmdEscape", QStringLiteral("&Aceptar"), {310, 380, 90, 28});
    // The caption equals that of CmdAceptar, so this dynamic property is what marks the button as
    // the cancelling one.
    CmdEscape->setProperty("Cancel", true);
    CmdGrabarSalir = button(f, "CmdGrabarSalir", QStringLiteral("Grabar y Salir"), {410, 380, 110, 28});

    MSFlexGrid1 = make<QTableWidget>(f, "MSFlexGrid1", {430, 10, 200, 150});
    MSFlexGrid1->setRowCount(4);
    MSFlexGrid1->setColumnCount(2);
    MSFlexGrid1->setHorizontalHeaderLabels({QStringLiteral("Depósito"), QStringLiteral("Saldo")});
    // The text tells the cell: row 3, column 1 holds "31". The counts are set first because
    // setItem needs an existing cell.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            MSFlexGrid1->setItem(r, c, new QTableWidgetItem(QString::number(r * 10 + c)));
    ListView1 = make<QTreeWidget>(f, "ListView1", {430, 170, 200, 120});
    ListView1->setHeaderLabels({QStringLiteral("Fecha"), QStringLiteral("Cantidad")});
    ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("01/02/2024"), QStringLiteral("5")}));

    UtilVek1 = new BarraDePrueba(QStringLiteral("UtilVek"), f);
    UtilVek1->setObjectName(QStringLiteral("UtilVek1"));
    UtilVek1->setGeometry(10, 220, 220, 40);
    UtilVekBar1 = new BarraDePrueba(QStringLiteral("UtilVekBar"), Frame1);
    UtilVekBar1->setObjectName(QStringLiteral("UtilVekBar1"));
    UtilVekBar1->setGeometry(170, 10, 8, 8);
}

void FormPrueba::show()
{
    // The wait below has a time limit and its result is dropped, so a window that is never exposed
    // does not fail here.
    form->show();
    (void)QTest::qWaitForWindowExposed(form.get());
}

QColor FormPrueba::pixel(QWidget* control, QPoint at) const
{
    // The whole form is grabbed, not just the control, so that what lies behind a transparent
    // label is in the picture.
    const QImage img = form->grab().toImage();
    const QPoint p = control->mapTo(form.get(), at);
    const qreal dpr = img.devicePixelRatio();
    // The image is in device pixels: at a ratio of 2, point (5, 5) of Label1, itself at (10, 10),
    // becomes (15, 15) of the form and pixel (30, 30).
    return img.pixelColor(QPoint(int(p.x() * dpr), int(p.y() * dpr)));
}

} // namespace uitest
