// Shop rules drawn from a grammar (GeneradorReglas.h), each met on both
// roads a print takes (DosCaminos.h): the roads leave the same rows and
// boxes, and each print is the shop's build's rows or the sentence. A fixed
// seed and a few hundred rules here, in eight parts run side by side (each
// some 25 s: a rule is met by up to eighteen prints on fresh copies of the shop); the
// fuzz target fuzz/generador draws thousands more.
#include <gtest/gtest.h>

#include <QSet>

#include "DosCaminos.h"
#include "GeneradorReglas.h"

namespace {

using namespace generador;

constexpr std::uint64_t kSemilla = 0x4B454C4F0101ull;
constexpr int kPartes = 8;
constexpr int kReglasPorParte = 40;

std::string informe(std::uint64_t semilla, const Regla& r, const QStringList& mal)
{
    return QStringLiteral("semilla %1 (%2)\n%3\n%4")
        .arg(semilla)
        .arg(r.formas.join(QStringLiteral(", ")), r.texto(), mal.join(QLatin1Char('\n')))
        .toStdString();
}

class ReglasGeneradas : public ::testing::TestWithParam<int> {};

TEST_P(ReglasGeneradas, BothRoadsLeaveTheSameRowsAndBoxesAndEachPrintIsTheShopsOrTheSentence)
{
    DosCaminos caminos;
    ASSERT_TRUE(caminos.sinRegla().isEmpty()) << caminos.sinRegla().join(QLatin1Char('\n')).toStdString();
    int probadas = 0, rehusadas = 0;
    for (int i = 0; i < kReglasPorParte; ++i) {
        const std::uint64_t semilla = kSemilla + std::uint64_t(GetParam()) * kReglasPorParte + std::uint64_t(i);
        const Regla r = regla(semilla);
        bool tomada = false;
        const QStringList mal = caminos.comprueba(r, &tomada);
        if (!tomada) {
            ++rehusadas;
            continue;
        }
        ++probadas;
        EXPECT_TRUE(mal.isEmpty()) << informe(semilla, r, mal);
    }
    // Most rules drawn are met by the prints.
    EXPECT_GE(probadas, kReglasPorParte / 2) << "refused by the shop " << rehusadas;
}

INSTANTIATE_TEST_SUITE_P(Semilla, ReglasGeneradas, ::testing::Range(0, kPartes));

// Every shape of the grammar is drawn among the seeds the suite runs.
TEST(ReglasGeneradasFormas, EveryShapeIsDrawn)
{
    QSet<QString> vistas;
    for (int i = 0; i < kPartes * kReglasPorParte; ++i)
        for (const QString& f : regla(kSemilla + std::uint64_t(i)).formas)
            vistas.insert(f);
    const QStringList todas{forma::kDisparador, forma::kVista, forma::kVistaImagenes, forma::kVistaCalculada, forma::kIndiceUnico, forma::kIndiceParcial,
                            forma::kIndiceExpresion, forma::kClaveForanea, forma::kCheck, forma::kPorOmision, forma::kGenerada,
                            forma::kMueveClave, forma::kMueveComplemento, forma::kCuentaConservada, forma::kRenglonAjeno,
                            forma::kImagenMarcaRenglones, forma::kRechazaCambios, forma::kCambioSinEfecto,
                            QStringLiteral("BEFORE INSERT"), QStringLiteral("AFTER INSERT"), QStringLiteral("BEFORE UPDATE"),
                            QStringLiteral("AFTER UPDATE OF"), QStringLiteral("BEFORE DELETE"), QStringLiteral("AFTER DELETE"),
                            QStringLiteral("WHEN columna"), QStringLiteral("WHEN cuenta"), QStringLiteral("cuerpo inserta"),
                            QStringLiteral("cuerpo actualiza"), QStringLiteral("cuerpo borra"), QStringLiteral("RAISE(IGNORE)"),
                            QStringLiteral("RAISE(ABORT)"), QStringLiteral("RAISE(FAIL)"), QStringLiteral("RAISE(ROLLBACK)"),
                            QStringLiteral("INSTEAD OF INSERT con cuerpo"), QStringLiteral("clave foranea llenada"),
                            forma::kMueve, forma::kMueveImagen, forma::kMuevePorUpdate, forma::kMuevePorReemplazo,
                            forma::kMuevePorUpsert, forma::kImagenMovidaYReemplazada, forma::kAjenoConNumero,
                            QStringLiteral("mueve TC"), QStringLiteral("mueve IDCOMPROBANTE"), QStringLiteral("mueve IDCOMPLEMENTO"),
                            QStringLiteral("mueve TIPO")};
    for (const QString& f : todas)
        EXPECT_TRUE(vistas.contains(f)) << f.toStdString();
    // The same seed, the same rule.
    EXPECT_EQ(regla(kSemilla).texto(), regla(kSemilla).texto());
}

} // namespace

namespace {

// Seeds the fuzz target found a difference with, kept once mended.
TEST(ReglasGeneradasHalladas, TheRulesFuzzingFoundAreMetOnBothRoads)
{
    using namespace generador;
    DosCaminos caminos;
    ASSERT_TRUE(caminos.sinRegla().isEmpty()) << caminos.sinRegla().join(QLatin1Char('\n')).toStdString();
    // (9917000634, 9917000870, 9917001130: a check or a unique index beside
    // a rule that takes a row away: the refusal's box first on both roads,
    // then the sentence. 9917001552: a rule that moves the rows by INSERT
    // OR REPLACE as they are changed, beside one that refuses a later
    // change: the moved rows out of the later statements' reach on both
    // roads.)
    for (const std::uint64_t semilla : {18296273080326346321ull, 5156664446902572373ull, 9917000634ull, 9917000870ull, 9917001130ull,
                                        9917001552ull}) {
        const Regla r = regla(semilla);
        bool tomada = false;
        const QStringList mal = caminos.comprueba(r, &tomada);
        EXPECT_TRUE(tomada) << semilla;
        EXPECT_TRUE(mal.isEmpty()) << informe(semilla, r, mal);
    }
}

} // namespace
