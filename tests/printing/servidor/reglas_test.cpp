// One rule for what a print prints, on both roads: the embedded engine (the
// voucher's rows built apart and copied into the shop) and the road SQL
// Server takes (the whole build in the shop, ComoServidor.h). Under each rule
// of the shop's print tables, for an invoice of one item, one of two items
// and a receipt, the rows the print is left with are those the shop's table
// holds at the end of the build, as the build in the shop leaves them, or the
// print is told once, naming the table, that a rule of it did not keep its
// rows ("Una regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de
// esta impresión.", OK alone, nothing written); and the two roads agree,
// row for row and box for box. Each road works on its own copy of one shop.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>
#include <sqlite3.h>

#include "ComoServidor.h"
#include "DosCaminos.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "support/db/VistaDeImpresion.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

const QString kClave = QStringLiteral("CAJA1|ANA");
const QString kOtro = QStringLiteral("OTRO|EQUIPO");
const QString kFrase = QStringLiteral("Una regla de la tabla %1 cambió o no guardó renglones de esta impresión.");

// The documents printed: an invoice of one item, one of two, a receipt of
// three entries (three print rows).
struct Documento {
    const char* que;
    QString tc, id;
    bool recibo = false;
    std::int32_t copias = 1;   // a receipt's
};
const Documento kDocumentos[] = {
    {"invoice of one item", QStringLiteral("FC"), QStringLiteral("000100001234A")},
    {"invoice of two items", QStringLiteral("FC"), QStringLiteral("000100001235A")},
    {"receipt", QStringLiteral("CB"), QStringLiteral("000100000010X"), true},
};

// What a print left: whether the builder says it was written, the boxes
// (style and text), the key's print rows (every column but the ID, in ID
// order) and its picture rows.
struct Resultado {
    bool escrito = false;
    QStringList cajas, filas, imagenes;
    bool operator==(const Resultado&) const = default;
};

void PrintTo(const Resultado& r, std::ostream* os)
{
    *os << (r.escrito ? "written" : "not written") << "\n  boxes: " << r.cajas.join(QStringLiteral("\n         ")).toStdString()
        << "\n  rows: " << r.filas.join(QStringLiteral("\n        ")).toStdString()
        << "\n  pictures: " << r.imagenes.join(QStringLiteral("\n            ")).toStdString();
}

// A rule of the shop: the statements that make it and those that take it away.
struct Regla {
    const char* que;
    QStringList pone, quita;
};

// The print table's columns but its ID.
const QStringList kColumnas = testsupport::ColumnasDeImpresion();

// A view in place of the print table, written through by INSTEAD OF
// triggers, as a shop may put one; `mas`, columns of its own after the
// table's.
Regla vista(const char* que = "the print table a view written through by INSTEAD OF triggers", const QString& mas = QString())
{
    return {que, testsupport::PoneVistaDeImpresion(mas), testsupport::QuitaVistaDeImpresion()};
}

// A trigger of the shop named "regla".
Regla disparador(const char* que, const QString& cuerpo)
{
    return {que, {QStringLiteral("CREATE TRIGGER regla ") + cuerpo}, {QStringLiteral("DROP TRIGGER regla")}};
}

// An audit trigger of the print table that writes a table with an identity
// of its own, as shops put on a server: the server's last identity is then
// the audit row's, never the print row's. (Its numbers start far from the
// print rows'.)
Regla auditoria()
{
    return {"an audit trigger writing a table with an identity",
            {QStringLiteral("CREATE TABLE AUDITORIA (ID INTEGER PRIMARY KEY AUTOINCREMENT, TABLA TEXT, FILA INTEGER)"),
             QStringLiteral("INSERT INTO AUDITORIA (ID, TABLA, FILA) VALUES (1000, '', 0)"),
             QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE BEGIN INSERT INTO AUDITORIA (TABLA, FILA) VALUES "
                            "('AUX_MV_CPTE', NEW.ID); END")},
            {QStringLiteral("DROP TRIGGER regla"), QStringLiteral("DROP TABLE AUDITORIA")}};
}

// The third row of the key written (two of the key's rows are in the table
// as it is inserted).
const QString kTercera = QStringLiteral("(SELECT count(*) FROM AUX_MV_CPTE WHERE USUARIO = NEW.USUARIO) = 2 ");
const QString kTerceraTras = QStringLiteral("(SELECT count(*) FROM AUX_MV_CPTE WHERE USUARIO = NEW.USUARIO) = 3 ");

class ReglasEnAmbosCaminos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        plantilla_ = dir_.file(QStringLiteral("plantilla.db"));
        generador::creaTienda(plantilla_);
        QDir().mkpath(dir_.file(QStringLiteral("demo")));
        datadir_.emplace("KELO_DATADIR", dir_.path());
        temp_.emplace("TEMP", dir_.path());
    }
    void TearDown() override
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        temp_.reset();
        datadir_.reset();
    }

    // The shop as it was made, opened as the shared gDB; on the server's road
    // behind its face.
    void abre(bool servidor)
    {
        ReiniciaInstanciasDB();
        const QString base = dir_.file(QStringLiteral("demo/DEMO.db"));
        QFile::remove(base);
        ASSERT_TRUE(QFile::copy(plantilla_, base));
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = kClave;
        gGlobal().gCantidadDecimales = QStringLiteral("2");
        cara_ = servidor ? &servidortest::PoneComoServidor() : nullptr;
        ASSERT_EQ(impresion::ArmadoAparte::corresponde(), !servidor);
    }
    static void tienda(const QStringList& sentencias)
    {
        for (const QString& s : sentencias)
            ado::ConnectionAccess::of(gDB().gCnn).engine->executeBound(s, {});
    }
    static ado::RowSet lee(const QString& sql, const QVariantList& valores = {})
    {
        return ado::ConnectionAccess::of(gDB().gCnn).engine->executeBound(sql, valores).rows;
    }
    // Each row as its values joined by "|", the columns named `menos` left out;
    // bytes as their length and digest.
    static QStringList comoTexto(const ado::RowSet& r, const QStringList& menos)
    {
        QStringList filas;
        for (qsizetype i = 0; i < r.rowCount(); ++i) {
            QStringList valores;
            for (qsizetype c = 0; c < r.columns.size(); ++c) {
                if (menos.contains(r.columns.at(c).name, Qt::CaseInsensitive))
                    continue;
                const QVariant v = r.cell(i, c);
                if (v.isNull())
                    valores << QStringLiteral("NULL");
                else if (v.typeId() == QMetaType::QByteArray)
                    valores << QStringLiteral("%1 bytes %2")
                                   .arg(v.toByteArray().size())
                                   .arg(QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex()));
                else
                    valores << v.toString();
            }
            filas << valores.join(QLatin1Char('|'));
        }
        return filas;
    }
    // The document printed as the printing road asks for it, each box
    // answered OK when it is a notice and `respuesta` otherwise.
    static Resultado imprime(const Documento& d, int respuesta = prompt::vbIgnore)
    {
        Resultado r;
        {
            Usuario usuario([&](const Usuario::Caja& c) {
                r.cajas << QString::number(c.estilo) + QLatin1Char('|') + c.texto;
                return (c.estilo & 7) == prompt::vbOKOnly ? int(prompt::vbOK) : respuesta;
            });
            testsupport::CajasEnTransaccion vigia;
            if (d.recibo) {
                QString tc = d.tc, s = d.id.left(4), n = d.id.mid(4, 8), l = d.id.mid(12), cuenta;
                QStringList formulas{QString()};
                std::int32_t copias = d.copias, items = -1;
                r.escrito = GeneraAuxiliarRecibo_PagoCobranza(tc, s, n, l, cuenta, formulas, copias, items);
            } else {
                r.escrito = GeneraAuxiliarComprobantes(d.tc, d.id.left(4), d.id.mid(4, 8), d.id.mid(12), QStringLiteral("0"), 3);
            }
            EXPECT_EQ(vigia.abiertas, 0);
        }
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        // (A view's clock, read at each read, is no row's.)
        r.filas = comoTexto(lee(QStringLiteral("SELECT * FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 ORDER BY ID"), {kClave}),
                            {QStringLiteral("ID"), QStringLiteral("MOMENTO")});
        r.imagenes = comoTexto(lee(QStringLiteral("SELECT * FROM main.AUX_MV_CPTEQR WHERE Usuario = ?1 ORDER BY rowid"), {kClave}), {});
        return r;
    }
    // The document printed on one road under the rule: an earlier print's
    // row on the workstation first, the rule set, the print; then, the rule
    // taken away, the print again into `despues` when given.
    Resultado corre(bool servidor, const Documento& d, const Regla& regla, Resultado* despues = nullptr)
    {
        abre(servidor);
        tienda({QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) VALUES ('%1', 'NC', "
                               "'000900000001A', 'IN', 'Anterior')")
                    .arg(kClave)});
        anterior_ = comoTexto(lee(QStringLiteral("SELECT * FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 ORDER BY ID"), {kClave}),
                              {QStringLiteral("ID")});
        tienda(regla.pone);
        const Resultado r = imprime(d);
        if (despues) {
            tienda(regla.quita);
            *despues = imprime(d);
        }
        return r;
    }

    testsupport::ScratchDir dir_;
    QString plantilla_;
    QStringList anterior_;   // the earlier print's row, as the last road's shop held it
    servidortest::ComoServidor* cara_ = nullptr;   // the server's face, on its road
    std::optional<testsupport::EnvScope> datadir_, temp_;
};

