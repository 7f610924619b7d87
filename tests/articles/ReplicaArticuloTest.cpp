// The article dialog on the demo shop, whose saves replicate for real to its
// two points of sale and its group database: a brand description edited into
// one no brand has is announced before the save (No keeps everything as it
// was), and once saved the new brand reaches every replica with the article.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>
#include <functional>

#include "articles/FrmArtAlta.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "lookup/Lookup.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "replication/Conexiones.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

void reinicia()
{
    ReiniciaReplicacion();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    ReiniciaConsultas();
}

// Whether a transaction of the embedded engine takes the database's write
// lock when it begins (BEGIN IMMEDIATE): another program's transaction then
// waits at its own beginning for the first to end. Begun at the first write
// instead, two programs that read and then write meet each other's locks
// midway, and one of them is refused.
bool EscrituraAlEmpezar(const QString& archivo)
{
    ado::Connection& c = gDB().gCnn;
    c.BeginTrans();
    sqlite3* otra = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(archivo).constData(), &otra, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(otra, 0);
        rc = sqlite3_exec(otra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(otra, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(otra);
    c.RollbackTrans();
    return rc == SQLITE_BUSY;
}


// The small demo shop, its two points of sale and its group database, with
// the demo's user signed in on its main database.
struct TiendaDemo {
    TiendaDemo() : datadir("KELO_DATADIR", datos.path()), appdir("KELO_APPDIR", app.path())
    {
        dbschema::DemoOptions o;
        o.dataFolder = datos.path();
        o.size = QStringLiteral("small");
        o.until = QDate(2025, 6, 30);
        s = dbschema::generateDemo(o);
        replicas = {datos.file(QStringLiteral("tpv1/TPV1.db")), datos.file(QStringLiteral("tpv2/TPV2.db")), s.groupPath};
        reinicia();
        gGlobal().gClaveEquipo = QStringLiteral("PC1|ANA");
        gGlobal().gUsuarioLogeado = QString::fromLatin1(dbschema::kDemoUser);
        testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName))
            .gEsAdmin = true;
    }
    ~TiendaDemo() { reinicia(); }

    testsupport::ScratchDir datos;
    testsupport::ScratchDir app;
    testsupport::EnvScope datadir;
    testsupport::EnvScope appdir;
    dbschema::DemoSummary s;
    QStringList replicas;   // the points of sale's databases and the group's
};

// The categories, brands and units of a database.
const QString kCodigos = QStringLiteral(
    "SELECT 'R', idRubro, Descripcion FROM V_TA_RUBROS UNION ALL SELECT 'M', idTipo, Descripcion FROM "
    "V_TA_TIPOARTICULO UNION ALL SELECT 'U', idunidad, Descripcion FROM V_TA_UNIDAD ORDER BY 1, 2");

// The article dialog loaded and shown as the active window.
void muestra(FrmArtAlta& d)
{
    d.Form_Load();
    d.show();
    QApplication::setActiveWindow(&d);
    (void)QTest::qWaitForWindowActive(&d, 1000);
}
// A dialog of its own gets what `teclea` types, and Grabar (F2) saves it
// with nothing asked or shown.
void GrabaSinPreguntas(const std::function<void(FrmArtAlta&)>& teclea)
{
    FrmArtAlta d;
    muestra(d);
    teclea(d);
    prompt::ScriptedPrompt sp;
    d.CmdAlta_Click();
    sp.verify();
    EXPECT_FALSE(d.mError);
    d.Form_Unload();
}

} // namespace

