// Saving a new article and updating one, on a main database KELO with two
// points of sale (TPV1, TPV2) and the group company's database (GRUPO).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "ArticulosFixture.h"
#include "articles/GrabacionArticulo.h"
#include "articles/RegistroArticulo.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "replication/Conexiones.h"
#include "replication/Replicacion.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/ArchivosSinTienda.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "support/db/OtroPrograma.h"

using articulos::EntornoGrabacion;
using articulos::GrabacionArticulo;
using articulos::RegistroArticulo;

namespace {

QString cod(const QString& c, int ancho = 25) { return gUtiles().FormatoCodigo(c, ancho); }

// Gives up as Abandona does, but lets the save create the category it
// announces (Yes, not counted among the messages).
class AbandonaSalvoAlCrear : public Abandona {
public:
    int msgBox(const QString& text, int style, const QString& title) override
    {
        if (text.startsWith(QStringLiteral("Se creará ")))
            return prompt::vbYes;
        return Abandona::msgBox(text, style, title);
    }
};

class GrabacionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
        appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
        ReiniciaReplicacion();
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        testsupport::creaBasesReplicacion(dir_.path());
        ejecuta(QStringLiteral("KELO"),
                {"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idTipo, idRubro, CodigoBarra, Costo, "
                 "precio1) VALUES ('" + cod("00120") + "', 'YERBA MATE 1KG', 'UN', '   1', '   1', '" + cod("7790001")
                     + "', 100, 130), ('" + cod("00122") + "', 'ACEITE GIRASOL', 'LT', '   2', '   1', '"
                     + cod("7790002") + "', 80, 90), ('A1e9', 'CODIGO CON E', 'UN', NULL, NULL, NULL, 0, 0)",
                 "INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDAD'), ('LT', 'LITRO')",
                 "INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   1', 'TARAGUI'), ('   2', 'NATURA')",
                 "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'ALMACEN')",
                 "INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   1', 'MOSTRADOR', 'V')",
                 "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, PRECIO1, Costo) VALUES ('" + cod("00120")
                     + "', '   1', 'V', 140, 100)"});
        config(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("0"));
        config(QStringLiteral("GRP_Tablas"), QString(), QStringLiteral("|V_MA_ARTICULOS|"));
        config(QStringLiteral("GRP_Tipos"), QStringLiteral("110"));
        config(QStringLiteral("GRP_Server"), QStringLiteral("(sqlite)\\grupo"));
        config(QStringLiteral("GRP_Base"), QStringLiteral("GRUPO"));
        config(QStringLiteral("GRP_User"), QStringLiteral("GRUPO"));
        config(QStringLiteral("Mirb_ListaPR"), QStringLiteral("1"));
        gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
        testsupport::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("KELO")).gEsAdmin = true;
        entorno_.mRutaImagenes = app_.file(QStringLiteral("Imagenes"));
    }

    void TearDown() override
    {
        ReiniciaReplicacion();
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        appdir_.reset();
        datadir_.reset();
    }

    QString archivo(const QString& base) const { return testsupport::archivoReplicacion(dir_.path(), base); }
    void ejecuta(const QString& base, const QStringList& sql)
    {
        testsupport::ejecutaSqlite(archivo(base), sql);
    }
    QStringList filas(const QString& base, const QString& sql) { return testsupport::filasDe(archivo(base), sql); }
    void config(const QString& clave, const QString& v, const QString& aux = QString())
    {
        using testsupport::literalSql;
        ejecuta(QStringLiteral("KELO"), {QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + literalSql(clave),
                                         QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) "
                                                        "VALUES (%1, 'DATOS', %2, %3)")
                                             .arg(literalSql(clave), literalSql(v), literalSql(aux))});
    }
    // The writes of the main connection, in order, dates as 'FECHA'.
    static QStringList escrituras()
    {
        static const QRegularExpression fecha(QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'"));
        static const QRegularExpression escritura(
            QStringLiteral("^(INSERT|UPDATE|DELETE|if |BEGIN|COMMIT|ROLLBACK|\\(write-back\\))"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList r;
        for (QString s : gDB().gCnn.statementLog())
            if (escritura.match(s).hasMatch() && !s.contains(QLatin1String("V_TA_TPV"))
                && !s.contains(QLatin1String("AUX_ERR")))
                r << s.replace(fecha, QStringLiteral("'FECHA'"));
        return r;
    }
    // Everything the save paths write, in all four databases.
    QStringList estado()
    {
        QStringList r;
        for (const QString& b : {QStringLiteral("KELO"), QStringLiteral("TPV1"), QStringLiteral("TPV2"),
                                 QStringLiteral("GRUPO")}) {
            r << filas(b, QStringLiteral("SELECT * FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
            if (b == QLatin1String("KELO"))
                for (const char* t : {"V_MA_PRECIOS", "V_TA_RUBROS", "V_TA_TIPOARTICULO", "V_TA_UNIDAD", "S_TA_EQUIV"})
                    r << filas(b, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromLatin1(t)));
        }
        return r;
    }
    // A new article saved in retail mode; the writes.
    QStringList altaMinorista()
    {
        entorno_.mRetail = true;
        RegistroArticulo r = nuevo();
        GrabacionArticulo g(r, entorno_);
        gDB().gCnn.clearStatementLog();
        g.AltaArticulos();
        EXPECT_FALSE(g.mError);
        return escrituras();
    }
    int erroresAux() { return filas(QStringLiteral("KELO"), QStringLiteral("SELECT * FROM AUX_ERR")).size(); }
    // Saves r as Grabar does and checks that the article's row (`sql` followed
    // by its code and a quote) reads `fila` in the shop and in every replica;
    // the article's code. existente: r is the stored article 00120.
    QString grabaYLee(RegistroArticulo& r, bool existente, const QString& sql, const QString& fila)
    {
        GrabacionArticulo g(r, entorno_);
        g.AltaArticulos();
        EXPECT_FALSE(g.mError);
        const QString codigo = existente ? cod("00120") : g.CodArtNuevo;
        for (const char* b : {"KELO", "TPV1", "TPV2", "GRUPO"})
            EXPECT_EQ(filas(QString::fromLatin1(b), sql + codigo + "'"), QStringList{fila}) << b;
        return codigo;
    }

    // Fails every operation of a save in turn, with a time-out and then with
    // a lost connection (nobody to replicate to, so the save's are all the
    // operations of the main connection). A run whose failure comes before
    // the commit reports the save as failed, leaves every table as it was
    // and shows one message; a failure after it (the replication's reads)
    // leaves the article saved. The connection can be used again after each
    // run; the run that fails nothing saves. Returns the runs that failed
    // before the commit.
    int barre(const std::function<RegistroArticulo()>& registro,
              const std::function<void(GrabacionArticulo&)>& graba)
    {
        ejecuta(QStringLiteral("KELO"), {"DELETE FROM V_TA_TPV"});
        config(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("1"));
        int fallidas = 0;
        for (const vb::ErrInfo& error : {ado::FaultPlan::timeout(), ado::FaultPlan::lostConnection()}) {
            SCOPED_TRACE(error.Description.toStdString());
            for (int n = 1;; ++n) {
                SCOPED_TRACE(n);
                if (n >= 200) {
                    ADD_FAILURE() << "the save made more than 200 operations";
                    break;
                }
                const QStringList antes = estado();
                RegistroArticulo r = registro();
                GrabacionArticulo g(r, entorno_);
                g.pIdLista = QStringLiteral("1");
                gDB().gCnn.faults().clear();
                gDB().gCnn.faults().failAt(n, error);
                AbandonaSalvoAlCrear m;
                graba(g);
                const bool fallo = gDB().gCnn.faults().failures() > 0;
                gDB().gCnn.faults().clear();
                EXPECT_EQ(gDB().gCnn.State(), ado::adStateOpen);
                if (!fallo) {
                    EXPECT_FALSE(g.mError) << m.textos.join(QLatin1String(" / ")).toStdString();
                    EXPECT_NE(estado(), antes);
                    EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join(QLatin1String(" / ")).toStdString();
                    break;
                }
                if (!g.mError) {
                    EXPECT_NE(estado(), antes);
                    continue;
                }
                ++fallidas;
                EXPECT_EQ(estado(), antes);
                EXPECT_EQ(m.textos.size(), 1) << m.textos.join(QLatin1String(" / ")).toStdString();
            }
        }
        return fallidas;
    }

    // A new article as typed in the dialog.
    static RegistroArticulo nuevo()
    {
        RegistroArticulo r = RegistroArticulo::DelDialogo();
        r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790099"));
        r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral(" AZUCAR D'ORO 1KG "));
        r.ponTexto(QStringLiteral("Costo"), QStringLiteral("100,5"));
        r.ponTexto(QStringLiteral("Utl_P1"), QStringLiteral("30"));
        r.ponTexto(QStringLiteral("Precio"), QStringLiteral("130,65"));
        r.ponTexto(QStringLiteral("IdRubro"), QStringLiteral("1"));
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("ALMACEN"));
        r.ponTexto(QStringLiteral("IdTipo"), QStringLiteral("2"));
        r.ponDesc(QStringLiteral("IdTipo"), QStringLiteral("NATURA"));
        r.ponTexto(QStringLiteral("IdUnidad"), QStringLiteral("UN"));
        r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("UNIDAD"));
        r.ponTexto(QStringLiteral("CuentaProveedor"), QStringLiteral("P001"));
        r.ponTexto(QStringLiteral("CodigoArtProveedor"), QStringLiteral("AZ-1"));
        return r;
    }
    // The same values typed over the stored article 00120 (barcode 7790001).
    static RegistroArticulo existente()
    {
        RegistroArticulo r = nuevo();
        r.ponTexto(QStringLiteral("IdArticulo"), QStringLiteral("00120"));
        r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790001"));
        return r;
    }

    testsupport::ScratchDir dir_;
    testsupport::ScratchDir app_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
    EntornoGrabacion entorno_;
};