// What the print under a rule is left with.
enum class Queda {
    Impreso,           // the rows the shop's table holds, written
    Dicho,             // the table's sentence (AUX_MV_CPTE), nothing written
    DichoImagenes,     // the same sentence naming AUX_MV_CPTEQR
};

} // namespace

TEST_F(ReglasEnAmbosCaminos, EachRulePrintsTheShopsRowsOrIsToldOnBothRoadsAlike)
{
    // Each document's print with no rule: what the rows of a whole print are.
    QList<Resultado> enteros;
    for (const Documento& d : kDocumentos) {
        SCOPED_TRACE(d.que);
        const Regla ninguna{"none", {}, {}};
        const Resultado interno = corre(false, d, ninguna), servidor = corre(true, d, ninguna);
        ASSERT_TRUE(interno.escrito);
        ASSERT_TRUE(interno.cajas.isEmpty()) << interno.cajas.join(QLatin1Char('\n')).toStdString();
        ASSERT_GE(interno.filas.size(), 3);
        EXPECT_EQ(interno, servidor);
        enteros << interno;
    }
    const auto todas = [](const QStringList& filas, const QString& parte) {
        return !filas.isEmpty() && std::all_of(filas.begin(), filas.end(), [&](const QString& f) { return f.contains(parte); });
    };
    const auto ninguna = [](const QStringList& filas, const QString& parte) {
        return std::none_of(filas.begin(), filas.end(), [&](const QString& f) { return f.contains(parte); });
    };
    // Rows with one more column, empty.
    const auto conNulo = [](const QStringList& filas) {
        QStringList l;
        for (const QString& f : filas)
            l << f + QStringLiteral("|NULL");
        return l;
    };
    struct Caso {
        Regla regla;
        Queda voucher, recibo;
        // What the rows the print left show of the rule (null: nothing to check).
        std::function<bool(const Documento&, const Resultado&)> muestra;
    };
    // A column with a foreign key added to a print table (every value NULL):
    // the rows as they are, with the new column empty; the shop's parent
    // table is never looked for among the temporary ones.
    const auto claveAjena = [&](const char* que, const QString& tabla) {
        const bool imagenes = tabla == QLatin1String("AUX_MV_CPTEQR");
        return Caso{{que,
                     {QStringLiteral("CREATE TABLE TIPOS_CPTE (TC TEXT PRIMARY KEY)"),
                      QStringLiteral("ALTER TABLE %1 ADD COLUMN TCREF TEXT REFERENCES TIPOS_CPTE (TC)").arg(tabla)},
                     {}},
                    Queda::Impreso,
                    Queda::Impreso,
                    [&, imagenes](const Documento& d, const Resultado& r) {
                        const Resultado& entero = enteros.at(&d - kDocumentos);
                        return r.cajas.isEmpty() && r.filas == (imagenes ? entero.filas : conNulo(entero.filas))
                               && r.imagenes == (imagenes ? conNulo(entero.imagenes) : entero.imagenes);
                    }};
    };
    const Caso casos[] = {
        {disparador("the third row passed over", QStringLiteral("BEFORE INSERT ON AUX_MV_CPTE WHEN ") + kTercera
                                                      + QStringLiteral("BEGIN SELECT RAISE(IGNORE); END")),
         Queda::Dicho, Queda::Dicho, nullptr},
        {disparador("the third row deleted once inserted", QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN ") + kTerceraTras
                                                               + QStringLiteral("BEGIN DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID; END")),
         Queda::Dicho, Queda::Dicho, nullptr},
        {disparador("each row written twice",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, "
                                   "IDCOMPLEMENTO, TIPO) VALUES (NEW.USUARIO, NEW.TC, NEW.IDCOMPROBANTE, NEW.IDCOMPLEMENTO, 'ZZ'); END")),
         Queda::Dicho, Queda::Dicho, nullptr},
        {disparador("the third row moved to another workstation",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN ") + kTerceraTras
                        + QStringLiteral("BEGIN UPDATE AUX_MV_CPTE SET USUARIO = '%1' WHERE ID = NEW.ID; END").arg(kOtro)),
         Queda::Dicho, Queda::Dicho, nullptr},
        {{"an audit stamp",
          {QStringLiteral("ALTER TABLE AUX_MV_CPTE ADD COLUMN SELLO TEXT"),
           QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET SELLO = 'auditado ' || "
                          "strftime('%Y', 'now') WHERE ID = NEW.ID; END")},
          {QStringLiteral("DROP TRIGGER regla"), QStringLiteral("ALTER TABLE AUX_MV_CPTE DROP COLUMN SELLO")}},
         Queda::Impreso, Queda::Impreso,
         [&](const Documento&, const Resultado& r) { return todas(r.filas, QStringLiteral("|auditado ")); }},
        {disparador("COLUMNA17 set to IMPRESO",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET COLUMNA17 = 'IMPRESO' WHERE ID = NEW.ID; "
                                   "END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento&, const Resultado& r) { return todas(r.filas, QStringLiteral("|IMPRESO|")); }},
        {disparador("the quantity set after an update",
                    QStringLiteral("AFTER UPDATE ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN UPDATE AUX_MV_CPTE SET COLUMNA4 = '99' WHERE "
                                   "ID = NEW.ID AND COLUMNA4 <> '99'; END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             return d.recibo || (r.filas.filter(QStringLiteral("|IN|")).size() == r.filas.filter(QStringLiteral("|99|")).size());
         }},
        {disparador("the amount in words passed over on its update",
                    QStringLiteral("BEFORE UPDATE OF IMPORTEENLETRAS ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) { return d.recibo || ninguna(r.filas, QStringLiteral("Pesos")); }},
        {{"a partial unique index",
          {QStringLiteral("CREATE UNIQUE INDEX regla ON AUX_MV_CPTE (USUARIO) WHERE TIPO = 'IN' AND IMPORTEENLETRAS IS NOT NULL")},
          {QStringLiteral("DROP INDEX regla")}},
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             if (d.id != QLatin1String("000100001235A"))
                 return r.cajas.isEmpty();
             // Both items, neither with the amount in words: its update asked once, Ignorar.
             return r.cajas.size() == 1 && r.filas.filter(QStringLiteral("|IN|")).size() == 2 && ninguna(r.filas, QStringLiteral("Pesos"));
         }},
        {{"a unique index",
          {QStringLiteral("CREATE UNIQUE INDEX regla ON AUX_MV_CPTE (USUARIO, TIPO, IMPORTEENLETRAS)")},
          {QStringLiteral("DROP INDEX regla")}},
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             return d.recibo || (r.cajas.size() == 1 && ninguna(r.filas, QStringLiteral("Pesos")));
         }},
        {disparador("the picture row passed over", QStringLiteral("BEFORE INSERT ON AUX_MV_CPTEQR BEGIN SELECT RAISE(IGNORE); END")),
         Queda::DichoImagenes, Queda::Impreso, nullptr},
        {disparador("the picture row changed",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTEQR BEGIN UPDATE AUX_MV_CPTEQR SET muestra_logo = 'XX' WHERE rowid = "
                                   "NEW.rowid; END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) { return d.recibo || todas(r.imagenes, QStringLiteral("|XX|")); }},
        {disparador("a trigger that writes nothing", QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN 0 BEGIN SELECT 1; END")),
         Queda::Impreso, Queda::Impreso, nullptr},
        {auditoria(), Queda::Impreso, Queda::Impreso, nullptr},
        {vista(), Queda::Impreso, Queda::Impreso, nullptr},
        // A view with a column computed as it is read: the print reads the
        // rows it built, whatever the clock says at each read.
        {vista("the print table a view with a clock", QStringLiteral(", strftime('%H:%M:%f', 'now') AS MOMENTO")), Queda::Impreso,
         Queda::Impreso, nullptr},
        // The picture table a view (no ID of its own) written through by
        // INSTEAD OF triggers: its rows are written, never numbered.
        {{"the picture table a view written through by INSTEAD OF triggers",
          {QStringLiteral("ALTER TABLE AUX_MV_CPTEQR RENAME TO AUX_MV_CPTEQR_BASE"),
           QStringLiteral("CREATE VIEW AUX_MV_CPTEQR AS SELECT * FROM AUX_MV_CPTEQR_BASE"),
           QStringLiteral("CREATE TRIGGER regla_alta INSTEAD OF INSERT ON AUX_MV_CPTEQR BEGIN INSERT INTO AUX_MV_CPTEQR_BASE (Usuario, "
                          "TC, IdComprobante, muestra_logo, QR_AFIP, IMG_AFIP, LOGO_EMPRESA) VALUES (NEW.Usuario, NEW.TC, "
                          "NEW.IdComprobante, NEW.muestra_logo, NEW.QR_AFIP, NEW.IMG_AFIP, NEW.LOGO_EMPRESA); END"),
           QStringLiteral("CREATE TRIGGER regla_baja INSTEAD OF DELETE ON AUX_MV_CPTEQR BEGIN DELETE FROM AUX_MV_CPTEQR_BASE WHERE "
                          "Usuario IS OLD.Usuario AND TC IS OLD.TC AND IdComprobante IS OLD.IdComprobante; END")},
          {QStringLiteral("DROP VIEW AUX_MV_CPTEQR"), QStringLiteral("ALTER TABLE AUX_MV_CPTEQR_BASE RENAME TO AUX_MV_CPTEQR")}},
         Queda::Impreso, Queda::Impreso, nullptr},
        // A CHECK the second item breaks: asked once (Ignorar), the box
        // naming the table on both roads, though the copy writes the shop's
        // table beside its twin and the twin's own triggers.
        {{"a CHECK the second item breaks",
          {QStringLiteral("ALTER TABLE AUX_MV_CPTE ADD COLUMN CK1 TEXT CHECK (COLUMNA2 IS NULL OR COLUMNA2 <> 'Item 2')")},
          {}},
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             if (d.id != QLatin1String("000100001235A"))
                 return r.cajas.isEmpty();
             return r.cajas.size() == 1
                    && r.cajas.first().endsWith(QStringLiteral("La instrucción INSERT entró en conflicto con la restricción CHECK "
                                                              "\"COLUMNA2 IS NULL OR COLUMNA2 <> 'Item 2'\". El conflicto se "
                                                              "produjo en la tabla 'AUX_MV_CPTE'."));
         }},
        // The same refusal met at two steps, from rules of two tables: asked
        // once (Ignorar), the second step gone on without as well.
        {{"the same refusal from the picture table and the print table",
          {QStringLiteral("CREATE TRIGGER regla_1 AFTER INSERT ON AUX_MV_CPTEQR BEGIN SELECT RAISE(FAIL, 'Esta tienda no acepta el "
                          "renglón'); END"),
           QStringLiteral("CREATE TRIGGER regla_2 AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = '' BEGIN SELECT RAISE(ABORT, 'Esta "
                          "tienda no acepta el renglón'); END")},
          {QStringLiteral("DROP TRIGGER regla_1"), QStringLiteral("DROP TRIGGER regla_2")}},
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) { return d.recibo || r.cajas.size() == 1; }},
        claveAjena("a foreign key on the print table", QStringLiteral("AUX_MV_CPTE")),
        claveAjena("a foreign key on the picture table", QStringLiteral("AUX_MV_CPTEQR")),
        // Every change of the print rows refused: asked once (Ignorar), and
        // the other steps that change them gone on without as well.
        {disparador("every change refused",
                    QStringLiteral("BEFORE UPDATE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'No se cambian los renglones'); END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             return r.escrito && (d.recibo ? r.cajas.size() <= 1 : r.cajas.size() == 1)
                    && std::all_of(r.cajas.begin(), r.cajas.end(),
                                   [](const QString& c) { return c.endsWith(QLatin1String("No se cambian los renglones")); });
         }},
        // A rule of the picture table that changes the print rows: it meets
        // the key's rows the build in the shop has written when it writes the
        // picture (none of the items yet).
        {disparador("the items marked as the picture row is written",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTEQR BEGIN UPDATE AUX_MV_CPTE SET COLUMNA2 = COLUMNA2 || ' (QR)' WHERE "
                                   "USUARIO = NEW.Usuario AND TIPO = 'IN'; END")),
         Queda::Impreso, Queda::Impreso,
         [&](const Documento& d, const Resultado& r) {
             return r.cajas.isEmpty() && r.filas == enteros.at(&d - kDocumentos).filas;
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regla.que);
        for (qsizetype k = 0; k < std::size(kDocumentos); ++k) {
            const Documento& d = kDocumentos[k];
            SCOPED_TRACE(d.que);
            // A rule nothing takes away (a column added with a foreign key
            // cannot be dropped) is not printed without.
            const bool vuelve = !c.regla.quita.isEmpty();
            Resultado despuesInterno, despuesServidor;
            const Resultado interno = corre(false, d, c.regla, vuelve ? &despuesInterno : nullptr);
            const Resultado servidor = corre(true, d, c.regla, vuelve ? &despuesServidor : nullptr);
            // The two roads alike.
            EXPECT_EQ(interno, servidor);
            // With the rule gone, the print whole again.
            if (vuelve) {
                EXPECT_EQ(despuesInterno, enteros.at(k));
                EXPECT_EQ(despuesServidor, enteros.at(k));
            }
            const Queda queda = d.recibo ? c.recibo : c.voucher;
            if (queda == Queda::Impreso) {
                EXPECT_TRUE(interno.escrito);
                if (c.muestra)
                    EXPECT_TRUE(c.muestra(d, interno)) << ::testing::PrintToString(interno);
                else
                    EXPECT_EQ(interno, enteros.at(k));
                continue;
            }
            const QString tabla = queda == Queda::Dicho ? QStringLiteral("AUX_MV_CPTE") : QStringLiteral("AUX_MV_CPTEQR");
            EXPECT_FALSE(interno.escrito);
            ASSERT_EQ(interno.cajas.size(), 1) << ::testing::PrintToString(interno);
            EXPECT_TRUE(interno.cajas.first().startsWith(QString::number(prompt::vbOKOnly + prompt::vbCritical) + QLatin1Char('|')));
            EXPECT_TRUE(interno.cajas.first().endsWith(kFrase.arg(tabla))) << interno.cajas.first().toStdString();
            // Nothing written: the earlier print's row, and no picture.
            ASSERT_EQ(anterior_.size(), 1);
            EXPECT_EQ(interno.filas, anterior_);
            EXPECT_TRUE(interno.imagenes.isEmpty());
        }
    }
}

// The server's face answers the identities as the server does, under an
// audit trigger that writes a table with an identity: SCOPE_IDENTITY() the
// batch's own insert's (none in a batch of its own), @@IDENTITY the last of
// any table, the trigger's; an OUTPUT without INTO refused on the table.
TEST_F(ReglasEnAmbosCaminos, TheServersFaceAnswersItsIdentitiesAsTheServer)
{
    abre(true);
    tienda(auditoria().pone);
    ado::Engine& e = *ado::ConnectionAccess::of(gDB().gCnn).engine;
    const auto valores = [&](const QString& lote) {
        QStringList v;
        const QVector<ado::StatementResult> r = e.execute(lote, -1);
        const ado::RowSet& filas = r.constLast().rows;
        for (int c = 0; c < filas.columns.size(); ++c)
            v << (filas.cell(0, c).isNull() ? QStringLiteral("NULL") : QString::number(filas.cell(0, c).toLongLong()));
        return v;
    };
    const QStringList r = valores(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, TIPO) VALUES ('X', 'FC', 'IN'); "
                                                 "SELECT SCOPE_IDENTITY(), @@IDENTITY"));
    const QString fila = QString::number(lee(QStringLiteral("SELECT max(ID) FROM main.AUX_MV_CPTE")).cell(0, 0).toLongLong());
    EXPECT_EQ(r, (QStringList{fila, QStringLiteral("1001")}));
    EXPECT_EQ(valores(QStringLiteral("SELECT SCOPE_IDENTITY(), @@IDENTITY")), (QStringList{QStringLiteral("NULL"), QStringLiteral("1001")}));
    EXPECT_EQ(e.lastInsertRowId(), 1001);
    const vb::ErrInfo salida = [&] {
        try {
            e.execute(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO) OUTPUT INSERTED.ID VALUES ('X')"), -1);
        } catch (const vb::VbError& error) {
            return error.info();
        }
        return vb::ErrInfo{};
    }();
    EXPECT_EQ(salida.NativeError, 334);
}

// Under an audit trigger that writes a table with an identity, the server
// prints the invoice (its header's observation with an apostrophe, which
// reaches its row through the recordset, found by the row's number) and the
// receipt as the embedded engine does. What reaches the server: each
// statement that writes a print row reads the number its own insert gave
// in the same batch, and no batch asks for an identity by itself.
TEST_F(ReglasEnAmbosCaminos, ARowsNumberComesBackWithItsInsert)
{
    const QString lectura = QStringLiteral("\r\nSELECT SCOPE_IDENTITY()");
    Regla regla = auditoria();
    regla.pone.prepend(QStringLiteral("INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion) VALUES "
                                      "('FC', '000100001235A', 0, 'EN', 'Entregar a O''Brien')"));
    for (const Documento& d : {kDocumentos[1], kDocumentos[2]}) {
        SCOPED_TRACE(d.que);
        const Resultado interno = corre(false, d, regla);
        const Resultado servidor = corre(true, d, regla);
        EXPECT_TRUE(servidor.escrito);
        EXPECT_TRUE(servidor.cajas.isEmpty()) << ::testing::PrintToString(servidor);
        EXPECT_EQ(interno, servidor);
        // The header's text, on every row of the invoice.
        if (!d.recibo)
            EXPECT_EQ(servidor.filas.filter(QStringLiteral("|Entregar a O'Brien|")).size(), servidor.filas.size())
                << ::testing::PrintToString(servidor);
        // Each print row audited: the trigger ran for every one.
        const ado::RowSet auditadas = lee(QStringLiteral("SELECT count(*) FROM AUDITORIA WHERE FILA > 0"));
        ASSERT_NE(cara_, nullptr);
        qsizetype conLectura = 0;
        for (const QString& lote : std::as_const(cara_->recibidas)) {
            EXPECT_FALSE(lote.contains(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive)) << lote.toStdString();
            if (lote.endsWith(lectura)) {
                ++conLectura;
                EXPECT_TRUE(lote.contains(QLatin1String("INSERT INTO"), Qt::CaseInsensitive)) << lote.toStdString();
            } else {
                EXPECT_FALSE(lote.contains(QLatin1String("SCOPE_IDENTITY"), Qt::CaseInsensitive)) << lote.toStdString();
            }
        }
        EXPECT_EQ(conLectura, auditadas.cell(0, 0).toLongLong());
        EXPECT_EQ(servidor.filas.size(), auditadas.cell(0, 0).toLongLong());
    }
}

// A build that keeps the workstation's rows (NoBorrar) counts those it found
// as its own: the rows kept and the rows added are the shop's, with no box,
// alike on both roads; a rule that writes each new row twice is still told.
TEST_F(ReglasEnAmbosCaminos, ABuildThatKeepsTheRowsCountsThemAsItsOwn)
{
    const Documento& uno = kDocumentos[0];
    const Documento& dos = kDocumentos[1];
    const auto agrega = [&](bool servidor, const QStringList& regla) {
        abre(servidor);
        Resultado r = imprime(uno);
        EXPECT_TRUE(r.escrito);
        tienda(regla);
        {
            Usuario usuario([&](const Usuario::Caja& c) {
                r.cajas << QString::number(c.estilo) + QLatin1Char('|') + c.texto;
                return int(prompt::vbOK);
            });
            QString tc = dos.tc;
            r.escrito = GeneraAuxiliarComprobantes(tc, dos.id.left(4), dos.id.mid(4, 8), dos.id.mid(12), QStringLiteral("0"), 3,
                                                   QString(), QString(), QString(), QString(), QString(), QString(), QString(), true);
        }
        r.filas = comoTexto(lee(QStringLiteral("SELECT * FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 ORDER BY ID"), {kClave}),
                            {QStringLiteral("ID")});
        return r;
    };
    const Resultado interno = agrega(false, {}), servidor = agrega(true, {});
    EXPECT_TRUE(interno.escrito);
    EXPECT_TRUE(interno.cajas.isEmpty()) << ::testing::PrintToString(interno);
    EXPECT_EQ(interno.filas.filter(QStringLiteral("000100001234A")).size() + interno.filas.filter(QStringLiteral("000100001235A")).size(),
              interno.filas.size());
    EXPECT_FALSE(interno.filas.filter(QStringLiteral("000100001234A")).isEmpty());
    EXPECT_FALSE(interno.filas.filter(QStringLiteral("000100001235A")).isEmpty());
    EXPECT_EQ(interno.filas, servidor.filas);
    EXPECT_EQ(interno.escrito, servidor.escrito);

    const QStringList dosVeces{QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO <> 'ZZ' BEGIN INSERT "
                                              "INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO) VALUES (NEW.USUARIO, "
                                              "NEW.TC, NEW.IDCOMPROBANTE, NEW.IDCOMPLEMENTO, 'ZZ'); END")};
    for (const bool enServidor : {false, true}) {
        SCOPED_TRACE(enServidor ? "server" : "embedded");
        const Resultado r = agrega(enServidor, dosVeces);
        EXPECT_FALSE(r.escrito);
        ASSERT_EQ(r.cajas.size(), 1);
        EXPECT_TRUE(r.cajas.first().endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTE")))) << r.cajas.first().toStdString();
        // Only the first voucher's rows, as the first print left them.
        EXPECT_TRUE(r.filas.filter(QStringLiteral("000100001235A")).isEmpty());
    }
}

// Rules that keep the number of the key's rows and still change which rows
// they are: each row the build wrote is under the key once at the end and no
// other row is, recognised by the number the shop gave it, on both roads
// alike, or the print is told once with the table's sentence and nothing is
// written. Invoices of one, two and seven items, and a receipt.
TEST_F(ReglasEnAmbosCaminos, RowsAreRecognisedByTheirNumbersNotCounted)
{
    const Documento documentos[] = {
        kDocumentos[0],
        kDocumentos[1],
        {"invoice of seven items", QStringLiteral("FC"), QStringLiteral("000100001236A")},
        kDocumentos[2],
        // Its second copy is written by one statement, the first copy's rows again.
        {"receipt of two copies", QStringLiteral("CB"), QStringLiteral("000100000010X"), true, 2},
    };
    QStringList nuevos;
    for (const QString& c : kColumnas)
        nuevos << QStringLiteral("NEW.") + c;
    // The rows of another workstation a rule brings under the key: an item
    // of an invoice and a payment line of a receipt.
    const QString ajenas = QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2, COLUMNA4) "
                                          "VALUES ('%1', 'FC', '000100001234A', 0, 'IN', 'Ajeno', '1'), ('%1', 'CB', '000100000010X', 0, "
                                          "'1', 'Ajeno', 'TARJETA VISA A COBRAR')")
                               .arg(kOtro);
    // The key's first item or line row written (an invoice's 'IN', a receipt's '1').
    const QString primera = QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO = '%1' AND NEW.TIPO IN ('IN', '1') AND EXISTS "
                                           "(SELECT 1 FROM AUX_MV_CPTE WHERE USUARIO = '%2' AND TIPO = NEW.TIPO AND COLUMNA2 = 'Ajeno') ")
                                .arg(kClave, kOtro);
    // The key's `borrada`-th row written deleted and its `doble`-th written
    // twice: the count of the key's rows kept. Where the print table is a
    // view, the rule is its table's (the row its trigger writes through).
    // (A document of fewer rows than the row it deletes is not met by it.)
    QHash<QString, qsizetype> filasQueCuenta;
    const auto cuenta = [&](const char* que, int borrada, int doble, bool enVista) {
        filasQueCuenta.insert(QString::fromLatin1(que), borrada);
        Regla r{que,
                {QStringLiteral("CREATE TABLE regla_vistas (fila INTEGER)"),
                 QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO = '%1' BEGIN INSERT INTO "
                                "regla_vistas VALUES (NEW.ID); DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID AND (SELECT count(*) FROM "
                                "regla_vistas) = %4; INSERT INTO AUX_MV_CPTE (%2) SELECT %3 WHERE (SELECT count(*) FROM "
                                "regla_vistas) = %5; END")
                     .arg(kClave, kColumnas.join(QStringLiteral(", ")), nuevos.join(QStringLiteral(", ")))
                     .arg(borrada)
                     .arg(doble)},
                {QStringLiteral("DROP TRIGGER regla"), QStringLiteral("DROP TABLE regla_vistas")}};
        if (enVista) {
            // (One with a clock, read at each read: the copy's road.)
            const Regla v = borrada == 3 ? vista("", QStringLiteral(", strftime('%H:%M:%f', 'now') AS MOMENTO")) : vista();
            r.pone << v.pone;
            r.quita = v.quita + r.quita;
        }
        return r;
    };
    const Regla reglas[] = {
        cuenta("the third row deleted and the fifth written twice", 3, 5, false),
        // (Both in a receipt's second copy.)
        cuenta("the fourth row deleted and the sixth written twice", 4, 6, false),
        cuenta("the print table a view with a clock, the third row deleted and the fifth written twice", 3, 5, true),
        cuenta("the print table a view, the fourth row deleted and the sixth written twice", 4, 6, true),
        {"the item moved to another workstation and that one's row brought in, keeping its number",
         {ajenas, QStringLiteral("CREATE TRIGGER regla ") + primera
                      + QStringLiteral("BEGIN UPDATE AUX_MV_CPTE SET USUARIO = '%1' WHERE USUARIO = '%2' AND TIPO = NEW.TIPO AND "
                                       "COLUMNA2 = 'Ajeno'; UPDATE AUX_MV_CPTE SET USUARIO = '%2' WHERE ID = NEW.ID; END")
                            .arg(kClave, kOtro)},
         {QStringLiteral("DROP TRIGGER regla")}},
        {"the item moved to another workstation and that one's row brought in under a new number",
         {ajenas, QStringLiteral("CREATE TRIGGER regla ") + primera
                      + QStringLiteral("BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2, "
                                       "COLUMNA4) SELECT '%1', TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2, COLUMNA4 FROM "
                                       "AUX_MV_CPTE WHERE USUARIO = '%2' AND TIPO = NEW.TIPO AND COLUMNA2 = 'Ajeno'; DELETE FROM "
                                       "AUX_MV_CPTE WHERE USUARIO = '%2' AND TIPO = NEW.TIPO AND COLUMNA2 = 'Ajeno'; UPDATE "
                                       "AUX_MV_CPTE SET USUARIO = '%2' WHERE ID = NEW.ID; END")
                            .arg(kClave, kOtro)},
         {QStringLiteral("DROP TRIGGER regla")}},
    };
    for (const Regla& regla : reglas) {
        SCOPED_TRACE(regla.que);
        for (const Documento& d : documentos) {
            SCOPED_TRACE(d.que);
            const Resultado entero = corre(false, d, Regla{"none", {}, {}});
            ASSERT_TRUE(entero.escrito);
            if (entero.filas.size() < filasQueCuenta.value(QString::fromLatin1(regla.que)))
                continue;
            for (const bool servidor : {false, true}) {
                SCOPED_TRACE(servidor ? "server's road" : "embedded road");
                Resultado despues;
                const Resultado r = corre(servidor, d, regla, &despues);
                EXPECT_FALSE(r.escrito);
                ASSERT_EQ(r.cajas.size(), 1) << ::testing::PrintToString(r);
                EXPECT_TRUE(r.cajas.first().startsWith(QString::number(prompt::vbOKOnly + prompt::vbCritical) + QLatin1Char('|')));
                EXPECT_TRUE(r.cajas.first().endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTE")))) << r.cajas.first().toStdString();
                // Nothing written: the earlier print's row alone, no picture.
                EXPECT_EQ(r.filas, anterior_);
                EXPECT_TRUE(r.imagenes.isEmpty());
                // With the rule gone, the print whole again.
                EXPECT_EQ(despues, entero);
            }
        }
    }
}

