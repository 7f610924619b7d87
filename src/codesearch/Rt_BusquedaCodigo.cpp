/*
 * Turns a key released in a code text box into a search box placed over it and filled.
 * CodigoTeclaVB gives the key code that MostrarBusquedaCodigo tests along with the Tag; on
 * opening, it places and sizes the box, passes the text in Buscar and runs Busqueda, while a box
 * already open usually gets just the new text. UbicaBusquedaEntera can then lay the open box anew
 * where it fits, and EsAcorde and AcordeConTexto tell a caller which keys are commands. No state
 * is kept here: it lives in the box and the text box.
 */
#include "codesearch/Rt_BusquedaCodigo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegion>
#include <QScreen>

#include "codesearch/BusquedaCodigo.h"
#include "platform/vb/KeyCodes.h"
#include "platform/vb/Screen.h"
#include "ui/ControlProperties.h"

namespace {

// In twips, as the suite placed the box.
constexpr int kArriba = 20;           // the box starts this much above the text box
// A least width: a wider text box gives the box its own width. At 96 dots per inch a pixel is 15
// twips, so this is 260 pixels.
constexpr int kAnchoNormal = 3900;
constexpr int kAnchoFecha = 2295;
// A multiplier, not a measure in twips: a text box 20 pixels high opens a box of 200.
constexpr int kFactorAlto = 10;
constexpr int kNivelesMaximos = 5;

int px(double twips) { return vb::twipsToPixels(twips); }

// The first two names are compared without surrounding spaces, the others exactly as the Tag holds
// them. Whole names are compared, so a Tag that merely begins with REC is not excluded.
bool excluida(const QString& tag)
{
    const QString t = tag.trimmed();
    if (t.compare(QLatin1String("TA_CODIGOSPOSTALES"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("ZONA"), Qt::CaseInsensitive) == 0)
        return true;
    static const char* const otras[] = {"V_MA_PRECIOSCAB", "CLASEPR", "VT_MAPINFO_CALLES", "MAPINFO_LOCALIDADES",
                                        "MAPINFO_LOCALIDADESCP", "AP_COMPROBANTES", "NROPRCOSTO", "REC", "OT_E",
                                        "MA_CUENTASSUC"};
    for (const char* o : otras)
        if (tag.compare(QLatin1String(o), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool teclaQueAbre(int t)
{
    using namespace vb;
    // The range from the keypad's 0 (96) to 122 also takes in the keypad operators and F1 to F11.
    // Arrows, Enter, Tab and Esc stay out, so moving about does not open the box.
    return t == vbKeyF5 || t == vbKeySpace || (t >= vbKey0 && t <= vbKey9) || (t >= vbKeyA && t <= vbKeyZ)
        || (t >= vbKeyNumpad0 && t <= 122) || t == vbKeyDelete || t == vbKeyBack;
}

bool esFecha(const QString& tag) { return tag.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0; }

// The box's place in the form: the text box's position plus that of its
// containers, at most five levels up; the outermost container reached (the
// form) drops out.
QPoint posicionEnFormulario(const QLineEdit* caja)
{
    int izq = 0;
    int arriba = 0;
    int ultimaIzq = 0;
    int ultimaArriba = 0;
    int niveles = 0;
    const QWidget* c = ui::Container(caja);
    while (niveles < kNivelesMaximos) {
        ++niveles;
        if (!c)
            break;   // the form has no container: the walk ends here
        // A text box at 10, 5 in a frame at 30, 40 of a form at 100, 100 sums to 130, 140; taking
        // the form off and adding the text box gives 40, 45, before the small step up.
        izq += c->x();
        arriba += c->y();
        ultimaIzq = c->x();
        ultimaArriba = c->y();
        c = ui::Container(c);
    }
    if (niveles > 1)
        return QPoint(izq - ultimaIzq + caja->x(), arriba - ultimaArriba + caja->y() - px(kArriba));
    return QPoint(caja->x(), caja->y() - px(kArriba));
}

} // namespace

// Tecla is read but not changed. The Tag may be corrected during the call and is put back at the
// end, so the caller finds the text box's Tag as it was.
void MostrarBusquedaCodigo(BusquedaCodigo* Buscador, QLineEdit* Caja, int& Tecla, const QString& Modo)
{
    if (!Buscador || !Caja)
        return;
    // Kept as a QVariant, not only as text: putting back an invalid one removes the dynamic
    // property, so a text box without a Tag ends without one.
    const QVariant tagGuardado = Caja->property("Tag");
    const QString tagOriginal = tagGuardado.toString();
    if (excluida(tagOriginal))
        return;
    QString tag = tagOriginal;
    if (tag.compare(QLatin1String("Vt_TA_Cpte"), Qt::CaseInsensitive) == 0) {
        tag = QStringLiteral("V_TA_Cpte");
        Caja->setProperty("Tag", tag);
    }
    try {
        QString tb = tag;
        // The key is tested first, so BusquedaDisponible is not asked for keys that cannot open
        // the box.
        if (teclaQueAbre(Tecla) && Buscador->BusquedaDisponible(tb)) {
            // F5 goes through the whole opening even when the box is already visible; other keys
            // then only renew the search.
            if (Tecla == vb::vbKeyF5 || Buscador->isHidden()) {
                QPoint p(0, 0);
                if (Modo == QLatin1String("0"))
                    p = posicionEnFormulario(Caja);
                else if (Modo == QLatin1String("1"))
                    p = QPoint(Caja->x(), Caja->y() - px(kArriba));
                Buscador->setSelStartInicial(Caja->cursorPosition());
                Buscador->move(p);
                int ancho = px(kAnchoNormal);
                if (Caja->width() > px(kAnchoNormal))
                    ancho = Caja->width();
                else if (esFecha(tag))
                    ancho = px(kAnchoFecha);
                Buscador->resize(ancho, Buscador->height());
                Buscador->CodigoAnt = Caja->text();
                Buscador->CodigoNoConfirmado = Caja->text();
                Buscador->resize(Buscador->width(), Caja->height() * kFactorAlto);
                Buscador->show();
                Buscador->raise();
                Buscador->setFocus(Qt::OtherFocusReason);
                // A table already set is kept. For a Tag such as FIS_CLIENTES the first four
                // characters go, leaving CLIENTES.
                if (Buscador->Tabla().isEmpty())
                    Buscador->setTabla(tag.contains(QLatin1String("FIS_"), Qt::CaseInsensitive) ? tag.mid(4) : tag);
                Buscador->Buscar = Caja->text();
                Buscador->Busqueda();
                if (esFecha(tag))
                    Caja->setText(Buscador->CodigoAnt);
                Buscador->show();
            } else {
                Buscador->Buscar = Caja->text();
                Buscador->Busqueda();
            }
        }
    } catch (const vb::VbError&) {
        // every step of the opening goes on past a failure
    }
    Caja->setProperty("Tag", tagGuardado);
}

void UbicaBusquedaEntera(BusquedaCodigo* Buscador, const QWidget* Caja, const QRegion& Evita)
{
    QWidget* forma = Buscador && Caja ? Buscador->parentWidget() : nullptr;
    if (!forma || Buscador->isHidden())
        return;
    QRect area = forma->rect();
    if (const QScreen* pantalla = forma->screen()) {
        const QRect libre = pantalla->availableGeometry();
        // The screen's free area is brought into the form's coordinates, so that one rectangle
        // holds both limits.
        area &= QRect(forma->mapFromGlobal(libre.topLeft()), libre.size());
    }
    if (area.isEmpty())
        return;
    // The list is as high as the opening makes it; the calendar as high as it is.
    const bool lista = !Buscador->lstBusqueda()->isHidden();
    // Worked out from the text box and not from the list's present height, which an earlier call
    // may have shortened; otherwise it could not grow back.
    const int alto = lista ? Caja->height() * kFactorAlto : Buscador->height();
    const int ancho = Buscador->width();
    const int altoFila = Buscador->txtBusqueda()->height();
    const QPoint caja = Caja->mapTo(forma, QPoint(0, 0));
    const int fila = caja.y() - px(kArriba);
    // Pushed left when it would pass the right edge: in an area 800 wide, a box 260 wide wanted at
    // 700 goes to 540. If it is wider than the area, the left edge wins.
    const int x = qMax(area.left(), qMin(caja.x(), area.right() + 1 - ancho));
    const QRect debajo(x, fila, ancho, alto);
    // Shares its bottom edge with the text row: row at 300, 20 high, and a box 200 high give 120
    // to 320.
    const QRect encima(x, fila + altoFila - alto, ancho, alto);
    QRect lugar;
    bool arriba = false;
    // Tries under, then over, both clear of Evita, and then the same two without regard to it. The
    // first place that fits stays, as lugar is no longer null.
    for (const bool evitando : {true, false}) {
        for (const bool sobre : {false, true}) {
            const QRect r = sobre ? encima : debajo;
            if (lugar.isNull() && area.contains(r) && !(evitando && Evita.intersects(r))) {
                lugar = r;
                arriba = sobre;
            }
        }
    }
    if (lugar.isNull()) {
        // Neither side holds it whole: the side with more room, the list
        // shortened to it (the calendar kept whole, inside the form).
        const int espacioDebajo = area.bottom() + 1 - fila;
        // With an area 300 high, the row at 180 and 20 high, there are 120 below and 200 above, so
        // a list of 250 goes above, cut to 200. Equal room goes below.
        const int espacioEncima = fila + altoFila - area.top();
        arriba = espacioEncima > espacioDebajo;
        if (lista) {
            const int h = qMax(altoFila, arriba ? espacioEncima : espacioDebajo);
            lugar = arriba ? QRect(x, fila + altoFila - h, ancho, h) : QRect(x, fila, ancho, h);
        } else {
            lugar = arriba ? encima : debajo;
            // A calendar taller than the area is aligned with its top, so what does not fit is at
            // the bottom.
            lugar.moveTop(qMax(area.top(), qMin(lugar.top(), area.bottom() + 1 - alto)));
        }
    }
    Buscador->setListaArriba(arriba);
    Buscador->setGeometry(lugar);
}

int CodigoTeclaVB(const QKeyEvent* e)
{
    if (!e)
        return 0;
    const int k = e->key();
    const bool teclado = e->modifiers() & Qt::KeypadModifier;
    // Qt gives keypad and main row digits the same key, so the modifier must be tested first: 7 on
    // the keypad is 103, on the main row 55.
    if (teclado && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return 48 + (k - Qt::Key_0);
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 65 + (k - Qt::Key_A);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Off the keypad these signs give 0, which teclaQueAbre does not accept; on it, 106 falls in
    // its range.
    case Qt::Key_Asterisk: return teclado ? 106 : 0;
    case Qt::Key_Plus: return teclado ? 107 : 0;
    case Qt::Key_Minus: return teclado ? 109 : 0;
    case Qt::Key_Period: return teclado ? 110 : 190;
    case Qt::Key_Slash: return teclado ? 111 : 0;
    default: return 0;
    }
}

bool EsAcorde(const QKeyEvent* e)
{
    if (!e)
        return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool conTexto = !e->text().isEmpty() && e->text().at(0).isPrint();
    // Ctrl+Alt counts as typing only when it yields a printable character, such as "@"; without
    // one it remains a command.
    const bool altGr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier) && conTexto;
    return (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !altGr;
}

// Alt+5 with the text "5" is true and Ctrl+A false; a character typed with AltGr is already left
// out by EsAcorde.
bool AcordeConTexto(const QKeyEvent* e)
{
    // With Ctrl alone a text box types nothing itself.
    return EsAcorde(e) && (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !e->text().isEmpty()
        && e->text().at(0).isPrint();
}
