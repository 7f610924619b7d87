// Loading an article: price of the configured list or of the article row,
// VAT rate, margin, the picture's precedence and the description labels.
#include "ArticulosFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "data/DB_Dll.h"
#include "platform/vb/App.h"

namespace {

// Loads an article without going through the keyboard: the lookup fills the dialog's own
// rsArticulo, which AsignarDatos() then shows. The code must be in the form cod() gives. A failed
// ASSERT leaves this helper but not the calling test, whose later checks still run.
void busca(FrmArtAlta& d, const QString& codigo)
{
    ASSERT_TRUE(gDB().ExisteEnTabla("V_MA_ARTICULOS", codigo, "IDARTICULO", &d.rsArticulo, 8, QString(), true));
    d.AsignarDatos();
}

} // namespace

TEST_F(ArticulosTest, CargaPrecioDeLaListaIvaYMargen)
{
    FrmArtAlta& d = frm();
    limpiaLog();
    busca(d, cod("1"));
    EXPECT_TRUE(log().contains(QStringLiteral("select precio1 from v_ma_precios where tipolista = 'V' and idlista = "
                                              "'   1' and idarticulo = '")
                               + cod("1") + QStringLiteral("'")));
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA MATE 1KG"));
    // The list's 140 beats the article's own 130, and the margin is taken over cost: (140 - 100) /
    // 100 = 40 percent.
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("140"));
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("21"));
    EXPECT_EQ(f("Utl_P1")->text(), QStringLiteral("40"));
    EXPECT_EQ(d.CodArtNuevo.trimmed(), QStringLiteral("1"));
    EXPECT_EQ(d.mPrecioAnterior, vb::Currency(140));
    EXPECT_EQ(d.mCostoAnterior, vb::Currency(100));
    EXPECT_TRUE(d.mArticuloExiste);
    EXPECT_EQ(d.Label9->property("Tag").toString(), QStringLiteral("7790001"));
}

TEST_F(ArticulosTest, SinListaElPrecioVieneDelArticuloYLaTasaCeroEsLaDeConfiguracion)
{
    // With no list configured the article's own 90 is used, and the margin is (90 - 80) / 80 =
    // 12.5 percent, shown with a decimal comma. The stored rate 0 gives way to the 21 of PIVA.
    config("Mirb_ListaPR", "");
    FrmArtAlta& d = frm();
    busca(d, cod("2"));
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("90"));
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("21"));
    EXPECT_EQ(f("Utl_P1")->text(), QStringLiteral("12,5"));
    // A list id configured without its leading blanks finds the list's rows all the same.
    config("Mirb_ListaPR", "1");
    busca(d, cod("1"));
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("140"));
}

TEST_F(ArticulosTest, LaTasaDelArticuloCargadoQuedaParaLaProximaInicializacion)
{
    FrmArtAlta& d = frm();
    busca(d, cod("3"));
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("10,5"));
    EXPECT_TRUE(d.chk("Exento")->isChecked());
    // The article's category, 3, has pesable 1, yet loading the article leaves this box clear.
    EXPECT_FALSE(d.chk("Pesable")->isChecked());
    // Cost 0: margin "0".
    EXPECT_EQ(f("Utl_P1")->text(), QStringLiteral("0"));
    // A reset clears the exempt box but keeps the 10.5 of the last loaded article instead of
    // returning to the configured 21.
    d.inicializa();
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("10,5"));
    EXPECT_FALSE(d.chk("Exento")->isChecked());
}

TEST_F(ArticulosTest, ImagenSegunPrecedencia)
{
    testsupport::ScratchDir img;
    config("RutaImagenes", img.path());
    QImage px(8, 8, QImage::Format_RGB32);
    px.fill(Qt::red);
    // Creates the parent folder when needed, as for thumbs4, and writes BMP data whatever the
    // extension, so "2.jpg" holds a bitmap too.
    auto guarda = [&](const QString& nombre) {
        const QString ruta = img.file(nombre);
        QDir().mkpath(QFileInfo(ruta).path());
        px.save(ruta, "BMP");
    };
    FrmArtAlta& d = frm();
    // Article 2 has a stored path: its thumbnail wins and the path stays.
    guarda("thumbs4/2.bmp");
    guarda("2.jpg");
    // Both the thumbnail and 2.jpg exist at this point. The unchanged "x.jpg" in the field shows
    // that the thumbnail was used, since picking the folder's picture rewrites the path, as the
    // next step checks.
    busca(d, cod("2"));
    EXPECT_FALSE(d.PicLogo->pixmap().isNull());
    EXPECT_EQ(f("RutaImagen")->text(), QStringLiteral("x.jpg"));
    QFile::remove(img.file("thumbs4/2.bmp"));
    busca(d, cod("2"));
    EXPECT_EQ(vb::toLocalSeparators(f("RutaImagen")->text()), img.path() + QStringLiteral("/2.jpg"));
    // Article 1 has no stored path: the folder's picture of its code.
    guarda("1.bmp");
    busca(d, cod("1"));
    EXPECT_EQ(vb::toLocalSeparators(f("RutaImagen")->text()), img.path() + QStringLiteral("/1.bmp"));
    // No file was made for article 3, so the picture left by article 1 has to disappear.
    busca(d, cod("3"));
    EXPECT_TRUE(d.PicLogo->pixmap().isNull());
}

TEST_F(ArticulosTest, VerRelacionMuestraLasDescripciones)
{
    FrmArtAlta& d = frm();
    // The four fields cover different outcomes: an empty code shows "...", an unknown one (99) an
    // empty label, and known ones their description. The "2" is typed without blanks and still has
    // to find the type stored as "   2".
    f("IdUnidad")->setText("");
    f("IdRubro")->setText("99");
    f("IdTipo")->setText("2");
    f("CuentaProveedor")->setText("P001");
    // Cleared after the fields are filled, so the account query checked below can only come from
    // VerRelacion().
    limpiaLog();
    d.VerRelacion();
    EXPECT_EQ(d.etiqueta("IdUnidad")->text(), QStringLiteral("..."));
    EXPECT_EQ(d.etiqueta("IdRubro")->text(), QString());
    EXPECT_EQ(d.etiqueta("idTipo")->text(), QStringLiteral("NATURA"));
    EXPECT_EQ(d.etiqueta("CuentaProveedor")->text(), QStringLiteral("MOLINOS SA"));
    EXPECT_TRUE(log().contains(
        QStringLiteral("SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='P001' ")))
        << log().join('\n').toStdString();
}