// A receipt's further copy is the first copy's rows again, written as one
// statement would write them on either road (one statement a row where the
// engine cannot tell a statement's rows, a view's or a server's): a rule that
// refuses one of its rows leaves none of that copy, answered Ignorar, the
// first copy whole and the box once, alike on both roads; with the print
// table a view as well.
TEST_F(ReglasEnAmbosCaminos, AReceiptsFurtherCopyIsWrittenWholeOrNotAtAll)
{
    const Documento recibo{"receipt of two copies", QStringLiteral("CB"), QStringLiteral("000100000010X"), true, 2};
    const Resultado entero = corre(false, recibo, Regla{"none", {}, {}});
    ASSERT_TRUE(entero.escrito);
    ASSERT_EQ(entero.filas.size(), 6);
    // The second copy's second row (the key's fifth) refused.
    const auto quinta = [](const char* que, const QString& momento, const QString& como) {
        return Regla{que,
                     {QStringLiteral("CREATE TABLE regla_vistas (fila INTEGER)"),
                      QStringLiteral("CREATE TRIGGER regla %1 INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO = '%2' BEGIN INSERT INTO "
                                     "regla_vistas VALUES (1); SELECT RAISE(%3, 'Esta tienda no acepta el renglón') WHERE (SELECT "
                                     "count(*) FROM regla_vistas) = 5; END")
                          .arg(momento, kClave, como)},
                     {QStringLiteral("DROP TRIGGER regla"), QStringLiteral("DROP TABLE regla_vistas")}};
    };
    const Regla reglas[] = {quinta("refused before it is written", QStringLiteral("BEFORE"), QStringLiteral("ABORT")),
                            quinta("refused once written, the statement not undone", QStringLiteral("AFTER"), QStringLiteral("FAIL"))};
    for (const Regla& regla : reglas) {
        for (const bool enVista : {false, true}) {
            Regla r = regla;
            if (enVista) {
                const Regla v = vista();
                r.pone << v.pone;
                r.quita = v.quita + r.quita;
            }
            SCOPED_TRACE(std::string(regla.que) + (enVista ? ", the print table a view" : ""));
            for (const bool servidor : {false, true}) {
                SCOPED_TRACE(servidor ? "server's road" : "embedded road");
                const Resultado hecho = corre(servidor, recibo, r);
                EXPECT_TRUE(hecho.escrito);
                ASSERT_EQ(hecho.cajas.size(), 1) << ::testing::PrintToString(hecho);
                EXPECT_TRUE(hecho.cajas.first().endsWith(QStringLiteral("Esta tienda no acepta el renglón")))
                    << hecho.cajas.first().toStdString();
                // The first copy's rows alone (the count the rule keeps counts
                // the refused attempt's rows as well: none of them stayed).
                EXPECT_EQ(hecho.filas, entero.filas.mid(0, 3)) << ::testing::PrintToString(hecho);
            }
        }
    }
}

