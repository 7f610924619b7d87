// The embedded engine (platform/ado/sqlite/SqliteEngine.h): opening a
// database, running statements through the rewrite and the statement
// caches, holding reads, transactions and savepoints. Its parts: SqliteErrors
// (SQLite's failures as the server's errors), SqliteCells (the columns of a
// result, their types and the values bound), SqliteLockWait (the wait for
// another program's lock) and SqliteCatalog (the catalog the rewrite and the
// schema recordsets read); what they share is in SqliteEngineCommon.h.
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/StatementPause.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <thread>

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Values.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/TsqlDateLiterals.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "platform/ado/sqlite/TsqlShape.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/PaginasGrandes.h"

namespace ado {

using namespace sqlite;

namespace {

std::atomic<bool> gShapeStatements{true};

}   // namespace

int sqliteProgress(void* p)
{
    auto* e = static_cast<SqliteEngine*>(p);
    if (e->timeoutMs_ > 0 && e->timer_.isValid() && e->timer_.elapsed() > e->timeoutMs_) {
        e->timedOut_ = true;
        return 1;
    }
    return e->pauseInsideStatement() ? 0 : 1;
}

bool SqliteEngine::pauseInsideStatement()
{
    // SQLite allows nothing on the connection from inside its progress
    // handler: every use of it is refused while the pause runs.
    if (pausing_ != Pausing::No || pauseFailure_ || !StatementPause::due())
        return !pauseFailure_;
    pausing_ = Pausing::Statement;
    try {
        StatementPause::beforeOperation();
    } catch (...) {
        // Nothing may leave through SQLite: the statement stops, and what
        // the pause threw comes out of it.
        pauseFailure_ = std::current_exception();
    }
    pausing_ = Pausing::No;
    return !pauseFailure_;
}

namespace {

int progressThunk(void* p)
{
    return sqliteProgress(p);
}

// Storing a large result on a second thread. SQLite's values live only until
// the next step, so the reading thread copies each row's values into a batch
// (texts as their bytes) and goes on stepping, while the storing thread turns
// the batches into the column store (UTF-16 texts, packed dates, the store's
// memory itself). All statement work stays on the reading thread; the store is
// complete before the result is handed out.
//
// The storing thread is one for the process, started by the first large
// result and kept, and so are its batches: the memory a result takes is taken
// again by the next one from where the last one left it, instead of asking
// the system for new pages each time. One result at a time is stored there;
// a large result read meanwhile on another thread is stored by its reader.
//
// A batch keeps the cells of each column together in tiles of kTile rows
// (the tile of rows [t * kTile, (t + 1) * kTile) holds kTile cells of the
// first column, then kTile of the second ...): the storing thread fills the
// store a column of a tile at a time, each with the loop of its kind, and
// the reading thread writes each row into a few pages (a column's cells of
// a whole batch apart took a page each, and the page lookups slowed the
// reading of a million rows by some 3%). A cell's type is SQLite's own code.
static_assert(RawCell::Integer == SQLITE_INTEGER && RawCell::Float == SQLITE_FLOAT && RawCell::Text == SQLITE_TEXT
              && RawCell::Blob == SQLITE_BLOB && RawCell::Null == SQLITE_NULL);

struct Batch {
    static constexpr qsizetype kRows = 2048;
    static constexpr qsizetype kTile = 64;
    static_assert(kRows % kTile == 0);
    // Bytes after the last text that can be read: the store widens a short
    // text 16 bytes at a time.
    static constexpr qsizetype kPadding = 16;
    void prepare()
    {
        textUsed = 0;
        rows = 0;
    }
    void growText(qsizetype more)
    {
        const qsizetype capacity = qMax(2 * textCapacity, textUsed + more + kPadding + 4096);
        auto grown = std::make_unique<char[]>(size_t(capacity));   // the padding read is defined
        if (textUsed > 0)
            memcpy(grown.get(), text.get(), size_t(textUsed));
        text = std::move(grown);
        textCapacity = capacity;
    }
    RawCell* cells = nullptr;   // kRows rows of cells, in tiles (StoreWorker's block)
    std::unique_ptr<char[]> text;       // the bytes of texts and blobs
    qsizetype textUsed = 0;
    qsizetype textCapacity = 0;
    qsizetype rows = 0;
};

class StoreWorker {
public:
    static constexpr int kBatches = 4;   // in flight at most

    // The worker, free for a new result; null when it is busy with another
    // one or no thread can be had.
    static StoreWorker* take()
    {
        static StoreWorker* worker = new StoreWorker;
        static const struct Stopper {
            ~Stopper() { worker->stop(); }
        } stopper;
        std::lock_guard<std::mutex> lock(worker->m_);
        if (worker->busy_ || worker->stopped_)
            return nullptr;
        if (!worker->thread_.joinable()) {
            try {
                worker->thread_ = std::thread([] { worker->run(); });
            } catch (const std::system_error&) {
                return nullptr;
            }
        }
        worker->busy_ = true;
        return worker;
    }

