/*
 * Restyles a form and its controls in one pass. AplicarEstilo reads a font, a size and a style
 * number from the ini file, lets its caller override the style, and turns the result into a
 * palette and a bar index. It then walks the list from Controls(), choosing colours by TypeName
 * and giving the configured font after them, and finally passes the index to the command bars. The
 * style number is kept for the whole process, so a call that reads no usable number goes on with
 * the previous one. Most steps run in an Ignora of their own, so that a failure in one leaves the
 * others to run.
 */
#include "ui/Estilo.h"

#include <QCoreApplication>
#include <QFont>
#include <QStringList>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "ui/FormIcon.h"
#include "ui/UiContext.h"
#include "ui/UiSupport.h"

using namespace ui;

// The forms name the Windows fonts they were drawn with. Where those are not
// installed, metric-compatible faces keep the captions inside their controls
// (the usual fallback is much wider).
static void sustituyeFuentesWindows()
{
    // Order matters: Qt tries the substitutes from first to last, and only when the named family
    // is not installed.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    for (const char* nombre : {"Segoe UI", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Verdana"})
        QFont::insertSubstitutions(QString::fromLatin1(nombre), sans);
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
}
// Runs while the application object is being constructed, so the substitutions are in place before
// a form can ask for a font.
Q_COREAPP_STARTUP_FUNCTION(sustituyeFuentesWindows)
using prompt::Ignora;

