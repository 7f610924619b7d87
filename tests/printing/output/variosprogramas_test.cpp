// Several programs printing vouchers at the same moment on one embedded
// shop, each a process of its own ("Ver Comprobante" with the real report
// printer writing PDFs): of several workstations, or of one (same machine and
// user, so one key for the print rows). No message box, and every PDF, read
// back, is its own voucher with its own items and amounts: never a blank form
// nor another program's rows.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <functional>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/report/ClsReporte.h"
#include "platform/vb/Format.h"
#include "printing/output/Comun.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace {

const char* const kCarpeta = "KELO_PRUEBA_CARPETA";   // the shop's data folder; the children's files beside it
const char* const kClave = "KELO_PRUEBA_CLAVE";       // "una": one workstation for all
constexpr int kRondas = 3;

QString dinero(double v)
{
    return vb::Format(v, QStringLiteral("#,##0.00"));
}

// Every one of `cuantos` programs marks `marca` and waits for the others (at
// most half a minute).
void todosEn(const QString& carpeta, const QString& marca, int hijo, int cuantos)
{
    testsupport::writeFile(carpeta + QStringLiteral("/%1-%2").arg(marca).arg(hijo), QByteArray());
    QDeadlineTimer plazo(30000);
    while (QDir(carpeta).entryList({marca + QStringLiteral("-*")}, QDir::Files).size() < cuantos) {
        if (plazo.hasExpired()) {
            ADD_FAILURE() << "the other programs never reached " << marca.toStdString();
            return;
        }
        QThread::msleep(2);
    }
}

// This process as one program of the suite on the demo shop of `datos`, with
// workstation key `clave`: the shared data-access object open on it, the
// shipped forms in the program's folder and the report printer writing PDFs
// (`rep`). All of it undone at its end.
class EnLaTienda {
public:
    EnLaTienda(const QString& datos, const QString& clave)
        : base(datos + QStringLiteral("/demo/DEMO.db")), datadir_("KELO_DATADIR", datos), sinTemp_("TEMP", QString())
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = clave;
        for (const QFileInfo& f : QDir(QStringLiteral(KELO_REPORTS_DIR)).entryInfoList(QDir::Files)) {
            const QString destino = CarpetaAplicacionReportes() + f.fileName();
            QFile::copy(f.filePath(), destino);
            copiados_ << destino;
        }
        // The form of a duplicate, for the shop that prints one.
        copiados_ << CarpetaAplicacionReportes() + QStringLiteral("Duplicado.rpt");
        QFile::copy(CarpetaAplicacionReportes() + QStringLiteral("Comprobante.rpt"), copiados_.last());
        auto r = std::make_unique<ReporteContado>();
        rep = r.get();
        rep->setCarpetaPdf(pdfs_.path());
        report::setReporte(std::move(r));
    }
    ~EnLaTienda()
    {
        report::setReporte(nullptr);
        for (const QString& c : copiados_)
            QFile::remove(c);
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
    }

    QVariant valor(const QString& sql) const { return testsupport::valorDe(base, sql); }
    // The voucher of type FC (with items) or CB (with entries) in place n of
    // the shop's.
    QString comprobante(const QString& tipo, int n) const
    {
        return valor(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = '%1' AND ANULADA = 0 AND EXISTS (SELECT "
                                    "1 FROM %2) ORDER BY ID LIMIT 1 OFFSET %3")
                         .arg(tipo,
                              tipo == QLatin1String("FC")
                                  ? QStringLiteral("V_MV_CPTEINSUMOS I WHERE I.TC = V_MV_CPTE.TC AND I.IDCOMPROBANTE = "
                                                   "V_MV_CPTE.IDCOMPROBANTE")
                                  : QStringLiteral("MV_ASIENTOS A WHERE A.TC = V_MV_CPTE.TC AND A.SUCURSAL || A.NUMERO || "
                                                   "A.LETRA = V_MV_CPTE.IDCOMPROBANTE"))
                         .arg(n))
            .toString();
    }
    // Whether a PDF is the voucher's, read back: its number, its amount and
    // (an invoice) its items, (a receipt) its concept.
    void esDe(const QString& pdf, const QString& tipo, const QString& id) const
    {
        const QString texto = TextoPdf(pdf);
        const QString nro = id.left(4) + QLatin1Char('-') + id.mid(4, 8);
        const QString donde = QStringLiteral(" WHERE TC = '%1' AND IDCOMPROBANTE = '%2'").arg(tipo, id);
        EXPECT_TRUE(texto.contains(nro)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(dinero(valor(QStringLiteral("SELECT IMPORTE FROM V_MV_CPTE") + donde).toDouble())))
            << texto.toStdString();
        if (tipo == QLatin1String("FC")) {
            for (const QString& d : testsupport::filasDe(base, QStringLiteral("SELECT DESCRIPCION FROM V_MV_CPTEINSUMOS") + donde))
                EXPECT_TRUE(texto.contains(d.left(20))) << d.toStdString() << "\n" << texto.toStdString();
        } else {
            EXPECT_TRUE(texto.contains(QStringLiteral("Concepto: Cobranza s/ CB ") + nro)) << texto.toStdString();
        }
    }

    // The report printer of the suite, which may run something once a
    // print's output is done (another program's print, say).
    class ReporteContado : public report::ClsReporte {
    public:
        void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                      const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                      const QString& S1, const QString& S2, const QString& S3) override
        {
            ClsReporte::Imprimir(Reporte, Orden, Seleccion, Dsn, F1, F2, F3, F4, F5, S1, S2, S3);
            if (despues)
                despues();
        }
        std::function<void()> despues;
    };

    const QString base;
    ReporteContado* rep = nullptr;