// Dispatch rows are written once per text of a voucher, as the server
// compares texts ("if not exists ... INSERT"); the build recognises the rows
// it wrote by their numbers, never by Qt's case folding of the texts. On the
// server's road, under a collation that ignores accents (here a rule of the
// shop's table that passes over a dispatch row whose text equals another's
// but for its accents, as the server's "if not exists" does), two lots whose
// texts differ in an accent alone print one dispatch row, with no box. And a
// build that keeps the workstation's rows (NoBorrar) recognises the kept rows
// by their numbers: building the same voucher again after them writes no
// dispatch row of a text already there, and nothing is blamed on a rule.
TEST_F(ReglasEnAmbosCaminos, DispatchRowsAreRecognisedByTheirNumbersNotByQtsCaseFolding)
{
    const QString id = QStringLiteral("000100001237A");
    abre(true);
    const auto sinAcentos = [](const char* c) {
        return QStringLiteral("replace(replace(%1, 'á', 'a'), 'Á', 'A')").arg(QLatin1String(c));
    };
    tienda({QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE) VALUES "
                           "('FC', '%1', 0, '0001', '00001237', 'A', '2024-05-02 00:00:00', 20)")
                .arg(id),
            QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, CANTIDAD, "
                           "IMPORTE, TOTAL, NRO_LOTE, NRO_SERIE) VALUES ('FC', '%1', 0, 'A1', 'Item 1', 1, 10, 10, 'Lote a', '1'), "
                           "('FC', '%1', 0, 'A2', 'Item 2', 1, 10, 10, 'Lote á', '1')")
                .arg(id),
            QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('Lote a', '', ''), ('Lote á', '', '')"),
            QStringLiteral("CREATE TRIGGER regla BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'XX' AND EXISTS (SELECT 1 FROM AUX_MV_CPTE "
                           "WHERE USUARIO = NEW.USUARIO AND TC = NEW.TC AND IDCOMPROBANTE = NEW.IDCOMPROBANTE AND TIPO = 'XX' AND %1 = "
                           "%2) BEGIN SELECT RAISE(IGNORE); END")
                .arg(sinAcentos("SECCION"), sinAcentos("NEW.SECCION"))});
    QStringList cajas;
    const auto arma = [&](bool noBorrar) {
        Usuario usuario([&](const Usuario::Caja& c) {
            cajas << QString::number(c.estilo) + QLatin1Char('|') + c.texto;
            return int(prompt::vbOK);
        });
        QString tc = QStringLiteral("FC");
        return GeneraAuxiliarComprobantes(tc, id.left(4), id.mid(4, 8), id.mid(12), QStringLiteral("0"), 3, QString(), QString(),
                                          QString(), QString(), QString(), QString(), QString(), noBorrar);
    };
    const auto filas = [&](const char* tipo) {
        QStringList f;
        const ado::RowSet r = lee(QStringLiteral("SELECT COLUMNA2, SECCION FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 AND TIPO = ?2 "
                                                 "ORDER BY ID"),
                                  {kClave, QLatin1String(tipo)});
        for (qsizetype i = 0; i < r.rowCount(); ++i)
            f << r.cell(i, 0).toString() + QLatin1Char('|') + r.cell(i, 1).toString();
        return f;
    };
    EXPECT_TRUE(arma(false));
    EXPECT_TRUE(cajas.isEmpty()) << cajas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filas("IN"), (QStringList{"Item 1|", "Item 2|"}));
    EXPECT_EQ(filas("XX"), QStringList{"|Lote a -  Orig."});
    // The same voucher again, after the rows kept.
    EXPECT_TRUE(arma(true));
    EXPECT_TRUE(cajas.isEmpty()) << cajas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filas("IN"), (QStringList{"Item 1|", "Item 2|", "Item 1|", "Item 2|"}));
    EXPECT_EQ(filas("XX"), QStringList{"|Lote a -  Orig."});
}