    void begin(ColumnStore& store, int columns)
    {
        std::lock_guard<std::mutex> lock(m_);
        store_ = &store;
        columns_ = columns;
        failure_ = nullptr;
        for (std::unique_ptr<Batch>& b : full_)
            empty_.push_back(std::move(b));
        full_.clear();
        // Every batch is made and sized here, before the rows come: how many
        // of them a result comes to use depends on how the two threads
        // happen to run, and one made later would show as memory that a
        // later result of the same size adds.
        for (; made_ < kBatches; ++made_)
            empty_.push_back(std::make_unique<Batch>());
        // The cells of all the batches lie in one block, mapped apart in
        // large pages (vb::paginas): the first large result wrote them into
        // some 800 fresh 4 KB pages.
        const size_t perBatch = size_t(Batch::kRows) * size_t(columns);
        if (cellBlockCells_ < perBatch * kBatches) {
            vb::paginas::libera(cellBlock_, cellBlockCells_ * sizeof(RawCell));
            cellBlock_ = nullptr;
            cellBlockCells_ = 0;
            cellBlock_ = static_cast<RawCell*>(vb::paginas::reserva(perBatch * kBatches * sizeof(RawCell)));
            cellBlockCells_ = perBatch * kBatches;
        }
        size_t slice = 0;
        for (std::unique_ptr<Batch>& b : empty_) {
            b->cells = cellBlock_ + perBatch * slice++;
            b->prepare();
        }
        cv_.notify_all();
    }

    // Copies the statement's current row into the batch being filled.
    void addRow(sqlite3_stmt* st)
    {
        if (!filling_)
            filling_ = takeEmpty();
        Batch& b = *filling_;
        RawCell* cell = b.cells + (b.rows / Batch::kTile) * Batch::kTile * columns_ + b.rows % Batch::kTile;
        for (int c = 0; c < columns_; ++c, cell += Batch::kTile) {
            sqlite3_value* v = sqlite3_column_value(st, c);
            const int type = sqlite3_value_type(v);
            cell->type = type;
            switch (type) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: cell->i = sqlite3_value_int64(v); break;
            case SQLITE_FLOAT: cell->d = sqlite3_value_double(v); break;
            default: {
                const char* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                                    : static_cast<const char*>(sqlite3_value_blob(v));
                const int bytes = sqlite3_value_bytes(v);
                cell->bytes = bytes;
                cell->i = b.textUsed;
                if (Q_UNLIKELY(b.textUsed + bytes + Batch::kPadding > b.textCapacity))
                    b.growText(bytes);
                if (bytes > 0)
                    memcpy(b.text.get() + b.textUsed, p, size_t(bytes));
                b.textUsed += bytes;
                break;
            }
            }
        }
        if (++b.rows == Batch::kRows)
            hand(std::move(filling_));
    }

    // Waits until every row is stored, frees the worker for the next result,
    // and rethrows what it met. Without `complete` the rows not stored yet
    // are dropped.
    void finish(bool complete)
    {
        if (complete && filling_ && filling_->rows > 0)
            hand(std::move(filling_));
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!complete) {
                for (std::unique_ptr<Batch>& b : full_)
                    empty_.push_back(std::move(b));
                full_.clear();
            }
            cv_.wait(lock, [&] { return full_.empty() && !storing_; });
            if (filling_) {
                empty_.push_back(std::move(filling_));
                filling_.reset();
            }
            failure = failure_;
            failure_ = nullptr;
            store_ = nullptr;
            busy_ = false;
        }
        if (failure && complete)
            std::rethrow_exception(failure);
    }