namespace {

// Written by AplicarEstilo and resetEstilo. It is shared by all forms, so a style forced for one
// form stays current until another call reads or forces a different one.
int g_estilo = 0;

const QString kArchivoIni = QStringLiteral("hq742vt.ini");

// Either the object name or the class name is enough, so the main window is still recognised when
// only one of them is set to this name.
bool esFrmMdi(const QWidget* form)
{
    return form->objectName().compare(QLatin1String("FRMMDI"), Qt::CaseInsensitive) == 0 ||
           QString::fromLatin1(form->metaObject()->className()).compare(QLatin1String("FRMMDI"), Qt::CaseInsensitive) == 0;
}

bool esTipo(const QString& tipo, const char* nombre)
{
    return tipo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

// The eleven kinds whose font follows the configuration.
bool llevaFuente(const QString& tipo)
{
    static const char* const tipos[] = {"CommandButton", "Label",   "TextBox", "CheckBox",   "OptionButton", "ComboBox",
                                        "ListBox",       "SSTab",   "ListView", "MSFlexGrid", "Frame"};
    return std::any_of(std::begin(tipos), std::end(tipos), [&](const char* t) { return esTipo(tipo, t); });
}

// `disenio` is the control's font as designed: what it had before the style
// gave any font (a control inside a frame shows its frame's until then).
void aplicarFuente(QWidget* w, QFont f, const QString& fuente, const QString& tamano)
{
    // Marlett draws symbols in place of letters, so another family would turn its glyphs into
    // plain characters. Sizes above 12 points are taken as headings and keep their design; exactly
    // 12 is still restyled.
    if (f.family().compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0 || f.pointSizeF() > 12)
        return;
    // An empty family or a size that is not positive leaves that part of the designed font as it
    // was; the other part is still applied.
    if (!fuente.isEmpty())
        f.setFamily(fuente);
    const double size = ui::detail::valorInicial(tamano);
    if (size > 0)
        f.setPointSizeF(size);
    w->setFont(f);
}

// Colours are set whatever `aplicar` says. When it is true, text boxes also get a single border,
// text and combo boxes turn flat, and buttons become graphical with a tinted face.
void aplicarColores(QWidget* w, const QString& tipo, const Paleta& p, bool aplicar)
{
    if (esTipo(tipo, "Label")) {
        // These three labels keep their designed colours in every style.
        const QString nombre = w->objectName();
        for (const char* fijo : {"LblDescAux", "LblTotal", "LblVuelto"})
            if (nombre.compare(QLatin1String(fijo), Qt::CaseInsensitive) == 0)
                return;
        // The label's present text colour decides its treatment, so it has to be read before
        // anything is written. Text that is not white takes the palette's colour on a transparent
        // background.
        if (ForeColor(w) != vbWhite) {
            Ignora([&] { SetForeColor(w, p.texto); });
            Ignora([&] { SetBackStyle(w, 0); });
        } else if (BackStyle(w) == 1) {
            // White text on an opaque label keeps the label's own background; only the text
            // changes, to whichever of white or black contrasts with it.
            Ignora([&] { SetForeColor(w, EsColorOscuro(BackColor(w)) ? vbWhite : vbBlack); });
        } else {
            // White text on a transparent label would be lost on the light form colours, so the
            // label gets an opaque black background.
            Ignora([&] { SetBackColor(w, vbBlack); });
            Ignora([&] { SetBackStyle(w, 1); });
            Ignora([&] { SetForeColor(w, vbWhite); });
        }
    } else if (esTipo(tipo, "Frame")) {
        // Tab controls are given the button face below, so a frame inside one takes the same
        // colour; elsewhere it blends with the form.
        Ignora([&] { SetBackColor(w, EstaEnSSTab(w) ? vbButtonFace : p.fondoForm); });
        Ignora([&] { SetForeColor(w, p.textoMarco); });
    } else if (esTipo(tipo, "TextBox")) {
        // Only the exact value &HFFFFFF counts as white here. A box with the system window
        // background, &H80000005, is recoloured even if the desktop shows that as white.
        if (BackColor(w) != vbWhite) {
            Ignora([&] { SetBackColor(w, p.fondoEntrada); });
            Ignora([&] { SetForeColor(w, p.texto); });
        }
        if (aplicar) {
            Ignora([&] { SetBorderStyle(w, 1); });
            Ignora([&] { SetAppearance(w, 0); });
        }
    } else if (esTipo(tipo, "ComboBox")) {
        Ignora([&] { SetBackColor(w, p.fondoEntrada); });
        Ignora([&] { SetForeColor(w, p.texto); });
        if (aplicar)
            Ignora([&] { SetAppearance(w, 0); });
    } else if (esTipo(tipo, "ListBox") || esTipo(tipo, "ListView")) {
        Ignora([&] { SetBackColor(w, p.fondoEntrada); });
        Ignora([&] { SetForeColor(w, p.texto); });
    } else if (esTipo(tipo, "CheckBox") || esTipo(tipo, "OptionButton")) {
        Ignora([&] { SetBackColor(w, EstaEnSSTab(w) ? vbButtonFace : p.fondoForm); });
        Ignora([&] { SetForeColor(w, p.texto); });
    } else if (esTipo(tipo, "CommandButton")) {
        if (aplicar) {
            // The graphical style is what lets a button show its BackColor; without it the tint
            // set below would not be seen.
            Ignora([&] { SetStyle(w, 1); });
            Ignora([&] { SetAppearance(w, 0); });
            OleColor tinte = p.caraBoton;
            switch (TipoBoton(w)) {
            case 1: tinte = MezclaColor(p.caraBoton, kVerdeAceptar, kFactorMezcla); break;
            case 2: tinte = MezclaColor(p.caraBoton, kRojoCancelar, kFactorMezcla); break;
            default: break;
            }
            Ignora([&] { SetBackColor(w, tinte); });
            // Contrast is judged on the blended tint, not on the palette's plain face, since the
            // blend can make the button darker.
            Ignora([&] { SetForeColor(w, EsColorOscuro(tinte) ? vbWhite : vbBlack); });
        } else {
            Ignora([&] { SetForeColor(w, p.textoBoton); });
        }
    } else if (esTipo(tipo, "SSTab")) {
        Ignora([&] { SetBackColor(w, vbButtonFace); });
        Ignora([&] { SetForeColor(w, p.texto); });
    } else if (esTipo(tipo, "MSFlexGrid")) {
        Ignora([&] { SetBackColor(w, p.fondoEntrada); });
        Ignora([&] { SetBackColorFixed(w, p.fondoFijo); });
        Ignora([&] { SetForeColor(w, p.texto); });
        Ignora([&] { SetForeColorFixed(w, p.texto); });
        Ignora([&] { SetGridColor(w, p.lineasGrilla); });
        Ignora([&] { SetGridColorFixed(w, p.lineasGrillaFija); });
    }
    // Any other kind (hierarchical grids, pictures, user controls ...) keeps its design.
}

// Bars are reached by name through Qt's meta-object, so their classes need not be known here. The
// property check matters: setProperty on an undeclared name would quietly create a dynamic
// property. The method must be a slot or invokable with exactly this signature.
void aplicarBarra(QWidget* w, int barra)
{
    const QMetaObject* mo = w->metaObject();
    Ignora([&] {
        if (mo->indexOfProperty("Theme") >= 0)
            w->setProperty("Theme", barra);
    });
    Ignora([&] {
        if (mo->indexOfMethod("ApplyColorStyle(int)") >= 0)
            QMetaObject::invokeMethod(w, "ApplyColorStyle", Qt::DirectConnection, Q_ARG(int, barra));
    });
}

} // namespace

// The nine colours fill Paleta by position, so a change in the order of its members must be
// repeated in each row here. A number outside 0 to 4 gets the neutral default palette.
Paleta PaletaDeEstilo(int estilo)
{
    switch (estilo) {
    case 0:
        return {RGB(239, 245, 250), RGB(214, 228, 240), RGB(255, 255, 255), RGB(34, 48, 62), RGB(78, 94, 110),
                RGB(216, 229, 242), RGB(28, 44, 60), RGB(210, 222, 234), RGB(184, 202, 218)};
    case 1:
        return {RGB(205, 208, 211), RGB(184, 188, 192), RGB(242, 243, 244), RGB(0, 0, 0), RGB(20, 20, 20),
                RGB(218, 220, 222), RGB(0, 0, 0), RGB(198, 202, 206), RGB(170, 176, 182)};
    case 2:
        return {RGB(242, 241, 225), RGB(220, 218, 200), RGB(255, 255, 244), RGB(58, 56, 46), RGB(95, 92, 76),
                RGB(224, 221, 205), RGB(54, 52, 42), RGB(212, 208, 188), RGB(188, 184, 164)};
    case 3:
        return {RGB(238, 238, 244), RGB(222, 222, 232), RGB(255, 255, 255), RGB(48, 48, 62), RGB(86, 86, 104),
                RGB(220, 220, 232), RGB(42, 42, 56), RGB(210, 210, 222), RGB(188, 188, 206)};
    case 4:
        return {RGB(235, 236, 238), RGB(218, 220, 222), RGB(255, 255, 255), RGB(42, 44, 46), RGB(88, 90, 92),
                RGB(218, 221, 224), RGB(36, 38, 40), RGB(210, 212, 214), RGB(188, 192, 196)};
    default:
        return {RGB(244, 245, 247), RGB(232, 235, 239), RGB(255, 255, 255), RGB(38, 42, 46), RGB(86, 90, 96),
                RGB(224, 229, 234), RGB(34, 38, 42), RGB(214, 219, 224), RGB(190, 198, 206)};
    }
}

int gEstilo()
{
    return g_estilo;
}

void ui::resetEstilo()
{
    g_estilo = 0;
}

// Style 1 and any unknown number both give bar index 2, although PaletaDeEstilo gives them
// different palettes.
int IndicePaleta(int estilo)
{
    switch (estilo) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 2;
    }
}

