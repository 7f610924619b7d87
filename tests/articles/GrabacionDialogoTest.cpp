// Grabar (F2) in the article dialog saves through the save paths.
#include "ArticulosFixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "articles/TransaccionArticulo.h"
#include "lookup/Lookup.h"
#include "support/db/Bloqueo.h"
#include "support/db/OtroPrograma.h"

TEST_F(ArticulosTest, GrabacionDesdeElDialogoGuardaElArticuloNuevo)
{
    FrmArtAlta& d = frm();
    f(QStringLiteral("Codigo"))->setText(QStringLiteral("7790555"));
    f(QStringLiteral("Descripcion"))->setText(QStringLiteral("GALLETITAS DE AGUA"));
    f(QStringLiteral("Costo"))->setText(QStringLiteral("50"));
    f(QStringLiteral("Utl_P1"))->setText(QStringLiteral("40"));
    f(QStringLiteral("Precio"))->setText(QStringLiteral("70"));
    f(QStringLiteral("IdUnidad"))->setText(QStringLiteral("UN"));
    d.desc(QStringLiteral("IdUnidad"))->setText(QStringLiteral("UNIDAD"));
    f(QStringLiteral("IdRubro"))->setText(QStringLiteral("1"));
    d.desc(QStringLiteral("IdRubro"))->setText(QStringLiteral("ALMACEN"));
    d.Form_KeyDown(113);   // F2
    EXPECT_FALSE(d.mError);
    EXPECT_TRUE(d.pAceptar);
    EXPECT_EQ(d.LblProceso->text(), QStringLiteral("Se ha grabado correctamente el articulo ") + cod("4"));
    EXPECT_EQ(filas("SELECT Descripcion, CodigoBarra, precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("4") + "'"),
              QStringList{"GALLETITAS DE AGUA|" + cod("7790555") + "|70"});
    EXPECT_EQ(filas("SELECT IDLISTA, PRECIO1, Costo FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("4") + "'"),
              QStringList{QStringLiteral("   1|70|50")});
}

TEST_F(ArticulosTest, CadaCajaCabeEnSuColumna)
{
    // The widths of the columns each box is stored in (V_MA_ARTICULOS, the
    // price row's description, the category, brand and unit descriptions).
    FrmArtAlta& d = frm();
    const struct {
        const char* campo;
        int ancho;
    } cajas[] = {{"IdArticulo", 25}, {"Descripcion", 100}, {"IdUnidad", 4}, {"IdRubro", 4}, {"IdTipo", 4},
                 {"Codigo", 25}, {"CodigoArtProveedor", 25}, {"CuentaProveedor", 15}, {"RutaImagen", 150}};
    for (const auto& c : cajas)
        EXPECT_EQ(f(QString::fromLatin1(c.campo))->maxLength(), c.ancho) << c.campo;
    for (const char* c : {"IdRubro", "idTipo", "IdUnidad"})
        EXPECT_EQ(d.desc(QString::fromLatin1(c))->maxLength(), 50) << c;

    // A description typed to 150 characters keeps what the column holds and is saved.
    f("Codigo")->setText(QStringLiteral("7790556"));
    f("Descripcion")->setFocus();
    QTest::keyClicks(f("Descripcion"), QString(150, QLatin1Char('D')));
    EXPECT_EQ(f("Descripcion")->text(), QString(100, QLatin1Char('D')));
    f("Precio")->setText(QStringLiteral("70"));
    d.Form_KeyDown(113);   // F2
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(filas("SELECT LENGTH(Descripcion) FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod("7790556") + "'"),
              QStringList{QStringLiteral("100")});
}

TEST_F(ArticulosTest, SinCarpetaConfiguradaLaImagenSeGuardaJuntoALosDatosYVuelveAlCargar)
{
    FrmArtAlta& d = frm();
    QImage foto(300, 200, QImage::Format_RGB32);
    foto.fill(Qt::darkBlue);
    const QString origen = app_.file(QStringLiteral("elegida.png"));
    ASSERT_TRUE(foto.save(origen));
    f("Codigo")->setText(QStringLiteral("7790557"));
    f("Descripcion")->setText(QStringLiteral("TE EN SAQUITOS"));
    f("Precio")->setText(QStringLiteral("40"));
    d.ponTexto(QStringLiteral("RutaImagen"), origen);
    d.AsignarFoto(origen);
    d.Form_KeyDown(113);   // F2
    ASSERT_FALSE(d.mError);
    const QString carpeta = dir_.file(QStringLiteral("Imagenes"));
    EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("/4.jpg")).isFile());
    EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("/thumbs4/4.bmp")).isFile());
    EXPECT_EQ(filas("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("4") + "'"),
              QStringList{carpeta + QStringLiteral("/4.jpg")});
    EXPECT_TRUE(d.PicLogo->pixmap().isNull());   // a new entry after the save

    // Loaded again by its barcode, the article shows its picture.
    enter("Codigo", "7790557");
    EXPECT_FALSE(d.PicLogo->pixmap().isNull());
    EXPECT_EQ(d.texto(QStringLiteral("RutaImagen")), carpeta + QStringLiteral("/4.jpg"));
}