private:
    std::unique_ptr<Batch> takeEmpty()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return !empty_.empty(); });
        std::unique_ptr<Batch> b = std::move(empty_.front());
        empty_.pop_front();
        b->prepare();
        return b;
    }

    void hand(std::unique_ptr<Batch> b)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            full_.push_back(std::move(b));
        }
        cv_.notify_all();
    }

    void run()
    {
        storeddetail::prepareStoringHeap();
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stopped_ || !full_.empty(); });
            if (full_.empty())
                return;   // stopped
            std::unique_ptr<Batch> b = std::move(full_.front());
            full_.pop_front();
            storing_ = true;
            lock.unlock();
            if (!failure_) {
                try {
                    store(*b);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            }
            lock.lock();
            storing_ = false;
            empty_.push_back(std::move(b));
            cv_.notify_all();
        }
    }

    void store(const Batch& b)
    {
        ColumnStore& store = *store_;
        const RawCell* tile = b.cells;
        for (qsizetype r = 0; r < b.rows; r += Batch::kTile, tile += Batch::kTile * columns_) {
            const qsizetype n = qMin(Batch::kTile, b.rows - r);
            for (int c = 0; c < columns_; ++c)
                store.putColumn(c, tile + c * Batch::kTile, n, b.text.get());
            store.endRows(n);
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopped_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Batch>> full_, empty_;
    RawCell* cellBlock_ = nullptr;   // the batches' cells
    size_t cellBlockCells_ = 0;
    std::unique_ptr<Batch> filling_;   // the reading thread's
    ColumnStore* store_ = nullptr;
    int columns_ = 0;
    int made_ = 0;
    bool busy_ = false;
    bool storing_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;   // written by the storing thread, read once it is idle
};

// The storing worker for one result: given back however the reading ends.
class StoreFeeder {
public:
    explicit StoreFeeder(StoreWorker* worker) : worker_(worker) {}
    StoreFeeder(const StoreFeeder&) = delete;
    StoreFeeder& operator=(const StoreFeeder&) = delete;
    ~StoreFeeder()
    {
        if (worker_)
            worker_->finish(false);
    }
    void addRow(sqlite3_stmt* st) { worker_->addRow(st); }
    void finish()
    {
        StoreWorker* w = std::exchange(worker_, nullptr);
        w->finish(true);
    }

private:
    StoreWorker* worker_;
};

// Rows stored on the reading thread before a second thread takes over: a
// thread is not worth it for the usual small result.
constexpr qsizetype kRowsBeforeFeeder = 4096;

// A shaped statement that SQLite would not prepare as one statement: the
// text runs as written instead (nothing of it has run yet).
struct ShapeFailed {};

// Statements after which prepared statements may describe another schema.
bool changesSchema(const QString& sql)
{
    const QString w = firstWord(sql);
    return w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("DROP")
        || w == QLatin1String("ATTACH") || w == QLatin1String("DETACH") || w == QLatin1String("VACUUM");
}

// Only blanks and semicolons left after a statement.
bool blankTail(const char* p)
{
    for (; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

} // namespace

struct SqliteEngine::Columns {
    QVector<ColumnMeta> meta;
    QVector<Conv> conv;
    QVector<bool> expression;
};

struct SqliteEngine::Prepared {
    sqlite3_stmt* st = nullptr;
    Columns columns;
    // Which result columns hold dates, once a column of texts that read as
    // dates asked (see typeExpressionColumn); asked again after a new description.
    std::optional<std::vector<bool>> dates;
    bool described = false;
    int reprepares = 0;
    bool inUse = false;
    bool retired = false;
    ~Prepared() { sqlite3_finalize(st); }
};

struct SqliteEngine::Rewrite {
    QVector<tsql::Statement> statements;
    mutable bool usable = true;   // a shape: false once it proved unusable
    bool schemaBound = false;     // made with the catalog's answers ...
    qint64 stamp = 0;             // ... for the schema of this stamp
};

// ------------------------------------------------------------------ engine

SqliteEngine::SqliteEngine() = default;

SqliteEngine::~SqliteEngine()
{
    sqlite3_finalize(keeper_);
    dropStatements();
    dropControl();
    if (db_)
        sqlite3_close_v2(db_);
}

void SqliteEngine::setShapeStatements(bool on)
{
    gShapeStatements = on;
}

void SqliteEngine::dropStatements()
{
    for (auto& [text, p] : prepared_) {
        if (p->inUse) {
            p->retired = true;
            retired_.push_back(std::move(p));
        }
    }
    prepared_.clear();
}

void SqliteEngine::release(Prepared* p)
{
    p->inUse = false;
    if (!p->retired)
        return;
    for (auto it = retired_.begin(); it != retired_.end(); ++it)
        if (it->get() == p) {
            retired_.erase(it);
            return;
        }
}

namespace {

// The entry of the database's name: the one spelt so, else the first one
// whose name matches it without regard to case.
QString entryNamed(const QStringList& entries, const QString& database)
{
    const QString wanted = database.trimmed() + QStringLiteral(".db");
    if (entries.contains(wanted))
        return wanted;
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    return QString();
}

}   // namespace

QString SqliteEngine::findDatabaseFile(const QString& folder, const QString& database) const
{
    const QDir dir(folder);
    const QString found = entryNamed(dir.entryList(QDir::Files), database);
    return found.isEmpty() ? QString() : dir.filePath(found);
}

QString SqliteEngine::notAFileAt(const QString& folder, const QString& database) const
{
    const QDir dir(folder);
    const QString found =
        entryNamed(dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), database);
    // Told from what the folder lists, never opened (a FIFO would wait for
    // a writer); a link that leads nowhere has no file.
    const QFileInfo fi(dir.filePath(found));
    return !found.isEmpty() && fi.exists() && !fi.isFile() ? found : QString();
}

void SqliteEngine::open(const ConnectionParams& params)
{
    refuseWhileWaiting();
    if (db_)
        close();
    QString path;
    if (isJetProvider(params.provider)) {
        path = params.server.trimmed();
        if (!QFileInfo::exists(path) && path.contains(QLatin1Char('\\')))
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || !QFileInfo(path).isFile())
            raise(err::Unspecified, QStringLiteral("No se encuentra el archivo '%1'.").arg(params.server.trimmed()), "3024", 0);
        folder_ = QFileInfo(path).absolutePath();
        database_ = QFileInfo(path).completeBaseName();
    } else {
        QString sub = params.server.trimmed().mid(int(qstrlen("(sqlite)")));
        while (sub.startsWith(QLatin1Char('\\')) || sub.startsWith(QLatin1Char('/')))
            sub.remove(0, 1);
        QString folder = embeddedDataFolder();
        if (!sub.isEmpty()) {
            // One folder level, matched without regard to case.
            const QDir base(folder);
            QString found;
            if (sub.contains(QLatin1Char('/')) || sub.contains(QLatin1Char('\\')) || sub == QLatin1String("..")
                || sub == QLatin1String("."))
                found.clear();
            else
                for (const QString& e : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (e.compare(sub, Qt::CaseInsensitive) == 0)
                        found = base.filePath(e);
            folder = found;
        }
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            raise(err::Unspecified,
                  QStringLiteral("No se encuentra el servidor %1 en la carpeta de datos %2.")
                      .arg(params.server.trimmed(), QDir::toNativeSeparators(embeddedDataFolder())),
                  "08001", 17);
        path = findDatabaseFile(folder, params.database);
        // Something that is no file at the database's name (a folder, a
        // FIFO, a device): the database cannot be opened either, and the
        // user is told what is there.
        const QString notAFile = params.database.trimmed().isEmpty() ? QString() : notAFileAt(folder, params.database);
        if (path.isEmpty() && !notAFile.isEmpty())
            raise(err::Unspecified,
                  QStringLiteral("No se puede abrir la base de datos \"%1\": lo que hay en la carpeta %2 con el nombre %3 "
                                 "no es un archivo.")
                      .arg(params.database.trimmed(), QDir::toNativeSeparators(folder), notAFile),
                  "42000", 4060);
        if (path.isEmpty() || params.database.trimmed().isEmpty())
            raise(err::Unspecified,
                  QStringLiteral("No se puede abrir la base de datos \"%1\": no está su archivo en la carpeta %2.")
                      .arg(params.database.trimmed(), QDir::toNativeSeparators(folder)),
                  "42000", 4060);
        folder_ = folder;
        database_ = params.database.trimmed();
    }
    openFile(path, database_);
}

void SqliteEngine::configureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

void SqliteEngine::openFile(const QString& path, const QString& displayName)
{
    configureLibrary();
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time, as the ADO object it
    // stands in for: SQLite's own locking per call is not needed.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        raise(err::Unspecified,
              QStringLiteral("No se puede abrir la base de datos \"%1\": no se pudo abrir su archivo %2.")
                  .arg(displayName, QDir::toNativeSeparators(path)),
              "42000", 4060);
    }
    sqlite3_extended_result_codes(db, 1);
    // The first read waits for a lock as every later one does.
    sqlite3_busy_handler(db, sqliteBusy, this);
    // A file that is not a database shows itself on the first read.
    sqlite3_stmt* probe = nullptr;
    int prc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (prc == SQLITE_OK)
        prc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (prc != SQLITE_ROW) {
        sqlite3_close_v2(db);
        if ((prc & 0xff) == SQLITE_NOTADB || (prc & 0xff) == SQLITE_CORRUPT)
            raise(err::Unspecified,
                  QStringLiteral("El archivo %1 no es una base de datos válida (%2).")
                      .arg(QDir::toNativeSeparators(path), notDatabaseReason(prc)),
                  "HY000", 0);
        // Another program holds the whole file: the server answers, the data is in use.
        rethrowPauseFailure();
        if ((prc & 0xff) == SQLITE_BUSY || (prc & 0xff) == SQLITE_LOCKED)
            throw vb::VbError(lockTimeout(kSource));
        // A file that must be written before it can be read, where it cannot be.
        if ((prc & 0xff) == SQLITE_READONLY)
            raise(err::Unspecified, readOnlyText(path, prc), "HY000", 0);
        // Anything else: the file cannot be read, as a share that is gone.
        const QString text = storageText(path, prc);
        raise(err::Unspecified, text.isEmpty() ? storageText(path, SQLITE_IOERR) : text, "08S01", 11);
    }
    db_ = db;
    file_ = path;
    attached_.clear();
    tranCount_ = 0;
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // Pages read through a mapping rather than one read call each, for
    // files up to the largest mapping SQLite allows. Not under a limit of
    // the address space: each connection maps the whole file, and a large
    // shop's mappings took the room the card's rows needed (a limit where
    // they could not be made worked, a larger one failed); nor where the
    // limits of the memory group cannot be read (vb::limites::modoCauteloso).
    sqlite3_exec(db_, vb::limites::modoCauteloso() ? "PRAGMA mmap_size = 0" : "PRAGMA mmap_size = 2147418112", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    tsql::registerSqliteFunctions(db_);
    registryGeneration_ = -1;
    registerFunctions();
    sqlite3_progress_handler(db_, 4000, progressThunk, this);
}

