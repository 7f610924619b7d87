// links: kelo_stockcard kelo_dbschema
//
// The process memory the movement card's first F9 leaves per row, at
// 100,000 movements (article 1 of the large demo shop) and at a million (the
// same article in a copy of the shop that holds its movements ten times,
// moved back a year at a time), each in a process of its own that has run
// nothing large before: what a user sees after opening the card once. The
// figure is the process's anonymous memory after the F9 (the helper thread
// that frees large results done) less that before it, over the card's rows;
// the list's own bytes per row are printed beside it, and how long the first
// and the second F9 took. The memory the second F9 of the million-row card
// adds is measured too.
//
// The card must hold every movement of the article that is not cancelled,
// as a plain count of the movements table gives them, or the run fails.
//
//   bench_card_memory
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <cstdio>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/ColumnStore.h"
#include "platform/vb/VbError.h"
#include "startup/config/Config.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/TalleColor.h"

namespace {

const QByteArray kArticulo = QByteArray(24, ' ') + "1";
constexpr int kCopias = 10;   // the million-row shop: the article's movements this many times

// The shop whose article 1 has its movements kCopias times: a copy of the
// large demo shop, the article's movements added again moved back one year
// per copy (in one statement, the shop's triggers keeping the stock by
// warehouse). Made once, kept beside the large shop.
QString tiendaMillon()
{
    const QString carpeta = benchcomun::carpetaDatos() + QStringLiteral("/million");
    const QString archivo = carpeta + QStringLiteral("/demo/DEMO.db");
    if (QFile::exists(archivo))
        return carpeta;
    const QString origen = benchcomun::tiendaGrande();
    const QString parcial = archivo + QStringLiteral(".part");
    QDir().mkpath(carpeta + QStringLiteral("/demo"));
    QFile::remove(parcial);
    if (!QFile::copy(origen + QStringLiteral("/demo/DEMO.db"), parcial)) {
        std::fprintf(stderr, "cannot copy the large shop into %s\n", qPrintable(carpeta));
        std::exit(1);
    }
    for (const char* otra : {"/demo/ZK_PLOMVARUNEBO.db"})
        QFile::copy(origen + QLatin1String(otra), carpeta + QLatin1String(otra));
    try {
        sqlite3* db = dbschema::openDatabase(parcial, false);
        const QString columnas = QStringLiteral(
            "IDDEPOSITO, TC, IDCOMPROBANTE, IdComplemento, ITEM, CANTIDAD, CANTIDADUD, IDUNIDAD, PRECIOVENTA, NROLOTE, "
            "NROSERIE, CUENTAPROVEEDOR, UNEGOCIO, IDMOTIVOSTOCK, IDDEPOSITO_DESTINO, TC_ORIGEN, IDCOMPROBANTE_ORIGEN, "
            "CANT_BL, ANULADO, USUARIO");
        dbschema::exec(db, QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                                          "INSERT INTO MV_STOCK (IDARTICULO, FECHA, %1) "
                                          "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < %2) "
                                          "SELECT IDARTICULO, strftime('%Y-%m-%d %H:%M:%S', FECHA, '-' || k.n || ' years'), %1 "
                                          "FROM MV_STOCK, k WHERE IDARTICULO = '%3';"
                                          "COMMIT;")
                               .arg(columnas)
                               .arg(kCopias - 1)
                               .arg(QString::fromLatin1(kArticulo)));
        sqlite3_close(db);
    } catch (const vb::VbError& e) {
        std::fprintf(stderr, "cannot make the million-row shop: %s\n", qPrintable(e.info().Description));
        std::exit(1);
    }
    QFile::rename(parcial, archivo);
    std::fprintf(stderr, "made the million-row shop in %s\n", qPrintable(carpeta));
    return carpeta;
}

