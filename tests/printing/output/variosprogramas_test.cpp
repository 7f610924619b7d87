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
#include <memory>

#include "TablaImpresion.h"
#include "TiendaDemo.h"
#include "printing/output/Comun.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/TurnoEquipo.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetaSinCerrojos.h"
#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const char* const kCarpeta = "KELO_PRUEBA_CARPETA";   // the shop's data folder; the children's files beside it
const char* const kClave = "KELO_PRUEBA_CLAVE";       // "una": one workstation for all
// A cache folder of each program's own under this one (two users of one
// machine signed in as one user: one key, no turn in common).
const char* const kCachePropia = "KELO_PRUEBA_CACHE_PROPIA";
// The invoices the programs print in turn, instead of the shop's invoice and
// receipt (program h's of round r: entry h * rounds + r), comma-separated.
const char* const kFacturas = "KELO_PRUEBA_FACTURAS";
constexpr int kRondas = 3;

class VariosProgramas : public ::testing::Test {
protected:
    // The small demo shop, made once by the test program (its programs use it).
    static void SetUpTestSuite()
    {
        if (testsupport::NumeroDeHijo() < 0)
            tienda_ = std::make_unique<TiendaDemo>();
    }
    static void TearDownTestSuite() { tienda_.reset(); }
    static QString datos() { return tienda_->datos(); }

    // Runs the current test in `cuantos` programs, of one workstation or of
    // one each, in `rondas` rounds, with the user's cache folder `cache` and
    // the environment given besides; then checks that each printed all its
    // vouchers.
    void enProgramas(int cuantos, bool unEquipo, int rondas = kRondas, const QString& cache = QString(),
                     const QList<QPair<QString, QString>>& entorno = {}, int porRonda = 2)
    {
        testsupport::ScratchDir archivos;
        testsupport::CorreEnHijos(cuantos, QList<QPair<QString, QString>>{
                                               {QString::fromLatin1(kCarpeta), datos()},
                                               {QStringLiteral("KELO_PRUEBA_ARCHIVOS"), archivos.path()},
                                               {QStringLiteral("KELO_PRUEBA_RONDAS"), QString::number(rondas)},
                                               {QStringLiteral("XDG_CACHE_HOME"), cache.isEmpty() ? usuario_.path() : cache},
                                               {QString::fromLatin1(kClave), unEquipo ? QStringLiteral("una") : QString()}}
                                               + entorno);
        for (int hijo = 0; hijo < cuantos; ++hijo)
            EXPECT_EQ(testsupport::readFile(archivos.file(QStringLiteral("impresos-%1").arg(hijo))),
                      QByteArray::number(porRonda * rondas))
                << "program " << hijo;
    }

    // Four programs of one workstation with no turn to take (the test leaves
    // none in the user's cache folder `cache`), many rounds.
    void sinTurno(const QString& cache, const QList<QPair<QString, QString>>& entorno = {})
    {
        enProgramas(4, true, 6, cache, entorno);
    }
    // The file of the workstation's turn in the cache folder `cache`.
    static QString archivoDelTurno(const QString& cache)
    {
        return cache + QStringLiteral("/kelo-impresion/") + impresion::TurnoEquipo::nombreDe(QStringLiteral("CAJA1|ANA"));
    }

