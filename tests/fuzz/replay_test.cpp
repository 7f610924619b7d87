// Every seed and finding of the fuzz corpora (fuzz/<name>/corpus) run
// through its target's entry point, so a fixed crash stays fixed and the
// corpora keep matching the code. A property that fails aborts the program,
// as under the fuzzer. The fuzz folder comes from the build (KELO_FUZZ_DIR):
// every target there (fuzz/<name>/fuzz_<name>.cpp) must have a corpus with
// files in it, and every target compiled in here must be one of them.
#include "Replay.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace replay {

std::map<std::string, Entrada>& objetivos()
{
    static std::map<std::string, Entrada> m;
    return m;
}

} // namespace replay

namespace {

QString carpetaFuzz()
{
    return QStringLiteral(KELO_FUZZ_DIR);
}

// The fuzz targets of the source tree: the folders with a fuzz_<name>.cpp.
std::vector<std::string> objetivosFuente()
{
    std::vector<std::string> r;
    const QDir d(carpetaFuzz());
    for (const QString& n : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo(d.filePath(n) + QStringLiteral("/fuzz_") + n + QStringLiteral(".cpp")).isFile())
            r.push_back(n.toStdString());
    return r;
}

TEST(Corpus, TheFuzzFolderHoldsTheTargetsCompiledIn)
{
    const std::vector<std::string> fuente = objetivosFuente();
    ASSERT_FALSE(fuente.empty()) << "no fuzz targets in " << carpetaFuzz().toStdString();
    for (const auto& [nombre, entrada] : replay::objetivos())
        EXPECT_NE(std::find(fuente.begin(), fuente.end(), nombre), fuente.end()) << nombre;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, EveryFileRunsThroughItsTarget)
{
    const QDir corpus(carpetaFuzz() + QLatin1Char('/') + QString::fromStdString(GetParam()) + QStringLiteral("/corpus"));
    ASSERT_TRUE(corpus.exists()) << "no corpus folder " << corpus.path().toStdString();
    const QStringList archivos = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(archivos.isEmpty()) << "empty corpus " << corpus.path().toStdString();
    const auto it = replay::objetivos().find(GetParam());
    // Targets whose library is not part of this build are not compiled in.
    if (it == replay::objetivos().end())
        GTEST_SKIP() << "no replay for " << GetParam();
    for (const QString& a : archivos) {
        SCOPED_TRACE(a.toStdString());
        QFile f(corpus.filePath(a));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(it->second(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, testing::ValuesIn(objetivosFuente()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

} // namespace