const QString CRLF = QStringLiteral("\r\n");

} // namespace

TEST_F(GrabacionTest, ElCodigoNuevoEsElMayorNumericoMasUno)
{
    struct Caso {
        QVariant maximo;
        const char* siguiente;
    } casos[] = {{QVariant(), "1"}, {cod("00122"), "00123"}, {cod("999"), "1000"}, {cod("0999"), "1000"},
                 {cod("7"), "8"}};
    for (const Caso& c : casos)
        EXPECT_EQ(articulos::SiguienteCodigo(c.maximo), QString::fromLatin1(c.siguiente)) << c.siguiente;

    // The greatest numeric code is 00122: "A1e9" and a left-aligned code never count.
    ejecuta(QStringLiteral("KELO"), {"INSERT INTO V_MA_ARTICULOS (IdArticulo) VALUES ('900')"});
    gDB().gCnn.clearStatementLog();
    EXPECT_EQ(articulos::NuevoCodigoArticulo(), cod("00123"));
    EXPECT_EQ(gDB().gCnn.statementLog().first(),
              QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = ' ' "
                             "AND CHARINDEX('e',IDARTIculo,1) = 0"));

    // An empty table gives 1 in its stored form.
    ejecuta(QStringLiteral("KELO"), {"DELETE FROM V_MA_ARTICULOS"});
    EXPECT_EQ(articulos::NuevoCodigoArticulo(), cod("1"));

    // Taken candidates: 6 is taken without its blanks, so the free code comes
    // first (1 2 3 5 -> 4); then the rescan moves past a code still taken.
    ejecuta(QStringLiteral("KELO"), {"INSERT INTO V_MA_ARTICULOS (IdArticulo) VALUES ('" + cod("1") + "'), ('" + cod("2")
                                     + "'), ('" + cod("3") + "'), ('" + cod("5") + "'), ('6')"});
    // The free-code search shows each candidate it tries (in the article-code
    // box): 1 before the first listed code 2, then 4 after 3.
    QStringList candidatos;
    EXPECT_EQ(articulos::NuevoCodigoArticulo({}, [&](const QString& c) { candidatos << c; }), cod("4"));
    EXPECT_EQ(candidatos, (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    ejecuta(QStringLiteral("KELO"), {"INSERT INTO V_MA_ARTICULOS (IdArticulo) VALUES ('" + cod("4") + "')"});
    QStringList mostrados;
    EXPECT_EQ(articulos::NuevoCodigoArticulo([&](const QString& s) { mostrados << s; }), cod("7"));
    EXPECT_EQ(mostrados, QStringList{QStringLiteral("Buscando Codigo ") + cod("7")});
}

TEST_F(GrabacionTest, AltaDeUnArticuloSentenciaPorSentenciaEnUnaTransaccion)
{
    RegistroArticulo r = nuevo();
    GrabacionArticulo g(r, entorno_);
    gDB().gCnn.clearStatementLog();
    g.AltaArticulos();
    EXPECT_FALSE(g.mError);
    EXPECT_EQ(g.CodArtNuevo, cod("00123"));
    EXPECT_EQ(r.texto(QStringLiteral("IdArticulo")), QStringLiteral("00123"));
    EXPECT_EQ(g.pIdLista, QStringLiteral("1"));
    const QString c = cod("00123");
    EXPECT_EQ(escrituras(),
              (QStringList{
                  "if not exists(select idrubro from v_ta_rubros where idrubro = '   1') " + CRLF
                      + " insert into v_ta_rubros (idrubro, descripcion) values ('   1','ALMACEN')",
                  "if exists(select idrubro from v_ta_rubros where idrubro = '   1') " + CRLF
                      + " update v_ta_rubros set descripcion = 'ALMACEN' where idrubro = '   1' ",
                  "if not exists(select idtipo from v_ta_tipoArticulo where idTipo = '   2') " + CRLF
                      + " insert into v_ta_TipoArticulo (idTipo, descripcion) values ('   2','NATURA')",
                  "if exists(select idtipo from v_ta_tipoArticulo where idTipo = '   2') " + CRLF
                      + " update v_ta_TipoArticulo set descripcion = 'NATURA' where idTipo = '   2'",
                  "if not exists(select idunidad from v_ta_unidad where idunidad = 'UN') " + CRLF
                      + " insert into v_ta_unidad (idunidad, descripcion) values ('UN','UNIDAD')",
                  "if exists(select idunidad from v_ta_unidad where idunidad = 'UN') " + CRLF
                      + " update v_ta_unidad set descripcion = 'UNIDAD' where idunidad = 'UN'",
                  "INSERT INTO V_MA_ARTICULOS (IdArticulo,DesdeTrigger,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,"
                  "Exento,Suspendido,Pesable,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio1, CuentaProveedor, "
                  "CodigoArtProveedor,RutaImagen) VALUES ('"
                      + c + "',0,'" + cod("7790099") + "','AZUCAR D''ORO 1KG', 'UN',0,0,0,0,0,'   2','   1','FECHA',"
                      "'FECHA',100.5,130.65,'P001','AZ-1','')",
                  "INSERT INTO V_MA_PRECIOS (IDLISTA,DESDETRIGGER,descripcionarticulo,IdArticulo,ConIVA,TipoLista, Nombre, "
                  "Costo, Utilidad,Precio, PRECIO1) VALUES ('   1',0,'AZUCAR D''ORO 1KG','"
                      + c + "',1,'V','MOSTRADOR',100.5,30,100.5,130.65)",
                  "UPDATE V_MA_PRECIOS SET DESDETRIGGER = 0, PRECIO1=130.65 WHERE IDARTICULO='" + c
                      + "' AND IDLISTA='   1' and tipolista = 'V'",
              }));
    EXPECT_EQ(filas(QStringLiteral("KELO"),
                    "SELECT Descripcion, CodigoBarra, IdUnidad, idTipo, idRubro, Costo, precio1, DesdeTrigger, "
                    "CuentaProveedor, CodigoArtProveedor FROM V_MA_ARTICULOS WHERE IdArticulo = '" + c + "'"),
              QStringList{"AZUCAR D'ORO 1KG|" + cod("7790099") + "|UN|   2|   1|100.5|130.65|false|P001|AZ-1"});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT IDLISTA, TIPOLISTA, Nombre, Costo, Utilidad, Precio, PRECIO1, "
                                            "descripcionarticulo FROM V_MA_PRECIOS WHERE IDARTICULO = '" + c + "'"),
              QStringList{QStringLiteral("   1|V|MOSTRADOR|100.5|30|100.5|130.65|AZUCAR D'ORO 1KG")});
    // Without a picture and not weighed the saved row still reaches the points of sale and the group.
    for (const char* b : {"TPV1", "TPV2", "GRUPO"})
        EXPECT_EQ(filas(QString::fromLatin1(b), "SELECT Descripcion, CodigoBarra FROM V_MA_ARTICULOS WHERE IdArticulo = '" + c + "'"),
                  QStringList{"AZUCAR D'ORO 1KG|" + cod("7790099")})
            << b;
}