    // What program `hijo` does: in each round, once all are ready, "Ver
    // Comprobante" on an invoice and a receipt of its own, each PDF read back.
    void imprimeComoPrograma(int hijo, int cuantos)
    {
        const QString archivos = qEnvironmentVariable("KELO_PRUEBA_ARCHIVOS");
        const int rondas = qEnvironmentVariableIntValue("KELO_PRUEBA_RONDAS");
        if (qEnvironmentVariableIsSet(kCachePropia))
            qputenv("XDG_CACHE_HOME", QFile::encodeName(qEnvironmentVariable(kCachePropia) + QStringLiteral("/%1").arg(hijo)));
        EnLaTienda tienda(qEnvironmentVariable(kCarpeta), qEnvironmentVariable(kClave) == QLatin1String("una")
                                                              ? QStringLiteral("CAJA1|ANA")
                                                              : QStringLiteral("CAJA%1|ANA").arg(hijo + 1));
        int impresos = 0;
        testsupport::Largada();
        for (int ronda = 0; ronda < rondas; ++ronda) {
            TodosEn(archivos, QStringLiteral("ronda%1").arg(ronda), hijo, cuantos);
            // Half the programs begin with the invoice, half with the receipt.
            const QStringList facturas = qEnvironmentVariable(kFacturas).split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QStringList tipos = !facturas.isEmpty() ? QStringList{"FC"}
                                      : hijo % 2          ? QStringList{"CB", "FC"}
                                                          : QStringList{"FC", "CB"};
            for (const QString& tipo : tipos) {
                const QString id = !facturas.isEmpty() ? facturas.value(hijo * rondas + ronda)
                                                       : tienda.comprobante(tipo, hijo * rondas + ronda);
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

    static std::unique_ptr<TiendaDemo> tienda_;
    // Programs of one machine and one user share the user's cache folder.
    testsupport::ScratchDir usuario_;
};
std::unique_ptr<TiendaDemo> VariosProgramas::tienda_;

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
    EnLaTienda tienda(datos(), clave);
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
        auto otro = testsupport::ArrancaHijo(0, {{QString::fromLatin1(kCarpeta), datos()},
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

// Four programs of one workstation printing at once, round after round,
// where the workstation's turn cannot be had. What keeps each program's rows
// its own is the database (each build's mark, checked inside the transaction
// its report reads in), never the turn: each prints, with no box, and every
// PDF read back is its own voucher, never a blank form nor another's rows.
TEST_F(VariosProgramas, SinTurnoPorUnaCarpetaEnSuNombreCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    ASSERT_TRUE(QDir().mkpath(archivoDelTurno(usuario_.path())));
    sinTurno(usuario_.path());
}

#ifdef Q_OS_UNIX
// A link at its name is never followed: what it leads to stays as it was.
TEST_F(VariosProgramas, SinTurnoPorUnEnlaceEnSuNombreCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    ASSERT_TRUE(QDir().mkpath(usuario_.file(QStringLiteral("kelo-impresion"))));
    const QString destino = usuario_.write(QStringLiteral("destino"), "de otro");
    ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(archivoDelTurno(usuario_.path())).constData()),
              0);
    sinTurno(usuario_.path());
    EXPECT_EQ(testsupport::readFile(destino), QByteArray("de otro"));
}

// The folder of the turns, or the turn's file, made once by a program run as
// root with the user's home (here: another user's, through chown).
TEST_F(VariosProgramas, SinTurnoPorLaCarpetaDeOtroUsuarioCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives a folder to another user: needs root";
    const QString carpeta = usuario_.file(QStringLiteral("kelo-impresion"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_EQ(::chown(QFile::encodeName(carpeta).constData(), 65534, 65534), 0);
    sinTurno(usuario_.path());
}

TEST_F(VariosProgramas, SinTurnoPorElArchivoDeOtroUsuarioCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    if (::geteuid() != 0)
        GTEST_SKIP() << "gives a file to another user: needs root";
    ASSERT_TRUE(QDir().mkpath(usuario_.file(QStringLiteral("kelo-impresion"))));
    const QString archivo = archivoDelTurno(usuario_.path());
    ASSERT_TRUE(testsupport::writeFile(archivo, QByteArray()));
    ASSERT_EQ(::chown(QFile::encodeName(archivo).constData(), 65534, 65534), 0);
    sinTurno(usuario_.path());
}
#endif

// A cache folder the user may not write (a read-only medium: root writes
// anywhere else).
TEST_F(VariosProgramas, SinTurnoEnUnaCarpetaQueNoSePuedeEscribirCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    testsupport::CarpetaChica chica;
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    ASSERT_TRUE(chica.soloLectura());
    sinTurno(chica.path());
}

// A cache folder on a file system that keeps no locks (flock fails with
// ENOLCK, as on a network home whose lock service cannot be reached).
TEST_F(VariosProgramas, SinCerrojosEnLaCarpetaCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    testsupport::CarpetaSinCerrojos sinCerrojos;
    if (!sinCerrojos.montada())
        GTEST_SKIP() << sinCerrojos.porque().toStdString();
    sinTurno(sinCerrojos.path());
}

// Two users of one machine signed in as the same user of the suite: the same
// key for their print rows, each with his own home and cache folder (so no
// turn in common).
TEST_F(VariosProgramas, DosUsuariosComoUnoSinTurnoComunCadaUnoImprimeSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 4);
    sinTurno(usuario_.path(), {{QString::fromLatin1(kCachePropia), usuario_.path()}});
}

// Two programs of one workstation, each with a cache folder of its own (no
// turn in common), on a shop whose print table was made without
// AUTOINCREMENT, so that the IDs of the rows a build deletes are given again
// to the next build's: round after round each prints an invoice of as many
// print rows as the other's. A build of the other program between a print's
// build and its report's read leaves its rows under the very IDs of the
// print's. Every PDF, read back, is its own invoice (its number, amount and
// items), never the other's rows nor a blank form.
TEST_F(VariosProgramas, DosProgramasDeUnEquipoConLosMismosIdsImprimenCadaUnoSusFilas)
{
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0)
        return imprimeComoPrograma(hijo, 2);
    constexpr int kRondasIguales = 12;
    TiendaDemo tienda;
    AuxSinAutoincremento(tienda.base());
    const QString id = testsupport::valorDe(tienda.base(),
                                            QStringLiteral("SELECT MIN(IDCOMPROBANTE) FROM V_MV_CPTEINSUMOS WHERE TC = 'FC'"))
                           .toString();
    ASSERT_EQ(id.size(), 13);
    QStringList facturas;
    for (int n = 1; n <= 2 * kRondasIguales; ++n)
        facturas << QStringLiteral("0009%1").arg(n, 8, 10, QLatin1Char('0')) + id.right(1);
    CopiasDeComprobante(tienda.base(), QStringLiteral("FC"), id, facturas);
    enProgramas(2, true, kRondasIguales, usuario_.path(),
                {{QString::fromLatin1(kCarpeta), tienda.datos()},
                 {QString::fromLatin1(kCachePropia), usuario_.path()},
                 {QString::fromLatin1(kFacturas), facturas.join(QLatin1Char(','))}},
                1);
}
