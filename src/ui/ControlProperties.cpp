/*
 * Gives Qt widgets a set of Visual Basic style properties, kept as dynamic properties on the
 * widget itself. Most setters go through guardar, which stores the value and calls mostrar;
 * mostrar finds the widget's kind with TypeName and turns the stored values into palette, frame
 * and style sheet. The getters read the stored value and fall back on a default or on the widget's
 * present state, so a widget whose setters were never called keeps its look. Controls goes down
 * the widget tree and Container goes up it, both passing over Qt's internal widgets and treating a
 * tab's pages as part of the tab.
 */
#include "ui/ControlProperties.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include "platform/vb/Screen.h"

namespace ui {

namespace {

// A dynamic property that was never set reads as an invalid QVariant, which is how "not set" is
// told from a stored 0.
const char* const kBackColor = "BackColor";
const char* const kForeColor = "ForeColor";
const char* const kBackStyle = "BackStyle";
const char* const kBorderStyle = "BorderStyle";
const char* const kAppearance = "Appearance";
const char* const kStyle = "Style";
const char* const kBackColorFixed = "BackColorFixed";
const char* const kForeColorFixed = "ForeColorFixed";
const char* const kGridColor = "GridColor";
const char* const kGridColorFixed = "GridColorFixed";

// The style sheet the engine last gave a widget, and the widget's own sheet
// it was appended to.
const char* const kSheetMine = "_keloEstiloHoja";
const char* const kSheetBase = "_keloEstiloHojaBase";

// Qt gives its own helper widgets names with this prefix, such as the stack inside a tab widget or
// the viewport of a scroll area. A control named that way would be passed over too.
bool esInterno(const QWidget* w)
{
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// Compares the exact class, where qobject_cast would also accept derived ones. A subclass without
// Q_OBJECT still reports the name of its base.
bool esClase(const QWidget* w, const char* name)
{
    return qstrcmp(w->metaObject()->className(), name) == 0;
}

// The exact class matters because labels, text edits and item views derive from QFrame as well.
// Horizontal and vertical lines are left out: they are separators, not holders of controls.
bool esMarcoSimple(const QWidget* w)
{
    if (!esClase(w, "QFrame"))
        return false;
    const auto* f = static_cast<const QFrame*>(w);
    return f->frameShape() != QFrame::HLine && f->frameShape() != QFrame::VLine;
}

QString nombreColor(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// The disabled group is set too, so a control keeps its background while it is disabled.
void ponerFondo(QPalette& pal, QPalette::ColorRole role, const QColor& c)
{
    pal.setColor(QPalette::Active, role, c);
    pal.setColor(QPalette::Inactive, role, c);
    pal.setColor(QPalette::Disabled, role, c);
}

// The disabled group is left alone, so a disabled control keeps the palette's own disabled text
// colour.
void ponerTexto(QPalette& pal, QPalette::ColorRole role, const QColor& c)
{
    pal.setColor(QPalette::Active, role, c);
    pal.setColor(QPalette::Inactive, role, c);
}

bool tiene(const QWidget* w, const char* name)
{
    return w->property(name).isValid();
}

OleColor leer(const QWidget* w, const char* name, OleColor defecto)
{
    const QVariant v = w->property(name);
    if (!v.isValid())
        return defecto;
    bool ok = false;
    // Read as 64 bits and cut to the low 32, so a system colour is the same whether it was stored
    // signed or unsigned: -2147483633 and 2147483663 both give 0x8000000F.
    const qint64 n = v.toLongLong(&ok);
    return ok ? static_cast<OleColor>(static_cast<quint32>(n)) : defecto;
}

// Puts the engine's rules after the widget's own style sheet.
void ponerHoja(QWidget* w, const QString& reglas)
{
    const QString mine = w->property(kSheetMine).toString();
    QString base = w->property(kSheetBase).toString();
    // A sheet other than the last one given here was set by other code, and becomes the new base.
    if (w->styleSheet() != mine)
        base = w->styleSheet();
    // With a base "A", rules "R1" give "A", a line break and "R1"; later rules "R2" take the place
    // of "R1" instead of piling up, and empty rules bring back "A" alone. The engine's rules go
    // last because, of two equally specific rules, the later one wins.
    const QString full = reglas.isEmpty() ? base : (base.isEmpty() ? reglas : base + QLatin1Char('\n') + reglas);
    w->setProperty(kSheetBase, base);
    w->setProperty(kSheetMine, full);
    // Setting a sheet makes Qt style the widget again, so an unchanged sheet is not set twice.
    if (w->styleSheet() != full)
        w->setStyleSheet(full);
}

// The other shades derive from the two colours given. The factors are percentages: darker(135)
// divides the brightness by 1.35. Disabled text is the midpoint of each channel, so a background
// of 240 and a text of 0 give 120.
QString hojaBoton(const QColor& fondo, const QColor& texto)
{
    const QColor borde = fondo.darker(135);
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 2px;"
               " padding: 3px 8px; }\n"
               "QPushButton:hover { background-color: %4; }\n"
               "QPushButton:pressed { background-color: %5; }\n"
               "QPushButton:focus, QPushButton:default { border: 1px solid %6; }\n"
               "QPushButton:disabled { color: %7; }")
        .arg(nombreColor(fondo), nombreColor(texto), nombreColor(borde), nombreColor(fondo.lighter(106)),
             nombreColor(fondo.darker(112)), nombreColor(fondo.darker(180)),
             nombreColor(QColor((fondo.red() + texto.red()) / 2, (fondo.green() + texto.green()) / 2,
                                (fondo.blue() + texto.blue()) / 2)));
}

// The title is placed in the margin, so the top margin is what makes room for it above the panel.
QString hojaMarco(const QColor& fondo, const QColor& texto)
{
    return QStringLiteral(
               "QGroupBox { background-color: %1; border: 1px solid %3; border-radius: 2px; margin-top: 0.7em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
               " padding: 0px 3px; color: %2; }")
        .arg(nombreColor(fondo), nombreColor(texto), nombreColor(fondo.darker(130)));
}

// The colours come through the getters, so those not stored take their defaults. Header sections
// draw just their right and bottom borders, which leaves a single line between neighbours.
QString hojaGrilla(const QWidget* w)
{
    const QColor fijo = toQColor(BackColorFixed(w));
    const QColor textoFijo = toQColor(ForeColorFixed(w));
    const QColor lineas = toQColor(GridColor(w));
    const QColor lineasFijas = toQColor(GridColorFixed(w));
    return QStringLiteral(
               "QTableView { gridline-color: %1; }\n"
               "QHeaderView { background-color: %2; }\n"
               "QHeaderView::section { background-color: %2; color: %3; border: 0px;"
               " border-right: 1px solid %4; border-bottom: 1px solid %4; padding: 0px 4px; }\n"
               "QTableCornerButton::section { background-color: %2; border: 0px;"
               " border-right: 1px solid %4; border-bottom: 1px solid %4; }")
        .arg(nombreColor(lineas), nombreColor(fijo), nombreColor(textoFijo), nombreColor(lineasFijas));
}

// Shows the suite properties the widget holds.
void mostrar(QWidget* w)
{
    const QString k = TypeName(w);
    // The roles are changed in a copy and set once at the end; cambiaPaleta keeps a call that
    // changes no colour from giving the widget a palette of its own.
    QPalette pal = w->palette();
    bool cambiaPaleta = false;
    auto fondo = [&](QPalette::ColorRole role, const QColor& c) { ponerFondo(pal, role, c); cambiaPaleta = true; };
    auto texto = [&](QPalette::ColorRole role, const QColor& c) { ponerTexto(pal, role, c); cambiaPaleta = true; };

    if (k == QLatin1String("Label")) {
        if (tiene(w, kForeColor))
            texto(QPalette::WindowText, toQColor(ForeColor(w)));
        // With no BackStyle stored, the getter answers from autoFillBackground, so storing a text
        // colour alone leaves the label as opaque or clear as it was.
        if (BackStyle(w) == 1) {
            fondo(QPalette::Window, toQColor(BackColor(w)));
            w->setAutoFillBackground(true);
        } else {
            w->setAutoFillBackground(false);
        }
    } else if (k == QLatin1String("CommandButton")) {
        if (tiene(w, kForeColor))
            texto(QPalette::ButtonText, toQColor(ForeColor(w)));
        if (tiene(w, kBackColor))
            fondo(QPalette::Button, toQColor(BackColor(w)));
        // Style 1 paints the button through a sheet, with default colours where none is stored.
        // Any other value takes the engine's rules away and leaves the widget's own sheet.
        if (Style(w) == 1)
            ponerHoja(w, hojaBoton(toQColor(BackColor(w)), toQColor(ForeColor(w))));
        else
            ponerHoja(w, QString());
    } else if (k == QLatin1String("TextBox")) {
        if (tiene(w, kBackColor))
            fondo(QPalette::Base, toQColor(BackColor(w)));
        if (tiene(w, kForeColor))
            texto(QPalette::Text, toQColor(ForeColor(w)));
        // The frame is touched just when a BorderStyle is stored. The casts separate what TypeName
        // groups as "TextBox": line edits and spin boxes have setFrame, while text edits are
        // QFrames and take a shape.
        if (tiene(w, kBorderStyle)) {
            const bool borde = BorderStyle(w) != 0;
            if (auto* le = qobject_cast<QLineEdit*>(w))
                le->setFrame(borde);
            else if (auto* sb = qobject_cast<QAbstractSpinBox*>(w))
                sb->setFrame(borde);
            else if (auto* f = qobject_cast<QFrame*>(w))
                f->setFrameShape(borde ? QFrame::StyledPanel : QFrame::NoFrame);
        }
    } else if (k == QLatin1String("ComboBox")) {
        if (tiene(w, kBackColor)) {
            // Both roles get the colour because it depends on the style, and on whether the box is
            // editable, which one fills the field.
            fondo(QPalette::Base, toQColor(BackColor(w)));
            fondo(QPalette::Button, toQColor(BackColor(w)));
        }
        if (tiene(w, kForeColor)) {
            texto(QPalette::Text, toQColor(ForeColor(w)));
            texto(QPalette::ButtonText, toQColor(ForeColor(w)));
        }
    } else if (k == QLatin1String("ListBox") || k == QLatin1String("ListView") || k == QLatin1String("MSFlexGrid")) {
        if (tiene(w, kBackColor))
            fondo(QPalette::Base, toQColor(BackColor(w)));
        if (tiene(w, kForeColor))
            texto(QPalette::Text, toQColor(ForeColor(w)));
        // One of the four header and line colours is enough to bring in the whole sheet; with none
        // stored, the headers stay as the style draws them.
        if (k == QLatin1String("MSFlexGrid") &&
            (tiene(w, kBackColorFixed) || tiene(w, kForeColorFixed) || tiene(w, kGridColor) || tiene(w, kGridColorFixed)))
            ponerHoja(w, hojaGrilla(w));
    } else {
        // Forms, frames, check boxes, option buttons, tabbed controls.
        // Buttons fill with their own background role (Button), the rest with Window.
        if (tiene(w, kBackColor)) {
            fondo(QPalette::Window, toQColor(BackColor(w)));
            fondo(w->backgroundRole(), toQColor(BackColor(w)));
            w->setAutoFillBackground(true);
        }
        if (tiene(w, kForeColor)) {
            texto(QPalette::WindowText, toQColor(ForeColor(w)));
            texto(w->foregroundRole(), toQColor(ForeColor(w)));
        }
        // A group box draws its own panel: the frame's colours go into its
        // style sheet so the inside shows exactly the frame's BackColor.
        if (qobject_cast<QGroupBox*>(w) && (tiene(w, kBackColor) || tiene(w, kForeColor)))
            ponerHoja(w, hojaMarco(toQColor(BackColor(w)), toQColor(ForeColor(w))));
    }
    if (cambiaPaleta)
        w->setPalette(pal);
}

void guardar(QWidget* w, const char* name, const QVariant& v)
{
    if (!w)
        return;
    // Stored before mostrar runs, since mostrar works from the properties. It applies the other
    // stored values again as well: a label's BackColor stored while it is clear shows once
    // BackStyle becomes 1.
    w->setProperty(name, v);
    mostrar(w);
}

// Declared ahead because agregar and agregarHijos call each other on the way down the tree.
void agregarHijos(QWidget* contenedor, QList<QWidget*>& out);

// Group boxes are entered even when derived, the other holders just by exact class. A custom class
// derived from QWidget is therefore listed, but its children are not.
bool esContenedor(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w) || esMarcoSimple(w))
        return true;
    return esClase(w, "QWidget") || esClase(w, "QStackedWidget") || esClase(w, "QSplitter") ||
           esClase(w, "QDialogButtonBox") || esClase(w, "QScrollArea");
}

void agregar(QWidget* w, QList<QWidget*>& out)
{
    // Passing over a widget passes over everything below it too. The isWindow test keeps dialogs
    // that are children of the form out of its list.
    if (!w || w->isWindow() || esInterno(w))
        return;
    // Added before going down, so a holder comes before the controls inside it.
    out.append(w);
    if (w->property("TypeName").isValid())
        return;  // a user control: its parts are its own
    // The pages are not listed, just the controls on them, page by page, whether the page is
    // showing or not.
    if (auto* tab = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tab->count(); ++i)
            if (QWidget* page = tab->widget(i))
                agregarHijos(page, out);
    } else if (auto* sa = qobject_cast<QScrollArea*>(w); sa && esClase(w, "QScrollArea")) {
        // As with tab pages, the content widget itself is not listed, just what it holds.
        if (sa->widget())
            agregarHijos(sa->widget(), out);
    } else if (esContenedor(w)) {
        agregarHijos(w, out);
    }
}