private:
    testsupport::EnvScope datadir_, sinTemp_;
    testsupport::ScratchDir pdfs_;
    QStringList copiados_;
};

class VariosProgramas : public ::testing::Test {
protected:
    // The small demo shop, made once by the test program (its programs use it).
    static void SetUpTestSuite()
    {
        if (testsupport::NumeroDeHijo() >= 0)
            return;
        dir_ = std::make_unique<testsupport::ScratchDir>();
        dbschema::DemoOptions o;
        o.dataFolder = dir_->file(QStringLiteral("data"));
        o.size = QStringLiteral("small");
        o.until = QDate(2024, 12, 31);
        dbschema::generateDemo(o);
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // Runs the current test in `cuantos` programs, of one workstation or of
    // one each; then checks that each printed all its vouchers.
    void enProgramas(int cuantos, bool unEquipo)
    {
        testsupport::ScratchDir archivos;
        testsupport::CorreEnHijos(cuantos, {{QString::fromLatin1(kCarpeta), dir_->file(QStringLiteral("data"))},
                                            {QStringLiteral("KELO_PRUEBA_ARCHIVOS"), archivos.path()},
                                            {QStringLiteral("XDG_CACHE_HOME"), usuario_.path()},
                                            {QString::fromLatin1(kClave), unEquipo ? QStringLiteral("una") : QString()}});
        for (int hijo = 0; hijo < cuantos; ++hijo)
            EXPECT_EQ(testsupport::readFile(archivos.file(QStringLiteral("impresos-%1").arg(hijo))),
                      QByteArray::number(2 * kRondas))
                << "program " << hijo;
    }

    // What program `hijo` does: in each round, once all are ready, "Ver
    // Comprobante" on an invoice and a receipt of its own, each PDF read back.
    void imprimeComoPrograma(int hijo, int cuantos)
    {
        const QString archivos = qEnvironmentVariable("KELO_PRUEBA_ARCHIVOS");
        EnLaTienda tienda(qEnvironmentVariable(kCarpeta), qEnvironmentVariable(kClave) == QLatin1String("una")
                                                              ? QStringLiteral("CAJA1|ANA")
                                                              : QStringLiteral("CAJA%1|ANA").arg(hijo + 1));
        int impresos = 0;
        testsupport::Largada();
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            todosEn(archivos, QStringLiteral("ronda%1").arg(ronda), hijo, cuantos);
            // Half the programs begin with the invoice, half with the receipt.
            const QStringList tipos = hijo % 2 ? QStringList{"CB", "FC"} : QStringList{"FC", "CB"};
            for (const QString& tipo : tipos) {
                const QString id = tienda.comprobante(tipo, hijo * kRondas + ronda);
                SCOPED_TRACE((tipo + QLatin1Char(' ') + id).toStdString());
                // A failure lets the round go on: the others wait for this program.
                const int antes = int(tienda.rep->ArchivosPdf().size());
                const bool impreso = !id.isEmpty() && VerComprobante(tipo, id);
                EXPECT_TRUE(impreso);
                EXPECT_EQ(int(tienda.rep->ArchivosPdf().size()), antes + int(impreso));
                if (!impreso || int(tienda.rep->ArchivosPdf().size()) != antes + 1)
                    continue;
                tienda.esDe(tienda.rep->ArchivosPdf().last(), tipo, id);
                ++impresos;
            }
        }
        testsupport::writeFile(archivos + QStringLiteral("/impresos-%1").arg(hijo), QByteArray::number(impresos));
    }