TEST_F(GrabacionTest, EnModoMinoristaElCostoVaALaColumnaDeLaListaDelProveedor)
{
    config(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("2"));
    const QStringList w = altaMinorista();
    ASSERT_EQ(w.size(), 9);
    EXPECT_TRUE(w[6].contains("fhalta, Costo, precio1, precio2, CuentaProveedor,")) << w[6].toStdString();
    EXPECT_TRUE(w[6].contains("'FECHA',100.5,130.65,100.5,'P001'")) << w[6].toStdString();
    EXPECT_TRUE(w[7].contains("Costo, Utilidad,Precio2, PRECIO1) VALUES")) << w[7].toStdString();
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT precio1, precio2 FROM V_MA_ARTICULOS WHERE IdArticulo = '"
                                                + cod("00123") + "'"),
              QStringList{QStringLiteral("130.65|100.5")});

}

TEST_F(GrabacionTest, EnModoMinoristaConLaMismaClaseCadaColumnaUnaVez)
{
    // Both classes at their default "1": the sale price keeps its column.
    static const QRegularExpression precio1(QStringLiteral("\\bprecio1\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto veces = [](const QString& s) { return int(s.count(precio1)); };

    const QStringList w = altaMinorista();
    ASSERT_EQ(w.size(), 9);
    EXPECT_TRUE(w[6].startsWith(QLatin1String("INSERT INTO V_MA_ARTICULOS"))) << w[6].toStdString();
    EXPECT_EQ(veces(w[6]), 1) << w[6].toStdString();
    EXPECT_TRUE(w[6].contains("fhalta, Costo, precio1, CuentaProveedor,")) << w[6].toStdString();
    EXPECT_TRUE(w[7].contains("Costo, Utilidad, PRECIO1) VALUES ('   1',0,'AZUCAR D''ORO 1KG','" + cod("00123")
                              + "',1,'V','MOSTRADOR',100.5,30,130.65)"))
        << w[7].toStdString();
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Costo, precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("00123") + "'"),
              QStringList{QStringLiteral("100.5|130.65")});

    // The update of an existing article: each UPDATE sets the column once.
    RegistroArticulo r2 = nuevo();
    r2.ponTexto(QStringLiteral("IdArticulo"), QStringLiteral("00120"));
    r2.ponTexto(QStringLiteral("Precio"), QStringLiteral("150"));
    GrabacionArticulo g2(r2, entorno_);
    g2.mArticuloExiste = true;
    gDB().gCnn.clearStatementLog();
    g2.ActualizarDatos();
    ASSERT_FALSE(g2.mError);
    const QString script = escrituras().value(6);
    const QStringList partes = script.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_EQ(partes.size(), 3) << script.toStdString();
    EXPECT_TRUE(partes[1].startsWith(QLatin1String("UPDATE v_ma_articulos"))) << partes[1].toStdString();
    EXPECT_EQ(veces(partes[1]), 1) << partes[1].toStdString();
    EXPECT_TRUE(partes[2].startsWith(QLatin1String("UPDATE V_MA_PRECIOS"))) << partes[2].toStdString();
    EXPECT_EQ(veces(partes[2]), 1) << partes[2].toStdString();
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Costo, precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("00120") + "'"),
              QStringList{QStringLiteral("100.5|150")});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Costo, PRECIO1 FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("00120") + "'"),
              QStringList{QStringLiteral("100.5|150")});
}

TEST_F(GrabacionTest, UnArticuloPesableConImagenSeReplicaConSuCodigoDeBalanza)
{
    QImage foto(120, 80, QImage::Format_RGB32);
    foto.fill(Qt::darkGreen);
    const QString origen = dir_.file(QStringLiteral("foto.png"));
    ASSERT_TRUE(foto.save(origen));
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("Codigo"), QString());
    r.ponChk(QStringLiteral("Pesable"), 1);
    r.ponTexto(QStringLiteral("RutaImagen"), origen);
    r.hayImagen = true;
    GrabacionArticulo g(r, entorno_);
    gDB().gCnn.clearStatementLog();
    g.AltaArticulos();
    ASSERT_FALSE(g.mError);
    EXPECT_EQ(r.texto(QStringLiteral("Codigo")), QStringLiteral("00123"));
    const QStringList w = escrituras();
    ASSERT_GE(w.size(), 4);
    // Both edits are write-backs inside the transaction, before the price row.
    EXPECT_TRUE(w[7].startsWith(QLatin1String("(write-back) UPDATE"))) << w[7].toStdString();
    EXPECT_TRUE(w[8].startsWith(QLatin1String("(write-back) UPDATE"))) << w[8].toStdString();
    EXPECT_TRUE(w[9].startsWith(QLatin1String("INSERT INTO V_MA_PRECIOS"))) << w[9].toStdString();

    const QString guardada = QDir(entorno_.mRutaImagenes).filePath(QStringLiteral("00123.jpg"));
    EXPECT_TRUE(QFile::exists(guardada));
    for (const char* t : {"thumbs0", "thumbs4"})
        EXPECT_TRUE(QFile::exists(QDir(entorno_.mRutaImagenes).filePath(QString::fromLatin1(t) + "/00123.bmp")));
    const QString sql = "SELECT IdArticulo, CodigoBarra, Descripcion, Pesable, DesdeTrigger, precio1 FROM V_MA_ARTICULOS "
                        "WHERE IdArticulo = '" + cod("00123") + "'";
    const QStringList fila{cod("00123") + "|00123|AZUCAR D'ORO 1KG|true|true|130.65"};
    for (const char* b : {"KELO", "TPV1", "TPV2", "GRUPO"})
        EXPECT_EQ(filas(QString::fromLatin1(b), sql), fila) << b;
    // The stored picture's name is in the row; price rows are never replicated.
    // A path this platform reads: the stored picture is there under that name.
    const QString rutaGuardada =
        filas(QStringLiteral("KELO"), "SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("00123") + "'")
            .value(0);
    EXPECT_EQ(rutaGuardada, guardada);
    EXPECT_FALSE(rutaGuardada.contains(QLatin1Char('\\'))) << rutaGuardada.toStdString();
    EXPECT_TRUE(QFileInfo(rutaGuardada).isFile());
    EXPECT_TRUE(filas(QStringLiteral("TPV1"), QStringLiteral("SELECT * FROM V_MA_PRECIOS")).isEmpty());
}

TEST_F(GrabacionTest, UnArticuloQueYaExistePasaALaActualizacion)
{
    // The barcode names 00120 even though the description names 00122.
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790001"));
    r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("ACEITE GIRASOL"));
    GrabacionArticulo g(r, entorno_);
    g.AltaArticulos();
    EXPECT_FALSE(g.mError);
    EXPECT_EQ(r.texto(QStringLiteral("IdArticulo")), QStringLiteral("00120"));
    EXPECT_TRUE(g.mArticuloExiste);
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion, precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = '"
                                                + cod("00120") + "'"),
              QStringList{QStringLiteral("ACEITE GIRASOL|130.65")});

    // Without a barcode, the description equal once trimmed names the article.
    RegistroArticulo r2 = nuevo();
    r2.ponTexto(QStringLiteral("Codigo"), QString());
    r2.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("  CODIGO CON E "));
    GrabacionArticulo g2(r2, entorno_);
    g2.AltaArticulos();
    EXPECT_FALSE(g2.mError);
    EXPECT_EQ(r2.texto(QStringLiteral("IdArticulo")), QStringLiteral("A1e9"));
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = 'A1e9'")),
              QStringList{QStringLiteral("130.65")});
    // A barcode nobody has: a new article even though the description exists.
    RegistroArticulo r3 = nuevo();
    r3.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("CODIGO CON E"));
    GrabacionArticulo g3(r3, entorno_);
    g3.AltaArticulos();
    EXPECT_EQ(g3.CodArtNuevo, cod("00123"));
}

TEST_F(GrabacionTest, UnCodigoNuevoQueEsElCodigoDeBarrasDeOtroNoSeGraba)
{
    ejecuta(QStringLiteral("KELO"), {"UPDATE V_MA_ARTICULOS SET CodigoBarra = '" + cod("00123") + "' WHERE IdArticulo = '"
                                     + cod("00120") + "'"});
    const QStringList antes = estado();
    RegistroArticulo r = nuevo();
    GrabacionArticulo g(r, entorno_);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Error al obtener el nuevo codigo " + cod("00123") + CRLF + "No se pudo dar de alta automaticamente",
                    prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
    g.AltaArticulos();
    sp.verify();
    EXPECT_TRUE(g.mError);
    EXPECT_TRUE(g.CodArtNuevo.isEmpty());
    EXPECT_EQ(estado(), antes);
}