TEST(ReplicaArticulo, LaMarcaNuevaSeAnunciaYLlegaConElArticuloATodasLasReplicas)
{
    TiendaDemo tienda;
    const dbschema::DemoSummary& s = tienda.s;
    const QStringList& replicas = tienda.replicas;

    // An article of brand ANDINA that has a barcode.
    const QStringList elegido = testsupport::filasDe(
        s.mainPath, QStringLiteral("SELECT a.IdArticulo, trim(a.CodigoBarra) FROM V_MA_ARTICULOS a JOIN V_TA_TIPOARTICULO t "
                                   "ON t.idTipo = a.idTipo WHERE t.Descripcion = 'ANDINA' AND trim(a.CodigoBarra) <> '' "
                                   "ORDER BY a.IdArticulo LIMIT 1"));
    ASSERT_EQ(elegido.size(), 1);
    const QString codigo = elegido.first().section(QLatin1Char('|'), 0, 0);
    const QString barra = elegido.first().section(QLatin1Char('|'), 1);
    const QString articulo =
        QStringLiteral("SELECT a.Descripcion, a.idTipo, t.Descripcion, a.idRubro, r.Descripcion, a.IdUnidad, u.Descripcion "
                       "FROM V_MA_ARTICULOS a JOIN V_TA_TIPOARTICULO t ON t.idTipo = a.idTipo JOIN V_TA_RUBROS r ON "
                       "r.idRubro = a.idRubro JOIN V_TA_UNIDAD u ON u.idunidad = a.IdUnidad WHERE a.IdArticulo = '")
        + codigo + QStringLiteral("'");
    const QString marcas = QStringLiteral("SELECT idTipo, Descripcion FROM V_TA_TIPOARTICULO ORDER BY 1");
    const QStringList antes = testsupport::filasDe(s.mainPath, articulo);
    const QStringList marcasAntes = testsupport::filasDe(s.mainPath, marcas);

    {
        FrmArtAlta d;
        muestra(d);
        QLineEdit* caja = d.campo(QStringLiteral("Codigo"));
        caja->setFocus();
        caja->setText(barra);
        QTest::keyClick(caja, Qt::Key_Return);
        ASSERT_EQ(d.desc(QStringLiteral("idTipo"))->text(), QStringLiteral("ANDINA"));
        d.desc(QStringLiteral("idTipo"))->setFocus();
        d.desc(QStringLiteral("idTipo"))->setText(QStringLiteral("ANDINA SA"));
        QStringList cajas;
        for (QLineEdit* t : d.txtfields)
            cajas << t->text();

        const QString aviso = QStringLiteral("Se creará una marca nueva llamada \"ANDINA SA\".\r\n¿Desea grabar el artículo?"
                                             "\r\n\r\nSi responde No, el artículo no se graba y los datos quedan como están.");
        const int estilo = prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2;
        {
            // No: nothing is written anywhere, the dialog keeps what it shows.
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(aviso, prompt::vbNo, estilo, QStringLiteral("Aviso al operador..."));
            d.CmdAlta_Click();
            sp.verify();
            EXPECT_FALSE(d.pAceptar);
            EXPECT_EQ(testsupport::filasDe(s.mainPath, articulo), antes);
            EXPECT_EQ(testsupport::filasDe(s.mainPath, marcas), marcasAntes);
            for (const QString& r : replicas)
                EXPECT_EQ(testsupport::filasDe(r, marcas), marcasAntes) << r.toStdString();
            QStringList ahora;
            for (QLineEdit* t : d.txtfields)
                ahora << t->text();
            EXPECT_EQ(ahora, cajas);
            EXPECT_EQ(d.desc(QStringLiteral("idTipo"))->text(), QStringLiteral("ANDINA SA"));
        }
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(aviso, prompt::vbYes, estilo, QStringLiteral("Aviso al operador..."));
            d.CmdAlta_Click();
            sp.verify();
            EXPECT_TRUE(d.pAceptar);
        }
        d.Form_Unload();
    }

    // Saved with the new brand, which every replica has with the article.
    const QStringList guardado = testsupport::filasDe(s.mainPath, articulo);
    ASSERT_EQ(guardado.size(), 1);
    const QString marcaNueva = guardado.first().section(QLatin1Char('|'), 1, 2);
    EXPECT_NE(marcaNueva.section(QLatin1Char('|'), 0, 0), antes.first().section(QLatin1Char('|'), 1, 1));
    EXPECT_EQ(marcaNueva.section(QLatin1Char('|'), 1), QStringLiteral("ANDINA SA"));
    for (const QString& r : replicas) {
        EXPECT_EQ(testsupport::filasDe(r, articulo), guardado) << r.toStdString();
        EXPECT_TRUE(testsupport::filasDe(r, marcas).contains(marcaNueva)) << r.toStdString();
    }
}

