// Every seed and finding of the fuzz corpora (fuzz/<name>/corpus) run
// through its target's entry point, so a fixed crash stays fixed and the
// corpora keep matching the code. A property that fails aborts the program,
// as under the fuzzer.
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
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../fuzz");
}

// The targets that have a corpus folder.
std::vector<std::string> conCorpus()
{
    std::vector<std::string> r;
    const QDir d(carpetaFuzz());
    for (const QString& n : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QDir(d.filePath(n) + QStringLiteral("/corpus")).exists())
            r.push_back(n.toStdString());
    return r;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, EveryFileRunsThroughItsTarget)
{
    const auto it = replay::objetivos().find(GetParam());
    // Targets whose library is not part of this build are not compiled in.
    if (it == replay::objetivos().end())
        GTEST_SKIP() << "no replay for " << GetParam();
    const QDir corpus(carpetaFuzz() + QLatin1Char('/') + QString::fromStdString(GetParam()) + QStringLiteral("/corpus"));
    const QStringList archivos = corpus.entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(archivos.isEmpty());
    for (const QString& a : archivos) {
        SCOPED_TRACE(a.toStdString());
        QFile f(corpus.filePath(a));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(it->second(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, testing::ValuesIn(conCorpus()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(Corpus, EveryTargetHasACorpus)
{
    const std::vector<std::string> c = conCorpus();
    for (const auto& [nombre, entrada] : replay::objetivos())
        EXPECT_NE(std::find(c.begin(), c.end(), nombre), c.end()) << nombre;
}

} // namespace