TEST_F(GrabacionTest, SinListaDePreciosNoHayFilaDePrecio)
{
    for (int caso = 0; caso < 2; ++caso) {
        SCOPED_TRACE(caso);
        EntornoGrabacion en = entorno_;
        if (caso == 0)
            config(QStringLiteral("Mirb_ListaPR"), QString());
        else
            en.programaCompras = true;
        RegistroArticulo r = nuevo();
        r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("77900%1").arg(caso));
        GrabacionArticulo g(r, en);
        g.AltaArticulos();
        EXPECT_FALSE(g.mError);
        EXPECT_TRUE(filas(QStringLiteral("KELO"), "SELECT * FROM V_MA_PRECIOS WHERE IDARTICULO = '" + g.CodArtNuevo + "'")
                        .isEmpty());
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'"),
                  QStringList{QStringLiteral("1")});
    }
}

TEST_F(GrabacionTest, UnaFallaEnCualquierOperacionDelAltaNoDejaNada)
{
    // Weighed, without barcode: the scale-barcode edit is one of the writes;
    // a category typed by description: ElCodigo creates it inside the save.
    int vuelta = 0;
    const int fallas = barre([&] {
        RegistroArticulo r = nuevo();
        r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("AZUCAR D'ORO %1").arg(++vuelta));
        r.ponTexto(QStringLiteral("Codigo"), QString());
        r.ponChk(QStringLiteral("Pesable"), 1);
        r.ponTexto(QStringLiteral("IdRubro"), QString());
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("RUBRO NUEVO"));
        return r;
    }, [](GrabacionArticulo& g) { g.AltaArticulos(); });
    EXPECT_GT(fallas, 20);
}

// ------------------------------------------------------------------ update path

TEST_F(GrabacionTest, ActualizarUnArticuloSentenciaPorSentencia)
{
    RegistroArticulo r = existente();
    r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("YERBA D'ORO 1KG SUAVE"));
    r.ponTexto(QStringLiteral("CuentaProveedor"), QStringLiteral("P'01"));
    r.ponTexto(QStringLiteral("TasaIVA"), QStringLiteral("21"));
    r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("ALMACEN"));
    r.ponDesc(QStringLiteral("IdTipo"), QStringLiteral("TARAGUI"));
    r.ponDesc(QStringLiteral("IdUnidad"), QString());   // blank: unit UD, "UNIDAD"
    r.ponEtiqueta(QStringLiteral("IdUnidad"), QStringLiteral("..."));
    GrabacionArticulo g(r, entorno_);
    g.mArticuloExiste = true;
    gDB().gCnn.clearStatementLog();
    g.ActualizarDatos();
    EXPECT_FALSE(g.mError);
    // The code boxes get the codes found for the descriptions.
    EXPECT_EQ(r.texto(QStringLiteral("IdRubro")), QStringLiteral("   1"));
    EXPECT_EQ(r.texto(QStringLiteral("IdTipo")), QStringLiteral("   1"));
    EXPECT_EQ(r.texto(QStringLiteral("IdUnidad")), QStringLiteral("UD"));
    const QString c = cod("00120");
    const QStringList w = escrituras();
    ASSERT_GE(w.size(), 7);
    EXPECT_EQ(w.mid(0, 6), (QStringList{
                               "if not exists(select idrubro from v_ta_rubros where idrubro = '   1') " + CRLF
                                   + " insert into v_ta_rubros (idrubro, descripcion) values ('   1','...')",
                               "if exists(select idrubro from v_ta_rubros where idrubro = '   1') " + CRLF
                                   + " update v_ta_rubros set descripcion = 'ALMACEN' where idrubro = '   1' ",
                               "if not exists(select idtipo from v_ta_tipoArticulo where idTipo = '   1') " + CRLF
                                   + " insert into v_ta_TipoArticulo (idTipo, descripcion) values ('   1','...')",
                               "if exists(select idtipo from v_ta_tipoArticulo where idTipo = '   1') " + CRLF
                                   + " update v_ta_TipoArticulo set descripcion = 'TARAGUI' where idTipo = '   1'",
                               "if not exists(select idunidad from v_ta_unidad where idunidad = 'UD') " + CRLF
                                   + " insert into v_ta_unidad (idunidad, descripcion) values ('UD','...')",
                               "if exists(select idunidad from v_ta_unidad where idunidad = 'UD') " + CRLF
                                   + " update v_ta_unidad set descripcion = 'UNIDAD' where idunidad = 'UD'",
                           }));
    const QString script =
        "BEGIN TRANSACTION \r\r\rUPDATE v_ma_articulos SET IdArticulo = '" + c
        + "',Descripcion = 'YERBA D''ORO 1KG SUAVE',Precio1 = 130.65,IdUnidad = 'UD',IdRubro = '   1',IdTipo = '   1',"
          "IdFamilia = '',Costo = 100.5,CodigoBarra = '"
        + cod("7790001") + "',TasaIVA = 21,CodigoArtProveedor = 'AZ-1',CuentaProveedor = 'P''01',RutaImagen = '',"
                           "Exento = '0',Pesable = '0',DESDETRIGGER = '0'  Where IdArticulo = '"
        + c + "'\rUPDATE V_MA_PRECIOS SET NOMBRE = 'MOSTRADOR',PRECIO1 = 130.65,IDMONEDA = '   1',Costo = 100.5,"
              "DESDETRIGGER = 0,TIPOLISTA = 'V',UTILIDAD = 30,DESCRIPCIONARTICULO = 'YERBA D''ORO 1KG SUAVE',"
              "RUBRO = '   1',Idunidad = 'UD'  Where IdArticulo = '"
        + c + "' AND IDLISTA = '   1'\r";
    EXPECT_EQ(w[6], script);
    EXPECT_EQ(w[7], QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(w.size(), 8);
    // Stored as typed, apostrophes and all.
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion, CuentaProveedor, IdUnidad, precio1 FROM V_MA_ARTICULOS "
                                            "WHERE IdArticulo = '" + c + "'"),
              QStringList{QStringLiteral("YERBA D'ORO 1KG SUAVE|P'01|UD|130.65")});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT descripcionarticulo FROM V_MA_PRECIOS WHERE IDARTICULO = '" + c + "'"),
              QStringList{QStringLiteral("YERBA D'ORO 1KG SUAVE")});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT PRECIO1, Utilidad, Idunidad FROM V_MA_PRECIOS WHERE IDARTICULO = '" + c + "'"),
              QStringList{QStringLiteral("130.65|30|UD")});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad = 'UD'"),
              QStringList{QStringLiteral("UNIDAD")});
}

// Another program writing the database while an article is updated: the
// save's first write waits for it, then the user is told the data is in
// use, with nothing of the save kept and the connection as it was (no
// reconnection, no offer to close the program); Retry once the other
// program is done saves the article whole.
TEST_F(GrabacionTest, ConLosDatosEnUsoPorOtroProgramaReintentarGrabaLaActualizacion)
{
    const testsupport::EsperaDeBloqueo espera(20);
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("IdArticulo"), QStringLiteral("00120"));
    r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790001"));
    r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("YERBA EN USO"));
    GrabacionArticulo g(r, entorno_);
    g.mArticuloExiste = true;
    const QStringList antes = estado();
    testsupport::BloqueoAjeno otro(archivo(QStringLiteral("KELO")), testsupport::BloqueoAjeno::Escritura);
    testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
        EXPECT_EQ(c.texto, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217871) ")
                               + QString::fromUtf8(testsupport::kDatosEnUso));
        EXPECT_EQ(c.estilo, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        EXPECT_EQ(c.titulo, QStringLiteral("ado.sqlite - Actualizar Datos Aviso al operador!!! - 2 "));
        EXPECT_EQ(gDB().gCnn.State(), ado::adStateOpen);
        EXPECT_FALSE(gDB().gCnn.TransactionLost());
        EXPECT_EQ(estado(), antes);
        otro.libera();
        return int(prompt::vbRetry);
    });
    g.ActualizarDatos();
    EXPECT_FALSE(g.mError);
    EXPECT_EQ(usuario.cajas.size(), 1);
    EXPECT_EQ(filas(QStringLiteral("KELO"),
                    "SELECT Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("00120") + "'"),
              QStringList{QStringLiteral("YERBA EN USO")});
}

TEST_F(GrabacionTest, UnaFallaEnCualquierOperacionDeLaActualizacionNoDejaNada)
{
    // An existing article, its category typed by a description nobody has
    // (ElCodigo creates the code inside the save), with a picture to store.
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::darkRed);
    const QString origen = dir_.file(QStringLiteral("foto.png"));
    ASSERT_TRUE(foto.save(origen));
    int vuelta = 0;
    const int fallas = barre([&] {
        RegistroArticulo r = existente();
        r.ponTexto(QStringLiteral("Descripcion"), QStringLiteral("OTRA DESCRIPCION %1").arg(++vuelta));
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("RUBRO NUEVO %1").arg(vuelta));
        r.ponTexto(QStringLiteral("RutaImagen"), origen);
        r.hayImagen = true;
        return r;
    }, [](GrabacionArticulo& g) {
        g.mArticuloExiste = true;
        g.ActualizarDatos();
    });
    EXPECT_GT(fallas, 20);
}

