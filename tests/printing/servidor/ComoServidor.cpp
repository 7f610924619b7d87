// The shop's inserts noted as a server's session notes its identities.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "ComoServidor.h"

#include <sqlite3.h>

#include "platform/ado/odbc/OdbcEngine.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlLexer.h"

namespace servidortest {

namespace {

namespace lex = ado::tsql::lex;

// The face that answers the identities now (one connection at a time).
ComoServidor* gCara = nullptr;

const QString kArroba = QStringLiteral("COMO_SERVIDOR_IDENTIDAD");
const QString kAmbito = QStringLiteral("COMO_SERVIDOR_AMBITO");

void registra()
{
    static const bool hecho = [] {
        ado::registerScalarFunction(kArroba, 0, [](const QVariantList&) { return gCara ? gCara->global : QVariant(); });
        ado::registerScalarFunction(kAmbito, 0, [](const QVariantList&) { return gCara ? gCara->ambito : QVariant(); });
        return true;
    }();
    Q_UNUSED(hecho);
}

// @@IDENTITY and SCOPE_IDENTITY() of a batch, as calls of the face's own.
void nombraIdentidades(lex::Seq& s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        lex::Node& n = s[i];
        if (n.kind == lex::Kind::Group) {
            nombraIdentidades(n.kids);
        } else if (n.kind == lex::Kind::Variable && n.upper() == QLatin1String("@@IDENTITY")) {
            n = lex::Node::make(lex::Kind::Word, kArroba);
            s.insert(s.begin() + std::ptrdiff_t(i) + 1, lex::Node::group({}));
            ++i;
        } else if (n.isWord("SCOPE_IDENTITY") && (i == 0 || s[i - 1].kind != lex::Kind::Dot)) {
            n.text = kAmbito;
        }
    }
}

// The table an INSERT of the batch writes with an OUTPUT clause that has no
// INTO (its rows to the client); empty when there is none.
QString salidaSinInto(const lex::Seq& s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!s[i].isWord("INSERT"))
            continue;
        int t = lex::nextSig(s, int(i) + 1);
        if (t >= 0 && s[t].isWord("INTO"))
            t = lex::nextSig(s, t + 1);
        if (t < 0)
            return QString();
        bool salida = false;
        for (int j = t + 1; j < int(s.size()); ++j) {
            if (s[j].isWord("OUTPUT"))
                salida = true;
            else if (salida && s[j].isWord("INTO"))
                break;
            else if (s[j].isWord("VALUES") || s[j].isWord("SELECT") || s[j].isWord("DEFAULT") || s[j].kind == lex::Kind::Semi)
                return salida ? s[t].name() : QString();
        }
    }
    return QString();
}

} // namespace