    static std::unique_ptr<testsupport::ScratchDir> dir_;
    // Programs of one machine and one user share the user's cache folder.
    testsupport::ScratchDir usuario_;
};
std::unique_ptr<testsupport::ScratchDir> VariosProgramas::dir_;

} // namespace

// Two workstations printing together: each program's build takes its turn on
// the shop (the second waits for the first), no "Los datos están en uso" box.
TEST_F(VariosProgramas, DosEquiposImprimenALaVezSinCajaYCadaUnoSuComprobante)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 2);
    enProgramas(2, false);
}

TEST_F(VariosProgramas, CuatroEquiposImprimenALaVezSinCajaYCadaUnoSuComprobante)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    enProgramas(4, false);
}

// Four programs of one workstation (one key for their print rows): each
// prints the rows it built, never a blank form nor another's voucher.
TEST_F(VariosProgramas, CuatroProgramasDeUnEquipoImprimenCadaUnoSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    enProgramas(4, true);
}

// A print lets the workstation's turn go once its report read the rows (its
// output may wait for the user, a preview say): another program of the
// workstation may print meanwhile. The print's next copy then finds its rows
// replaced, and builds them again before it reads them: both copies are its
// own voucher, never a blank form.
TEST_F(VariosProgramas, LaSegundaCopiaTrasOtroProgramaDelEquipoEsDeSuComprobante)
{
    const QString clave = QStringLiteral("CAJA1|ANA");
    if (testsupport::NumeroDeHijo() >= 0) {
        EnLaTienda tienda(qEnvironmentVariable(kCarpeta), clave);
        EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), tienda.comprobante(QStringLiteral("FC"), 1)));
        return;
    }
    testsupport::EnvScope usuario("XDG_CACHE_HOME", usuario_.path());
    EnLaTienda tienda(dir_->file(QStringLiteral("data")), clave);
    // An invoice in two copies (electronic vouchers print the copies their setting says), the
    // duplicate on a form of its own (the screen shows each form once), each a PDF. The other
    // program prints that way too.
    const QString id = tienda.comprobante(QStringLiteral("FC"), 0);
    const QString letra = id.mid(12, 1);
    testsupport::ejecutaEn(tienda.base, QStringLiteral("UPDATE TA_REPORTES SET Archivo2 = 'Duplicado' WHERE NOMBRE = 'FC-%1'")
                                            .arg(letra));
    const QString config = QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, "
                                          "CantLineas, DestinoDefault) VALUES ('FC', '%1', '%2', '', '2', '0', 'Pantalla')")
                               .arg(letra, impresion::detail::EquipoComoDevuelto());
    testsupport::ejecutaEn(tienda.base, config);
    const QStringList ajuste = testsupport::filasDe(tienda.base, QStringLiteral("SELECT CLAVE, GRUPO, VALOR FROM "
                                                                                "TA_CONFIGURACION WHERE CLAVE = 'copias_efactura'"));
    testsupport::ejecutaEn(tienda.base, QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'copias_efactura'; INSERT "
                                                       "INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('copias_efactura', "
                                                       "'DATOS', '2')"));
    int copias = 0;
    tienda.rep->despues = [&] {
        if (++copias != 1)
            return;
        // The other program prints another invoice of the workstation.
        auto otro = testsupport::ArrancaHijo(0, {{QString::fromLatin1(kCarpeta), dir_->file(QStringLiteral("data"))},
                                                 {QStringLiteral("XDG_CACHE_HOME"), usuario_.path()}});
        testsupport::JuzgaHijo(*otro, QDeadlineTimer(120000), QStringLiteral("the other program"));
    };
    EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    testsupport::ejecutaEn(tienda.base, QStringLiteral("DELETE FROM TA_CONFIG_IMP_CPTE WHERE USUARIO = '%1'; DELETE FROM "
                                                       "TA_CONFIGURACION WHERE CLAVE = 'copias_efactura'; UPDATE TA_REPORTES "
                                                       "SET Archivo2 = NULL WHERE NOMBRE = 'FC-%2'")
                                            .arg(impresion::detail::EquipoComoDevuelto(), letra));
    for (const QString& f : ajuste)
        testsupport::ejecutaEn(tienda.base, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES (%1)")
                                                .arg(QStringList{testsupport::literalSql(f.section(QLatin1Char('|'), 0, 0)),
                                                                 testsupport::literalSql(f.section(QLatin1Char('|'), 1, 1)),
                                                                 testsupport::literalSql(f.section(QLatin1Char('|'), 2))}
                                                         .join(QStringLiteral(", "))));
    ASSERT_EQ(tienda.rep->ArchivosPdf().size(), 2);
    for (const QString& pdf : tienda.rep->ArchivosPdf())
        tienda.esDe(pdf, QStringLiteral("FC"), id);
}