TEST_F(GrabacionTest, UnArticuloNuevoPorElGuionCopiaLasEquivalenciasYSuPrecio)
{
    ejecuta(QStringLiteral("KELO"),
            {"INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS) VALUES ('" + cod("00120")
             + "', 'UN', 'CJ', 12, 1), ('" + cod("00122") + "', 'CJ', 'UN', 0.5, 1), ('" + cod("00122")
             + "', 'UN', 'PK', 6, 0)"});
    config(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("si"));
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("IdArticulo"), QStringLiteral("500"));
    GrabacionArticulo g(r, entorno_);
    g.mArticuloNuevo = true;
    g.pIdLista = QStringLiteral("1");
    gDB().gCnn.clearStatementLog();
    g.ActualizarDatos();
    EXPECT_FALSE(g.mError);
    const QString c = cod("500");
    const QStringList w = escrituras();
    ASSERT_GE(w.size(), 10);
    EXPECT_TRUE(w[6].startsWith("BEGIN TRANSACTION \r\r\rINSERT INTO v_ma_articulos (IdArticulo,Descripcion,")) << w[6].toStdString();
    EXPECT_TRUE(w[6].contains("\rdelete s_ta_equiv where idarticulo = '" + c + "' and idunidad = 'CJ' and IDUNIDAD_EQUIV = 'UN'"
                              "\rINSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) VALUES ('"
                              + c + "','CJ','UN',0.5,'1')"))
        << w[6].toStdString();
    EXPECT_TRUE(w[6].contains("INSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) VALUES ('"
                              + c + "','UN','CJ',12,'1')"));
    EXPECT_FALSE(w[6].contains("'PK'"));
    EXPECT_EQ(w[8], "BEGIN TRANSACTION \r\r\rINSERT INTO V_MA_PRECIOS (IDLISTA,NOMBRE,IDARTICULO,COSTO,PRECIO1,IDMONEDA,"
                    "TIPOLISTA,DESDETRIGGER,DESCRIPCIONARTICULO,RUBRO,Idunidad) VALUES ('   1','MOSTRADOR','"
                        + c + "',100.5,130.65,'   1','V',0,' AZUCAR D''ORO 1KG ','   1','UN')\r");
    EXPECT_TRUE(w[10].startsWith(QLatin1String("(write-back) UPDATE"))) << w[10].toStdString();
    const QString id = filas(QStringLiteral("KELO"), "SELECT ID FROM V_MA_ARTICULOS WHERE IdArticulo = '" + c + "'").value(0);
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT CodigoBarra, Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '" + c + "'"),
              QStringList{cod(id) + "|AZUCAR D'ORO 1KG"});
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO = '" + c + "'"),
              QStringList{QStringLiteral("2")});
}

TEST_F(GrabacionTest, OtrasCajasTomanElLiteralDelTipoDeSuColumna)
{
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("IdArticulo"), QStringLiteral("00120"));
    r.txtfields.append({QStringLiteral("presentacion"), QStringLiteral(" X 12 U ")});
    r.txtfields.append({QStringLiteral("Largo"), QStringLiteral("3")});
    r.txtfields.append({QStringLiteral("TalleDefault"), QStringLiteral("  ")});
    GrabacionArticulo g(r, entorno_);
    g.mArticuloExiste = true;
    gDB().gCnn.clearStatementLog();
    g.ActualizarDatos();
    ASSERT_FALSE(g.mError);
    const QStringList w = escrituras();
    ASSERT_GE(w.size(), 7);
    EXPECT_TRUE(w[6].contains("RutaImagen = '',presentacion = 'X 12 U',Largo = 3,TalleDefault = Null,Exento = '0'"))
        << w[6].toStdString();
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT presentacion, Largo FROM V_MA_ARTICULOS WHERE IdArticulo = '"
                                                + cod("00120") + "'"),
              QStringList{QStringLiteral("X 12 U|3")});
}

TEST_F(GrabacionTest, UnaActualizacionFallidaDesdeElAltaNoSeDaPorGrabada)
{
    // The barcode names 00120; its script fails: the save is not reported as done.
    RegistroArticulo r = nuevo();
    r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790001"));
    GrabacionArticulo g(r, entorno_);
    gDB().gCnn.faults().failAt(7, ado::FaultPlan::timeout(), ado::FaultPlan::Op::Execute);
    Abandona m;
    g.AltaArticulos();
    gDB().gCnn.faults().clear();
    EXPECT_TRUE(g.mArticuloExiste);
    EXPECT_TRUE(g.mError);
    EXPECT_EQ(m.titulos, QStringList{QStringLiteral("Aviso al Operador!")});
    // The refused script is on record, though the save it was part of was
    // rolled back.
    EXPECT_EQ(erroresAux(), 1);
}

TEST_F(GrabacionTest, UnaDescripcionCompartidaSoloCambiaSiElOperadorLoConfirma)
{
    // The unit UN is "UNIDAD" for every article that uses it; a new article
    // whose unit description reads "1" would rename it for all of them.
    const int estilo = prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2;
    const QString altaUnidad = "if not exists(select idunidad from v_ta_unidad where idunidad = 'UN') " + CRLF
                               + " insert into v_ta_unidad (idunidad, descripcion) values ('UN','1')";
    const QString cambioUnidad = "if exists(select idunidad from v_ta_unidad where idunidad = 'UN') " + CRLF
                                 + " update v_ta_unidad set descripcion = '1' where idunidad = 'UN'";
    for (const int respuesta : {prompt::vbNo, prompt::vbYes}) {
        SCOPED_TRACE(respuesta == prompt::vbYes ? "yes" : "no");
        ejecuta(QStringLiteral("KELO"), {"UPDATE V_TA_UNIDAD SET Descripcion = 'UNIDAD' WHERE idunidad = 'UN'"});
        RegistroArticulo r = nuevo();
        r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("1"));
        GrabacionArticulo g(r, entorno_);
        gDB().gCnn.clearStatementLog();
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("La unidad de medida UN tiene la descripción \"UNIDAD\".\r\n¿Desea cambiarla por "
                                       "\"1\" para todos los artículos que la usan?\r\n\r\nSi responde No, se mantiene "
                                       "\"UNIDAD\" y el artículo se graba igual."),
                        respuesta, estilo, QStringLiteral("Aviso al operador..."));
        // Renamed, the unit reaches the points of sale; the group, whose list
        // does not name units, keeps its own (the previous save's), and says so.
        if (respuesta == prompt::vbYes)
            sp.expectMsgBox(QStringLiteral("En la base de datos del grupo GRUPO la unidad de medida UN se llama \"UNIDAD\" "
                                           "y no \"1\": allí el artículo queda con esa unidad de medida."),
                            prompt::vbOK, prompt::vbExclamation, QStringLiteral("Atención"));
        g.AltaArticulos();
        sp.verify();
        EXPECT_FALSE(g.mError);
        // Yes: the statements as they always were; No: all but the unit's description update.
        const QStringList w = escrituras();
        EXPECT_TRUE(w.contains(altaUnidad));
        EXPECT_EQ(w.contains(cambioUnidad), respuesta == prompt::vbYes) << w.join('\n').toStdString();
        EXPECT_TRUE(gDB().gCnn.statementLog().contains(QStringLiteral("select descripcion from v_ta_unidad where idunidad = 'UN'")));
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad = 'UN'"),
                  QStringList{respuesta == prompt::vbYes ? QStringLiteral("1") : QStringLiteral("UNIDAD")});
        // The article is saved with its unit either way.
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'"),
                  QStringList{QStringLiteral("UN")});
        ejecuta(QStringLiteral("KELO"), {"DELETE FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'",
                                         "DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '" + g.CodArtNuevo + "'"});
    }

    // The update path finds the code of each description: a category typed
    // in other letters is the stored one renamed, and asked about; a unit
    // description another unit has moves the article there; a brand new to
    // the database makes its own row (written as typed, apostrophe and all),
    // announced first. Only the category's description change asks besides.
    ejecuta(QStringLiteral("KELO"), {"UPDATE V_TA_UNIDAD SET Descripcion = 'UNIDAD' WHERE idunidad = 'UN'",
                                     "INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN2', '1')"});
    for (const int respuesta : {prompt::vbNo, prompt::vbYes}) {
        SCOPED_TRACE(respuesta == prompt::vbYes ? "update, yes" : "update, no");
        ejecuta(QStringLiteral("KELO"), {"UPDATE V_TA_RUBROS SET Descripcion = 'ALMACEN' WHERE idRubro = '   1'"});
        RegistroArticulo r = existente();
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("Almacen"));
        r.ponDesc(QStringLiteral("IdTipo"), QStringLiteral("LA D'ORO"));
        r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("1"));
        GrabacionArticulo g(r, entorno_);
        g.mArticuloExiste = true;
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Se creará una marca nueva llamada \"LA D'ORO\".\r\n¿Desea grabar el artículo?\r\n\r\n"
                                       "Si responde No, el artículo no se graba y los datos quedan como están."),
                        prompt::vbYes, estilo, QStringLiteral("Aviso al operador..."));
        sp.expectMsgBox(QStringLiteral("El rubro 1 tiene la descripción \"ALMACEN\".\r\n¿Desea cambiarla por \"Almacen\" "
                                       "para todos los artículos que lo usan?\r\n\r\nSi responde No, se mantiene "
                                       "\"ALMACEN\" y el artículo se graba igual."),
                        respuesta, estilo, QStringLiteral("Aviso al operador..."));
        gDB().gCnn.clearStatementLog();
        g.ActualizarDatos();
        sp.verify();
        EXPECT_FALSE(g.mError);
        EXPECT_EQ(escrituras().contains("if exists(select idrubro from v_ta_rubros where idrubro = '   1') " + CRLF
                                        + " update v_ta_rubros set descripcion = 'Almacen' where idrubro = '   1' "),
                  respuesta == prompt::vbYes);
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_RUBROS WHERE idRubro = '   1'"),
                  QStringList{respuesta == prompt::vbYes ? QStringLiteral("Almacen") : QStringLiteral("ALMACEN")});
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_TIPOARTICULO WHERE idTipo = '"
                                                    + r.texto(QStringLiteral("IdTipo")) + "'"),
                  QStringList{QStringLiteral("LA D'ORO")});
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT idRubro, IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '"
                                                    + cod("00120") + "'"),
                  QStringList{QStringLiteral("   1|UN2")});
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad IN ('UN', 'UN2') "
                                                "ORDER BY idunidad"),
                  (QStringList{"UNIDAD", "1"}));
    }
}

