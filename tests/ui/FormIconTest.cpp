// The form icon, the toolbars' flat setting and the start-up status text.
#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>

#include "support/Fifo.h"
#include "ui/UiTestSupport.h"

using namespace uitest;

namespace {

// Runs in a scratch current folder.
class CurrentFolder {
public:
    // The old folder is read before the switch, as members are initialised ahead of the
    // constructor's body.
    CurrentFolder() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    // The destructor's body runs before dir_ is destroyed, so the process has left the scratch
    // folder by the time that object goes.
    ~CurrentFolder() { QDir::setCurrent(old_); }
    QString file(const QString& n) const { return dir_.file(n); }

private:
    testsupport::ScratchDir dir_;
    QString old_;
};

// A single flat colour lets one pixel in the middle tell which icon a window ended up with.
QImage pintada(QColor c)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(AsignaIconoForm, TheIconFileOfTheCurrentFolderOnlyWhenTheFormHasNone)
{
    AppFolder app;
    CurrentFolder cur;
    // The data is PNG under an .ico name, so the loader has to go by the content and not by the
    // extension.
    ASSERT_TRUE(pintada(Qt::red).save(cur.file(QStringLiteral("zendrik.ico")), "PNG"));

    QWidget sinIcono;
    AsignaIconoForm(&sinIcono);
    ASSERT_FALSE(sinIcono.windowIcon().isNull());
    EXPECT_EQ(sinIcono.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    QWidget conIcono;
    // The red file is still in the folder here, so blue shows that a form's own icon wins.
    conIcono.setWindowIcon(QIcon(QPixmap::fromImage(pintada(Qt::blue))));
    AsignaIconoForm(&conIcono);
    EXPECT_EQ(conIcono.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));

    // This also frees the name for the pipe created further down.
    QFile::remove(cur.file(QStringLiteral("zendrik.ico")));
    QWidget sinArchivo;
    AsignaIconoForm(&sinArchivo);
    EXPECT_TRUE(sinArchivo.windowIcon().isNull());

#ifdef Q_OS_UNIX
    // A FIFO under that name (whose open would wait for a writer) is no icon.
    ASSERT_TRUE(testsupport::creaFifo(cur.file(QStringLiteral("zendrik.ico"))));
    QWidget conTubo;
    testsupport::sinEsperarAqui(cur.file(QStringLiteral("zendrik.ico")), [&] { AsignaIconoForm(&conTubo); });
    EXPECT_TRUE(conTubo.windowIcon().isNull());
    QFile::remove(cur.file(QStringLiteral("zendrik.ico")));
#endif
}

TEST(AsignaIconoForm, PassesTheFlatToolbarSettingExceptOnTheMainWindow)
{
    AppFolder app;
    // Set before the call, since AsignaIconoForm passes on the value it finds in the context.
    ui::context().flatToolbars = 0.0;

    FormPrueba t;
    auto* tbar = new BarraDePrueba(QStringLiteral("Toolbar"), t.form.get());
    tbar->setObjectName(QStringLiteral("tbarrep1"));  // found without regard to case
    auto* sinPropiedad = new QLabel(t.form.get());
    sinPropiedad->setObjectName(QStringLiteral("Util0011"));
    AsignaIconoForm(t.form.get());
    EXPECT_EQ(t.UtilVek1->StyleBar(), QVariant(0.0));
    EXPECT_EQ(tbar->StyleBar(), QVariant(0.0));
    // setProperty on an undeclared name would create a dynamic property, and this would then be
    // valid.
    EXPECT_FALSE(sinPropiedad->property("StyleBar").isValid());  // a control without the member is skipped

    FormPrueba mdi(QStringLiteral("frmMDI"));
    AsignaIconoForm(mdi.form.get());
    // The setting is still 0.0 and the controls are the same; the form's name alone makes the
    // difference. Invalid means never assigned, unlike a stored 0.0.
    EXPECT_FALSE(mdi.UtilVek1->StyleBar().isValid());
}

TEST(MuestraEstadoInicio, ShowsTheTextOnTheSplashAndTheMainWindow)
{
    AppFolder app;
    QWidget splash;
    splash.setObjectName(QStringLiteral("frmSplash"));
    auto* version = new QLabel(&splash);
    version->setObjectName(QStringLiteral("lblVersion"));
    // Hidden on purpose, so that the later check proves the call reveals the label. That check
    // uses isHidden because isVisible stays false while the splash itself is not shown.
    version->hide();
    QWidget splashSinEtiqueta;
    // A splash without the label, its name in another case, must still get its title.
    splashSinEtiqueta.setObjectName(QStringLiteral("frmsplash"));
    QWidget mdi;
    mdi.setObjectName(QStringLiteral("frmMDI"));
    auto* desc = new QLabel(&mdi);
    desc->setObjectName(QStringLiteral("LblDescBotonera"));
    QWidget otra;
    otra.setObjectName(QStringLiteral("FrmTarsel"));
    otra.setWindowTitle(QStringLiteral("Ficha de Stock"));

    // Blank text is trimmed to nothing and replaced by "...".
    MuestraEstadoInicio(QStringLiteral("  "), true);
    EXPECT_EQ(splash.windowTitle(), QLatin1String("KELO GESTION - ..."));
    EXPECT_EQ(version->text(), QLatin1String("..."));
    EXPECT_FALSE(version->isHidden());
    EXPECT_EQ(splashSinEtiqueta.windowTitle(), QLatin1String("KELO GESTION - ..."));
    EXPECT_EQ(desc->text(), QLatin1String("..."));

    MuestraEstadoInicio(QStringLiteral(" Aplicando estilo liviano... "), false);
    EXPECT_EQ(splash.windowTitle(), QLatin1String("KELO GESTION - Aplicando estilo liviano..."));
    EXPECT_EQ(desc->text(), QLatin1String("Aplicando estilo liviano..."));
    EXPECT_EQ(otra.windowTitle(), QLatin1String("Ficha de Stock"));
    // The main window takes the text in its label and not in its title.
    EXPECT_NE(mdi.windowTitle(), QLatin1String("KELO GESTION - Aplicando estilo liviano..."));
}