// An article typed with its barcode and description only is saved without
// category and brand. Opened again by its barcode, its category and brand
// show no description, and a change saves with nothing asked: the article
// stays without them in the shop, at both points of sale and in the group
// database, and none of them gets a category, brand or unit more.
TEST(ReplicaArticulo, UnArticuloSinRubroNiMarcaCambiaSinPreguntasEnTodasLasReplicas)
{
    TiendaDemo tienda;
    const QString barra = QStringLiteral("7791234567898");
    const QString articulo = QStringLiteral("SELECT IdArticulo, Descripcion, trim(idRubro), trim(idTipo), IdUnidad FROM "
                                            "V_MA_ARTICULOS WHERE trim(CodigoBarra) = '")
                             + barra + QStringLiteral("'");
    ASSERT_TRUE(testsupport::filasDe(tienda.s.mainPath, articulo).isEmpty());
    GrabaSinPreguntas([&](FrmArtAlta& d) {
        d.campo(QStringLiteral("Codigo"))->setText(barra);
        d.campo(QStringLiteral("Descripcion"))->setText(QStringLiteral("LIMPIADOR MULTIUSO"));
    });
    const QStringList guardado = testsupport::filasDe(tienda.s.mainPath, articulo);
    ASSERT_EQ(guardado.size(), 1);
    EXPECT_EQ(guardado.first().section(QLatin1Char('|'), 1), QStringLiteral("LIMPIADOR MULTIUSO|||UD"));
    QStringList tablas;
    for (const QString& b : QStringList{tienda.s.mainPath} + tienda.replicas)
        tablas << testsupport::filasDe(b, kCodigos).join(QLatin1Char('\n'));

    GrabaSinPreguntas([&](FrmArtAlta& d) {
        QLineEdit* caja = d.campo(QStringLiteral("Codigo"));
        caja->setFocus();
        caja->setText(barra);
        QTest::keyClick(caja, Qt::Key_Return);
        EXPECT_EQ(d.campo(QStringLiteral("Descripcion"))->text(), QStringLiteral("LIMPIADOR MULTIUSO"));
        for (const char* campo : {"IdRubro", "idTipo"}) {
            EXPECT_EQ(d.etiqueta(QString::fromLatin1(campo))->text(), QStringLiteral("...")) << campo;
            EXPECT_EQ(d.desc(QString::fromLatin1(campo))->text(), QString()) << campo;
        }
        d.campo(QStringLiteral("Descripcion"))->setText(QStringLiteral("LIMPIADOR MULTIUSO 900ML"));
    });
    const QStringList cambiado = testsupport::filasDe(tienda.s.mainPath, articulo);
    ASSERT_EQ(cambiado.size(), 1);
    EXPECT_EQ(cambiado.first().section(QLatin1Char('|'), 0, 0), guardado.first().section(QLatin1Char('|'), 0, 0));
    EXPECT_EQ(cambiado.first().section(QLatin1Char('|'), 1), QStringLiteral("LIMPIADOR MULTIUSO 900ML|||UD"));
    int i = 0;
    for (const QString& b : QStringList{tienda.s.mainPath} + tienda.replicas) {
        SCOPED_TRACE(b.toStdString());
        EXPECT_EQ(testsupport::filasDe(b, articulo), cambiado);
        EXPECT_EQ(testsupport::filasDe(b, kCodigos).join(QLatin1Char('\n')), tablas.value(i++));
    }
}

