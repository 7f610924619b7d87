/*
 * Loads row values into form widgets, clears and reads those widgets, and moves focus or filters
 * characters as the user types. A widget is tied to a column only by its dynamic property
 * "DataField": loading asks the caller's function for that column, then converts the answer to a
 * tick or to text according to the widget's class. The class is found by trying qobject_cast on
 * one type after another, so a widget of an unlisted type is passed over. The methods keep no
 * state between calls; the one shared object is created on first use and can be discarded.
 */
#include "platform/suitelib/ClsControles.h"

#include "platform/vb/Format.h"
#include "platform/vb/Text1252.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <memory>

namespace {

// A widget with a focus proxy is passed over because setFocus on it would send the focus to
// another widget.
bool puedeRecibirFoco(const QWidget* w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// A value as the control shows it: Null empty, numbers and dates in the
// regional settings.
QString textoDeValor(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString();
    return vb::CStr(v);
}

bool valorVerdadero(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return false;
    // Text is tried as a number first, so "0" and "0.00" are false and "-1" is true; only text
    // that is no number is compared with the accepted words, and any other word is false.
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d != 0;
        return t.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    }
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    return v.toDouble() != 0;
}

void ponTexto(QWidget* c, const QString& texto)
{
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->setText(texto);
    else if (auto* t = qobject_cast<QTextEdit*>(c))
        t->setPlainText(texto);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
        p->setPlainText(texto);
    else if (auto* b = qobject_cast<QComboBox*>(c)) {
        // MatchFixedString ignores case. With no match the index is -1, which leaves a fixed list
        // without a choice, while an editable combo shows the text anyway.
        const int i = b->findText(texto, Qt::MatchFixedString);
        if (b->isEditable())
            b->setEditText(texto);
        else
            b->setCurrentIndex(i);
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) {
        if (auto* le = s->findChild<QLineEdit*>())
            le->setText(texto);
        // Writing into the inner line edit changes only what is shown; this makes the spin box
        // take its value from that text.
        s->interpretText();
    }
}

} // namespace

int ClsControles::IndiceCampo(const QString& campo, const QList<QWidget*>& controles) const
{
    for (int i = 0; i < controles.size(); ++i) {
        const QWidget* c = controles.at(i);
        if (!c)
            continue;
        if (c->property("DataField").toString().compare(campo, Qt::CaseInsensitive) == 0) {
            // The "Index" property wins over the position: a match at position 2 whose Index is 5
            // returns 5. With duplicates the first match decides.
            const QVariant indice = c->property("Index");
            return indice.isValid() ? indice.toInt() : i;
        }
    }
    return -1;
}

bool ClsControles::EsEnter(int keyCode) const
{
    return keyCode == 13 || keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter;
}

void ClsControles::SiguienteControl(int& keyCode, QWidget* desde) const
{
    if (!EsEnter(keyCode))
        return;
    QWidget* actual = desde ? desde : QApplication::focusWidget();
    if (!actual)
        return;
    // Walk the window's tab chain from the current control.
    QWidget* w = actual->nextInFocusChain();
    // The focus chain is a ring, so coming back to the start means no other control can take the
    // focus.
    while (w && w != actual) {
        if (w->window() == actual->window() && puedeRecibirFoco(w)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
        w = w->nextInFocusChain();
    }
    // Enter is consumed even when the walk found no control; it stays unchanged only when there
    // was no starting widget.
    keyCode = 0;
}

void ClsControles::FiltraTecla(QWidget* caja, int& keyAscii) const
{
    Q_UNUSED(caja);
    if (keyAscii < 32)
        return;   // control keys (Backspace, Enter, Tab) pass
    // A code above 0xFFFF does not fit in one QChar; it becomes an empty string and is cancelled
    // below.
    const QString c = keyAscii > 0xFFFF ? QString() : QString(QChar(char16_t(keyAscii)));
    // The conversion yields "?" for a character it cannot hold, so a "?" really typed has to be
    // let through before that test.
    if (c.isEmpty() || (c != QLatin1String("?") && vb::toWindows1252(c) == QByteArray("?")))
        keyAscii = 0;
}

void ClsControles::SeleccionaTexto(QWidget* caja) const
{
    if (auto* e = qobject_cast<QLineEdit*>(caja))
        e->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(caja))
        t->selectAll();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(caja))
        p->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(caja))
        s->selectAll();
    else if (auto* b = qobject_cast<QComboBox*>(caja); b && b->lineEdit())
        b->lineEdit()->selectAll();
}

void ClsControles::CargaControles(const QList<QWidget*>& controles, const ValorDeColumna& valor) const
{
    for (QWidget* c : controles) {
        if (!c)
            continue;
        const QString campo = c->property("DataField").toString().trimmed();
        if (campo.isEmpty())
            continue;
        // No value means the row lacks the column and the control keeps its content; a Null value
        // is still written, as empty text or an unticked box.
        const std::optional<QVariant> v = valor(campo);
        if (!v)
            continue;
        if (auto* chk = qobject_cast<QCheckBox*>(c))
            chk->setChecked(valorVerdadero(*v));
        else
            ponTexto(c, textoDeValor(*v));
    }
}

void ClsControles::LimpiaControles(QWidget* formulario) const
{
    if (!formulario)
        return;
    const auto limpia = [](QWidget* c) {
        if (auto* e = qobject_cast<QLineEdit*>(c)) {
            // The line edit inside a combo or spin box is cleared with its owner.
            if (!qobject_cast<QComboBox*>(c->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
                e->clear();
        } else if (auto* t = qobject_cast<QTextEdit*>(c)) {
            t->clear();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(c)) {
            p->clear();
        } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
            b->setChecked(false);
        } else if (auto* cb = qobject_cast<QComboBox*>(c)) {
            cb->setCurrentIndex(-1);
            if (cb->isEditable())
                cb->clearEditText();
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) {
            // Empties the text shown, apart from any prefix or suffix.
            s->clear();
        }
    };
    // The search is recursive, so it reaches controls nested in frames or tabs, and also the inner
    // line edits that the lambda skips.
    for (QWidget* c : formulario->findChildren<QWidget*>())
        limpia(c);
}

QString ClsControles::textoDe(const QWidget* control)
{
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    if (auto* t = qobject_cast<const QTextEdit*>(control))
        return t->toPlainText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(control))
        return p->toPlainText();
    if (auto* b = qobject_cast<const QComboBox*>(control))
        return b->currentText();
    if (auto* chk = qobject_cast<const QCheckBox*>(control))
        return chk->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // This text includes the spin box's prefix and suffix, if it has them.
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(control))
        return s->text();
    return QString();
}

namespace {
std::unique_ptr<ClsControles>& instanciaControles()
{
    // Both functions below go through this one pointer, so a reset is seen by the next gControles
    // call.
    static std::unique_ptr<ClsControles> p;
    return p;
}
} // namespace

ClsControles& gControles()
{
    auto& p = instanciaControles();
    if (!p)
        p = std::make_unique<ClsControles>();
    return *p;
}

void resetControles()
{
    // References obtained earlier from gControles dangle after this; the next call there builds a
    // new object.
    instanciaControles().reset();
}
