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

#include "articles/FrmArtAlta.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "lookup/Lookup.h"
#include "platform/prompt/ScriptedPrompt.h"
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

} // namespace

TEST(ReplicaArticulo, LaMarcaNuevaSeAnunciaYLlegaConElArticuloATodasLasReplicas)
{
    testsupport::ScratchDir datos;
    testsupport::ScratchDir app;
    testsupport::EnvScope datadir("KELO_DATADIR", datos.path());
    testsupport::EnvScope appdir("KELO_APPDIR", app.path());
    dbschema::DemoOptions o;
    o.dataFolder = datos.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    const dbschema::DemoSummary s = dbschema::generateDemo(o);
    const QStringList replicas = {datos.file(QStringLiteral("tpv1/TPV1.db")), datos.file(QStringLiteral("tpv2/TPV2.db")),
                                  s.groupPath};
    reinicia();
    gGlobal().gClaveEquipo = QStringLiteral("PC1|ANA");
    gGlobal().gUsuarioLogeado = QString::fromLatin1(dbschema::kDemoUser);
    testsupport::abreGDB(QString::fromLatin1(dbschema::kDemoServer), QString::fromLatin1(dbschema::kDemoDbName)).gEsAdmin = true;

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
        d.Form_Load();
        d.show();
        QApplication::setActiveWindow(&d);
        (void)QTest::qWaitForWindowActive(&d, 1000);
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
    reinicia();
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
            d.Form_Load();
            d.show();
            QApplication::setActiveWindow(&d);
            (void)QTest::qWaitForWindowActive(&d, 1000);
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