void agregarHijos(QWidget* contenedor, QList<QWidget*>& out)
{
    // Siblings come in the order of children(): the order they were added, unless raise() or
    // lower() has moved one.
    const QObjectList hijos = contenedor->children();
    for (QObject* o : hijos)
        if (o->isWidgetType())
            agregar(static_cast<QWidget*>(o), out);
}

// Between a tab page and its tab widget stands Qt's own stack; skipping internal names leads from
// the page straight to the tab. Null when there is no such parent.
QWidget* padreVisible(const QWidget* w)
{
    QWidget* p = w->parentWidget();
    while (p && esInterno(p))
        p = p->parentWidget();
    return p;
}

} // namespace

QColor toQColor(OleColor c)
{
    // System colours (high bit set) follow the application's palette.
    return vb::colorFromBGR(static_cast<long>(static_cast<quint32>(c)));
}

// Alpha is dropped. A system colour that went through toQColor comes back as a plain colour, and
// no longer follows the palette.
OleColor fromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

QString TypeName(const QWidget* w)
{
    if (!w)
        return QString();
    // A widget can name its own kind with this property, which goes before the class tests; an
    // empty text does not count.
    const QVariant tn = w->property("TypeName");
    if (tn.isValid() && !tn.toString().isEmpty())
        return tn.toString();
    if (qobject_cast<const QCheckBox*>(w))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton*>(w))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QPushButton*>(w))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QLabel*>(w))
        return QStringLiteral("Label");
    // Date and time editors fall here too, as they derive from QAbstractSpinBox.
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QComboBox*>(w))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QTableView*>(w))
        return QStringLiteral("MSFlexGrid");
    if (qobject_cast<const QTreeView*>(w))
        return QStringLiteral("ListView");
    if (qobject_cast<const QListView*>(w))
        return QStringLiteral("ListBox");
    if (qobject_cast<const QTabWidget*>(w))
        return QStringLiteral("SSTab");
    if (qobject_cast<const QGroupBox*>(w) || esMarcoSimple(w))
        return QStringLiteral("Frame");
    // Separator lines and classes none of the tests knows answer with their Qt class name, such as
    // "QFrame", and mostrar handles them in its last branch.
    return QString::fromLatin1(w->metaObject()->className());
}