// A rule that moves a print row to another complement of its voucher once
// inserted takes it out of the print's selection (and out of the reach of
// the build's later statements, which find the rows by the key's columns):
// told on both roads alike, the embedded engine's build made in the shop as
// the server's is. A rule that changes other columns keeps the build apart.
TEST_F(ReglasEnAmbosCaminos, ARowMovedToAnotherComplementIsToldOnBothRoads)
{
    const Regla reglas[] = {
        disparador("moved by its key's complement",
                   QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN UPDATE AUX_MV_CPTE SET IDCOMPLEMENTO = "
                                  "NEW.IDCOMPLEMENTO + 7 WHERE ID = NEW.ID; END")),
        disparador("moved, names quoted",
                   QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN UPDATE OR IGNORE \"Aux_Mv_Cpte\" SET "
                                  "(\"IdComplemento\") = (7) WHERE ID = NEW.ID; END")),
    };
    for (const Regla& regla : reglas) {
        SCOPED_TRACE(regla.que);
        for (const Documento& d : kDocumentos) {
            SCOPED_TRACE(d.que);
            const Resultado interno = corre(false, d, regla), servidor = corre(true, d, regla);
            EXPECT_EQ(interno, servidor);
            // (A receipt has no 'IN' row.)
            EXPECT_EQ(interno.escrito, d.recibo);
            if (d.recibo)
                continue;
            ASSERT_EQ(interno.cajas.size(), 1) << ::testing::PrintToString(interno);
            EXPECT_TRUE(interno.cajas.first().endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTE"))));
            EXPECT_EQ(interno.filas, anterior_);
        }
    }
    // Which rules are read as moving rows.
    const struct {
        const char* cuerpo;
        bool mueve;
    } casos[] = {
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET IDCOMPLEMENTO = 7 WHERE ID = NEW.ID; END", true},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET USUARIO = 'OTRO' WHERE ID = NEW.ID; END", true},
        {"AFTER INSERT ON regla_otra BEGIN UPDATE OR REPLACE aux_mv_cpte SET TC = 'NC'; END", true},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET COLUMNA2 = 'x' WHERE IDCOMPLEMENTO = 0 AND ID = NEW.ID; END", false},
        {"AFTER UPDATE OF IDCOMPLEMENTO ON AUX_MV_CPTE BEGIN UPDATE regla_otra SET IDCOMPLEMENTO = 1; END", false},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN SELECT 'UPDATE AUX_MV_CPTE SET TC = 1'; END", false},
        // A row written anew under its own number, or an upsert's change.
        {"AFTER UPDATE ON AUX_MV_CPTE BEGIN INSERT OR REPLACE INTO AUX_MV_CPTE (ID, COLUMNA2) VALUES (NEW.ID, 'x'); END", true},
        {"AFTER UPDATE ON AUX_MV_CPTE BEGIN REPLACE INTO \"aux_mv_cpte\" (ID, TC) VALUES (NEW.ID, 'NC'); END", true},
        {"AFTER UPDATE ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE (ID, USUARIO) VALUES (NEW.ID, NEW.USUARIO) ON CONFLICT (ID) DO "
         "UPDATE SET TIPO = 'QQ'; END",
         true},
        {"AFTER UPDATE ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE (ID, USUARIO) VALUES (NEW.ID, NEW.USUARIO) ON CONFLICT (ID) DO "
         "UPDATE SET COLUMNA2 = 'x'; END",
         false},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN INSERT OR REPLACE INTO regla_otra (IDCOMPLEMENTO) VALUES (1); END", false},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE (USUARIO, TIPO) VALUES ('x', 'ZZ'); END", false},
        {"AFTER INSERT ON AUX_MV_CPTE BEGIN SELECT replace(NEW.TC, 'F', 'N'); END", false},
    };
    abre(false);
    tienda({QStringLiteral("CREATE TABLE regla_otra (IDCOMPLEMENTO)")});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        tienda({QStringLiteral("CREATE TRIGGER regla ") + QLatin1String(c.cuerpo)});
        EXPECT_EQ(impresion::TiendaMueveRenglones(), c.mueve);
        tienda({QStringLiteral("DROP TRIGGER regla")});
    }
}

