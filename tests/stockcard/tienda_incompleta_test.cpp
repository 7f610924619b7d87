// A shop file that has only the tables and views the start-up checks (those
// it and the card's first screen read, with their columns, made as tables):
// the start-up takes it for a shop and the card opens, but its other modes
// read tables and views the file lacks. Each is told in Spanish, naming it
// and the file, with the server's numbers kept, never in the server's
// English words.
#include <QDir>
#include <QFile>

#include "FichaFixture.h"
#include "platform/prompt/Prompt.h"
#include "startup/ArchivoTienda.h"
#include "stockcard/MotorConsulta.h"
#include "support/db/BaseEmbebida.h"

namespace {

// Keeps every box and gives up at each (Abort, or OK where there is no Abort).
class Abandona : public prompt::Handler {
public:
    Abandona() : anterior_(prompt::handler()) { prompt::setHandler(this); }
    ~Abandona() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int style, const QString& title) override
    {
        cajas << title + QStringLiteral(": ") + text;
        return (style & 0x7) == prompt::vbAbortRetryIgnore ? prompt::vbAbort : prompt::vbOK;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
    [[noreturn]] void endProgram(int code) override { throw prompt::ProgramEnded(code); }
    QStringList cajas;

private:
    prompt::Handler* anterior_;
};

class TiendaIncompletaTest : public FichaTest {
protected:
    void SetUp() override
    {
        FichaTest::SetUp();
        archivo_ = dir_.file(QStringLiteral("KELO.db"));
        testsupport::writeFile(archivo_, QByteArray());   // a new file, made by the statements below
        QStringList sql;
        for (const TablaDeLaTienda& t : TablasDeLaTienda())
            sql << QStringLiteral("CREATE TABLE %1 (%2)").arg(t.nombre, t.columnas.join(QStringLiteral(", ")));
        sql << QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador, StockOcultaImportes) VALUES ('ANA', 1, 0)")
            << QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('%1', 'YERBA', 'UN')")
                   .arg(cod(QStringLiteral("7"), 25));
        ejecutaKelo(sql);
    }
    QString archivo_;
};

} // namespace

TEST_F(TiendaIncompletaTest, LosModosDicenEnCastellanoLaTablaOVistaQueFalta)
{
    ASSERT_FALSE(ArchivoNoEsTienda(archivo_)) << ArchivoNoEsTienda(archivo_)->toStdString();
    abre();
    const QString base = QStringLiteral(" en la base de datos ") + QDir::toNativeSeparators(archivo_) + QLatin1Char('.');
    const auto tabla = [&](const char* t) { return QStringLiteral("No existe la tabla o vista ") + QLatin1String(t) + base; };
    const auto columna = [&](const char* c) { return QStringLiteral("No existe la columna ") + QLatin1String(c) + base; };
    struct Caso {
        int modo;
        QString primera;   // the text of the first box the run shows
    } casos[] = {
        {ModoNotasPedido, tabla("V_MV_Cpte")},
        {ModoPresupuestos, tabla("V_MV_Cpte")},
        {ModoOrdenesTrabajo, tabla("V_MV_Cpte")},
        {ModoOrdenesProduccion, tabla("V_MV_Cpte")},
        {ModoSaldos, tabla("ta_Cotizacion")},
        {ModoPerecederos, tabla("STK_MA_ARTICULOS")},
        {ModoPerecederosVencidos, tabla("STK_MA_ARTICULOS")},
        {ModoSaldosDeposito, tabla("STK_MA_ARTICULOS")},
        {ModoSaldosDepositoValorizado, tabla("STK_MA_ARTICULOS")},
        {ModoTalleColor, tabla("Stk_Ma_Articulos_Padre_Hijo")},
        {ModoTalle, columna("IDRUBRO")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        MotorConsulta::Entrada e;
        e.modo = c.modo;
        e.articulo = QStringLiteral("7");
        e.fecha = QStringLiteral("01/01/2025");
        Abandona a;
        MotorConsulta m;
        m.Ejecuta(e);
        ASSERT_FALSE(a.cajas.isEmpty());
        EXPECT_TRUE(a.cajas.first().endsWith(QStringLiteral(": ") + c.primera)) << a.cajas.first().toStdString();
        // Every box of the run tells what the file lacks, in Spanish.
        for (const QString& caja : a.cajas)
            EXPECT_TRUE(caja.contains(QStringLiteral(": No existe la ")) && caja.endsWith(base)) << caja.toStdString();
    }
}
