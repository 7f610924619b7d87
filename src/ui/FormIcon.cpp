/*
 * Gives a form its icon and toolbar setting, and writes start-up progress onto the splash and main
 * windows. Both routines find widgets by object name at run time, so they need none of the forms'
 * classes. The icon, toolbar and label steps run in separate Ignora calls, so that a failure in
 * one does not keep the next from running.
 */
#include "ui/FormIcon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "ui/ControlProperties.h"
#include "ui/UiContext.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "ui/UiSupport.h"

using prompt::Ignora;

namespace {

// A control of the form found by name, without regard to case, as the
// suite's Controls collection found it.
QWidget* control(QWidget* form, const QString& nombre)
{
    // The search is recursive, so controls nested in containers are found too. The form itself is
    // not in the list, and the first of several equal names wins.
    const QList<QWidget*> hijos = form->findChildren<QWidget*>();
    for (QWidget* w : hijos)
        if (w->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

bool esNombre(const QWidget* w, const char* nombre)
{
    return w->objectName().compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0 ||
           QString::fromLatin1(w->metaObject()->className()).compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

} // namespace

void AsignaIconoForm(QWidget* Form)
{
    if (!Form)
        return;
    // 1. The program's icon resource.
    Ignora([&] {
        if (QFile::exists(QStringLiteral(":/ICONZENDRIK"))) {
            const QIcon icon(QStringLiteral(":/ICONZENDRIK"));
            if (!icon.isNull())
                Form->setWindowIcon(icon);
        }
    });
    // 2. The icon file of the current folder when the form still has none.
    Ignora([&] {
        // windowIcon() falls back on the application's icon, so an application icon also keeps the
        // file from being read.
        if (Form->windowIcon().isNull()) {
            // Only a regular file there is read (a FIFO would be waited on).
            const QPixmap pm = QPixmap::fromImage(vb::LeeImagenRegular(QStringLiteral("zendrik.ico")));
            if (!pm.isNull())
                Form->setWindowIcon(QIcon(pm));
        }
    });
    // 3.-4. The toolbars' flat setting, except on the main window.
    if (!esNombre(Form, "FRMMDI")) {
        for (const char* nombre : {"UtilVek1", "TBarRep1", "Util0011"}) {
            Ignora([&] {
                QWidget* w = control(Form, QLatin1String(nombre));
                // A declared property and one added at run time are listed in different places,
                // hence the two tests. Without them setProperty would add a new dynamic property
                // to a control that has none.
                if (w && (w->metaObject()->indexOfProperty("StyleBar") >= 0 ||
                          w->dynamicPropertyNames().contains("StyleBar")))
                    w->setProperty("StyleBar", ui::context().flatToolbars);
            });
        }
    }
    // 5.
    vb::DoEvents();
}

void MuestraEstadoInicio(const QString& text, bool letMessagesThrough)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("...");
    const QList<QWidget*> forms = QApplication::topLevelWidgets();
    for (QWidget* f : forms) {
        const QString nombre = f->objectName().toLower();
        if (nombre == QLatin1String("frmsplash")) {
            Ignora([&] { f->setWindowTitle(QStringLiteral("KELO GESTION - ") + t); });
            Ignora([&] {
                if (QWidget* lbl = control(f, QStringLiteral("lblVersion"))) {
                    ui::SetCaption(lbl, t);
                    lbl->setVisible(true);
                    // repaint() draws at once instead of queuing a paint event, so the text shows
                    // even when the caller lets no events through.
                    lbl->repaint();
                }
            });
            Ignora([&] { f->repaint(); });
        } else if (nombre == QLatin1String("frmmdi")) {
            Ignora([&] {
                if (QWidget* lbl = control(f, QStringLiteral("LblDescBotonera"))) {
                    ui::SetCaption(lbl, t);
                    lbl->repaint();
                }
            });
        }
    }
    if (letMessagesThrough)
        vb::DoEvents();
}