QString ComoServidor::comoServidor(const QString& sql)
{
    lex::Seq s;
    try {
        s = lex::parse(sql);
    } catch (const vb::VbError&) {
        return sql;   // the shop refuses it as it stands
    }
    // A server refuses an OUTPUT without INTO on a table with a trigger (Msg 334).
    const QString tabla = salidaSinInto(s);
    if (!tabla.isEmpty()
        && t_->executeBound(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"), {tabla})
                   .rows.rowCount()
               > 0)
        throw vb::VbError(vb::ErrInfo{vb::hresult(0x80040E14),
                                      QStringLiteral("The target table '%1' of the DML statement cannot have any enabled triggers "
                                                     "if the statement contains an OUTPUT clause without INTO clause.")
                                          .arg(tabla),
                                      QStringLiteral("Microsoft SQL Server"), QStringLiteral("42000"), 334});
    nombraIdentidades(s);
    return lex::toText(s);
}

namespace {

// Whether a table of the shop has an identity (the shop's tables declare it
// so: INTEGER PRIMARY KEY AUTOINCREMENT); a server's identities are only
// those of such tables.
bool conIdentidad(sqlite3* db, const char* esquema, const char* tabla)
{
    int autoincremento = 0;
    return sqlite3_table_column_metadata(db, esquema, tabla, "rowid", nullptr, nullptr, nullptr, nullptr, &autoincremento)
               == SQLITE_OK
           && autoincremento;
}

void alInsertar(void* cara, sqlite3* db, int op, const char* esquema, const char* tabla, sqlite3_int64, sqlite3_int64 numero)
{
    if (op != SQLITE_INSERT || !conIdentidad(db, esquema, tabla))
        return;
    auto* c = static_cast<ComoServidor*>(cara);
    c->global = numero;
    // The batch's own statement, never a trigger's.
    if (sqlite3_preupdate_depth(db) == 0)
        c->ambito = numero;
}

sqlite3* manija(ado::Engine& e)
{
    auto* s = dynamic_cast<ado::SqliteEngine*>(&e);
    return s ? s->handle() : nullptr;
}

} // namespace

ComoServidor::ComoServidor(std::unique_ptr<ado::Engine> tienda) : t_(std::move(tienda))
{
    registra();
    gCara = this;
    engancha();
}

ComoServidor::~ComoServidor()
{
    if (sqlite3* db = manija(*t_))
        sqlite3_preupdate_hook(db, nullptr, nullptr);
    if (gCara == this)
        gCara = nullptr;
}

void ComoServidor::engancha()
{
    if (sqlite3* db = manija(*t_))
        sqlite3_preupdate_hook(db, &alInsertar, this);
}

void ComoServidor::open(const ado::ConnectionParams& p)
{
    t_->open(p);
    engancha();
}

void ComoServidor::close()
{
    if (sqlite3* db = manija(*t_))
        sqlite3_preupdate_hook(db, nullptr, nullptr);
    t_->close();
}

template <class F>
auto ComoServidor::lote(F&& f) -> decltype(f())
{
    gCara = this;
    ambito = QVariant();
    return f();
}

QVector<ado::StatementResult> ComoServidor::execute(const QString& sql, int commandTimeout)
{
    // The key's lock, held: sp_getapplock answers 0.
    if (sql.startsWith(QLatin1String("DECLARE @Resultado int, @Recurso nvarchar(255); "))) {
        recibidas << sql;
        return t_->execute(QStringLiteral("SELECT 0 AS Resultado"), commandTimeout);
    }
    const QString lote_ = identidades_ ? ado::odbc::OdbcEngine::withIdentityRead(sql) : sql;
    recibidas << lote_;
    QVector<ado::StatementResult> r = lote([&] { return t_->execute(comoServidor(lote_), commandTimeout); });
    if (identidades_)
        ado::odbc::OdbcEngine::takeIdentity(r, insertado_);
    return r;
}

ado::StatementResult ComoServidor::executeBound(const QString& sql, const QVariantList& p)
{
    // The engine's own SQL, one statement: its identity read as the batch's.
    recibidas << (identidades_ ? ado::odbc::OdbcEngine::withIdentityRead(sql) : sql);
    ado::StatementResult r = lote([&] { return t_->executeBound(sql, p); });
    if (identidades_ && !ambito.isNull())
        insertado_ = ambito.toLongLong();
    return r;
}

qint64 ComoServidor::lastInsertRowId()
{
    const QVector<ado::StatementResult> r = execute(QStringLiteral("SELECT @@IDENTITY"), -1);
    return r.isEmpty() || r.front().rows.rowCount() == 0 ? 0 : r.front().rows.cell(0, 0).toLongLong();
}

void ComoServidor::tellInsertedIds(bool on)
{
    identidades_ = on;
    insertado_ = 0;
}

ComoServidor& PoneComoServidor()
{
    auto& cd = ado::ConnectionAccess::of(gDB().gCnn);
    auto cara = std::make_unique<ComoServidor>(std::move(cd.engine));
    ComoServidor& r = *cara;
    cd.engine = std::move(cara);
    return r;
}

} // namespace servidortest