void SqliteEngine::registerFunctions()
{
    const int g = scalarFunctionGeneration();
    if (g == registryGeneration_)
        return;
    installScalarFunctions(db_);
    registryGeneration_ = g;
}

void SqliteEngine::close()
{
    releaseRead();
    sqlite3_finalize(keeper_);
    keeper_ = nullptr;
    readsHeld_ = false;
    dropStatements();
    dropControl();
    rewrites_.clear();
    shapes_.clear();
    if (!db_)
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    tranCount_ = 0;
    attached_.clear();
}

void SqliteEngine::beginTimer(int seconds)
{
    timeoutMs_ = seconds > 0 ? seconds * 1000 : 0;
    timedOut_ = false;
    timer_.start();
}

void SqliteEngine::throwError(int rc, const QString& sql)
{
    rethrowPauseFailure();
    const vb::ErrInfo info = mapError(db_, rc, sql, timedOut_);
    syncTranCount();
    throw vb::VbError(info);
}

void SqliteEngine::syncTranCount()
{
    if (db_ && tranCount_ > 0 && sqlite3_get_autocommit(db_))
        tranCount_ = 0;   // SQLite rolled the transaction back
}

void SqliteEngine::exec(const char* sql)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        throwError(rc, QString::fromLatin1(sql));
}