bool EsColorOscuro(OleColor color)
{
    // Long arithmetic as the suite did it: truncating division, remainder
    // with the sign of the dividend (a system colour gives negative channels).
    const qint32 c = color;
    // With the high bit set the value is negative and no channel comes out above zero: &H8000000F
    // gives -241, -255 and -255. Every system colour therefore counts as dark.
    const qint32 r = c % 256;
    const qint32 g = (c / 256) % 256;
    const qint32 b = (c / 65536) % 256;
    const float luz = static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b);
    // The weights add up to 1, so a grey's brightness is its channel value: RGB(128, 128, 128)
    // gives 128 and is dark, RGB(150, 150, 150) gives 150 and is light.
    return luz < 140.0f;
}

OleColor MezclaColor(OleColor color1, OleColor color2, float factor)
{
    auto canal = [](qint32 c, int n) {
        switch (n) {
        case 0: return c % 256;
        case 1: return (c / 256) % 256;
        default: return (c / 65536) % 256;
        }
    };
    int out[3];
    for (int n = 0; n < 3; ++n) {
        const qint32 c1 = canal(color1, n);
        const qint32 c2 = canal(color2, n);
        // Factor 0 gives color1 and factor 1 gives color2; a channel going from 200 to 100 with
        // factor 0.25 ends at 175. The clamp below catches the negative channels of system colours
        // and factors outside 0 to 1.
        const double v = c1 + static_cast<double>(factor) * (c2 - c1);
        out[n] = std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255);
    }
    return RGB(out[0], out[1], out[2]);
}

int TipoBoton(const QWidget* button)
{
    if (!button)
        return 0;
    // Returns 2 for a cancelling button, 1 for an accepting one and 0 for the rest. Cancel is
    // tested first, so it wins on a button that carries both marks.
    if (button->property("Cancel").toBool())
        return 2;
    // The suite's own "Default" property, when present, overrides Qt's "default", even with the
    // value false. A false value does not end the search: the caption is still examined.
    const QVariant def = button->property("Default");
    if (def.isValid() ? def.toBool() : button->property("default").toBool())
        return 1;
    // Words match anywhere in the caption and the accepting list goes first, so "Guardar y cerrar"
    // is an accepting button.
    const QString cap = Caption(button).toUpper();
    for (const char* w : {"ACEPTAR", "CARGAR", "GUARDAR", "GRABAR", "CONFIRMAR", "CONECTAR"})
        if (cap.contains(QLatin1String(w)))
            return 1;
    for (const char* w : {"CANCELAR", "BORRAR", "ELIMINAR", "SALIR", "CERRAR"})
        if (cap.contains(QLatin1String(w)))
            return 2;
    return 0;
}