// ------------------------------------------------------------------ questions and the shop

// Another program saves while a question of the save is up (a process of its
// own, started by the user's answer): nobody is waited for while the shop is
// held, so its write goes through at once, whatever the question (a brand
// to create for a new article or for a stored one, a stored description the
// save would change), and the article is saved with the answer.
TEST_F(GrabacionTest, MientrasElOperadorContestaOtroProgramaGraba)
{
    ejecuta(QStringLiteral("KELO"), {"INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('OTRO', 'DATOS', '0')"});
    // The group takes what the save changes, as the points of sale do.
    config(QStringLiteral("GRP_Tablas"), QString(), QStringLiteral("|V_MA_ARTICULOS|V_TA_TIPOARTICULO|V_TA_UNIDAD|"));
    struct Caso {
        const char* nombre;
        std::function<RegistroArticulo()> registro;
        const char* pregunta;
        const char* marcaYUnidad;   // of the saved article
    } casos[] = {
        {"a brand to create, new article",
         [] {
             RegistroArticulo r = nuevo();
             r.ponTexto(QStringLiteral("IdTipo"), QString());
             r.ponDesc(QStringLiteral("IdTipo"), QStringLiteral("MARCA NUEVA"));
             return r;
         },
         "Se creará una marca nueva llamada \"MARCA NUEVA\".", "MARCA NUEVA|UNIDAD"},
        {"a brand to create, stored article",
         [] {
             RegistroArticulo r = existente();
             r.ponDesc(QStringLiteral("IdTipo"), QStringLiteral("OTRA MARCA"));
             return r;
         },
         "Se creará una marca nueva llamada \"OTRA MARCA\".", "OTRA MARCA|UNIDAD"},
        {"a stored description to change",
         [] {
             RegistroArticulo r = nuevo();
             r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790098"));
             r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("UNIDADES"));
             return r;
         },
         "La unidad de medida UN tiene la descripción \"UNIDAD\".", "NATURA|UNIDADES"},
    };
    int vez = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString otro = QString::number(++vez);
        RegistroArticulo r = c.registro();
        GrabacionArticulo g(r, entorno_);
        QStringList dijo;   // what the other program said of its write
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
            EXPECT_TRUE(caja.texto.startsWith(QString::fromUtf8(c.pregunta))) << caja.texto.toStdString();
            dijo << testsupport::OtroPrograma(archivo(QStringLiteral("KELO")),
                                              "UPDATE TA_CONFIGURACION SET VALOR = '" + otro + "' WHERE CLAVE = 'OTRO'")
                        .espera();
            return int(prompt::vbYes);
        });
        g.AltaArticulos();
        EXPECT_EQ(usuario.cajas.size(), 1);
        EXPECT_EQ(dijo, QStringList{QString()});
        EXPECT_FALSE(g.mError);
        EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'OTRO'")),
                  QStringList{otro});
        EXPECT_EQ(filas(QStringLiteral("KELO"),
                        "SELECT t.Descripcion, u.Descripcion FROM V_MA_ARTICULOS a JOIN V_TA_TIPOARTICULO t ON t.idTipo = "
                        "a.idTipo JOIN V_TA_UNIDAD u ON u.idunidad = a.IdUnidad WHERE a.IdArticulo = '"
                            + cod(r.texto(QStringLiteral("IdArticulo"))) + "'"),
                  QStringList{QString::fromUtf8(c.marcaYUnidad)});
    }
}

// What a save has to tell when a routine inside its transaction fails (the
// update script's own box, the new code that is another article's barcode)
// or when its picture could not be stored reaches the user once the save
// let go of the shop: another program's write made while the box is up goes
// through. A failed save still writes nothing.
TEST_F(GrabacionTest, LosAvisosDeLaGrabacionLleganCuandoSoltoLaTienda)
{
    ejecuta(QStringLiteral("KELO"), {"INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('OTRO', 'DATOS', '0')"});
    QImage foto(40, 30, QImage::Format_RGB32);
    foto.fill(Qt::darkCyan);
    const QString origen = dir_.file(QStringLiteral("foto.png"));
    ASSERT_TRUE(foto.save(origen));
    // A file where the pictures folder should be: it cannot be made.
    const QString noCarpeta = dir_.write(QStringLiteral("no-es-carpeta"), "x");
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        std::function<void(GrabacionArticulo&)> graba;
        bool guardado;   // a stored article (else a new one)
        const char* titulo;
        bool grabado;
    } casos[] = {
        {"the update script fails", [] { gDB().gCnn.faults().failAt(7, ado::FaultPlan::timeout(), ado::FaultPlan::Op::Execute); },
         [](GrabacionArticulo& g) {
             g.mArticuloExiste = true;
             g.ActualizarDatos();
         },
         true, "Aviso al Operador!", false},
        {"the new code is another article's barcode",
         [this] {
             ejecuta(QStringLiteral("KELO"), {"UPDATE V_MA_ARTICULOS SET CodigoBarra = '" + cod("00123")
                                              + "' WHERE IdArticulo = '" + cod("00120") + "'"});
         },
         [](GrabacionArticulo& g) { g.AltaArticulos(); }, false, "Atención", false},
        {"the picture cannot be stored",
         [&] {
             ejecuta(QStringLiteral("KELO"), {"UPDATE V_MA_ARTICULOS SET CodigoBarra = '" + cod("7790001")
                                              + "' WHERE IdArticulo = '" + cod("00120") + "'"});
             entorno_.mRutaImagenes = noCarpeta;
         },
         [](GrabacionArticulo& g) { g.AltaArticulos(); }, false, "Aviso al operador...", true},
    };
    int vez = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString otro = QString::number(++vez);
        c.prepara();
        RegistroArticulo r = c.guardado ? existente() : nuevo();
        r.ponTexto(QStringLiteral("RutaImagen"), origen);
        r.hayImagen = true;
        GrabacionArticulo g(r, entorno_);
        const QStringList antes = estado();
        QStringList dijo;
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
            EXPECT_EQ(caja.titulo, QString::fromUtf8(c.titulo)) << caja.texto.toStdString();
            EXPECT_EQ(caja.estilo & 0x7, prompt::vbOKOnly);
            dijo << testsupport::OtroPrograma(archivo(QStringLiteral("KELO")),
                                              "UPDATE TA_CONFIGURACION SET VALOR = '" + otro + "' WHERE CLAVE = 'OTRO'")
                        .espera();
            return int(prompt::vbOK);
        });
        c.graba(g);
        gDB().gCnn.faults().clear();
        EXPECT_EQ(usuario.cajas.size(), 1);
        EXPECT_EQ(dijo, QStringList{QString()});
        EXPECT_EQ(g.mError, !c.grabado);
        if (!c.grabado)
            EXPECT_EQ(estado(), antes);
        else
            EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'"),
                      QStringList{QStringLiteral("1")});
        EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'OTRO'")),
                  QStringList{otro});
    }
}