QList<QWidget*> Controls(QWidget* form)
{
    QList<QWidget*> out;
    if (!form)
        return out;
    // The direct children of a tab widget are Qt's internal stack and tab bar, which agregar would
    // pass over, so the pages are opened here.
    if (auto* tab = qobject_cast<QTabWidget*>(form)) {
        for (int i = 0; i < tab->count(); ++i)
            if (QWidget* page = tab->widget(i))
                agregarHijos(page, out);
        return out;
    }
    agregarHijos(form, out);
    return out;
}

QWidget* Container(const QWidget* w)
{
    if (!w || w->isWindow())
        return nullptr;
    QWidget* p = padreVisible(w);
    if (!p)
        return nullptr;
    if (auto* tab = qobject_cast<QTabWidget*>(p))
        return tab;
    // A tab page is no container of its own: its controls sit on the tab.
    if (QWidget* pp = padreVisible(p)) {
        // For a label on a page, p is the page and pp the tab, and indexOf finds the page. A
        // corner widget also has the tab as parent but is no page, so it stays the container of
        // its own controls.
        if (auto* tab = qobject_cast<QTabWidget*>(pp); tab && tab->indexOf(p) >= 0)
            return tab;
    }
    return p;
}

// The kinds that hold data: without a stored BackColor they answer the window background, the
// others the button face.
static bool esEntrada(const QString& k)
{
    return k == QLatin1String("TextBox") || k == QLatin1String("ComboBox") || k == QLatin1String("ListBox") ||
           k == QLatin1String("ListView") || k == QLatin1String("MSFlexGrid");
}