TEST_F(ArticulosTest, LosCodigosSeTecleanSinRenombrarLoQueNombran)
{
    // Typed as fast as a user types: UN + Enter, 1 + Enter, 2 + Enter, F2.
    // The code that follows lands in the next code box, not in UN's
    // description: nothing is renamed and nothing is asked.
    FrmArtAlta& d = frm();
    enter("Codigo", "7790600");
    f("Descripcion")->setText(QStringLiteral("FIDEOS"));
    f("IdUnidad")->setFocus();
    QApplication::processEvents();
    for (const char* tecleado : {"UN", "1", "2"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(tecleado));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), f("CuentaProveedor"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_FALSE(d.mError);
    EXPECT_EQ(filas("SELECT IdUnidad, idRubro, idTipo FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod("7790600") + "'"),
              QStringList{QStringLiteral("UN|   1|   2")});
    EXPECT_EQ(filas("SELECT idunidad, Descripcion FROM V_TA_UNIDAD ORDER BY idunidad"),
              (QStringList{"KG|KILO", "LT|LITRO", "UN|UNIDAD"}));

    // Renaming it on purpose: the save asks, naming the code and both
    // descriptions; "No" keeps the stored one and saves the article.
    enter("Codigo", "7790601");
    f("Descripcion")->setText(QStringLiteral("TALLARINES"));
    enter("IdUnidad", "UN");
    d.desc("IdUnidad")->setText(QStringLiteral("UNIDADES"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("La unidad de medida UN tiene la descripción \"UNIDAD\".\r\n¿Desea cambiarla por "
                                   "\"UNIDADES\" para todos los artículos que la usan?\r\n\r\nSi responde No, se mantiene "
                                   "\"UNIDAD\" y el artículo se graba igual."),
                    prompt::vbNo, prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2,
                    QStringLiteral("Aviso al operador..."));
    d.Form_KeyDown(113);   // F2
    sp.verify();
    EXPECT_FALSE(d.mError);
    EXPECT_EQ(filas("SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad = 'UN'"), QStringList{QStringLiteral("UNIDAD")});
    EXPECT_EQ(filas("SELECT IdUnidad FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod("7790601") + "'"),
              QStringList{QStringLiteral("UN")});
}

TEST_F(ArticulosTest, UnArticuloCargadoSeGrabaEnSuFamilia)
{
    // The families are stored right-aligned; the article loaded by its
    // barcode and saved again stays in its family, code as the table has it.
    ejecuta({"INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('   1', 'CONSUMO'), ('   2', 'HOGAR')",
             "UPDATE V_MA_ARTICULOS SET IdFamilia = '   2' WHERE IdArticulo = '" + cod("1") + "'"});
    FrmArtAlta& d = frm();
    enter("Codigo", "7790001");
    ASSERT_EQ(d.texto(QStringLiteral("Descripcion")), QStringLiteral("YERBA MATE 1KG"));
    f("Descripcion")->setText(QStringLiteral("YERBA MATE SUAVE 1KG"));
    d.Form_KeyDown(113);   // F2
    ASSERT_FALSE(d.mError);
    EXPECT_EQ(filas("SELECT a.Descripcion, a.IdFamilia, f.Descripcion FROM V_MA_ARTICULOS a JOIN V_TA_FAMILIAS f ON "
                    "f.IdFamilia = a.IdFamilia WHERE a.IdArticulo = '" + cod("1") + "'"),
              QStringList{QStringLiteral("YERBA MATE SUAVE 1KG|   2|HOGAR")});
}

// Another program holds the shop while Grabar is pressed: the save is refused
// with the lock's box, the other program lets go and the box is answered
// Reintentar. The save then ends exactly as a plain save: no other message,
// the dialog cleared and closed with the saved article's line, and its rows
// written once. A new article (the lock met by the save's first reads), a
// stored one (the same, on the update path), and a stored one whose shop can
// be read but not written (the lock met inside the update's transaction).
TEST_F(ArticulosTest, UnaGrabacionReintentadaTrasUnBloqueoTerminaComoUnaComun)
{
    const testsupport::EsperaDeBloqueo espera(300);
    const QString enUso = QString::fromUtf8(testsupport::kDatosEnUso);
    FrmArtAlta& d = frm();
    struct Fin {
        QStringList cajas;   // other than the lock's
        bool error = true;
        bool aceptado = false;
        bool visible = true;
        QString proceso, descripcion;
    };
    // Types the article (a stored one is loaded by its barcode first) and
    // presses F2, another program holding the shop as `tipo` until the lock's
    // box is answered Reintentar (none: a plain save).
    const auto graba = [&](const QString& barra, const QString& descripcion,
                           std::optional<testsupport::BloqueoAjeno::Tipo> tipo, int& cajasDeBloqueo) {
        d.show();
        QApplication::setActiveWindow(&d);
        enter("Codigo", barra);
        f("Descripcion")->setText(descripcion);
        f("Precio")->setText(QStringLiteral("75"));
        f("Descripcion")->setFocus();
        QApplication::processEvents();
        std::unique_ptr<testsupport::OtroPrograma> otro;
        if (tipo)
            otro = std::make_unique<testsupport::OtroPrograma>(dir_.file(QStringLiteral("ARTICULOS.db")), *tipo);
        Fin fin;
        cajasDeBloqueo = 0;
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
            if (otro && c.texto.contains(enUso)) {
                ++cajasDeBloqueo;
                otro->libera();
                return int(prompt::vbRetry);
            }
            fin.cajas << c.texto;
            return int(prompt::vbOK);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        fin.error = d.mError;
        fin.aceptado = d.pAceptar;
        fin.visible = d.isVisible();
        fin.proceso = d.LblProceso->text();
        fin.descripcion = f("Descripcion")->text();
        return fin;
    };
    const auto cuenta = [&](const QString& sql) { return filas(sql).value(0).toInt(); };

    // A new article.
    int bloqueos = 0;
    const Fin nuevo = graba(QStringLiteral("7790777"), QStringLiteral("MATE COCIDO"), testsupport::BloqueoAjeno::Exclusivo,
                            bloqueos);
    EXPECT_EQ(bloqueos, 1);
    EXPECT_EQ(nuevo.cajas, QStringList());
    EXPECT_FALSE(nuevo.error);
    EXPECT_TRUE(nuevo.aceptado);
    EXPECT_FALSE(nuevo.visible);
    EXPECT_EQ(nuevo.proceso, QStringLiteral("Se ha grabado correctamente el articulo ") + cod("4"));
    EXPECT_EQ(nuevo.descripcion, QString());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod("7790777") + "'"), 1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("4") + "'"), 1);

    // A stored one: as its plain save ends.
    const Fin comun = graba(QStringLiteral("7790001"), QStringLiteral("YERBA MATE 500G"), std::nullopt, bloqueos);
    ASSERT_FALSE(comun.error);
    for (const auto tipo : {testsupport::BloqueoAjeno::Exclusivo, testsupport::BloqueoAjeno::Escritura}) {
        SCOPED_TRACE(tipo == testsupport::BloqueoAjeno::Exclusivo ? "held whole" : "held for writing");
        const QString descripcion = tipo == testsupport::BloqueoAjeno::Exclusivo ? QStringLiteral("YERBA MATE 2KG")
                                                                                 : QStringLiteral("YERBA MATE 3KG");
        const Fin fin = graba(QStringLiteral("7790001"), descripcion, tipo, bloqueos);
        EXPECT_EQ(bloqueos, 1);
        EXPECT_EQ(fin.cajas, comun.cajas);
        EXPECT_EQ(fin.error, comun.error);
        EXPECT_EQ(fin.aceptado, comun.aceptado);
        EXPECT_EQ(fin.visible, comun.visible);
        EXPECT_EQ(fin.proceso, comun.proceso);
        EXPECT_EQ(fin.descripcion, comun.descripcion);
        EXPECT_EQ(filas("SELECT Descripcion FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod("7790001") + "'"),
                  QStringList{descripcion});
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("1") + "'"), 1);
    }
}