// A print row is its number and the key columns the print selects it by
// (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO): a rule that keeps a row's
// number under the workstation but moves it to another voucher, complement,
// type or voucher type takes it out of the print, by an UPDATE, an INSERT OR
// REPLACE or an upsert alike; and a rule of the picture table that moves the
// voucher's picture row away and writes an empty one in its place leaves the
// voucher without its QR. Each is told once, naming the table, nothing
// written, alike on both roads; with the rule gone the print is whole again.
// A rule that changes another column of the same rows still prints them as
// the table holds them.
TEST_F(ReglasEnAmbosCaminos, ARowIsItsNumberAndTheKeyColumnsThePrintSelectsItBy)
{
    // The key's first item or line row (an invoice's 'IN', a receipt's '1').
    const QString item = QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO = '%1' AND NEW.TIPO IN ('IN', '1') BEGIN ").arg(kClave);
    const QString columnas = QStringLiteral("ID, USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA3, "
                                            "COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7, COLUMNA8, COLUMNA9, COLUMNA10, COLUMNA11");
    QStringList nuevos;
    for (const QString& c : columnas.split(QStringLiteral(", ")))
        nuevos << QStringLiteral("NEW.") + c;
    // The new row written again under its own number, one key column changed.
    const auto reemplaza = [&](const QString& columna, const QString& valor) {
        QStringList v = nuevos;
        v[columnas.split(QStringLiteral(", ")).indexOf(columna)] = valor;
        return v.join(QStringLiteral(", "));
    };
    struct Caso {
        Regla regla;
        Queda voucher, recibo;
    };
    const Caso casos[] = {
        {disparador("the item moved to another complement", item + QStringLiteral("UPDATE AUX_MV_CPTE SET IDCOMPLEMENTO = "
                                                                                  "NEW.IDCOMPLEMENTO + 7 WHERE ID = NEW.ID; END")),
         Queda::Dicho, Queda::Dicho},
        {disparador("the item moved to another voucher", item + QStringLiteral("UPDATE AUX_MV_CPTE SET IDCOMPROBANTE = "
                                                                               "'000900000009A' WHERE ID = NEW.ID; END")),
         Queda::Dicho, Queda::Dicho},
        {disparador("the item moved to another voucher type",
                    item + QStringLiteral("UPDATE AUX_MV_CPTE SET TC = 'NC' WHERE ID = NEW.ID; END")),
         Queda::Dicho, Queda::Dicho},
        {disparador("the item given another type", item + QStringLiteral("UPDATE AUX_MV_CPTE SET TIPO = 'ZZ' WHERE ID = NEW.ID; END")),
         Queda::Dicho, Queda::Dicho},
        {disparador("the item moved by INSERT OR REPLACE",
                    item + QStringLiteral("INSERT OR REPLACE INTO AUX_MV_CPTE (%1) VALUES (%2); END")
                               .arg(columnas, reemplaza(QStringLiteral("IDCOMPLEMENTO"), QStringLiteral("NEW.IDCOMPLEMENTO + 7")))),
         Queda::Dicho, Queda::Dicho},
        {disparador("the item moved by an upsert",
                    item + QStringLiteral("INSERT INTO AUX_MV_CPTE (ID, USUARIO) VALUES (NEW.ID, NEW.USUARIO) ON CONFLICT (ID) DO "
                                          "UPDATE SET IDCOMPROBANTE = '000900000009A'; END")),
         Queda::Dicho, Queda::Dicho},
        {disparador("the picture row moved to another voucher and an empty one written in its place",
                    QStringLiteral("AFTER INSERT ON AUX_MV_CPTEQR WHEN NEW.QR_AFIP IS NOT NULL BEGIN UPDATE AUX_MV_CPTEQR SET "
                                   "IdComprobante = '000900000009A' WHERE rowid = NEW.rowid; INSERT INTO AUX_MV_CPTEQR (Usuario, TC, "
                                   "IdComprobante, muestra_logo) VALUES (NEW.Usuario, NEW.TC, NEW.IdComprobante, NEW.muestra_logo); "
                                   "END")),
         Queda::DichoImagenes, Queda::Impreso},
        // The key columns compared as the print's selection compares them
        // (the table's collation ignores case): still the print's row.
        {disparador("the item's key rewritten in lower case",
                    item + QStringLiteral("UPDATE AUX_MV_CPTE SET TC = lower(TC), IDCOMPROBANTE = lower(IDCOMPROBANTE), TIPO = "
                                          "lower(TIPO) WHERE ID = NEW.ID; END")),
         Queda::Impreso, Queda::Impreso},
        // What worked before, beside them: another column of the same rows set.
        {disparador("the item's description changed", item + QStringLiteral("UPDATE AUX_MV_CPTE SET COLUMNA2 = COLUMNA2 || ' *' "
                                                                             "WHERE ID = NEW.ID; END")),
         Queda::Impreso, Queda::Impreso},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regla.que);
        for (const Documento& d : kDocumentos) {
            SCOPED_TRACE(d.que);
            const Resultado entero = corre(false, d, Regla{"none", {}, {}});
            ASSERT_TRUE(entero.escrito);
            const Queda queda = d.recibo ? c.recibo : c.voucher;
            for (const bool servidor : {false, true}) {
                SCOPED_TRACE(servidor ? "server's road" : "embedded road");
                Resultado despues;
                const Resultado r = corre(servidor, d, c.regla, &despues);
                EXPECT_EQ(despues, entero);
                if (queda == Queda::Impreso) {
                    EXPECT_TRUE(r.escrito);
                    EXPECT_TRUE(r.cajas.isEmpty()) << ::testing::PrintToString(r);
                    EXPECT_EQ(r.filas.size(), entero.filas.size());
                    EXPECT_EQ(r.imagenes.size(), entero.imagenes.size());
                    continue;
                }
                EXPECT_FALSE(r.escrito);
                ASSERT_EQ(r.cajas.size(), 1) << ::testing::PrintToString(r);
                EXPECT_TRUE(r.cajas.first().startsWith(QString::number(prompt::vbOKOnly + prompt::vbCritical) + QLatin1Char('|')));
                EXPECT_TRUE(r.cajas.first().endsWith(
                    kFrase.arg(queda == Queda::Dicho ? QStringLiteral("AUX_MV_CPTE") : QStringLiteral("AUX_MV_CPTEQR"))))
                    << r.cajas.first().toStdString();
                EXPECT_EQ(r.filas, anterior_);
                EXPECT_TRUE(r.imagenes.isEmpty());
            }
        }
    }
}

