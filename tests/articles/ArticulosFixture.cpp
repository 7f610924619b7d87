#include "ArticulosFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "lookup/Lookup.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"

void ArticulosTest::SetUp()
{
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    ReiniciaConsultas();
    Lib_ClsCons3::setMostrarLista({});
    gGlobal().gClaveEquipo = QStringLiteral("PC1|ANA");
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    gGlobal().gCantidadDecimales = QStringLiteral("2");

    dbschema::createDatabase(dir_.file(QStringLiteral("ARTICULOS.db")), dbschema::Kind::Main);
    const QString a = QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idTipo, idRubro, "
                                     "CodigoBarra, CuentaProveedor, CodigoArtProveedor, Costo, precio1, TasaIVA, "
                                     "Exento, RutaImagen) VALUES ");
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

    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(sqlite)");
    db.gDBName = QStringLiteral("ARTICULOS");
    db.gUsuario = QStringLiteral("KELO");
    db.gUserPassWord = QStringLiteral("KELO");
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    EXPECT_TRUE(db.gOpenFlag);
    db.gEsAdmin = true;
    db.gCnn.clearStatementLog();
}

void ArticulosTest::TearDown()
{
    frm_.reset();
    Lib_ClsCons3::setMostrarLista({});
    ReiniciaConsultas();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaMenuExes();
    appdir_.reset();
    datadir_.reset();
}

QString ArticulosTest::cod(const QString& c, int ancho) { return gUtiles().FormatoCodigo(c, ancho); }

void ArticulosTest::ejecuta(const QStringList& sql)
{
    sqlite3* db = dbschema::openDatabase(dir_.file(QStringLiteral("ARTICULOS.db")), false);
    for (const QString& s : sql)
        dbschema::exec(db, s);
    sqlite3_close(db);
}

QStringList ArticulosTest::filas(const QString& sql)
{
    ado::Recordset rs;
    rs.Open(sql, gDB().gCnn);
    QStringList r;
    while (!rs.Eof()) {
        QStringList c;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            c << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        r << c.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return r;
}

void ArticulosTest::config(const QString& clave, const QString& valor)
{
    ejecuta({QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '") + clave + QStringLiteral("'"),
             QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('") + clave
                 + QStringLiteral("', 'DATOS', '") + valor + QStringLiteral("')")});
}

QStringList ArticulosTest::sentencias(const QString& inicio) const
{
    QStringList r;
    for (const QString& s : log())
        if (s.startsWith(inicio, Qt::CaseInsensitive))
            r << s;
    return r;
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
    t->setText(texto);
    QTest::keyClick(t, Qt::Key_Return);
}