void SqliteEngine::control(const QByteArray& sql)
{
    // A few texts at most (the savepoints' names are reused part after part);
    // an unexpected variety is dropped rather than kept.
    if (control_.size() > 64)
        dropControl();
    sqlite3_stmt*& stmt = control_[sql.toStdString()];
    if (!stmt) {
        const int prc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                           nullptr);
        if (prc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            control_.erase(sql.toStdString());
            throwError(prc, QString::fromLatin1(sql));
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        const vb::ErrInfo info = mapError(db_, rc, QString::fromLatin1(sql), timedOut_);
        sqlite3_reset(stmt);
        syncTranCount();
        rethrowPauseFailure();
        throw vb::VbError(info);
    }
    sqlite3_reset(stmt);
}

void SqliteEngine::dropControl()
{
    for (auto& [text, stmt] : control_)
        sqlite3_finalize(stmt);
    control_.clear();
}

QVector<StatementResult> SqliteEngine::execute(const QString& sql, int commandTimeout)
{
    refuseWhileWaiting();
    if (!db_)
        throw vb::VbError(objectClosed(kSource));
    // A read kept a while lets other programs' writers in before going on.
    if (keeping_ && kept_.elapsed() >= kMsReadKept)
        releaseRead();
    try {
        QVector<StatementResult> results = executeHeld(sql, commandTimeout);
        if (!readsHeld_)
            releaseRead();   // reads held no more since the statement began (its pause let them go)
        return results;
    } catch (...) {
        // A failure is let go with the read: whatever the caller shows or
        // asks next, the file is not kept from other programs meanwhile.
        releaseRead();
        throw;
    }
}

void SqliteEngine::holdReads(bool on)
{
    if (on)
        refuseInsidePause();
    readsHeld_ = on;
    // From inside a pause, nothing may be done on the connection: the read
    // goes once the statement is over (execute).
    if (!on && pausing_ == Pausing::No)
        releaseRead();
}

void SqliteEngine::keepRead()
{
    if (keeping_ || !db_ || !sqlite3_get_autocommit(db_))
        return;
    if (!keeper_
        && sqlite3_prepare_v3(db_, "SELECT 1 FROM sqlite_master", -1, SQLITE_PREPARE_PERSISTENT, &keeper_, nullptr)
               != SQLITE_OK) {
        sqlite3_finalize(keeper_);
        keeper_ = nullptr;
        return;
    }
    // Left on its row, the statement keeps the read transaction open (and
    // the connection in autocommit): the next reads find the file locked
    // for reading already.
    if (sqlite3_step(keeper_) == SQLITE_ROW) {
        keeping_ = true;
        kept_.start();
    } else {
        sqlite3_reset(keeper_);
    }
}

void SqliteEngine::releaseRead()
{
    if (!keeping_)
        return;
    keeping_ = false;
    sqlite3_reset(keeper_);
}

QVector<StatementResult> SqliteEngine::executeHeld(const QString& sql, int commandTimeout)
{
    registerFunctions();
    if (gShapeStatements.load(std::memory_order_relaxed)) {
        tsql::Shape shape;
        if (tsql::shapeOf(sql, shape)) {
            const std::shared_ptr<const Rewrite> r = rewriteOfShape(shape.text, int(shape.values.size()));
            if (r->usable) {
                beginTimer(commandTimeout);
                try {
                    return run(r->statements, shape.values);
                } catch (const ShapeFailed&) {
                    r->usable = false;
                }
            }
        }
    }
    const std::shared_ptr<const Rewrite> r = rewriteOf(sql);
    beginTimer(commandTimeout);
    return run(r->statements, QStringList());
}

QVector<tsql::Statement> SqliteEngine::translate(const QString& tsql)
{
    return tsql::translate(tsql, &catalog_);
}

qint64 SqliteEngine::schemaStamp()
{
    QStringList schemas{QStringLiteral("main")};
    for (const QString& a : std::as_const(attached_))
        schemas << a;
    qint64 stamp = 0;
    for (const QString& schema : std::as_const(schemas)) {
        StmtGuard g;
        QString name = schema;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QByteArray sql = (QStringLiteral("PRAGMA \"") + name + QStringLiteral("\".schema_version")).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &g.st, nullptr) == SQLITE_OK
            && sqlite3_step(g.st) == SQLITE_ROW)
            stamp += sqlite3_column_int64(g.st, 0);
    }
    // Functions registered later may declare other result types.
    return (stamp * 64 + qint64(schemas.size())) * 4096 + scalarFunctionGeneration();
}

bool SqliteEngine::current(const Rewrite& r)
{
    return !r.schemaBound || r.stamp == schemaStamp();
}

std::shared_ptr<SqliteEngine::Rewrite> SqliteEngine::rewrite(const QString& tsql)
{
    auto r = std::make_shared<Rewrite>();
    catalog_.consulted = false;
    r->statements = tsql::translate(tsql, &catalog_);
    if (catalog_.consulted) {
        r->schemaBound = true;
        r->stamp = schemaStamp();
    }
    return r;
}

