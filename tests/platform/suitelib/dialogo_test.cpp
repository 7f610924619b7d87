/*
 * Checks ClsDialogo in three steps: the translation of its filter strings, MostrarAbrir answered
 * by a hook, and MostrarAbrir with the real Qt dialog. Title and filter are set on the object
 * before the call; the outcome is read from NombreArchivo and Cancelado after it. The hook is
 * shared by all instances and cleared by the fixture's TearDown, which is why the last test gets
 * the real dialog.
 */
#include "SuitelibFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TEST(Dialogo, FiltroDeLaSuiteComoFiltroDeQt)
{
    struct Caso {
        QString suite, qt;
    };
    // The suite's text alternates description and masks, split by "|". Each mask with letters is
    // followed by its other-case spelling, so "*.BMP" gives "*.BMP *.bmp", while "*.*" appears
    // once; an empty mask becomes "*", and pairs are joined with ";;".
    const Caso casos[] = {
        {QStringLiteral("Base de Datos de Microsoft Access |*.MDB"),
         QStringLiteral("Base de Datos de Microsoft Access (*.MDB *.mdb)")},
        {QStringLiteral("Imágenes|*.jpg;*.BMP|Todos|*.*"),
         QStringLiteral("Imágenes (*.jpg *.JPG *.BMP *.bmp);;Todos (*.*)")},
        {QStringLiteral("Textos|"), QStringLiteral("Textos (*)")},
        {QString(), QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ClsDialogo::filtroQt(c.suite), c.qt) << c.suite.toStdString();
}

TEST_F(SuitelibTest, MostrarAbrirDevuelveLoElegidoOCancelado)
{
    QStringList pedidos;
    // The hook receives the filter as the suite writes it, before any translation for Qt.
    ClsDialogo::hook() = [&](const QString& titulo, const QString& filtro) {
        pedidos << titulo + QLatin1Char('|') + filtro;
        return QStringLiteral("/datos/KELO.MDB");
    };
    ClsDialogo dlg;
    dlg.Titulo = QStringLiteral("Buscar Base de Datos");
    dlg.Filtro = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
    dlg.MostrarAbrir();
    EXPECT_EQ(dlg.NombreArchivo, QStringLiteral("/datos/KELO.MDB"));
    EXPECT_FALSE(dlg.Cancelado);
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("Buscar Base de Datos|Base de Datos de Microsoft Access |*.MDB")});

    // Cancelled: empty name; with ErrorAlCancelar the error comes after.
    ClsDialogo::hook() = [](const QString&, const QString&) { return QString(); };
    dlg.MostrarAbrir();
    EXPECT_TRUE(dlg.Cancelado);
    EXPECT_EQ(dlg.NombreArchivo, QString());
    dlg.ErrorAlCancelar = true;
    // A leftover name shows that a cancel clears it even when the call ends in an error.
    dlg.NombreArchivo = QStringLiteral("anterior.jpg");
    try {
        dlg.MostrarAbrir();
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), kErrorCancelar);
    }
    EXPECT_TRUE(dlg.Cancelado);
    EXPECT_EQ(dlg.NombreArchivo, QString());
}

TEST_F(SuitelibTest, MostrarAbrirConElDialogoDeQt)
{
    const QString foto = dir_.write(QStringLiteral("fotos/ART1.JPG"), "jpg");
    ClsDialogo dlg;
    dlg.Titulo = QStringLiteral("Imagen del artículo");
    dlg.Filtro = QStringLiteral("Imágenes|*.jpg;*.bmp");
    dlg.IndiceFiltro = 1;
    dlg.NombreArchivo = dir_.file(QStringLiteral("fotos"));

    QString titulo, filtro;
    // MostrarAbrir blocks until the dialog closes, so the timer is queued first and fires inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(fd, nullptr);
        titulo = fd->windowTitle();
        filtro = fd->selectedNameFilter();
        fd->selectFile(foto);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's version.
        static_cast<QDialog*>(fd)->accept();
    });
    dlg.MostrarAbrir();
    EXPECT_EQ(titulo, QStringLiteral("Imagen del artículo"));
    EXPECT_EQ(filtro, QStringLiteral("Imágenes (*.jpg *.JPG *.bmp *.BMP)"));
    EXPECT_EQ(dlg.NombreArchivo, foto);
    EXPECT_FALSE(dlg.Cancelado);

    // The same object is used again, so the name chosen above must give way to an empty one.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(w)->reject();
    });
    dlg.MostrarAbrir();
    EXPECT_TRUE(dlg.Cancelado);
    EXPECT_EQ(dlg.NombreArchivo, QString());
}