// A rule that deletes the build's item row and gives another workstation's
// item row its number and its key columns: the row under the build's number
// and key is not the build's. The embedded engine sees the rule do it, as
// the build's statement writes the row: told once, nothing written. (A
// server's end state cannot tell such a row from the build's: its identity
// column is never updated.)
TEST_F(ReglasEnAmbosCaminos, AForeignRowGivenTheNumberOfABuildRowIsToldWhereTheEngineSeesIt)
{
    const Regla regla{"a foreign item given the item's number and key",
                      {QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2) VALUES ('%1', "
                                      "'FC', '000900000002A', 0, 'IN', 'Ajeno 1'), ('%1', 'FC', '000900000002A', 0, 'IN', 'Ajeno 2')")
                           .arg(kOtro),
                       QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO = '%1' AND NEW.TIPO = 'IN' "
                                      "BEGIN DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID; UPDATE AUX_MV_CPTE SET ID = NEW.ID, USUARIO = "
                                      "NEW.USUARIO, TC = NEW.TC, IDCOMPROBANTE = NEW.IDCOMPROBANTE, IDCOMPLEMENTO = NEW.IDCOMPLEMENTO "
                                      "WHERE ID = (SELECT min(ID) FROM AUX_MV_CPTE WHERE USUARIO = '%2' AND TIPO = 'IN'); END")
                           .arg(kClave, kOtro)},
                      {QStringLiteral("DROP TRIGGER regla")}};
    for (const Documento& d : {kDocumentos[0], kDocumentos[1]}) {
        SCOPED_TRACE(d.que);
        const Resultado entero = corre(false, d, Regla{"none", {}, {}});
        Resultado despues;
        const Resultado r = corre(false, d, regla, &despues);
        EXPECT_FALSE(r.escrito);
        ASSERT_EQ(r.cajas.size(), 1) << ::testing::PrintToString(r);
        EXPECT_TRUE(r.cajas.first().startsWith(QString::number(prompt::vbOKOnly + prompt::vbCritical) + QLatin1Char('|')));
        EXPECT_TRUE(r.cajas.first().endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTE")))) << r.cajas.first().toStdString();
        EXPECT_EQ(r.filas, anterior_);
        EXPECT_EQ(despues, entero);
    }
}