// The shop changes while the question is up: another program renames the
// very unit the save asks about. The answer given for what is no longer
// there is not acted on: the save asks again about what is there now; when
// it keeps changing, the save gives up after three rounds, says so and
// writes nothing.
TEST_F(GrabacionTest, LoQueCambiaMientrasSePreguntaSePreguntaDeNuevo)
{
    const auto pregunta = [](const QString& guardada) {
        return "La unidad de medida UN tiene la descripción \"" + guardada + "\".\r\n¿Desea cambiarla por \"UNIDADES\" "
               "para todos los artículos que la usan?\r\n\r\nSi responde No, se mantiene \"" + guardada
               + "\" y el artículo se graba igual.";
    };
    const auto renombra = [&](const QString& nombre) {
        EXPECT_EQ(testsupport::OtroPrograma(archivo(QStringLiteral("KELO")),
                                            "UPDATE V_TA_UNIDAD SET Descripcion = '" + nombre + "' WHERE idunidad = 'UN'")
                      .espera(),
                  QString());
    };
    const auto articulos = [&] { return filas(QStringLiteral("KELO"), "SELECT COUNT(*) FROM V_MA_ARTICULOS").value(0); };
    const QString antes = articulos();

    // Renamed once: asked again, about the new name; No keeps it.
    {
        RegistroArticulo r = nuevo();
        r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("UNIDADES"));
        GrabacionArticulo g(r, entorno_);
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
            if (caja.texto == pregunta(QStringLiteral("UNIDAD"))) {
                renombra(QStringLiteral("UNIDAD MEDIDA"));
                return int(prompt::vbYes);
            }
            EXPECT_EQ(caja.texto, pregunta(QStringLiteral("UNIDAD MEDIDA")));
            return int(prompt::vbNo);
        });
        g.AltaArticulos();
        EXPECT_EQ(usuario.cajas.size(), 2);
        EXPECT_FALSE(g.mError);
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad = 'UN'"),
                  QStringList{QStringLiteral("UNIDAD MEDIDA")});
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'"),
                  QStringList{QStringLiteral("UN")});
        EXPECT_NE(articulos(), antes);
    }

    // Renamed at every question: three rounds, then the save gives up.
    {
        const QString guardados = articulos();
        RegistroArticulo r = nuevo();
        r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("7790097"));
        r.ponDesc(QStringLiteral("IdUnidad"), QStringLiteral("UNIDADES"));
        const RegistroArticulo tecleado = r;
        GrabacionArticulo g(r, entorno_);
        int ronda = 0;
        QString guardada = QStringLiteral("UNIDAD MEDIDA");
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
            if (ronda == 3) {
                EXPECT_EQ(caja.texto, QStringLiteral("Mientras se respondían las preguntas, otro usuario cambió los rubros, "
                                                     "marcas o unidades de medida del artículo, y no se grabó nada.\r\n"
                                                     "Revise los datos y vuelva a grabar."));
                EXPECT_EQ(caja.estilo, prompt::vbExclamation);
                EXPECT_EQ(caja.titulo, QStringLiteral("Aviso al operador..."));
                return int(prompt::vbOK);
            }
            EXPECT_EQ(caja.texto, pregunta(guardada));
            guardada = QStringLiteral("UNIDAD %1").arg(++ronda);
            renombra(guardada);
            return int(prompt::vbYes);
        });
        g.AltaArticulos();
        EXPECT_EQ(usuario.cajas.size(), 4);
        EXPECT_TRUE(g.mError);
        EXPECT_TRUE(g.CodArtNuevo.isEmpty());
        EXPECT_EQ(articulos(), guardados);
        EXPECT_EQ(r.texto(QStringLiteral("IdArticulo")), tecleado.texto(QStringLiteral("IdArticulo")));
        EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT Descripcion FROM V_TA_UNIDAD WHERE idunidad = 'UN'"),
                  QStringList{QStringLiteral("UNIDAD 3")});
    }
}

// ------------------------------------------------------------------ codes as their tables hold them

// The codes an article is filed under are written as their tables hold
// them, on both paths and at every replica, so that every join on the code
// still finds the article: a family loaded or typed without its blanks, a
// category stored without them, a supplier account stored with them. A code
// no row has keeps the form it always had.
TEST_F(GrabacionTest, LosCodigosDelArticuloSeEscribenComoLosGuardaSuTabla)
{
    ejecuta(QStringLiteral("KELO"),
            {"INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('   1', 'CONSUMO'), ('   2', 'HOGAR')",
             "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('7', 'BEBIDAS')",
             "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, TipoVista) VALUES ('    77', 'PROVEEDOR 77', 'P', 'PR')",
             "UPDATE V_MA_ARTICULOS SET IdFamilia = '   2' WHERE IdArticulo = '" + cod("00120") + "'"});
    const QString sql = QStringLiteral("SELECT IdFamilia, idRubro, CuentaProveedor FROM V_MA_ARTICULOS WHERE IdArticulo = '");
    struct Caso {
        const char* nombre;
        const char* familia;   // as the box holds it
        const char* cuenta;
        bool existente;        // the update path (else the insert path)
        const char* fila;      // IdFamilia|idRubro|CuentaProveedor
    } casos[] = {
        {"stored article, family as loaded", "   2", "77", true, "   2|7|    77"},
        {"stored article, family typed", "2", "    77", true, "   2|7|    77"},
        {"stored article, codes no row has", "9", "88", true, "9|7|88"},
        {"new article", "", "77", false, "NULL|7|    77"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        RegistroArticulo r = c.existente ? existente() : nuevo();
        r.ponTexto(QStringLiteral("IdFamilia"), QString::fromLatin1(c.familia));
        r.ponTexto(QStringLiteral("IdRubro"), QStringLiteral("7"));
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("BEBIDAS"));
        r.ponTexto(QStringLiteral("CuentaProveedor"), QString::fromLatin1(c.cuenta));
        const QString codigo = grabaYLee(r, c.existente, sql, QString::fromLatin1(c.fila));
        EXPECT_EQ(r.texto(QStringLiteral("IdRubro")), QStringLiteral("7"));
        if (c.existente)
            EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT RUBRO FROM V_MA_PRECIOS WHERE IDARTICULO = '" + codigo + "'"),
                      QStringList{QStringLiteral("7")});
    }
    // No category made of the stored one's code in another form.
    EXPECT_EQ(filas(QStringLiteral("KELO"), "SELECT idRubro FROM V_TA_RUBROS WHERE trim(idRubro) = '7'"),
              QStringList{QStringLiteral("7")});
}

// "..." in a description box is what the dialog shows beside an empty code:
// neither save asks about it nor makes a category or brand of it, and the
// article stays without one; a category already stored under that name is
// still found.
TEST_F(GrabacionTest, ElRotuloVacioNoNombraUnRubroNiUnaMarca)
{
    const QString sql = QStringLiteral("SELECT trim(idRubro), trim(idTipo), IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '");
    const QString rotulos = QStringLiteral("SELECT 'R', idRubro FROM V_TA_RUBROS WHERE Descripcion = '...' UNION ALL "
                                           "SELECT 'M', idTipo FROM V_TA_TIPOARTICULO WHERE Descripcion = '...' ORDER BY 1");
    struct Caso {
        const char* nombre;
        bool existente;    // the update path (else the insert path)
        bool guardado;     // a category is stored under "..." (0013)
        const char* fila;  // idRubro|idTipo|IdUnidad
    } casos[] = {
        {"new article", false, false, "||UN"},
        {"stored article", true, false, "||UN"},
        {"stored article, a category bears the name", true, true, "0013||UN"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.guardado)
            ejecuta(QStringLiteral("KELO"), {"INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('0013', '...')"});
        RegistroArticulo r = c.existente ? existente() : nuevo();
        for (const char* campo : {"IdRubro", "IdTipo"}) {
            r.ponTexto(QString::fromLatin1(campo), QString());
            r.ponDesc(QString::fromLatin1(campo), QStringLiteral("..."));
        }
        prompt::ScriptedPrompt sp;   // nothing may be asked or shown
        grabaYLee(r, c.existente, sql, QString::fromLatin1(c.fila));
        sp.verify();
        EXPECT_EQ(filas(QStringLiteral("KELO"), rotulos),
                  c.guardado ? QStringList{QStringLiteral("R|0013")} : QStringList{});
    }
}

