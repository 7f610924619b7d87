/*
 * Prepares the surroundings of a dialog test: scratch folders behind two environment variables,
 * reset singletons, a seeded SQLite file and the gDB() connection to it. Tests change rows with
 * ejecuta() or config(), which address the database by its file path, while filas() and the log
 * helpers look at the connection of gDB(). The dialog is built by the first call of frm(),
 * directly or through f(), so a test can alter settings before Form_Load runs. TearDown() then
 * undoes the setup, starting with the dialog.
 */
#include "ArticulosFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "db/sqlite/DbSchema.h"
#include "support/db/BaseEmbebida.h"
#include "lookup/ListaConsultaModelo.h"
#include "lookup/Lookup.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"

void ArticulosTest::SetUp()
{
    // The variables are set before the singletons are reset and the database is opened, so
    // whatever is built from here on reads the scratch folders.
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    ReiniciaConsultas();
    // The list handler is static and outlasts a test object, so one installed by elige() in an
    // earlier test has to be dropped here.
    Lib_ClsCons3::setMostrarLista({});
    gGlobal().gClaveEquipo = QStringLiteral("PC1|ANA");
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    gGlobal().gCantidadDecimales = QStringLiteral("2");

    dbschema::createDatabase(dir_.file(QStringLiteral("ARTICULOS.db")), dbschema::Kind::Main);
    const QString a = QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idTipo, idRubro, "
                                     "CodigoBarra, CuentaProveedor, CodigoArtProveedor, Costo, precio1, TasaIVA, "
                                     "Exento, RutaImagen) VALUES ");
    // Expected values in the tests hang on these rows. Article 1 costs 100 and has its own price
    // 130 but 140 in list 1, so the two sources can be told apart. Article 2 has VAT 0 and a
    // stored picture path. Article 3 has cost 0, no type and no barcode. Type, category and list
    // codes are stored right-aligned in four characters.
    ejecuta({
        a + "('" + cod("1") + "', 'YERBA MATE 1KG', 'UN', '   1', '   1', '" + cod("7790001")
            + "', 'P001', 'YM-1', 100, 130, 21, 0, NULL)",
        a + "('" + cod("2") + "', 'ACEITE GIRASOL', 'LT', '   2', '   2', '" + cod("7790002")
            + "', 'P001', 'AC-2', 80, 90, 0, 0, 'x.jpg')",
        a + "('" + cod("3") + "', 'QUESO', 'KG', NULL, '   3', NULL, NULL, NULL, 0, 50, 10.5, 1, NULL)",
        "INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDAD'), ('LT', 'LITRO'), ('KG', 'KILO')",
        "INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   1', 'TARAGUI'), ('   2', 'NATURA')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion, pesable) VALUES ('   1', 'ALMACEN', 0), ('   2', 'ACEITES', 0), "
        "('   3', 'FIAMBRERIA', 1)",
        "INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   1', 'MOSTRADOR', 'V')",
        "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, PRECIO1) VALUES ('" + cod("1")
            + "', '   1', 'V', 140)",
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, TipoVista, CodigoOpcional) VALUES "
        "('P001', 'MOLINOS SA', 'P', 'PR', 'MOL'), ('C001', 'CLIENTE UNO', 'C', 'CL', NULL), "
        "('V001', 'VENDEDOR', 'V', 'VE', NULL)",
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('PIVA', 'DATOS', '21'), "
        "('PIVAREC', 'DATOS', '10,5'), ('Mirb_ListaPR', 'DATOS', '   1')",
    });

    testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("ARTICULOS"), QStringLiteral("KELO")).gEsAdmin = true;
}

void ArticulosTest::TearDown()
{
    // The dialog goes first, while the connection and globals it works with still exist.
    frm_.reset();
    Lib_ClsCons3::setMostrarLista({});
    ReiniciaConsultas();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    appdir_.reset();
    datadir_.reset();
}

// Gives a code the form in which the seed stores it; a query or expectation built from a bare "1"
// would not match the article's row.
QString ArticulosTest::cod(const QString& c, int ancho) { return gUtiles().FormatoCodigo(c, ancho); }

