// links: kelo_ado kelo_vb
//
// Opening, walking and closing a 1,000,000-row recordset (five columns: an
// integer key, a text, a whole number, a fraction and a date) and reading
// every value through rs(c).Value(), against the typed raw loop: the same
// query stepped with the SQLite C API, each value's type read first (as a
// result of unknown column types must be read) and then the value. Both
// sides fold what they read into the same figures (sums, text lengths and a
// hash of the texts, dates), which must be equal before anything is timed.
// Also: the heap the open snapshot holds against the size of the data.
//
//   bench_ado_snapshot [--rows=N]
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <malloc.h>
#include <sqlite3.h>

#include "Pares.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/sqlite/SqliteEngine.h"

namespace {

long long gRows = 1000000;

const char* kQuery = "SELECT ID, NOMBRE, CANTIDAD, PRECIO, FECHA FROM MOVIMIENTOS";

QString buildDatabase(const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("BENCH.db"));
    sqlite3* db = nullptr;
    ado::SqliteEngine::configureLibrary();
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                 "CREATE TABLE MOVIMIENTOS (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(40), CANTIDAD INT, PRECIO FLOAT, "
                 "FECHA DATETIME); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MOVIMIENTOS VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    char text[64];
    char date[32];
    for (long long i = 1; i <= gRows; ++i) {
        const int n = snprintf(text, sizeof text, "Articulo de prueba numero %lld", i * 7919 % 1000003);
        snprintf(date, sizeof date, "20%02lld-%02lld-%02lld %02lld:%02lld:00", 10 + i % 15, 1 + i % 12, 1 + i % 28, i % 24,
                 i % 60);
        sqlite3_bind_int64(ins, 1, i);
        sqlite3_bind_text(ins, 2, text, n, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 3, i % 1000);
        sqlite3_bind_double(ins, 4, double(i % 10000) / 100.0);
        sqlite3_bind_text(ins, 5, date, 19, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    qputenv("KELO_DATADIR", QFile::encodeName(dir.path()));
    return file;
}

// What a walk read, folded: each side's must be the same.
struct Suma {
    qint64 enteros = 0;
    double reales = 0;
    qint64 letras = 0;
    quint64 hashTextos = 0;
    qint64 fechas = 0;   // seconds since the epoch, summed
    qint64 nulos = 0;
    qint64 filas = 0;
    bool operator==(const Suma& o) const
    {
        return enteros == o.enteros && reales == o.reales && letras == o.letras && hashTextos == o.hashTextos
               && fechas == o.fechas && nulos == o.nulos && filas == o.filas;
    }
    // A text: its length, its first and last letters.
    template <class Ch>
    void texto(const Ch* p, qsizetype n)
    {
        letras += n;
        if (n > 0)
            hashTextos = hashTextos * 131 + quint64(p[0]) * 7 + quint64(p[n - 1]);
    }
};

// Seconds since the epoch of a stored date text ("yyyy-MM-dd hh:mm:ss"), in UTC.
qint64 segundos(const unsigned char* t)
{
    auto n = [&](int a, int l) {
        int v = 0;
        for (int i = 0; i < l; ++i)
            v = v * 10 + (t[a + i] - '0');
        return v;
    };
    // Days from the civil date (the proleptic Gregorian calendar).
    int y = n(0, 4);
    const int m = n(5, 2), d = n(8, 2);
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const qint64 dia = qint64(era) * 146097 + doe - 719468;
    return dia * 86400 + n(11, 2) * 3600 + n(14, 2) * 60 + n(17, 2);
}

// The typed raw loop: each value's type, then the value.
Suma crudo(sqlite3* db)
{
    Suma s;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            sqlite3_value* v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: s.enteros += sqlite3_value_int64(v); break;
            case SQLITE_FLOAT: s.reales += sqlite3_value_double(v); break;
            case SQLITE_NULL: ++s.nulos; break;
            default: {
                const unsigned char* p = sqlite3_value_text(v);
                const int bytes = sqlite3_value_bytes(v);
                if (c == 4) {   // the date column holds its dates as text
                    s.fechas += segundos(p);
                } else {
                    s.texto(p, bytes);   // plain ASCII: a letter a byte
                }
                break;
            }
            }
        }
        ++s.filas;
    }
    sqlite3_finalize(st);
    return s;
}

// How long the parts of the last recordset() took, in ms.
double gAbrir = 0, gRecorrer = 0, gCerrar = 0;

