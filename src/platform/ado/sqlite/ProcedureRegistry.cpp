#include "platform/ado/sqlite/ProcedureRegistry.h"

#include <QHash>
#include <QMutex>
#include <new>
#include <sqlite3.h>

#include "platform/ado/Values.h"
#include "platform/ado/sqlite/TsqlDialect.h"

namespace ado {

namespace {

QString normalName(const QString& name)
{
    // The owner is cut off before the brackets are removed, so that only the last part's own pair
    // is left: "DB.[dbo].[X]" becomes "[X]", then "x".
    QString n = name.trimmed();
    // [dbo].[X], dbo.X, DB.dbo.X: the last part names the routine.
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        n = n.mid(dot + 1);
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    return n.toLower();
}

struct Scalar {
    QString name;
    int nArgs = -1;
    ScalarFunction fn;
    QString returns;   // declared result type
};

// One mutex guards all the fields. QMutex is not recursive, so code that holds it must not call
// another function of this registry.
struct Registry {
    QMutex mutex;
    QHash<QString, Procedure> procedures;
    QHash<QString, Scalar> scalars;
    int generation = 0;
};

Registry& registry()
{
    // Built on first use, so registrations made by static initialisers elsewhere find it ready
    // whatever their order.
    static Registry r;
    return r;
}

// The call as it goes: the arguments read, the function run, its value
// handed back. Throws what the function throws, and std::bad_alloc where
// an argument or the value cannot be copied.
void callScalarAsIs(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The pointer installScalarFunctions gave SQLite for this function, owned by the connection.
    // The registry is not consulted during the call, so its mutex is not held while the function
    // runs.
    const auto* fn = static_cast<const ScalarFunction*>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: args << QVariant(qlonglong(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: args << QVariant(sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
            args << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
            break;
        case SQLITE_BLOB:
            args << QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
            break;
        // SQL NULL becomes an invalid QVariant, so the function still receives one entry per
        // argument.
        default: args << QVariant(); break;
        }
    }
    const QVariant r = (*fn)(args);
    // Tested before the switch, as an empty value would otherwise reach the default branch and be
    // returned as text.
    if (r.isNull() || !r.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (r.typeId()) {
    // SQLite has no boolean type, so true and false are stored as 1 and 0.
    case QMetaType::Bool: sqlite3_result_int(ctx, r.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        sqlite3_result_int64(ctx, r.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(ctx, r.toDouble());
        break;
    case QMetaType::QDateTime: {
        const QByteArray t = storageDate(r.toDateTime()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy at once; the local byte array is gone
        // when this block ends.
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = r.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Types without a case of their own go back as text, in whatever form QVariant's toString
        // gives them.
        const QByteArray t = r.toString().toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// No exception crosses into the engine: the arguments' copies, the call and
// its value's copy fail the statement.
void callScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        callScalarAsIs(ctx, argc, argv);
    } catch (const vb::VbError& e) {
        // Told as the function tells it.
        tsql::failFunction(ctx, vb::ErrInfo{vb::hresult(0x80040E14), e.info().Description, QString(),
                                            QStringLiteral("HY000"), 0});
    } catch (const std::bad_alloc&) {
        // SQLite's own "out of memory": the statement fails as when the
        // engine's memory runs out.
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        // The length -1 tells SQLite to read the message up to its terminating zero; SQLite copies
        // it, so it may die with the exception.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// SQLite calls this when the function is replaced, when the connection closes, or when the
// registration itself fails, so installScalarFunctions has nothing to free.
void dropScalar(void* p)
{
    delete static_cast<ScalarFunction*>(p);
}

} // namespace

void registerProcedure(const QString& name, Procedure procedure)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.procedures.insert(normalName(name), std::move(procedure));
}

void unregisterProcedure(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // A name that is not registered is simply ignored.
    r.procedures.remove(normalName(name));
}

const Procedure* findProcedure(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.procedures.constFind(normalName(name));
    return it == r.procedures.constEnd() ? nullptr : &it.value();
}

void registerScalarFunction(const QString& name, int nArgs, ScalarFunction function, const QString& returns)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = normalName(name);
    // There is one entry per name, not per argument count: registering "F" with 1 argument and
    // then with 2 leaves only the second.
    r.scalars.insert(key, Scalar{key, nArgs, std::move(function), returns});
    // Counts replacements as well as new names. Procedures do not touch it, as they are looked up
    // by name and never installed in a connection.
    ++r.generation;
}

QString scalarFunctionType(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.scalars.constFind(normalName(name));
    // An empty result may mean an unknown function or one registered without a declared type.
    return it == r.scalars.constEnd() ? QString() : it->returns;
}

int scalarFunctionGeneration()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Meant to be compared with an earlier reading: a different number means functions were
    // registered since then.
    return r.generation;
}

void installScalarFunctions(sqlite3* db)
{
    Registry& r = registry();
    // Held for the whole loop, so that no registration changes the table while it is walked.
    QMutexLocker lock(&r.mutex);
    for (const Scalar& s : std::as_const(r.scalars)) {
        const QByteArray name = s.name.toUtf8();
        // Each connection gets a heap copy of its own, so a later replacement in the registry
        // leaves functions already installed intact. SQLITE_DETERMINISTIC is not set, so SQLite
        // does not assume that equal arguments give equal results.
        sqlite3_create_function_v2(db, name.constData(), s.nArgs, SQLITE_UTF8, new ScalarFunction(s.fn), callScalar,
                                   nullptr, nullptr, dropScalar);
    }
}

} // namespace ado
