// Shop rules on the print tables, drawn from the grammar of the suite's
// generated rules (tests/printing/servidor/GeneradorReglas.h) by a seed the
// input gives: thousands of rules where the suite meets a few hundred. Each
// rule is met on both roads a print takes (DosCaminos.h): the roads leave
// the same rows and boxes, and each print is the shop's build's rows or the
// sentence that names the table.
#include "../FuzzSupport.h"

#include <QApplication>
#include <cstdio>

#include "../../tests/printing/servidor/DosCaminos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char nombre[] = "fuzz_generador";
    static char* argv[] = {nombre, nullptr};
    // Under the fuzzer the program's own; replayed by the suite, the test
    // program's.
    static QCoreApplication* app = [] {
        if (QCoreApplication::instance())
            return QCoreApplication::instance();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        fuzz::carpetaAplicacion();
        return static_cast<QCoreApplication*>(new QApplication(argc, argv));
    }();
    (void)app;
    static generador::DosCaminos* caminos = [] {
        auto* c = new generador::DosCaminos;
        if (!c->sinRegla().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(c->sinRegla().join(QLatin1Char('\n'))));
        FUZZ_CHECK(c->sinRegla().isEmpty());
        return c;
    }();
    // The seed: the input's bytes folded (FNV-1a).
    std::uint64_t semilla = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        semilla = (semilla ^ data[i]) * 1099511628211ull;
    const generador::Regla regla = generador::regla(semilla);
    // One of the three documents, by the seed: a rule met by at most six
    // prints, well inside the fuzzer's time for an input.
    const QStringList mal = caminos->comprueba(regla, nullptr, int(semilla % 3));
    if (!mal.isEmpty())
        std::fprintf(stderr, "semilla %llu (%s)\n%s\n%s\n", static_cast<unsigned long long>(semilla),
                     qPrintable(regla.formas.join(QStringLiteral(", "))), qPrintable(regla.texto()),
                     qPrintable(mal.join(QLatin1Char('\n'))));
    FUZZ_CHECK(mal.isEmpty());
    return 0;
}