// An article whose category, brand and unit codes name no row of the shop (a
// category removed there, say; the points of sale and the group still file
// it under category 1). Opened by its barcode, its codes show no
// description; its description changed and saved (F2), nothing is asked,
// and it keeps its three codes in the shop, at both points of sale and in
// the group database, whether the description boxes beside them are blank
// or hold the labels' caption "...": no code table gains or loses a row
// anywhere (no "UD" "UNIDAD" unit, no row for the codes). A code the user
// types is what the form makes of it: one that names a row files the article
// there; one that names none asks for a description, whose new category is
// announced and made.
TEST(ReplicaArticulo, LosCodigosQueNoNombranFilaSeConservan)
{
    TiendaDemo tienda;
    const dbschema::DemoSummary& s = tienda.s;
    const QStringList bases = QStringList{s.mainPath} + tienda.replicas;
    const QStringList elegido = testsupport::filasDe(
        s.mainPath, QStringLiteral("SELECT IdArticulo, trim(CodigoBarra) FROM V_MA_ARTICULOS WHERE "
                                   "trim(CodigoBarra) <> '' ORDER BY IdArticulo LIMIT 1"));
    ASSERT_EQ(elegido.size(), 1);
    const QString codigo = elegido.first().section(QLatin1Char('|'), 0, 0);
    const QString barra = elegido.first().section(QLatin1Char('|'), 1, 1);
    const QString donde = QStringLiteral(" WHERE IdArticulo = '") + codigo + QStringLiteral("'");
    const QString articulo = QStringLiteral("SELECT Descripcion, idRubro, idTipo, IdUnidad FROM V_MA_ARTICULOS") + donde;
    const QString sinFila = QStringLiteral("SELECT count(*) FROM V_TA_RUBROS WHERE trim(idRubro) IN ('99', '77') UNION ALL "
                                           "SELECT count(*) FROM V_TA_TIPOARTICULO WHERE trim(idTipo) = '99' UNION ALL "
                                           "SELECT count(*) FROM V_TA_UNIDAD WHERE trim(idunidad) = 'ZZ'");
    ASSERT_EQ(testsupport::filasDe(s.mainPath, sinFila), (QStringList{"0", "0", "0"}));
    testsupport::ejecutaSqlite(
        s.mainPath, {QStringLiteral("UPDATE V_MA_ARTICULOS SET idRubro = '  99', idTipo = '  99', IdUnidad = 'ZZ'") + donde});
    for (const QString& r : tienda.replicas) {
        testsupport::ejecutaSqlite(
            r, {QStringLiteral("DELETE FROM V_MA_ARTICULOS") + donde,
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, CodigoBarra, Descripcion, idRubro, idTipo, "
                               "IdUnidad) VALUES ('%1', '%2', 'ARTICULO VIEJO', '   1', '   1', 'UN')")
                    .arg(codigo, gUtiles().FormatoCodigo(barra, 25))});
    }
    QStringList tablas;
    for (const QString& b : bases)
        tablas << testsupport::filasDe(b, kCodigos).join(QLatin1Char('\n'));
    // The dialog with the article loaded by its barcode.
    const auto carga = [&](FrmArtAlta& d) {
        QLineEdit* caja = d.campo(QStringLiteral("Codigo"));
        caja->setFocus();
        caja->setText(barra);
        QTest::keyClick(caja, Qt::Key_Return);
    };

    for (const QString& caption : {QString(), QStringLiteral("...")}) {
        SCOPED_TRACE(caption.toStdString());
        const QString descripcion = QStringLiteral("ARTICULO CAMBIADO") + caption;
        GrabaSinPreguntas([&](FrmArtAlta& d) {
            carga(d);
            for (const char* campo : {"IdRubro", "idTipo", "IdUnidad"}) {
                EXPECT_EQ(d.desc(QString::fromLatin1(campo))->text(), QString()) << campo;
                d.desc(QString::fromLatin1(campo))->setText(caption);
            }
            EXPECT_EQ(d.campo(QStringLiteral("IdRubro"))->text().trimmed(), QStringLiteral("99"));
            EXPECT_EQ(d.campo(QStringLiteral("IdUnidad"))->text().trimmed(), QStringLiteral("ZZ"));
            d.campo(QStringLiteral("Descripcion"))->setText(descripcion);
        });
        int i = 0;
        for (const QString& b : bases) {
            SCOPED_TRACE(b.toStdString());
            EXPECT_EQ(testsupport::filasDe(b, articulo), QStringList{descripcion + QStringLiteral("|  99|  99|ZZ")});
            EXPECT_EQ(testsupport::filasDe(b, kCodigos).join(QLatin1Char('\n')), tablas.value(i++));
        }
    }

    // The brand typed as a code that names a row: the article goes there,
    // nothing asked; category and unit keep their codes.
    GrabaSinPreguntas([&](FrmArtAlta& d) {
        carga(d);
        QLineEdit* marca = d.campo(QStringLiteral("idTipo"));
        marca->setFocus();
        marca->setText(QStringLiteral("2"));
        QTest::keyClick(marca, Qt::Key_Return);
        EXPECT_EQ(d.desc(QStringLiteral("idTipo"))->text(), QStringLiteral("DON ALFREDO"));
    });
    for (const QString& b : bases)
        EXPECT_EQ(testsupport::filasDe(b, articulo), QStringList{QStringLiteral("ARTICULO CAMBIADO...|  99|   2|ZZ")})
            << b.toStdString();

    // The category typed as a code that names no row: the form asks for its
    // description, and the category of that description is announced, made
    // and sent with the article; the typed code names nothing still.
    {
        FrmArtAlta d;
        muestra(d);
        carga(d);
        QLineEdit* rubro = d.campo(QStringLiteral("IdRubro"));
        rubro->setFocus();
        rubro->setText(QStringLiteral("77"));
        QTest::keyClick(rubro, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.desc(QStringLiteral("IdRubro")));
        d.desc(QStringLiteral("IdRubro"))->setText(QStringLiteral("RUBRO SETENTA"));
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Se creará un rubro nuevo llamado \"RUBRO SETENTA\".\r\n¿Desea grabar el artículo?"
                                       "\r\n\r\nSi responde No, el artículo no se graba y los datos quedan como están."),
                        prompt::vbYes, prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2,
                        QStringLiteral("Aviso al operador..."));
        d.CmdAlta_Click();
        EXPECT_TRUE(sp.verify());
        EXPECT_FALSE(d.mError);
        d.Form_Unload();
    }
    const QString enRubro = QStringLiteral("SELECT r.Descripcion, a.idTipo, a.IdUnidad FROM V_MA_ARTICULOS a JOIN "
                                           "V_TA_RUBROS r ON r.idRubro = a.idRubro WHERE a.IdArticulo = '")
                            + codigo + QStringLiteral("'");
    for (const QString& b : bases) {
        SCOPED_TRACE(b.toStdString());
        EXPECT_EQ(testsupport::filasDe(b, enRubro), QStringList{QStringLiteral("RUBRO SETENTA|   2|ZZ")});
        EXPECT_EQ(testsupport::filasDe(b, sinFila), (QStringList{"0", "0", "0"}));
    }
}