std::shared_ptr<const SqliteEngine::Rewrite> SqliteEngine::rewriteOf(const QString& tsql)
{
    const auto it = rewrites_.find(tsql);
    if (it != rewrites_.end() && current(*it->second))
        return it->second;
    std::shared_ptr<const Rewrite> r = rewrite(tsql);
    if (int(rewrites_.size()) >= kRewriteCacheSize)
        rewrites_.clear();
    rewrites_[tsql] = r;
    return r;
}

std::shared_ptr<const SqliteEngine::Rewrite> SqliteEngine::rewriteOfShape(const QString& shape, int values)
{
    const auto it = shapes_.find(shape);
    if (it != shapes_.end() && current(*it->second))
        return it->second;
    std::shared_ptr<Rewrite> r;
    try {
        r = rewrite(shape);
    } catch (const vb::VbError&) {
        r = std::make_shared<Rewrite>();
        r->usable = false;   // the text as written gives the error
    }
    if (r->usable)
        r->usable = r->statements.size() == 1 && r->statements[0].kind == tsql::Statement::Sql
            && tsql::markerParameters(r->statements[0].sql, values);
    if (int(shapes_.size()) >= kRewriteCacheSize)
        shapes_.clear();
    shapes_[shape] = r;
    return r;
}

QVector<StatementResult> SqliteEngine::run(const QVector<tsql::Statement>& statements)
{
    refuseWhileWaiting();
    return run(statements, QStringList());
}