OleColor BackColor(const QWidget* w)
{
    if (!w)
        return vbButtonFace;
    return leer(w, kBackColor, esEntrada(TypeName(w)) ? vbWindowBackground : vbButtonFace);
}

void SetBackColor(QWidget* w, OleColor c) { guardar(w, kBackColor, c); }

OleColor ForeColor(const QWidget* w)
{
    if (!w)
        return vbWindowText;
    return leer(w, kForeColor, TypeName(w) == QLatin1String("CommandButton") ? vbButtonText : vbWindowText);
}

void SetForeColor(QWidget* w, OleColor c) { guardar(w, kForeColor, c); }

int BackStyle(const QWidget* w)
{
    if (!w)
        return 0;
    const QVariant v = w->property(kBackStyle);
    if (v.isValid())
        return v.toInt();
    return w->autoFillBackground() ? 1 : 0;
}

void SetBackStyle(QWidget* w, int v) { guardar(w, kBackStyle, v); }

int BorderStyle(const QWidget* w)
{
    if (!w)
        return 0;
    // Without a stored value the widget's present frame answers: 1 for a line edit or spin box
    // with its frame on, or for a QFrame of a shape other than NoFrame. Widgets without a frame
    // give 0.
    const QVariant v = w->property(kBorderStyle);
    if (v.isValid())
        return v.toInt();
    if (auto* le = qobject_cast<const QLineEdit*>(w))
        return le->hasFrame() ? 1 : 0;
    if (auto* sb = qobject_cast<const QAbstractSpinBox*>(w))
        return sb->hasFrame() ? 1 : 0;
    if (auto* f = qobject_cast<const QFrame*>(w))
        return f->frameShape() == QFrame::NoFrame ? 0 : 1;
    return 0;
}