// The stored article's category, brand and unit codes that no row has (its
// category removed, say): an update that leaves the code boxes as they were
// and has no description beside them (blank, or the labels' caption) keeps
// them as the article has them, with no statement for their tables (no row
// made for them, no "UD" unit), nothing asked, in the article and its price
// row, in the shop and every replica. A code box the user changed is read as
// any typed code is: its description decides.
TEST_F(GrabacionTest, LosCodigosSinFilaDelArticuloSeConservan)
{
    const QString c = cod("00120");
    const QString sql = QStringLiteral("SELECT idRubro, idTipo, IdUnidad FROM V_MA_ARTICULOS WHERE IdArticulo = '");
    const QString codigosGuardados = QStringLiteral(
        "SELECT 'R', idRubro, Descripcion FROM V_TA_RUBROS UNION ALL SELECT 'M', idTipo, Descripcion FROM "
        "V_TA_TIPOARTICULO UNION ALL SELECT 'U', idunidad, Descripcion FROM V_TA_UNIDAD ORDER BY 1, 2");
    struct Caso {
        const char* nombre;
        const char* cajas[3];   // category, brand, unit boxes
        const char* desc[3];    // beside each
        const char* fila;       // idRubro|idTipo|IdUnidad
        int sentenciasCodigos;  // the category, brand and unit statements run
    } casos[] = {
        {"as loaded", {"  99", "  98", "zz"}, {"", "", ""}, "  99|  98|zz", 0},
        {"trimmed, caption", {"99", "98", "ZZ"}, {"...", "...", "..."}, "  99|  98|zz", 0},
        {"caption with blanks", {"99", "98", "zz"}, {" ... ", "", "... "}, "  99|  98|zz", 0},
        {"brand typed", {"99", "1", "zz"}, {"", "TARAGUI", "..."}, "  99|   1|zz", 2},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        ejecuta(QStringLiteral("KELO"), {"UPDATE V_MA_ARTICULOS SET idRubro = '  99', idTipo = '  98', IdUnidad = 'zz' "
                                         "WHERE IdArticulo = '" + c + "'"});
        const QStringList tablas = filas(QStringLiteral("KELO"), codigosGuardados);
        RegistroArticulo r = existente();
        const char* campos[] = {"IdRubro", "IdTipo", "IdUnidad"};
        for (int i = 0; i < 3; ++i) {
            r.ponTexto(QString::fromLatin1(campos[i]), QString::fromLatin1(k.cajas[i]));
            r.ponDesc(QString::fromLatin1(campos[i]), QString::fromLatin1(k.desc[i]));
        }
        gDB().gCnn.clearStatementLog();
        prompt::ScriptedPrompt sp;   // nothing may be asked or shown
        grabaYLee(r, true, sql, QString::fromLatin1(k.fila));
        sp.verify();
        const QStringList w = escrituras();
        int codigos = 0;
        for (const QString& s : w)
            codigos += s.startsWith(QLatin1String("if ")) ? 1 : 0;
        EXPECT_EQ(codigos, k.sentenciasCodigos) << w.join(QLatin1Char('\n')).toStdString();
        const QString fila = QString::fromLatin1(k.fila);
        const QString script = w.join(QString());
        EXPECT_TRUE(script.contains(QStringLiteral(",IdUnidad = '%1',IdRubro = '%2',IdTipo = '%3',")
                                        .arg(fila.section(QLatin1Char('|'), 2), fila.section(QLatin1Char('|'), 0, 0),
                                             fila.section(QLatin1Char('|'), 1, 1))))
            << script.toStdString();
        EXPECT_TRUE(script.contains(QStringLiteral("RUBRO = '%1',Idunidad = '%2'  Where IdArticulo")
                                        .arg(fila.section(QLatin1Char('|'), 0, 0), fila.section(QLatin1Char('|'), 2))))
            << script.toStdString();
        if (k.sentenciasCodigos == 0)
            EXPECT_EQ(filas(QStringLiteral("KELO"), codigosGuardados), tablas);
    }
}

// A category or unit another one shares its description with: the stored
// article updated keeps its own (the code box's, in any form) while the
// description beside it is that row's; a description of another row moves
// it there, as always.
TEST_F(GrabacionTest, UnArticuloConservaSuCodigoAunqueOtroTengaSuDescripcion)
{
    ejecuta(QStringLiteral("KELO"),
            {"INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UD', 'UNIDAD')",
             "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   2', 'ALMACEN')",
             "UPDATE V_MA_ARTICULOS SET IdUnidad = 'UD', idRubro = '   2' WHERE IdArticulo = '" + cod("00120") + "'"});
    const QString sql = QStringLiteral("SELECT IdUnidad, idRubro FROM V_MA_ARTICULOS WHERE IdArticulo = '");
    struct Caso {
        const char* nombre;
        const char* unidad;   // code box, description box
        const char* descUnidad;
        const char* rubro;
        const char* fila;     // IdUnidad|idRubro
    } casos[] = {
        {"as loaded", "UD", "UNIDAD", "   2", "UD|   2"},
        {"codes typed trimmed", "UD", "UNIDAD", "2", "UD|   2"},
        {"another unit's description", "UD", "LITRO", "2", "LT|   2"},
        {"a code box no row has", "XX", "UNIDAD", "9", "UN|   1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        RegistroArticulo r = existente();
        r.ponTexto(QStringLiteral("IdUnidad"), QString::fromLatin1(c.unidad));
        r.ponDesc(QStringLiteral("IdUnidad"), QString::fromLatin1(c.descUnidad));
        r.ponTexto(QStringLiteral("IdRubro"), QString::fromLatin1(c.rubro));
        r.ponDesc(QStringLiteral("IdRubro"), QStringLiteral("ALMACEN"));
        prompt::ScriptedPrompt sp;   // nothing may be asked or shown
        grabaYLee(r, true, sql, QString::fromLatin1(c.fila));
        sp.verify();
    }
}

// A new article saved while a point of sale's file is not there, or is no
// shop of the suite (zero bytes, another program's database, a text file, a
// folder, a link to nowhere): the shop's save stands and reaches the other
// point of sale and the group; the one that does not answer gets one box of
// its own, an AUX_ERR row, and is marked not connected with articles and
// prices pending, every case as the missing file. Its file is left as it was.
TEST_F(GrabacionTest, UnPuntoDeVentaSinTiendaSeAvisaUnaVezYQuedaPendiente)
{
    // This test program in the article program's place (its name marks the points of sale pending).
    gProgramasPendientes().articulos << vb::App::EXEName();
    const QString tpv2 = archivo(QStringLiteral("TPV2"));
    int n = 0;
    for (const testsupport::ArchivoSinTienda& a : testsupport::ArchivosSinTienda()) {
        SCOPED_TRACE(a.nombre);
        ejecuta(QStringLiteral("KELO"), {"DELETE FROM AUX_ERR", "UPDATE V_TA_TPV SET CONECTADO = 1, ULTIMA_DETECCION = NULL, "
                                                                "PEND_ARTICULOS = 0, PEND_PRECIOS = 0"});
        testsupport::PonArchivoSinTienda(a, tpv2);
        const QByteArray huella = testsupport::HuellaDe(tpv2);
        RegistroArticulo r = nuevo();
        r.ponTexto(QStringLiteral("Codigo"), QStringLiteral("779050%1").arg(++n));
        GrabacionArticulo g(r, entorno_);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL NORTE"), prompt::vbOK,
                        prompt::vbInformation, QStringLiteral("Aviso al operador"));
        g.AltaArticulos();
        sp.verify();
        EXPECT_FALSE(g.mError);
        const QString guardado = "SELECT Descripcion, CodigoBarra FROM V_MA_ARTICULOS WHERE IdArticulo = '" + g.CodArtNuevo + "'";
        const QStringList fila{"AZUCAR D'ORO 1KG|" + cod(QStringLiteral("779050%1").arg(n))};
        for (const char* b : {"KELO", "TPV1", "GRUPO"})
            EXPECT_EQ(filas(QString::fromLatin1(b), guardado), fila) << b;
        const QStringList aux = filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error FROM AUX_ERR"));
        EXPECT_EQ(aux.size(), 1);
        EXPECT_TRUE(aux.value(0).startsWith(vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv2|"))) << aux.value(0).toStdString();
        EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Descripcion, CONECTADO, ULTIMA_DETECCION IS NOT NULL, "
                                                              "PEND_ARTICULOS, PEND_PRECIOS FROM V_TA_TPV ORDER BY CODIGO")),
                  (QStringList{QStringLiteral("CAJA MOSTRADOR|true|0|false|false"),
                               QStringLiteral("SUCURSAL NORTE|false|1|true|true")}));
        EXPECT_EQ(testsupport::HuellaDe(tpv2), huella);
    }
}