// One command at a time: while a save runs, its pumps (the reads of the
// data-access object, the code searches, the replication) let the window's
// events through. A second Grabar (F2, or the command bar's item clicked),
// Esc, F7, Enter in a field, the close box or the dialog's activation
// coming then starts nothing inside the save: the save ends as a plain one,
// nothing is asked or shown, and the article is written once. An option box
// clicked then is stored once the save has ended.
TEST_F(ArticulosTest, MientrasSeGrabaOtraOrdenNoEmpiezaDentro)
{
    const auto tecla = [](int k) {
        return [k](FrmArtAlta&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); };
    };
    const struct {
        const char* caso;
        std::function<void(FrmArtAlta&)> orden;
    } casos[] = {
        {"F2 again", tecla(Qt::Key_F2)},
        {"the command bar's Grabar clicked",
         [](FrmArtAlta& d) {
             for (int i = 0; i < d.UtilVek1->Count(); ++i)
                 if (d.UtilVek1->TagAt(i) == QLatin1String("GRABAR"))
                     QTest::mouseClick(d.UtilVek1, Qt::LeftButton, {},
                                       (d.UtilVek1->CeldaAt(i).pic.rect.center() / 15).toPoint());
         }},
        {"Esc", tecla(Qt::Key_Escape)},
        {"F7", tecla(Qt::Key_F7)},
        {"Enter in the barcode",
         [](FrmArtAlta& d) {
             d.campo(QStringLiteral("Codigo"))->setFocus();
             QTest::keyClick(d.campo(QStringLiteral("Codigo")), Qt::Key_Return);
         }},
        {"the close box", [](FrmArtAlta& d) { d.close(); }},
        // Its reads of the option boxes wait for the save's end.
        {"the dialog activated again",
         [](FrmArtAlta& d) {
             QApplication::setActiveWindow(nullptr);
             QApplication::setActiveWindow(&d);
         }},
        // What the box stores is written once the save ended.
        {"an option box clicked", [](FrmArtAlta& d) { QTest::mouseClick(d.ChkBuscarImagen, Qt::LeftButton); }},
    };
    FrmArtAlta& d = frm();
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString barra = QStringLiteral("77906%1").arg(++n);
        d.show();
        QApplication::setActiveWindow(&d);
        enter("Codigo", barra);
        f("Descripcion")->setText(QStringLiteral("ARTICULO %1").arg(n));
        f("Precio")->setText(QStringLiteral("75"));
        f("Descripcion")->setFocus();
        QApplication::processEvents();
        const int antes = filas("SELECT COUNT(*) FROM V_MA_ARTICULOS").value(0).toInt();
        // The second command comes at the first pump inside the save's
        // transaction, and does nothing there: no statement, the window
        // shown with what was typed.
        bool hecho = false;
        QTimer reloj;
        reloj.setInterval(0);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (hecho || !articulos::TransaccionArticulo::actual())
                return;
            hecho = true;
            const QStringList leido = log();
            c.orden(d);
            EXPECT_EQ(log(), leido);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("ARTICULO %1").arg(n));
        });
        reloj.start();
        {
            prompt::ScriptedPrompt sp;   // nothing may be asked or shown
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            sp.verify();
        }
        reloj.stop();
        EXPECT_TRUE(hecho);
        EXPECT_FALSE(d.mError);
        EXPECT_TRUE(d.pAceptar);
        EXPECT_FALSE(d.isVisible());
        const QString codigo = filas("SELECT IdArticulo FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod(barra) + "'").value(0);
        EXPECT_EQ(d.LblProceso->text(), QStringLiteral("Se ha grabado correctamente el articulo ") + codigo);
        EXPECT_EQ(filas("SELECT COUNT(*) FROM V_MA_ARTICULOS"), QStringList{QString::number(antes + 1)});
        EXPECT_EQ(filas("SELECT COUNT(*) FROM V_MA_PRECIOS WHERE IDARTICULO = '" + codigo + "'"), QStringList{"1"});
    }
    // The option box's state as the save left it (which clears the dialog),
    // stored once it ended.
    EXPECT_EQ(filas("SELECT VALOR FROM TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO = 'ANA' "
                    "AND NOMBRE = 'ChkBuscarImagen'"),
              QStringList{d.ChkBuscarImagen->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
}

// An article saved with its barcode and description only has no category
// and no brand. Opened again, by its barcode or by its code (F5), their
// labels show the empty caption and their description boxes stay empty; a
// change then saves with nothing asked, the article still without category
// or brand, and no save makes a row of the empty caption.
TEST_F(ArticulosTest, UnArticuloSinRubroNiMarcaCambiaSinPreguntasYSigueSinEllos)
{
    const QString codigos = QStringLiteral(
        "SELECT 'R', idRubro, Descripcion FROM V_TA_RUBROS UNION ALL SELECT 'M', idTipo, Descripcion FROM "
        "V_TA_TIPOARTICULO UNION ALL SELECT 'U', idunidad, Descripcion FROM V_TA_UNIDAD ORDER BY 1, 2");
    FrmArtAlta& d = frm();
    {
        prompt::ScriptedPrompt sp;   // nothing may be asked or shown
        enter("Codigo", "7790700");
        f("Descripcion")->setText(QStringLiteral("LAVANDINA"));
        d.Form_KeyDown(113);   // F2
        sp.verify();
    }
    ASSERT_FALSE(d.mError);
    const QString articulo =
        "SELECT Descripcion, trim(idRubro), trim(idTipo), IdUnidad FROM V_MA_ARTICULOS WHERE CodigoBarra = '"
        + cod("7790700") + "'";
    ASSERT_EQ(filas(articulo), QStringList{QStringLiteral("LAVANDINA|||UD")});
    const QStringList tablas = filas(codigos);

    QString descripcion = QStringLiteral("LAVANDINA");
    const struct {
        const char* caso;
        std::function<void()> abre;
    } casos[] = {
        {"by its barcode", [&] { enter("Codigo", "7790700"); }},
        {"by its code (F5)",
         [&] {
             f("IdArticulo")->setFocus();
             QApplication::processEvents();
             elige(descripcion);
             QTest::keyClick(f("IdArticulo"), Qt::Key_F5);
             Lib_ClsCons3::setMostrarLista({});
         }},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        d.show();
        QApplication::setActiveWindow(&d);
        c.abre();
        ASSERT_EQ(f("Descripcion")->text(), descripcion);
        for (const char* campo : {"IdRubro", "idTipo"}) {
            EXPECT_EQ(d.etiqueta(QString::fromLatin1(campo))->text(), QStringLiteral("...")) << campo;
            EXPECT_EQ(d.desc(QString::fromLatin1(campo))->text(), QString()) << campo;
        }
        descripcion = QStringLiteral("LAVANDINA %1 LITRO").arg(++n);
        f("Descripcion")->setText(descripcion);
        {
            prompt::ScriptedPrompt sp;   // nothing may be asked or shown
            d.Form_KeyDown(113);         // F2
            sp.verify();
        }
        EXPECT_FALSE(d.mError);
        EXPECT_EQ(filas(articulo), QStringList{descripcion + QStringLiteral("|||UD")});
        EXPECT_EQ(filas(codigos), tablas);
    }
}