void SetBorderStyle(QWidget* w, int v) { guardar(w, kBorderStyle, v); }

int Appearance(const QWidget* w)
{
    if (!w)
        return 1;
    const QVariant v = w->property(kAppearance);
    return v.isValid() ? v.toInt() : 1;
}

void SetAppearance(QWidget* w, int v) { guardar(w, kAppearance, v); }

int Style(const QWidget* w)
{
    if (!w)
        return 0;
    const QVariant v = w->property(kStyle);
    return v.isValid() ? v.toInt() : 0;
}

void SetStyle(QWidget* w, int v) { guardar(w, kStyle, v); }

OleColor BackColorFixed(const QWidget* w) { return w ? leer(w, kBackColorFixed, vbButtonFace) : vbButtonFace; }
void SetBackColorFixed(QWidget* w, OleColor c) { guardar(w, kBackColorFixed, c); }
OleColor ForeColorFixed(const QWidget* w) { return w ? leer(w, kForeColorFixed, vbButtonText) : vbButtonText; }
void SetForeColorFixed(QWidget* w, OleColor c) { guardar(w, kForeColorFixed, c); }
// Light grey for the lines between cells, against the black (0) that GridColorFixed gives for the
// header lines when nothing is stored.
OleColor GridColor(const QWidget* w) { return w ? leer(w, kGridColor, 0xC0C0C0) : 0xC0C0C0; }
void SetGridColor(QWidget* w, OleColor c) { guardar(w, kGridColor, c); }
OleColor GridColorFixed(const QWidget* w) { return w ? leer(w, kGridColorFixed, 0) : 0; }
void SetGridColorFixed(QWidget* w, OleColor c) { guardar(w, kGridColorFixed, c); }

QString Caption(const QWidget* w)
{
    if (!w)
        return QString();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    // Tested after labels, buttons and group boxes, which answer with their own text even when
    // they are windows.
    if (w->isWindow())
        return w->windowTitle();
    // Serves line edits and other classes with a "text" property; without one the QVariant is
    // invalid and the result is an empty string.
    return w->property("text").toString();
}

void SetCaption(QWidget* w, const QString& text)
{
    if (!w)
        return;
    // Tested in the same order as in Caption, so that both reach the same text. The last test
    // looks for a declared "text" property because setProperty with an unknown name would add a
    // dynamic one that shows nowhere.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (w->isWindow())
        w->setWindowTitle(text);
    else if (w->metaObject()->indexOfProperty("text") >= 0)
        w->setProperty("text", text);
}

} // namespace ui