// Two article programs (processes of their own) save a new article each on
// one shop at the same moment, their points of sale and group database
// shared: the second waits its turn at each database instead of being
// refused. Both end saved, with nothing shown, each article once under a
// code of its own, and both reach every replica.
TEST(ReplicaArticulo, DosProgramasGrabanALaVezYCadaArticuloLlegaATodasLasReplicas)
{
    const auto descripcion = [](int programa) { return QStringLiteral("ARTICULO DEL PROGRAMA %1").arg(programa); };
    const auto barra = [](int programa) { return QStringLiteral("779123400%1").arg(programa); };
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        testsupport::ScratchDir app;
        testsupport::EnvScope datadir("KELO_DATADIR", qEnvironmentVariable("KELO_PRUEBA_DATOS"));
        testsupport::EnvScope appdir("KELO_APPDIR", app.path());
        reinicia();
        gGlobal().gClaveEquipo = QStringLiteral("PC%1|ANA").arg(hijo);
        gGlobal().gUsuarioLogeado = QString::fromLatin1(dbschema::kDemoUser);
        testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName)).gEsAdmin =
            true;
        {
            FrmArtAlta d;
            muestra(d);
            d.campo(QStringLiteral("Codigo"))->setText(barra(hijo));
            d.campo(QStringLiteral("Descripcion"))->setText(descripcion(hijo));
            d.campo(QStringLiteral("Precio"))->setText(QStringLiteral("120"));
            d.campo(QStringLiteral("Descripcion"))->setFocus();
            QApplication::processEvents();
            testsupport::Largada();
            prompt::ScriptedPrompt sp;   // nothing may be asked or shown
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            sp.verify();
            EXPECT_FALSE(d.mError);
            EXPECT_TRUE(d.pAceptar);
            d.Form_Unload();
        }
        reinicia();
        return;
    }

    testsupport::ScratchDir datos;
    dbschema::DemoOptions o;
    o.dataFolder = datos.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    const dbschema::DemoSummary s = dbschema::generateDemo(o);
    {
        testsupport::EnvScope datadir("KELO_DATADIR", datos.path());
        reinicia();
        testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName));
        const bool enTurno = EscrituraAlEmpezar(s.mainPath);
        reinicia();
        if (!enTurno)
            GTEST_SKIP() << "the embedded engine takes the write lock at a transaction's first write, not at its "
                            "beginning: two programs saving at once cannot wait their turn";
    }
    testsupport::CorreEnHijos(2, {{QStringLiteral("KELO_PRUEBA_DATOS"), datos.path()}});

    const QString articulos = QStringLiteral("SELECT IdArticulo, trim(CodigoBarra), Descripcion FROM V_MA_ARTICULOS "
                                             "WHERE Descripcion LIKE 'ARTICULO DEL PROGRAMA %' ORDER BY Descripcion");
    const QStringList guardados = testsupport::filasDe(s.mainPath, articulos);
    ASSERT_EQ(guardados.size(), 2) << guardados.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(guardados.at(i).section(QLatin1Char('|'), 1), barra(i) + QLatin1Char('|') + descripcion(i));
    }
    EXPECT_NE(guardados.at(0).section(QLatin1Char('|'), 0, 0), guardados.at(1).section(QLatin1Char('|'), 0, 0));
    for (const QString& r :
         {datos.file(QStringLiteral("tpv1/TPV1.db")), datos.file(QStringLiteral("tpv2/TPV2.db")), s.groupPath})
        EXPECT_EQ(testsupport::filasDe(r, articulos), guardados) << r.toStdString();
}