// The movements the card of the article shows, counted on the C API.
long long movimientos(const QString& carpeta)
{
    sqlite3* db = referencia::abre(carpeta + QStringLiteral("/demo/DEMO.db"));
    sqlite3_stmt* st = referencia::prepara(
        db, "SELECT COUNT(*) FROM MV_STOCK WHERE IDARTICULO = ?1 AND (ANULADO = 0 OR ANULADO IS NULL)");
    sqlite3_bind_text(st, 1, kArticulo.constData(), int(kArticulo.size()), SQLITE_STATIC);
    const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    referencia::cierra(db);
    return n;
}

// In a process of its own: the card of article 1 of the shop in `carpeta`,
// F9 twice; prints "filas bytes-lista primera segunda ms1 ms2" (bytes per
// row, and each F9's milliseconds).
void mideEnEsteProceso(const QString& carpeta)
{
    qputenv("KELO_DATADIR", carpeta.toUtf8());
    benchcomun::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    auto* form = new FrmTarsel;
    form->HayTalles = HayTalleDefault();
    form->txtfields[0]->setText(QStringLiteral("1"));
    form->txtfields[2]->setText(QString());
    form->show();
    ado::ColumnStore::waitForReleases();
    const long antes = benchcomun::estadoKb("RssAnon");
    QElapsedTimer reloj;
    reloj.start();
    form->CmdBuscar_Click();
    const double ms = double(reloj.nsecsElapsed()) / 1e6;
    ado::ColumnStore::waitForReleases();
    const long primera = benchcomun::estadoKb("RssAnon");
    reloj.restart();
    form->CmdBuscar_Click();
    const double ms2 = double(reloj.nsecsElapsed()) / 1e6;
    ado::ColumnStore::waitForReleases();
    const long segunda = benchcomun::estadoKb("RssAnon");
    const ListaResultado& l = form->Motor().Lista1();
    const double filas = qMax(1, l.CantidadFilas());
    std::printf("%d %.1f %.1f %.1f %.1f %.1f\n", l.CantidadFilas(), double(l.BytesFilas()) / filas,
                double(primera - antes) * 1024.0 / filas, double(segunda - primera) * 1024.0 / filas, ms, ms2);
    std::fflush(stdout);
    delete form;
}

struct Medicion {
    int filas = 0;
    double lista = 0, primera = 0, segunda = 0, ms = 0, ms2 = 0;
};

// The card measured in a new process of this program.
Medicion mideAparte(const QString& carpeta)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--medir=") + carpeta});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "the card's measurement on %s failed\n", qPrintable(carpeta));
        std::exit(1);
    }
    Medicion m;
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    if (v.size() == 6) {
        m.filas = v[0].toInt();
        m.lista = v[1].toDouble();
        m.primera = v[2].toDouble();
        m.segunda = v[3].toDouble();
        m.ms = v[4].toDouble();
        m.ms2 = v[5].toDouble();
    }
    return m;
}

void cuerpo()
{
    const QStringList args = QCoreApplication::arguments();
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--medir="))) {
            mideEnEsteProceso(a.mid(8));
            return;
        }
    const QString cien = benchcomun::tiendaGrande();
    const QString millon = tiendaMillon();
    Medicion m[2];
    const QString carpetas[2] = {cien, millon};
    for (int i = 0; i < 2; ++i) {
        m[i] = mideAparte(carpetas[i]);
        const long long esperadas = movimientos(carpetas[i]);
        if (m[i].filas != esperadas) {
            std::fprintf(stderr, "the card holds %d rows, the article has %lld movements to show\n", m[i].filas,
                         esperadas);
            std::exit(1);
        }
        std::fprintf(stderr, "card of %d rows: the list holds %.1f bytes per row\n", m[i].filas, m[i].lista);
        std::printf("INFO ficha de %d filas: primera F9 %.0f ms, segunda %.0f ms\n", m[i].filas, m[i].ms, m[i].ms2);
    }
    pares::informa("ficha de 100.000 filas, memoria de la primera F9 por fila", m[0].primera, "bytes", 600);
    pares::informa("ficha de 1.000.000 de filas, memoria de la primera F9 por fila", m[1].primera, "bytes", 600);
    pares::informa("ficha de 1.000.000 de filas, memoria que agrega la segunda F9 por fila", m[1].segunda, "bytes", 10);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