void ArticulosTest::ejecuta(const QStringList& sql)
{
    testsupport::ejecutaSqlite(dir_.file(QStringLiteral("ARTICULOS.db")), sql);
}

QStringList ArticulosTest::filas(const QString& sql) { return testsupport::filasDe(gDB().gCnn, sql); }

// Deleting first leaves one row for the key whether or not SetUp() had seeded it. Both literals go
// into a single arg() call, so a "%2" inside the key is not taken for a placeholder.
void ArticulosTest::config(const QString& clave, const QString& valor)
{
    using testsupport::literalSql;
    ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + literalSql(clave),
             QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES (%1, 'DATOS', %2)")
                 .arg(literalSql(clave), literalSql(valor))});
}

QStringList ArticulosTest::sentencias(const QString& inicio) const { return testsupport::empiezanCon(log(), inicio); }

bool ArticulosTest::buscaTrasLeerOpciones() const
{
    // The read index is overwritten at each match and the search index is kept from the first.
    // Reads at 0 and 1 with a search at 2 give true; a read at 0, a search at 1 and another read
    // at 2 give false. A missing search stays at -1 and fails the comparison.
    const QStringList l = log();
    int ultimaLectura = -1, busqueda = -1;
    for (int i = 0; i < l.size(); ++i) {
        if (l.at(i).contains(QLatin1String("TA_CONFIG_FORM"), Qt::CaseInsensitive))
            ultimaLectura = i;
        if (busqueda < 0 && l.at(i).contains(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive))
            busqueda = i;
    }
    return ultimaLectura >= 0 && busqueda > ultimaLectura;
}

FrmArtAlta& ArticulosTest::frm()
{
    if (!frm_) {
        frm_ = std::make_unique<FrmArtAlta>();
        frm_->Form_Load();
        frm_->show();
        QApplication::setActiveWindow(frm_.get());
        (void)QTest::qWaitForWindowActive(frm_.get(), 1000);
        QApplication::processEvents();
    }
    return *frm_;
}

void ArticulosTest::enter(const QString& dataField, const QString& texto)
{
    QLineEdit* t = f(dataField);
    t->setFocus();
    QApplication::processEvents();
    // setText() replaces the content in one go and does not emit textEdited, unlike the key clicks
    // of tipea(); the Return key is the one real keystroke here.
    t->setText(texto);
    QTest::keyClick(t, Qt::Key_Return);
}

void ArticulosTest::entrada(bool guardado)
{
    // Starting from inicializa() lets a test call this repeatedly on the same dialog. In the
    // new-article branch no Enter is sent, so the barcode is put in without that key's handling.
    frm().inicializa();
    if (guardado) {
        enter(QStringLiteral("Codigo"), QStringLiteral("7790001"));
        EXPECT_EQ(f(QStringLiteral("Descripcion"))->text(), QStringLiteral("YERBA MATE 1KG"));
    } else {
        f(QStringLiteral("Codigo"))->setText(QStringLiteral("7790555"));
        f(QStringLiteral("Descripcion"))->setText(QStringLiteral("GALLETITAS DE AGUA"));
    }
}

void ArticulosTest::tipea(const QString& dataField, const QString& texto)
{
    QLineEdit* t = f(dataField);
    t->setFocus();
    QApplication::processEvents();
    // With the old text selected, the first key replaces it. An empty text sends no key and leaves
    // the old content in place.
    t->selectAll();
    QTest::keyClicks(t, texto);
}

void ArticulosTest::elige(const QString& texto)
{
    // The text is captured by value because the handler runs after elige() has returned. Rows are
    // loaded before the search. The loop does not stop at a match, so the last matching row wins,
    // and without a match the dialog is accepted with the selection it already had.
    Lib_ClsCons3::setMostrarLista([texto](Lib_FrmCons3& d) {
        d.Load();
        for (int r = 0; r < d.Lista()->CantidadFilas(); ++r)
            for (int c = 0; c < 4; ++c)
                if (d.Lista()->Texto(r, c) == texto)
                    d.SeleccionaFila(r);
        d.CmdAceptar_Click();
    });
}