// The recordset: opened, every value read through its field, closed.
Suma recordset(const ado::Connection& conn)
{
    Suma s;
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    QElapsedTimer reloj;
    reloj.start();
    rs.Open(QString::fromLatin1(kQuery), conn, ado::adOpenStatic, ado::adLockReadOnly);
    gAbrir = double(reloj.nsecsElapsed()) / 1e6;
    reloj.restart();
    const int n = rs.fields().Count();
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int c = 0; c < n; ++c) {
            // Each value read where the variant holds it, as a caller that
            // knows the column's type reads it.
            const QVariant v = rs(c).Value();
            const void* p = v.constData();
            switch (v.typeId()) {
            case QMetaType::Int: s.enteros += *static_cast<const int*>(p); break;
            case QMetaType::LongLong: s.enteros += *static_cast<const qlonglong*>(p); break;
            case QMetaType::Double: s.reales += *static_cast<const double*>(p); break;
            case QMetaType::QString: {
                const QString& t = *static_cast<const QString*>(p);
                s.texto(reinterpret_cast<const char16_t*>(t.utf16()), t.size());
                break;
            }
            case QMetaType::QDateTime:
                s.fechas += static_cast<const QDateTime*>(p)->toSecsSinceEpoch();
                break;
            default: ++s.nulos; break;
            }
        }
        ++s.filas;
    }
    gRecorrer = double(reloj.nsecsElapsed()) / 1e6;
    reloj.restart();
    rs.Close();
    gCerrar = double(reloj.nsecsElapsed()) / 1e6;
    return s;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--rows=", 7) == 0)
            gRows = QByteArray(argv[i] + 7).toLongLong();
    // Dates are compared as instants: the store's and the raw loop's in UTC.
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = buildDatabase(dir);
    sqlite3* raw = nullptr;
    ado::SqliteEngine::configureLibrary();
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(raw, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    ado::Connection conn;
    conn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =BENCH;UId=BENCH;Pwd=BENCH;"));

    // Both must read the same values before anything is timed.
    const Suma a = crudo(raw);
    const Suma b = recordset(conn);
    if (!(a == b) || a.filas != gRows) {
        std::fprintf(stderr,
                     "recordset walk: the values differ from the raw loop's: rows %lld/%lld, integers %lld/%lld, "
                     "reals %.17g/%.17g, letters %lld/%lld, hash %llx/%llx, dates %lld/%lld, nulls %lld/%lld\n",
                     a.filas, b.filas, a.enteros, b.enteros, a.reales, b.reales, a.letras, b.letras,
                     (unsigned long long)a.hashTextos, (unsigned long long)b.hashTextos, a.fechas, b.fechas, a.nulos,
                     b.nulos);
        return 1;
    }
    std::fprintf(stderr, "recordset and raw loop agree (%lld rows)\n", a.filas);

    // No ratio is asked of the walk: the bound below is what a static
    // recordset cannot go under.
    const pares::Medida m = pares::mide("recorrido de un recordset de 1.000.000 de filas", 0,
                                        [&] { pares::usa(recordset(conn)); }, [&] { pares::usa(crudo(raw)); });
    std::printf("INFO la ultima vuelta del recordset: abrir %.1f ms, recorrer %.1f ms, cerrar %.1f ms\n", gAbrir,
                gRecorrer, gCerrar);
    // A static recordset has read every row when Open returns, as the raw
    // loop reads them, and only then is walked: however cheap its storing,
    // it takes at least the raw loop and the walk.
    if (m.referencia > 0)
        std::printf("INFO cota de un recordset estatico: (referencia + recorrer) / referencia = %.2f\n",
                    (m.referencia + gRecorrer) / m.referencia);

    // The heap the open snapshot holds, against the bytes SQLite hands out.
    ado::ColumnStore::waitForReleases();
    malloc_trim(0);
    const size_t antes = heapInUse();
    {
        ado::Recordset rs;
        rs.setCursorLocation(ado::adUseClient);
        rs.Open(QString::fromLatin1(kQuery), conn, ado::adOpenStatic, ado::adLockReadOnly);
        const double ocupa = double(heapInUse() - antes);
        std::printf("INFO snapshot de %lld filas: %.1f MB de memoria (%.1f bytes por fila)\n", gRows, ocupa / 1e6,
                    ocupa / double(gRows));
        rs.Close();
    }
    conn.Close();
    sqlite3_close(raw);
    return 0;
}