bool EstaEnSSTab(const QWidget* control)
{
    if (!control)
        return false;
    // The search starts at the container, so a tab control does not count as being inside itself.
    // It ends at the first window, or after 15 levels.
    const QWidget* c = Container(control);
    for (int n = 0; n < 15 && c; ++n) {
        if (c->isWindow())
            return false;
        if (TypeName(c).compare(QLatin1String("SSTab"), Qt::CaseInsensitive) == 0)
            return true;
        c = Container(c);
    }
    return false;
}

void AplicarEstilo(QWidget* Formulario, const bool& Aplicar, int Estilo)
{
    if (!Formulario)
        return;

    // 1. Settings of the Windows user and the open database.
    QString fuente = QStringLiteral("Segoe UI");
    QString tamano = QStringLiteral("9");
    QString prefijo;
    // For user "ana" and database "ventas" the prefix is "ANA_VENTAS_"-free of any final
    // separator, so the font entry is "ANA_VENTASFont". If either name cannot be had the prefix
    // stays empty, and the reads below still run.
    Ignora([&] { prefijo = gSistema().UsuarioWindows().toUpper() + QLatin1Char('_') + nombreBaseActual().toUpper(); });
    Ignora([&] {
        fuente = gIni().LeeIni(kArchivoIni, prefijo + QLatin1String("Font"), QStringLiteral("Font"),
                               QStringLiteral("Segoe UI")).trimmed();
    });
    Ignora([&] {
        tamano = gIni().LeeIni(kArchivoIni, prefijo + QLatin1String("FontSize"), QStringLiteral("FontSize"),
                               QStringLiteral("9")).trimmed();
    });
    Ignora([&] {
        const QString s = gIni().LeeIni(kArchivoIni, prefijo + QLatin1String("Styles"), QStringLiteral("Styles"),
                                        QStringLiteral("4"));
        if (const auto n = ui::detail::aEntero(ui::detail::valorInicial(s)))
            g_estilo = *n;  // out of the Integer range: the previous style stays
    });

    // 2.-4. Forced style, bar style, palette.
    if (Estilo >= 0)
        g_estilo = Estilo;
    // Taken only after a forced style has replaced the one read, so that bars and palette agree. A
    // negative Estilo means no style is forced.
    const int barra = IndicePaleta(g_estilo);
    const bool mdi = esFrmMdi(Formulario);
    Paleta p = PaletaDeEstilo(g_estilo);
    // Changes only this call's copy of the palette: the main window gets a dark background in
    // style 1, other forms keep the light one.
    if (g_estilo == 1 && mdi)
        p.fondoForm = RGB(38, 40, 42);

    // 5. Status text.
    Ignora([&] { MuestraEstadoInicio(QStringLiteral("Aplicando estilo liviano..."), true); });

    // 6. The form.
    Ignora([&] { SetBackColor(Formulario, p.fondoForm); });

    const QList<QWidget*> controles = Controls(Formulario);

    // 7. Fonts and colours by kind; the main window keeps its controls' look.
    if (!mdi) {
        // All fonts are recorded before any is set, because a container's new font passes down to
        // children without one of their own. A 10-point frame set to 9 would otherwise make its
        // children report 9 as their design. Both lists share the index i.
        QList<QFont> disenio;
        for (QWidget* w : controles)
            disenio << w->font();
        for (int i = 0; i < controles.size(); ++i) {
            QWidget* w = controles.at(i);
            const QString tipo = TypeName(w);
            // The colours before the font: a style sheet given to the control
            // puts back the font it had when its container's sheet reached it.
            Ignora([&] { aplicarColores(w, tipo, p, Aplicar); });
            if (llevaFuente(tipo))
                Ignora([&] { aplicarFuente(w, disenio.at(i), fuente, tamano); });
        }
    }

    // 8. Command bars.
    for (QWidget* w : controles) {
        // This pass is outside the main-window test, so the main window's bars follow the style
        // even though its other controls keep their look.
        const QString tipo = TypeName(w);
        if (esTipo(tipo, "UtilVekBar") || esTipo(tipo, "UtilVek"))
            aplicarBarra(w, barra);
    }
}
