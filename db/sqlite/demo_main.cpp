// kelo-demo: builds the demo shop (or a benchmark database) in a data folder.
//
//   kelo-demo <data-folder> [--size small|demo|large|N] [--seed S] [--until yyyy-MM-dd] [--force]

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include "db/sqlite/DemoGenerator.h"
#include "platform/vb/VbError.h"

namespace {

// Prints the one-line syntax to the stream it is given and returns 2, so main can report a bad
// argument and exit in one statement. The help option passes standard output instead and drops the
// 2, exiting with 0.
int usage(QTextStream& err)
{
    err << "uso: kelo-demo <carpeta-de-datos> [--size small|demo|large|N] [--seed S] [--until aaaa-mm-dd] [--force]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    dbschema::DemoOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as an option or folder. When the option comes last it gives a null string, which
        // the seed and date checks below turn into the usage text.
        const auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--size")) {
            options.size = value();
        } else if (a == QLatin1String("--seed")) {
            bool ok = false;
            // ok stays false for empty, negative, non-numeric or too large text, so a mistyped
            // seed stops the run instead of becoming 0.
            options.seed = value().toULongLong(&ok);
            if (!ok)
                return usage(err);
        } else if (a == QLatin1String("--until")) {
            // The pattern must match in full and the day must exist: 2023-02-30 gives an invalid
            // date and ends in usage.
            options.until = QDate::fromString(value(), QStringLiteral("yyyy-MM-dd"));
            if (!options.until.isValid())
                return usage(err);
        } else if (a == QLatin1String("--force")) {
            options.force = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(out);
            // Must stay after the known options, since it rejects whatever else starts with "--".
            // It also rejects a second folder: with "a b", a fills dataFolder and b ends in usage.
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || !options.dataFolder.isEmpty()) {
            return usage(err);
        } else {
            options.dataFolder = a;
        }
    }
    if (options.dataFolder.isEmpty())
        return usage(err);

    QElapsedTimer timer;
    timer.start();
    try {
        const dbschema::DemoSummary s = dbschema::generateDemo(options);
        out << "Base principal:    " << QDir::toNativeSeparators(s.mainPath) << "\n"
            << "Base estadisticas: " << QDir::toNativeSeparators(s.statisticsPath) << "\n"
            << "Base del grupo:    " << QDir::toNativeSeparators(s.groupPath) << "\n"
            << "Articulos: " << s.articles << "  Movimientos: " << s.movements << "  Comprobantes: " << s.vouchers
            << "  Reservas: " << s.reservations << "\n";
        if (!s.hotArticle.isEmpty())
            out << "Articulo con mas movimientos: '" << s.hotArticle << "' (" << s.hotMovements << ")\n";
        // Dividing by 1000.0 keeps the fraction: 1534 ms prints as 1.534.
        out << "Tiempo: " << timer.elapsed() / 1000.0 << " s\n";
    } catch (const vb::VbError& e) {
        err << "kelo-demo: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