// Another table's rows referencing the earlier print's row refuse its
// deletion, checked at once or only at the commit: on both roads alike the
// box (Omitir, once) names the deletion refused, never an insert, nothing
// is written and the earlier row stays.
TEST_F(ReglasEnAmbosCaminos, AForeignKeysRefusalNamesTheStatementItRefused)
{
    const QString borrado = QStringLiteral("La instrucción DELETE entró en conflicto con la restricción REFERENCE. El conflicto se "
                                           "produjo en la tabla 'AUX_MV_CPTE': otras filas hacen referencia a las que se borran.");
    for (const bool diferida : {false, true}) {
        SCOPED_TRACE(diferida ? "checked at the commit" : "checked at once");
        const Regla regla{"another table's rows referencing the print rows",
                          {QStringLiteral("CREATE TABLE HIJA (FILA INTEGER REFERENCES AUX_MV_CPTE (ID)%1)")
                               .arg(diferida ? QStringLiteral(" DEFERRABLE INITIALLY DEFERRED") : QString()),
                           QStringLiteral("INSERT INTO HIJA SELECT ID FROM AUX_MV_CPTE WHERE USUARIO = '%1'").arg(kClave)},
                          {}};
        for (const Documento& d : kDocumentos) {
            SCOPED_TRACE(d.que);
            const Resultado interno = corre(false, d, regla);
            const Resultado servidor = corre(true, d, regla);
            EXPECT_EQ(interno, servidor);
            EXPECT_FALSE(interno.escrito);
            ASSERT_EQ(interno.cajas.size(), 1) << ::testing::PrintToString(interno);
            EXPECT_TRUE(interno.cajas.first().endsWith(borrado)) << interno.cajas.first().toStdString();
            EXPECT_EQ(interno.filas, anterior_);
        }
    }
}