bool SqliteEngine::runCached(const QString& sql, const QStringList& values, bool shaped,
                             QVector<StatementResult>& results, const QStringList& columnTypes)
{
    Prepared* p = nullptr;
    std::unique_ptr<Prepared> own;   // the same text already running (a function's own query)
    const auto it = prepared_.find(sql);
    if (it != prepared_.end() && !it->second->inUse) {
        p = it->second.get();
    } else {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            if (shaped)
                throw ShapeFailed();
            throwError(rc, sql);
        }
        if (!st) {   // only blanks or comments
            if (shaped)
                throw ShapeFailed();
            return true;
        }
        if (!blankTail(tail)) {
            sqlite3_finalize(st);
            if (shaped)
                throw ShapeFailed();
            return false;
        }
        if (shaped) {
            // A lifted literal inside an expression of a select list would
            // rename its column.
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const char* name = sqlite3_column_name(st, c);
                if (name && std::strchr(name, '?')) {
                    sqlite3_finalize(st);
                    throw ShapeFailed();
                }
            }
        }
        own = std::make_unique<Prepared>();
        own->st = st;
        p = own.get();
        if (it == prepared_.end()) {
            if (int(prepared_.size()) >= kStatementCacheSize)
                dropStatements();
            prepared_.emplace(sql, std::move(own));
        }
    }
    struct Done {
        SqliteEngine* engine;
        Prepared* p;
        ~Done()
        {
            sqlite3_reset(p->st);
            sqlite3_clear_bindings(p->st);
            engine->release(p);
        }
    } done{this, p};
    p->inUse = true;
    const bool reads = sqlite3_stmt_readonly(p->st);
    if (!reads)
        releaseRead();
    for (int k = 0; k < values.size(); ++k) {
        const QByteArray b = values[k].toUtf8();
        sqlite3_bind_text(p->st, k + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    results.append(step(p->st, sql, true, p, columnTypes));
    if (!reads && changesSchema(sql))
        dropStatements();
    if (reads && readsHeld_ && tranCount_ == 0)
        keepRead();
    return true;
}

QVector<StatementResult> SqliteEngine::run(const QVector<tsql::Statement>& statements, const QStringList& values)
{
    QVector<StatementResult> results;
    bool schemaChanged = false;   // by a statement of this batch
    for (const tsql::Statement& each : statements) {
        // A statement after one that changed the schema is read again with
        // the schema as it now is (the batch was read before it ran).
        QVector<tsql::Statement> again;
        if (schemaChanged && each.kind == tsql::Statement::Sql && !each.source.isEmpty() && values.isEmpty())
            again = translate(each.source);
        const tsql::Statement& st = again.size() == 1 && again[0].kind == tsql::Statement::Sql ? again[0] : each;
        if (st.kind != tsql::Statement::Sql || !st.databases.isEmpty())
            releaseRead();
        switch (st.kind) {
        case tsql::Statement::Sql: {
            schemaChanged = schemaChanged || changesSchema(st.sql);
            for (const QString& db : st.databases)
                attach(db);
            if (runCached(st.sql, values, !values.isEmpty(), results, st.columnTypes))
                break;
            releaseRead();
            // One translated statement may still hold several SQLite statements.
            const QByteArray text = st.sql.toUtf8();
            const char* p = text.constData();
            const char* end = p + text.size();
            bool schema = false;
            while (p < end) {
                StmtGuard g;
                const char* tail = nullptr;
                const int rc = sqlite3_prepare_v2(db_, p, int(end - p), &g.st, &tail);
                if (rc != SQLITE_OK)
                    throwError(rc, st.sql);
                p = tail;
                if (!g.st)
                    break;   // only blanks or comments left
                results.append(step(g.st, st.sql, true));
                schema = schema || (!sqlite3_stmt_readonly(g.st) && changesSchema(QString::fromUtf8(sqlite3_sql(g.st))));
            }
            if (schema)
                dropStatements();
            break;
        }
        case tsql::Statement::Begin:
            if (tranCount_ == 0)
                begin();
            ++tranCount_;
            results.append(StatementResult());
            break;
        case tsql::Statement::Commit:
            if (tranCount_ == 0)
                raise(err::CommandError, noTransactionText("COMMIT"), "25000", 3902);
            if (tranCount_ == 1)
                commitNow();
            --tranCount_;
            results.append(StatementResult());
            break;
        case tsql::Statement::Rollback:
            if (tranCount_ == 0)
                raise(err::CommandError, noTransactionText("ROLLBACK"), "25000", 3903);
            exec("ROLLBACK");
            tranCount_ = 0;
            deferredKeys_.clear();
            results.append(StatementResult());
            break;
        case tsql::Statement::NoOp:
            results.append(StatementResult());
            break;
        case tsql::Statement::Exec: {
            const Procedure* found = findProcedure(st.procedure);
            if (!found)
                raise(err::CommandError, QStringLiteral("No existe el procedimiento almacenado '%1'.").arg(st.procedure), "42000",
                      2812);
            const Procedure proc = *found;
            results += proc(*this, st.args);
            break;
        }
        case tsql::Statement::If: {
            for (const QString& db : st.databases)
                attach(db);
            const StatementResult probe = runSql(st.sql);
            const bool exists = probe.rows.rowCount() > 0;
            results += run(exists != st.negate ? st.thenBranch : st.elseBranch);
            break;
        }
        }
    }
    return results;
}

StatementResult SqliteEngine::step(sqlite3_stmt* st, const QString& sql, bool compact, Prepared* cached,
                                   const QStringList& columnTypes)
{
    StatementResult result;
    // The first step comes before the columns are read: a statement SQLite
    // prepares again for a changed schema may describe other columns.
    int rc = sqlite3_step(st);
    // A failure is taken down as the engine tells it now: describing the
    // columns asks the engine about their tables, which clears its last
    // error ("not an error" would be all that is left to tell).
    std::optional<vb::ErrInfo> fallo;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fallo = mapError(db_, rc, sql, timedOut_);
    Columns own;
    const Columns* cols = &own;
    if (cached) {
        const int reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!cached->described || reprepares != cached->reprepares) {
            describe(db_, st, cached->columns.meta, cached->columns.conv, cached->columns.expression, columnTypes);
            cached->dates.reset();
            cached->described = true;
            cached->reprepares = reprepares;
        }
        cols = &cached->columns;
    } else {
        describe(db_, st, own.meta, own.conv, own.expression, columnTypes);
    }
    const QVector<Conv>& conv = cols->conv;
    const QVector<bool>& expression = cols->expression;
    const int nc = int(cols->meta.size());
    if (nc > 0) {
        result.hasRows = true;
        result.rows.columns = cols->meta;
    }
    std::shared_ptr<ColumnStore> store;
    if (compact && nc > 0) {
        QVector<ColumnStore::Kind> kinds(nc);
        for (int c = 0; c < nc; ++c)
            kinds[c] = storeKind(conv[c]);
        store = std::make_shared<ColumnStore>(kinds);
    }
    std::optional<StoreFeeder> feeder;
    for (;; rc = sqlite3_step(st)) {
        if (rc == SQLITE_ROW) {
            if (feeder) {
                feeder->addRow(st);
            } else if (store) {
                for (int c = 0; c < nc; ++c)
                    storeCell(*store, st, c);
                store->endRow();
                if (Q_UNLIKELY(store->rowCount() == kRowsBeforeFeeder)) {
                    // The storing thread takes over, unless it is busy or
                    // there is none: the rows are then stored here.
                    if (StoreWorker* worker = StoreWorker::take()) {
                        worker->begin(*store, nc);
                        feeder.emplace(worker);
                    }
                }
            } else {
                for (int c = 0; c < nc; ++c)
                    result.rows.cells.append(readCell(st, c, conv[c]));
            }
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        const vb::ErrInfo info = fallo ? *fallo : mapError(db_, rc, sql, timedOut_);
        feeder.reset();
        syncTranCount();
        rethrowPauseFailure();
        throw vb::VbError(info);
    }
    if (feeder) {
        feeder->finish();
        feeder.reset();
    }
    // Whether expression column c holds dates, from what the statement says.
    std::optional<std::vector<bool>> dates;
    std::optional<std::vector<bool>>& known = cached ? cached->dates : dates;
    const auto holdsDates = [&](int c) {
        return [&, c] {
            if (!known)
                known = resultDates(st);
            return c < int(known->size()) && (*known)[size_t(c)];
        };
    };
    if (store) {
        store->squeeze();
        for (int c = 0; c < nc; ++c)
            if (expression[c])
                typeExpressionColumn(result.rows.columns[c], store->variants(c), holdsDates(c));
        result.rows.store = std::move(store);
    } else {
        for (int c = 0; c < nc; ++c)
            if (expression[c])
                typeExpressionColumn(result.rows, c, holdsDates(c));
    }
    if (nc == 0 || !sqlite3_stmt_readonly(st)) {
        const QString w = firstWord(sql);
        if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE")
            || w == QLatin1String("REPLACE") || w == QLatin1String("WITH"))
            result.rowsAffected = sqlite3_changes(db_);
    }
    syncTranCount();
    if (!sqlite3_stmt_readonly(st))
        noteDeferredKeys(sql);
    return result;
}

