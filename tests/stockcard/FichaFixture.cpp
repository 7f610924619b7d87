/*
 * Gives each test its own data folder and SQLite database, then fills them with rows by direct
 * SQL. SetUp points KELO_DATADIR at the folder and creates the schema, so it has to come before
 * any insert, and TearDown restores the environment. The shared objects are reset at both ends
 * because they outlive a single test. On top of that base, a test adds the group database or the
 * movements it needs, and opens the connection with abre(). conFacturaElegida works through the
 * form itself and relies on the rows from cargaMovimientos.
 */
#include "FichaFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTreeView>

#include "db/sqlite/DbSchema.h"
#include "support/db/BaseEmbebida.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/Config.h"
#include "lookup/Lib_ClsCons3.h"
#include "stockcard/FrmTarsel.h"

// Pads on the left, so cod("7", 4) gives three blanks and a 7. Text already longer than ancho
// comes back whole, since rightJustified cuts only when told to.
QString cod(const QString& c, int ancho)
{
    return c.rightJustified(ancho, QLatin1Char(' '));
}

void FichaTest::SetUp()
{
    // Has to be read before the next line overwrites the variable; TearDown restores from this
    // copy.
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaConsultas();
    dbschema::createDatabase(dir_.file(QStringLiteral("KELO.db")), dbschema::Kind::Main);
    // Matches the ANA row inserted below, an administrator who sees amounts. JUAN has both flags
    // the other way round, for tests that switch user.
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    ejecutaKelo({
        "INSERT INTO TA_USUARIOS (NOMBRE, Administrador, StockOcultaImportes) VALUES ('ANA', 1, 0)",
        "INSERT INTO TA_USUARIOS (NOMBRE, Administrador, StockOcultaImportes) VALUES ('JUAN', 0, 1)",
    });
}

void FichaTest::TearDown()
{
    // The shared objects are reset while the variable still names the scratch folder. dir_ is a
    // member, so it outlives this method.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    ReiniciaConsultas();
    qputenv("KELO_DATADIR", datadirAnterior_);
}

void FichaTest::ejecuta(const QString& archivo, const QStringList& sql)
{
    testsupport::ejecutaSqlite(dir_.file(archivo), sql);
}

void FichaTest::creaGrupo(const QStringList& sql)
{
    // SQLite creates a missing database file but not a missing directory, so the folder comes
    // first.
    QDir().mkpath(dir_.file(QStringLiteral("grupo")));
    dbschema::createDatabase(dir_.file(QStringLiteral("grupo/GRUPO.db")), dbschema::Kind::Group);
    ejecuta(QStringLiteral("grupo/GRUPO.db"), sql);
    // GRP_Server and GRP_Base together name the file created above: sub-folder grupo, then GRUPO
    // without its extension. The doubled backslash is a single one in the stored value.
    ejecutaKelo({
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('Toma_stockDepositoEspecial', 'DATOS', '9')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRP_Server', 'DATOS', '(sqlite)\\grupo')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRP_Base', 'DATOS', 'GRUPO')",
    });
}

DB_Dll& FichaTest::abre()
{
    DB_Dll& db = testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO"));
    // Set directly on the shared object, not derived from the Administrador column.
    db.gEsAdmin = true;
    return db;
}

QStringList FichaTest::logSin(const QString& prefijo) const
{
    QStringList r;
    for (const QString& s : log())
        if (!s.startsWith(prefijo))
            r << s;
    return r;
}

void FichaTest::cargaMovimientos()
{
    // Keys are compared as text, so article and movement rows must carry the same 25-character
    // padding.
    const QString a7 = cod("7", 25);
    const QString a8 = cod("8", 25);
    // Without the cancelled line, CANTIDADUD of article 7 adds up to 10 - 3 - 2 + 12 + 1.5 = 18.5
    // in warehouse 1 and 2 in warehouse 2; CANTIDAD gives 6 and 2. The cancelled -100 is large
    // enough to show at once if a sum includes it. The transfer is two rows with one document
    // number, each naming the other's warehouse as its destination.
    ejecutaKelo({
        "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   1', 'CENTRAL')",
        "INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   2', 'SUCURSAL')",
        "INSERT INTO V_TA_MOTIVOSTOCK (IdMotivoStock, Descripcion) VALUES ('   1', 'VENTA')",
        "INSERT INTO V_TA_MOTIVOSTOCK (IdMotivoStock, Descripcion) VALUES ('   5', 'TRANSFERENCIA')",
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('P001', 'DISTRIBUIDORA NORTE S.A.', 'P')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, CuentaProveedor) VALUES ('" + a7
            + "', 'YERBA 1KG', 'UN', 'P001')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + a8 + "', 'AZUCAR', 'KG')",
        // article 7: one entry before the date, then exits, a transfer, a cancelled line, a box, a zero line
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "PRECIOVENTA, NROLOTE, CUENTAPROVEEDOR, UNEGOCIO, IDMOTIVOSTOCK, ANULADO) VALUES ('" + a7
            + "', '   1', '2024-12-20 00:00:00', 'RM', '0001000000011', 10, 10, 'UN', 100.5, 'L1', 'P001', '   1', "
              "NULL, 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "PRECIOVENTA, NROLOTE, UNEGOCIO, IDMOTIVOSTOCK, TC_ORIGEN, IDCOMPROBANTE_ORIGEN, ANULADO) VALUES ('" + a7
            + "', '   1', '2025-01-10 00:00:00', 'FC', '000200000123B', -3, -3, 'UN', 250, 'L1', '   1', '   1', "
              "'NP', '0002000000045', 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, ANULADO) VALUES ('" + a7
            + "', '   1', '2025-01-12 10:00:00', 'TR', '0001000000007', -2, -2, 'UN', '   5', '   2', 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, ANULADO) VALUES ('" + a7
            + "', '   2', '2025-01-12 11:00:00', 'TR', '0001000000007', 2, 2, 'UN', '   5', '   1', 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "ANULADO) VALUES ('" + a7 + "', '   1', '2025-01-15 00:00:00', 'FC', '000200000130B', -100, -100, 'UN', 1)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "PRECIOVENTA, CANT_BL, ANULADO) VALUES ('" + a7
            + "', '   1', '2025-01-20 00:00:00', 'FP', '000300000009A', 1, 12, 'cj', 1200, 1, 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "NROLOTE, ANULADO) VALUES ('" + a7 + "', '   1', '2025-01-25 00:00:00', 'AJ', '0001000000002', 0, 1.5, 'un', "
                                             "'L2', 0)",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD, "
        "ANULADO) VALUES ('" + a8 + "', '   1', '2025-01-11 00:00:00', 'FC', '000200000124B', -4, -4, 'KG', 0)",
    });
}

// Returns void because ASSERT_EQ and FAIL need it. A failure here ends this function only, and the
// calling test goes on unless it checks for it.
void conFacturaElegida(FrmTarsel& f)
{
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("");
    // Setting text from code is not a user's edit, so the validation is called by hand before the
    // search.
    f.ValidarCampo(f.txtfields[0]);
    f.CmdBuscar_Click();
    QAbstractItemModel* m = f.ListView1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        // Column 1 holds the document type and column 2 its number. Article 7 also has a cancelled
        // FC, 000200000130B, so the assertion below makes sure the first one listed is the sale.
        if (m->index(r, 1).data().toString() == "FC") {
            f.ListView1->setCurrentIndex(m->index(r, 0));
            ASSERT_EQ(m->index(r, 2).data().toString(), "000200000123B");
            return;
        }
    }
    FAIL() << "no invoice on the card";
}