void SqliteEngine::noteDeferredKeys(const QString& sql)
{
    int now = 0, highest = 0;
    if (!db_ || sqlite3_get_autocommit(db_) || sqlite3_db_status(db_, SQLITE_DBSTATUS_DEFERRED_FKS, &now, &highest, 0) != SQLITE_OK
        || now == 0)
        deferredKeys_.clear();
    else if (deferredKeys_.isEmpty())
        deferredKeys_ = sql;
}

void SqliteEngine::commitNow()
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK) {
        // A foreign key checked only now refuses the statement that broke it
        // (the deletion of rows another table's rows refer to), not the
        // commit: the commit is no statement of the user's.
        const bool clave = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY && !deferredKeys_.isEmpty();
        throwError(rc, clave ? deferredKeys_ : QStringLiteral("COMMIT"));
    }
    deferredKeys_.clear();
}

std::vector<bool> SqliteEngine::resultDates(sqlite3_stmt* st)
{
    const std::vector<bool> dates = tsql::dateColumns(QString::fromUtf8(sqlite3_sql(st)), &catalog_);
    return int(dates.size()) == sqlite3_column_count(st) ? dates : std::vector<bool>();
}

StatementResult SqliteEngine::runSql(const QString& sqliteSql, const QVariantList& params, bool compact)
{
    refuseWhileWaiting();
    if (!db_)
        throw vb::VbError(objectClosed(kSource));
    StmtGuard g;
    const QByteArray text = sqliteSql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &g.st, nullptr);
    if (rc != SQLITE_OK)
        throwError(rc, sqliteSql);
    if (!g.st)
        return StatementResult();
    for (int i = 0; i < params.size(); ++i)
        bindValue(g.st, i + 1, params[i]);
    return step(g.st, sqliteSql, compact);
}

StatementResult SqliteEngine::executeBound(const QString& sql, const QVariantList& params)
{
    refuseWhileWaiting();
    releaseRead();
    registerFunctions();
    timeoutMs_ = 0;
    timedOut_ = false;
    // The rows in the compact store, as execute() keeps them: a report reads
    // thousands of rows here, each value a QVariant of its own otherwise.
    return runSql(sql, params, true);
}

qint64 SqliteEngine::lastInsertRowId()
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void SqliteEngine::beginTransaction(int isolationLevel)
{
    refuseWhileWaiting();
    releaseRead();
    exec(isolationLevel == adXactReadUncommitted ? "PRAGMA read_uncommitted = 1" : "PRAGMA read_uncommitted = 0");
    begin();
    tranCount_ = 1;
}

void SqliteEngine::begin()
{
    // The write lock is taken as the transaction begins, whatever its
    // isolation level: a transaction that read first and wrote later would
    // be refused at once at its first write when another one read too (SQLite
    // does not wait there, since both could wait for each other for ever).
    // So the second program waits its turn here, for the busy wait, and then
    // reads what the first one wrote. A database SQLite opened read-only gets
    // a read transaction from the same statement; one that SQLite finds it
    // cannot write only now begins as a read, and its first write says why.
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if ((rc & 0xff) == SQLITE_READONLY)
        exec("BEGIN");
    else if (rc != SQLITE_OK)
        throwError(rc, QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteEngine::commit()
{
    refuseWhileWaiting();
    releaseRead();
    commitNow();
    tranCount_ = 0;
}

void SqliteEngine::rollback()
{
    refuseWhileWaiting();
    releaseRead();
    exec("ROLLBACK");
    tranCount_ = 0;
    deferredKeys_.clear();
}

void SqliteEngine::savepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("SAVEPOINT ") + name.toLatin1());
}

void SqliteEngine::rollbackToSavepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("ROLLBACK TO SAVEPOINT ") + name.toLatin1());
    // What broke a key may be undone with it.
    if (!deferredKeys_.isEmpty())
        noteDeferredKeys(deferredKeys_);
}

void SqliteEngine::releaseSavepoint(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    control(QByteArrayLiteral("RELEASE SAVEPOINT ") + name.toLatin1());
}

void SqliteEngine::setDefaultDatabase(const QString& name)
{
    refuseWhileWaiting();
    releaseRead();
    if (name.trimmed().compare(database_, Qt::CaseInsensitive) == 0)
        return;
    const QString path = findDatabaseFile(folder_, name);
    if (path.isEmpty())
        raise(err::Unspecified, missingDatabaseText(name, folder_), "42000", 911);
    close();
    database_ = name.trimmed();
    openFile(path, database_);
}

void SqliteEngine::attach(const QString& databaseName)
{
    refuseWhileWaiting();
    const QString key = databaseName.trimmed().toLower();
    if (key.isEmpty() || attached_.contains(key) || key == QLatin1String("main") || key == QLatin1String("temp"))
        return;
    const QString path = findDatabaseFile(folder_, databaseName);
    if (path.isEmpty())
        raise(err::Unspecified, missingDatabaseText(databaseName, folder_), "42000", 911);
    runSql(QStringLiteral("ATTACH DATABASE ? AS ?"), {path, databaseName.trimmed()});
    attached_.insert(key);
    dropStatements();   // names may now reach another database
}

} // namespace ado
