// SQLite's failures as the server's errors: SQL Server's numbers and states
// (which callers test) and its words in Spanish, naming what refused the
// statement (the column, constraint, index, view or table; the file, where
// the storage under a database failed or a database, table, view or column
// is missing); and the raising of the engine's own errors.
#include "platform/ado/sqlite/SqliteEngine.h"

#include "platform/ado/sqlite/SqliteEngineCommon.h"

#include <QDir>
#include <QRegularExpression>
#include <sqlite3.h>
#include <vector>

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/ado/sqlite/TsqlLexer.h"

namespace ado::sqlite {

namespace {

QString afterColon(const QString& msg)
{
    const int c = msg.indexOf(QLatin1Char(':'));
    return c < 0 ? QString() : msg.mid(c + 1).trimmed();
}

QString verbOf(const QString& sql)
{
    const QString w = firstWord(sql);
    if (w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") || w == QLatin1String("INSERT"))
        return w;
    return QStringLiteral("INSERT");
}

// The file a failure of the storage is about: the main database's, or, when
// a write is refused and only a database attached to it cannot be written,
// that one's.
QString storageFile(sqlite3* db, int primary)
{
    if (!db)
        return QString();
    if (primary == SQLITE_READONLY && sqlite3_db_readonly(db, "main") != 1) {
        for (int i = 2; const char* schema = sqlite3_db_name(db, i); ++i)
            if (sqlite3_db_readonly(db, schema) == 1)
                return QString::fromUtf8(sqlite3_db_filename(db, schema));
    }
    return QString::fromUtf8(sqlite3_db_filename(db, "main"));
}

// The file of a database of the connection: the one attached as `schema`,
// else the connection's own.
QString databaseFile(sqlite3* db, const QString& schema)
{
    if (!db)
        return QString();
    const QByteArray name = schema.isEmpty() ? QByteArray("main") : schema.toUtf8();
    const char* file = sqlite3_db_filename(db, name.constData());
    if (!file)
        file = sqlite3_db_filename(db, "main");
    return file ? QString::fromUtf8(file) : QString();
}

vb::ErrInfo info(long number, const QString& text, const char* state, long native)
{
    return vb::ErrInfo{number, text, kSource, QString::fromLatin1(state), native};
}

// The name, perhaps qualified (s.t), that begins at node `i` of `seq`; in
// `schema`, what qualifies it, empty when nothing does.
QString nameAt(const tsql::lex::Seq& seq, int i, QString* schema)
{
    namespace lex = tsql::lex;
    QString name, before;
    while (i >= 0 && (seq[i].kind == lex::Kind::Word || seq[i].kind == lex::Kind::Quoted)) {
        before = name;
        name = seq[i].name();
        const int dot = lex::nextSig(seq, i + 1);
        if (dot < 0 || seq[dot].kind != lex::Kind::Dot)
            break;
        i = lex::nextSig(seq, dot + 1);
    }
    if (schema)
        *schema = before;
    return name;
}

// The database the ON clause of the trigger `definition` qualifies its
// table with (main of ON main.t); empty when it names none, or the text
// cannot be read.
QString triggerSchema(const QString& definition)
{
    namespace lex = tsql::lex;
    lex::Seq seq;
    try {
        seq = lex::parse(definition);
    } catch (const vb::VbError&) {
        return QString();
    }
    for (int i = lex::nextSig(seq, 0); i >= 0 && !seq[i].isWord("BEGIN"); i = lex::nextSig(seq, i + 1))
        if (seq[i].isWord("ON")) {
            QString schema;
            nameAt(seq, lex::nextSig(seq, i + 1), &schema);
            return schema;
        }
    return QString();
}

// Whether the trigger `definition` (its CREATE TRIGGER text, read with the
// T-SQL tokenizer) runs for a statement `verb` (INSERT, UPDATE, DELETE) and
// writes a table: an INSERT, UPDATE, DELETE or REPLACE in its body. One that
// only refuses a row, or reads, writes nothing; a text the tokenizer cannot
// read may write.
bool triggerWrites(const QString& definition, const QString& verb)
{
    namespace lex = tsql::lex;
    lex::Seq seq;
    try {
        seq = lex::parse(definition);
    } catch (const vb::VbError&) {
        return true;
    }
    const auto writes = [](const lex::Node& n) {
        return n.isWord("INSERT") || n.isWord("UPDATE") || n.isWord("DELETE") || n.isWord("REPLACE");
    };
    bool event = false;
    for (int i = lex::nextSig(seq, 0); i >= 0; i = lex::nextSig(seq, i + 1)) {
        if (!event && writes(seq[i])) {
            if (!seq[i].isWord(verb.toLatin1().constData()))
                return false;
            event = true;
        } else if (event && seq[i].isWord("BEGIN")) {
            for (int j = lex::nextSig(seq, i + 1); j >= 0; j = lex::nextSig(seq, j + 1))
                if (writes(seq[j]))
                    return true;
            return false;
        }
    }
    return true;
}

// A unique index of a table, as the catalog has it.
struct UniqueIndex {
    QString name;
    bool created = false;   // by CREATE UNIQUE INDEX (else by the table's UNIQUE or PRIMARY KEY)
    QStringList columns;
};

// What the mapping reads of the catalog of the database that refused a
// statement, with the connection's own queries. Without them nothing is known
// of it: main and temp are its only databases, no table is known to have a
// column, and any statement may write other tables than its own.
class Catalog {
public:
    explicit Catalog(CatalogQuery query = {}) : query_(std::move(query)) {}

    bool known() const { return bool(query_); }

    // The connection's databases: main, temp and those attached.
    QStringList schemas() const
    {
        QStringList names;
        for (const QStringList& r : rows(QStringLiteral("SELECT name FROM pragma_database_list")))
            if (!r.isEmpty())
                names << r.first();
        if (!names.contains(QLatin1String("temp"), Qt::CaseInsensitive))
            names << QStringLiteral("temp");
        if (!names.contains(QLatin1String("main"), Qt::CaseInsensitive))
            names.prepend(QStringLiteral("main"));
        return names;
    }

    bool isSchema(const QString& name) const { return schemas().contains(name, Qt::CaseInsensitive); }

    // Whether a table of that name (in any database of the connection) has
    // a column of that name.
    bool hasColumn(const QString& table, const QString& column) const
    {
        return !rows(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                     {table, column})
                    .isEmpty();
    }

    // The name of table `table` (of database `in` when given, else the
    // first that has it) as the catalog spells it, as the server names it;
    // `table` itself when it is not found.
    QString spelled(const QString& table, const QString& in = QString()) const
    {
        QStringList order = schemas();
        if (!in.isEmpty() && isSchema(in))
            order = {in};
        else if (const qsizetype t = order.indexOf(QLatin1String("temp")); t > 0)
            order.move(t, 0);   // an unqualified name finds a temporary table first
        for (const QString& schema : order)
            for (const QStringList& r :
                 rows(QStringLiteral("SELECT name FROM %1 WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE")
                          .arg(master(schema)),
                      {table}))
                if (!r.isEmpty())
                    return r.first();
        return table;
    }

    // The table of index `name`; empty when it is not found.
    QString tableOfIndex(const QString& name) const
    {
        for (const QString& schema : schemas())
            for (const QStringList& r :
                 rows(QStringLiteral("SELECT tbl_name FROM %1 WHERE type = 'index' AND name = ? COLLATE NOCASE")
                          .arg(master(schema)),
                      {name}))
                if (!r.isEmpty())
                    return r.first();
        return QString();
    }

    // Whether a statement `verb` (INSERT, UPDATE, DELETE) on `table` may
    // write other tables than it: a trigger of it for that statement that
    // writes, or, for an UPDATE or a DELETE, a foreign key of another table
    // with an action on it (CASCADE, SET NULL, SET DEFAULT).
    // With `in`, the database the statement names its table in: the triggers
    // of another database's table of that name (a temporary table's, which
    // an unqualified name finds first) are not its own.
    bool writesOtherTables(const QString& table, const QString& verb, const QString& in = QString()) const
    {
        if (!known())
            return true;
        const QStringList all = schemas();
        const bool named = !in.isEmpty() && isSchema(in);
        const bool tempNamed = named && in.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
        // A temporary trigger is on a table of any database; one whose ON
        // names no database is on the temporary table of that name, if any.
        const bool tempHasIt =
            named && !tempNamed
            && !rows(QStringLiteral("SELECT 1 FROM %1 WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE")
                         .arg(master(QStringLiteral("temp"))),
                     {table})
                    .isEmpty();
        for (const QString& schema : all) {
            const bool temp = schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
            if (named && !temp && schema.compare(in, Qt::CaseInsensitive) != 0)
                continue;
            for (const QStringList& r :
                 rows(QStringLiteral("SELECT sql FROM %1 WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE")
                          .arg(master(schema)),
                      {table})) {
                if (named && temp && !tempNamed && !r.isEmpty()) {
                    const QString on = triggerSchema(r.first());
                    if (on.isEmpty() ? tempHasIt : on.compare(in, Qt::CaseInsensitive) != 0)
                        continue;
                }
                if (r.isEmpty() || triggerWrites(r.first(), verb))
                    return true;
            }
        }
        if (verb == QLatin1String("INSERT"))
            return false;
        for (const QString& schema : all)
            if (!rows(QStringLiteral("SELECT 1 FROM %1 AS m, pragma_foreign_key_list(m.name, ?) AS f "
                                     "WHERE m.type = 'table' AND f.\"table\" = ? COLLATE NOCASE "
                                     "AND (CASE ? WHEN 'UPDATE' THEN f.on_update ELSE f.on_delete END) "
                                     "NOT IN ('NO ACTION', 'RESTRICT') LIMIT 1")
                          .arg(master(schema)),
                      {schema, table, verb})
                     .isEmpty())
                return true;
        return false;
    }

    // The unique indexes of `table` (of database `schema` when given, else
    // the first that has it); none when they cannot be read.
    QList<UniqueIndex> uniqueIndexes(const QString& table, const QString& schema = QString()) const
    {
        QList<UniqueIndex> r;
        const bool in = !schema.isEmpty() && isSchema(schema);
        for (const QStringList& row :
             rows(in ? QStringLiteral("SELECT l.name, l.origin, i.name FROM pragma_index_list(?, ?) AS l, "
                                      "pragma_index_info(l.name, ?) AS i WHERE l.\"unique\" ORDER BY l.seq, i.seqno")
                     : QStringLiteral("SELECT l.name, l.origin, i.name FROM pragma_index_list(?) AS l, "
                                      "pragma_index_info(l.name) AS i WHERE l.\"unique\" ORDER BY l.seq, i.seqno"),
                  in ? QStringList{table, schema, schema} : QStringList{table})) {
            if (row.size() < 3)
                continue;
            if (r.isEmpty() || r.last().name != row.at(0))
                r.append({row.at(0), row.at(1) == QLatin1String("c"), {}});
            r.last().columns << row.at(2);
        }
        return r;
    }

private:
    QList<QStringList> rows(const QString& query, const QStringList& params = {}) const
    {
        return query_ ? query_(query, params) : QList<QStringList>{};
    }

    // The catalog table of one database, as a query names it.
    static QString master(QString schema)
    {
        schema.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + schema + QStringLiteral("\".sqlite_master");
    }

    CatalogQuery query_;
};

// The catalog of the connection `db`, read with statements of its own (the
// failed one is left as it is).
CatalogQuery catalogOf(sqlite3* db)
{
    if (!db)
        return {};
    return [db](const QString& query, const QStringList& params) {
        QList<QStringList> rows;
        StmtGuard g;
        const QByteArray text = query.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &g.st, nullptr) != SQLITE_OK)
            return rows;
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray p = params.at(i).toUtf8();
            sqlite3_bind_text(g.st, i + 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        }
        const int columns = sqlite3_column_count(g.st);
        while (sqlite3_step(g.st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(g.st, c)));
            rows << row;
        }
        return rows;
    };
}

// A name as SQLite gives it in a message, "T", "main.T", "OTRA.T.C", where a
// table's or a column's name may hold dots too: a first part that names a
// database of the connection apart (when the name has at least `parts`
// parts), else the whole name.
struct Qualified {
    QString schema;
    QString name;
};
Qualified qualified(const Catalog& catalog, const QString& text, int parts)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0 || text.count(QLatin1Char('.')) < parts - 1 || !catalog.isSchema(text.left(dot)))
        return {QString(), text};
    return {text.left(dot), text.mid(dot + 1)};
}

// A column as SQLite names it in a message, "T.C", where the table's name and
// the column's may both hold dots ("x.y.a.b"): split after a table the
// catalog has with such a column (the statement's table `target` first), else
// after `target`, else at the first dot.
struct TableColumn {
    QString table;
    QString column;
};
TableColumn tableColumn(const Catalog& catalog, const QString& text, const QString& target)
{
    std::vector<qsizetype> dots;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('.'))
            dots.push_back(i);
    const auto at = [&](qsizetype dot) { return TableColumn{text.left(dot), text.mid(dot + 1)}; };
    if (dots.empty())
        return {QString(), text};
    if (dots.size() == 1)
        return at(dots.front());
    const bool afterTarget = !target.isEmpty() && text.size() > target.size()
                             && text.at(target.size()) == QLatin1Char('.')
                             && text.startsWith(target, Qt::CaseInsensitive);
    if (catalog.known()) {
        if (afterTarget && catalog.hasColumn(target, text.mid(target.size() + 1)))
            return at(target.size());
        for (qsizetype dot : dots)
            if (catalog.hasColumn(text.left(dot), text.mid(dot + 1)))
                return at(dot);
    }
    return afterTarget ? at(target.size()) : at(dots.front());
}

// How the server's messages say what a statement was doing to a row.
QString writing(const QString& verb)
{
    if (verb == QLatin1String("UPDATE"))
        return QStringLiteral("grabar");
    if (verb == QLatin1String("DELETE"))
        return QStringLiteral("borrar");
    return QStringLiteral("insertar");
}

// A name as a message may write it, "T", [T] or "T": without its quotes or
// brackets (the dots in it are the name's own).
QString bareName(const QString& text)
{
    QString n = text.trimmed();
    if (n.size() >= 2
        && ((n.front() == QLatin1Char('"') && n.back() == QLatin1Char('"'))
            || (n.front() == QLatin1Char('[') && n.back() == QLatin1Char(']'))
            || (n.front() == QLatin1Char('`') && n.back() == QLatin1Char('`'))))
        n = n.mid(1, n.size() - 2);
    return n;
}

// The table a statement writes (INSERT [INTO] t, UPDATE t, DELETE [FROM] t),
// read with the T-SQL tokenizer; empty for any other statement. In `schema`,
// the database it is qualified with (main of main.t), empty when none.
QString targetTable(const QString& sql, QString* schema = nullptr)
{
    namespace lex = tsql::lex;
    lex::Seq seq;
    try {
        seq = lex::parse(sql);
    } catch (const vb::VbError&) {
        return QString();
    }
    int i = lex::nextSig(seq, 0);
    if (i < 0)
        return QString();
    const bool insert = seq[i].isWord("INSERT");
    const bool remove = seq[i].isWord("DELETE");
    if (!insert && !remove && !seq[i].isWord("UPDATE"))
        return QString();
    i = lex::nextSig(seq, i + 1);
    if (i >= 0 && ((insert && seq[i].isWord("INTO")) || (remove && seq[i].isWord("FROM"))))
        i = lex::nextSig(seq, i + 1);
    return nameAt(seq, i, schema);
}

// The table of a rule whose message from SQLite names none (a CHECK, a
// length, a foreign key, a value of another type, a trigger's refusal): the
// statement's own, when the catalog shows that the statement writes no other
// table; else none, rather than a table the rule may not be of.
QString ruleTable(const Catalog& catalog, const QString& sql)
{
    QString schema;
    const QString table = targetTable(sql, &schema);
    if (table.isEmpty() || catalog.writesOtherTables(table, verbOf(sql), schema))
        return QString();
    return catalog.spelled(table, schema);
}

// A statement that conflicted with a constraint: `head`, then, when the
// table is known, where the conflict was and `detail`.
QString conflict(const QString& head, const QString& table, const QString& detail = QString())
{
    if (table.isEmpty())
        return head;
    return head + QStringLiteral(" El conflicto se produjo en la tabla '%1'").arg(table) + detail + QLatin1Char('.');
}

// The columns whose values another row holds already.
QString repeatedIn(const QStringList& columns)
{
    if (columns.isEmpty())
        return QString();
    if (columns.size() == 1)
        return QStringLiteral(": ya hay una fila con el mismo valor en la columna '%1'").arg(columns.first());
    return QStringLiteral(": ya hay una fila con los mismos valores en las columnas '%1'")
        .arg(columns.join(QStringLiteral("', '")));
}

// What follows the constraint's name in a duplicate key's message.
QString duplicateKeyTail(const QString& table, const QStringList& columns, const QString& verb)
{
    return QStringLiteral("No se puede %1 una clave duplicada en el objeto '%2'").arg(writing(verb), table)
           + repeatedIn(columns) + QLatin1Char('.');
}

bool sameColumns(QStringList a, QStringList b)
{
    const auto upper = [](QStringList& l) {
        for (QString& s : l)
            s = s.toUpper();
        l.sort();
    };
    upper(a);
    upper(b);
    return a == b;
}

// A duplicate key: the primary key and a UNIQUE constraint of the table are
// the server's 2627 under the names the suite gives them (PK_T, UQ_T), a
// unique index made apart its 2601 under its own name.
vb::ErrInfo duplicateKey(const Catalog& catalog, int ext, const QString& what, const QString& sql)
{
    const QString verb = verbOf(sql);
    QString table;
    QStringList columns;
    QString index, schema;
    if (what.startsWith(QLatin1String("index '"))) {
        // A unique index on expressions: SQLite names the index alone.
        index = what.mid(7).chopped(1);
        table = catalog.tableOfIndex(index);
    } else {
        // "T.A, T.B": the columns of the key, each after its table's name.
        QString target = targetTable(sql, &schema);
        for (const QString& part : what.split(QStringLiteral(", "))) {
            const TableColumn tc = tableColumn(catalog, part.trimmed(), target);
            table = target = tc.table;
            if (tc.column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) != 0)
                columns << tc.column;
        }
    }
    bool created = !index.isEmpty();
    if (!created && ext == SQLITE_CONSTRAINT_UNIQUE)
        for (const UniqueIndex& u : catalog.uniqueIndexes(table, schema))
            if (u.created && sameColumns(u.columns, columns)) {
                created = true;
                index = u.name;
                break;
            }
    if (created)
        return info(err::IntegrityViolation,
                    QStringLiteral("No se puede %1 una fila de clave duplicada").arg(writing(verb))
                        + (table.isEmpty() ? QString() : QStringLiteral(" en el objeto '%1'").arg(table))
                        + QStringLiteral(" con el índice único '%1'").arg(index) + repeatedIn(columns)
                        + QLatin1Char('.'),
                    "23000", 2601);
    if (ext == SQLITE_CONSTRAINT_UNIQUE)
        return info(err::IntegrityViolation,
                    QStringLiteral("Infracción de la restricción UNIQUE KEY 'UQ_%1'. ").arg(table)
                        + duplicateKeyTail(table, columns, verb),
                    "23000", 2627);
    return info(err::IntegrityViolation, ado::duplicateKeyText(table, columns, verb), "23000", 2627);
}

// A value of another type than its column's, written by statement `verb`
// in `table` (none: not known).
vb::ErrInfo conversionFailure(const QString& table, const QString& verb)
{
    return info(err::CommandError,
                QStringLiteral("Error de conversión al %1").arg(writing(verb))
                    + (table.isEmpty() ? QString() : QStringLiteral(" en la tabla '%1'").arg(table))
                    + QStringLiteral(": un valor no es del tipo de datos de su columna."),
                "22018", 245);
}

// A constraint SQLite names no more of than its kind (a trigger's RAISE with
// no words, a rule of another kind).
vb::ErrInfo anyConstraint(const Catalog& catalog, const QString& sql)
{
    return info(err::IntegrityViolation,
                conflict(QStringLiteral("La instrucción %1 entró en conflicto con una restricción de la base de datos.")
                             .arg(verbOf(sql)),
                         ruleTable(catalog, sql)),
                "23000", 547);
}

// A row a constraint refused.
vb::ErrInfo constraintError(const Catalog& catalog, int ext, const QString& msg, const QString& sql)
{
    const QString what = afterColon(msg);
    const QString verb = verbOf(sql);
    switch (ext) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
    case SQLITE_CONSTRAINT_UNIQUE:
        return duplicateKey(catalog, ext, what, sql);
    case SQLITE_CONSTRAINT_NOTNULL: {
        const TableColumn tc = tableColumn(catalog, what, targetTable(sql));
        return info(err::IntegrityViolation,
                    QStringLiteral("No se puede %1 el valor NULL en la columna '%2', tabla '%3'; la columna no admite "
                                   "valores NULL. Error de %4.")
                        .arg(writing(verb), tc.column, tc.table, verb),
                    "23000", 515);
    }
    case SQLITE_CONSTRAINT_CHECK: {
        const QString table = ruleTable(catalog, sql);
        if (what.startsWith(QLatin1String(tsql::kLengthCheckPrefix))) {
            const QString column = what.mid(int(qstrlen(tsql::kLengthCheckPrefix)));
            const QString where = table.isEmpty() ? QStringLiteral("la columna '%1'").arg(column)
                                                  : QStringLiteral("la tabla '%1', columna '%2'").arg(table, column);
            return info(vb::hresult(0x80040E57),
                        QStringLiteral("Los datos de cadena o binarios se truncarían en %1.").arg(where), "22001", 8152);
        }
        return info(err::IntegrityViolation,
                    conflict(QStringLiteral("La instrucción %1 entró en conflicto con la restricción CHECK \"%2\".")
                                 .arg(verb, what),
                             table),
                    "23000", 547);
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
        const QString table = ruleTable(catalog, sql);
        if (verb == QLatin1String("DELETE"))
            return info(err::IntegrityViolation,
                        conflict(QStringLiteral("La instrucción DELETE entró en conflicto con la restricción REFERENCE."),
                                 table, QStringLiteral(": otras filas hacen referencia a las que se borran")),
                        "23000", 547);
        return info(err::IntegrityViolation,
                    conflict(QStringLiteral("La instrucción %1 entró en conflicto con la restricción FOREIGN KEY.").arg(verb),
                             table, QStringLiteral(": un valor no está en la tabla a la que hace referencia")),
                    "23000", 547);
    }
    case SQLITE_CONSTRAINT_TRIGGER:
        // A trigger of the database refused the row, in its own words; one
        // that gave none, as any constraint.
        if (msg.trimmed().isEmpty())
            return anyConstraint(catalog, sql);
        return info(err::IntegrityViolation, msg, "23000", 547);
    case SQLITE_CONSTRAINT_DATATYPE: {
        // "cannot store TEXT value in INTEGER column T.C"
        static const QRegularExpression store(QStringLiteral("^cannot store \\S+ value in \\S+ column (.+)$"));
        const QRegularExpressionMatch m = store.match(msg);
        return conversionFailure(m.hasMatch() ? tableColumn(catalog, m.captured(1), targetTable(sql)).table
                                              : ruleTable(catalog, sql),
                                 verb);
    }
    default:
        return anyConstraint(catalog, sql);
    }
}

// A failure of the engine itself, with no message of the server for it:
// SQLite's code in a Spanish sentence, SQLite's own words after it.
vb::ErrInfo engineFailure(int primary, const QString& msg)
{
    return info(err::CommandError,
                withOwnWords(QStringLiteral("La base de datos no pudo ejecutar la instrucción (error %1 del motor).")
                                 .arg(primary),
                             "motor", msg),
                "HY000", 0);
}

// The server's number and Spanish words for what SQLite says of a statement
// it cannot prepare or run; each entry reads SQLite's message (its captures
// %1, %2 ... fill the words).
struct StatementMessage {
    // How a capture is written into the words: as SQLite gave it, as the
    // name of an object (unquoted, whole), as one a database of the
    // connection may come before ("main.IX": the database apart), or as a
    // function the statement called (the server's name of one the rewrite
    // renamed).
    enum Names { AsGiven, Object, InDatabase, Function };
    QRegularExpression pattern;
    long native;
    const char* state;
    QString text;   // the server's words, %1 ... from the captures
    Names names = AsGiven;
};

const std::vector<StatementMessage>& statementMessages()
{
    const auto re = [](const char* p) {
        return QRegularExpression(QLatin1Char('^') + QString::fromLatin1(p) + QLatin1Char('$'));
    };
    static const std::vector<StatementMessage> m = {
        {re("near \"(.*)\": syntax error"), 102, "42000", QStringLiteral("Sintaxis incorrecta cerca de '%1'.")},
        {re("unrecognized token: \"?(.*?)\"?"), 102, "42000", QStringLiteral("Sintaxis incorrecta cerca de '%1'.")},
        {re("(?:.*syntax error.*|incomplete input)"), 102, "42000",
         QStringLiteral("Sintaxis incorrecta cerca del final de la instrucción.")},
        {re("no such function: (.*)"), 195, "42000",
         QStringLiteral("'%1' no es un nombre de función integrada reconocido.")},
        {re("ambiguous column name: (.*)"), 209, "42000", QStringLiteral("El nombre de columna '%1' es ambiguo."),
         StatementMessage::Object},
        {re("(?|(?:table|view|index|trigger) (.*) already exists|there is already (?:another table or index with "
            "this name: |an index named |a table named )(.*))"),
         2714, "42S01", QStringLiteral("Ya hay un objeto con el nombre '%1' en la base de datos."),
         StatementMessage::Object},
        {re("cannot modify (.*) because it is a view"), 4405, "42000",
         QStringLiteral("La vista '%1' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. "
                        "Error de %VERB."),
         StatementMessage::Object},
        {re("table (.*) has \\d+ columns but \\d+ values were supplied"), 213, "21S01",
         QStringLiteral("El nombre de columna o los valores especificados no corresponden a la definición de la tabla "
                        "'%1'."),
         StatementMessage::Object},
        {re("all VALUES must have the same number of terms"), 10709, "21S01",
         QStringLiteral("Todas las filas de la cláusula VALUES deben tener el mismo número de valores.")},
        {re("wrong number of arguments to function (.*)\\(\\)"), 174, "42000",
         QStringLiteral("La función %1 recibió un número de argumentos incorrecto."), StatementMessage::Function},
        {re("misuse of aggregate(?: function|:) (.*)\\(\\)"), 147, "42000",
         QStringLiteral("Uso incorrecto de la función de agregado %1: un agregado no puede aparecer en la cláusula WHERE "
                        "ni dentro de otro agregado."),
         StatementMessage::Function},
        {re("sub-select returns \\d+ columns - expected \\d+"), 116, "42000",
         QStringLiteral("Solo se puede especificar una expresión en la lista de selección cuando la subconsulta no se "
                        "introduce con EXISTS.")},
        {re("SELECTs to the left and right of .* do not have the same number of result columns"), 205, "42000",
         QStringLiteral("Todas las consultas combinadas mediante un operador UNION, INTERSECT o EXCEPT deben tener el "
                        "mismo número de expresiones en sus listas de destino.")},
        {re("\\d+\\w* (ORDER|GROUP) BY term out of range - should be between 1 and (\\d+)"), 108, "42000",
         QStringLiteral("Un número de posición de %1 BY está fuera del intervalo de elementos de la lista de selección "
                        "(de 1 a %2).")},
        {re("\\d+\\w* ORDER BY term does not match any column in the result set"), 104, "42000",
         QStringLiteral("Los elementos de ORDER BY deben aparecer en la lista de selección si la instrucción contiene un "
                        "operador UNION, INTERSECT o EXCEPT.")},
        {re("no such index: (.*)"), 3701, "42000", QStringLiteral("No se puede quitar el índice '%1' porque no existe."),
         StatementMessage::InDatabase},
        {re("no such trigger: (.*)"), 3701, "42000",
         QStringLiteral("No se puede quitar el desencadenador '%1' porque no existe."), StatementMessage::InDatabase},
        {re("integer overflow"), 8115, "22003",
         QStringLiteral("Error de desbordamiento aritmético: el resultado no cabe en un número entero.")},
        {re("(?:too many .*|at most \\d+ tables in a join|Expression tree is too large.*|parser stack overflow|"
            "LIKE or GLOB pattern too complex)"),
         8623, "42000",
         QStringLiteral("La instrucción es demasiado compleja para la base de datos (demasiadas tablas, columnas, "
                        "valores o niveles): no se pudo ejecutar.")},
    };
    return m;
}

// What SQLite says of a statement it refuses (not its storage, nor a
// constraint): SQL Server's number and words for it, or, for what the
// server has no message of its own, SQLite's code in a Spanish sentence.
vb::ErrInfo statementError(const Catalog& catalog, const QString& msg, const QString& sql)
{
    // An INSERT's column list and values of different lengths.
    static const QRegularExpression valuesForColumns(QStringLiteral("^(\\d+) values for (\\d+) columns$"));
    if (const QRegularExpressionMatch count = valuesForColumns.match(msg); count.hasMatch()) {
        const bool moreColumns = count.captured(1).toInt() < count.captured(2).toInt();
        return info(err::CommandError,
                    QStringLiteral("Hay %1 columnas en la instrucción INSERT que valores especificados en la cláusula "
                                   "VALUES.")
                        .arg(moreColumns ? QStringLiteral("más") : QStringLiteral("menos")),
                    "21S01", moreColumns ? 109 : 110);
    }
    for (const StatementMessage& m : statementMessages()) {
        const QRegularExpressionMatch match = m.pattern.match(msg);
        if (!match.hasMatch())
            continue;
        QString text = m.text;
        text.replace(QLatin1String("%VERB"), verbOf(sql));
        for (int c = 1; c <= match.lastCapturedIndex(); ++c) {
            QString name = match.captured(c);
            if (m.names == StatementMessage::Object)
                name = bareName(name);
            else if (m.names == StatementMessage::InDatabase)
                name = bareName(qualified(catalog, name, 2).name);
            else if (m.names == StatementMessage::Function)   // tsql_right: the statement's RIGHT
                name = (name.startsWith(QLatin1String("tsql_"), Qt::CaseInsensitive) ? name.mid(5) : name).toUpper();
            text.replace(QLatin1Char('%') + QString::number(c), name);
        }
        return info(err::CommandError, text, m.state, m.native);
    }
    return engineFailure(SQLITE_ERROR, msg);
}

} // namespace

[[noreturn]] void raise(long number, const QString& description, const char* sqlState, long native)
{
    throw vb::VbError(vb::ErrInfo{number, description, kSource, QString::fromLatin1(sqlState), native});
}

QString firstWord(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
        ++i;
    int j = i;
    while (j < sql.size() && sql[j].isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// A file SQLite must write before it can read it (a journal left hot by a
// write another program did not finish is rolled back first), where nothing
// may be written: said as such, naming the file.
QString readOnlyText(const QString& file, int extended)
{
    const QString name = QDir::toNativeSeparators(file);
    if (extended == SQLITE_READONLY_ROLLBACK)
        return QStringLiteral("La base de datos %1 quedó con una escritura sin terminar, que se deshace con su diario "
                              "%1-journal, y está donde no se puede escribir: no se puede abrir así. Ábrala donde se pueda "
                              "escribir (o dé permiso de escritura a su carpeta) para que se recupere.")
            .arg(name);
    return QStringLiteral("La base de datos %1 está donde no se puede escribir, y así no se puede abrir.").arg(name);
}

// What the file of a database could not do, said in Spanish and naming the
// file, for the failures of the storage under it (see storageFailureReason).
// Empty for any other failure. A journal to roll back where nothing may be
// written has its own text (readOnlyText).
QString storageText(const QString& file, int extended)
{
    const QString reason = storageFailureReason(extended);
    if (reason.isEmpty())
        return QString();
    const int primary = extended & 0xff;
    const QString lead = primary == SQLITE_READONLY || primary == SQLITE_FULL
                             ? QStringLiteral("No se puede grabar en la base de datos %1: %2.")
                             : QStringLiteral("No se pudo leer o grabar la base de datos %1: %2.");
    return lead.arg(QDir::toNativeSeparators(file), reason);
}

// Why SQLite could not read a file as a database, in the user's words.
QString notDatabaseReason(int extended)
{
    return (extended & 0xff) == SQLITE_CORRUPT ? QStringLiteral("el archivo está dañado")
                                               : QStringLiteral("el archivo no tiene el formato de una base de datos");
}

// A database of the server that has no file in its folder (the server's 911).
QString missingDatabaseText(const QString& name, const QString& folder)
{
    return QStringLiteral("No existe la base de datos '%1': no está su archivo en la carpeta %2.")
        .arg(name.trimmed(), QDir::toNativeSeparators(folder));
}

QString noTransactionText(const char* request)
{
    return QStringLiteral("La solicitud %1 TRANSACTION no tiene la correspondiente BEGIN TRANSACTION.")
        .arg(QLatin1String(request));
}

namespace {

// SQLite's failure `rc` (extended code `ext`, message `msg`) in SQL Server's
// numbers and Spanish words. The files it names are read from the connection
// `db`; without one (a failure that came through another road) the main
// database's file is `mainFile`.
vb::ErrInfo mapFailure(sqlite3* db, const Catalog& catalog, const QString& mainFile, int rc, int ext, QString msg,
                       const QString& sql,
                       bool timedOut)
{
    const auto fileOf = [&](const QString& schema) { return db ? databaseFile(db, schema) : mainFile; };
    const auto storedIn = [&](int primary) { return db ? storageFile(db, primary) : mainFile; };
    const int primary = rc & 0xff;
    if (primary == SQLITE_CONSTRAINT)
        return constraintError(catalog, ext, msg, sql);
    if (primary == SQLITE_INTERRUPT && timedOut)
        return commandTimeout(kSource);
    // A lock another connection holds past the busy wait: the data is in
    // use, the session and its transaction are still there.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return lockTimeout(kSource);
    if (ext == SQLITE_READONLY_ROLLBACK)
        return info(err::Unspecified, readOnlyText(fileOf(QString()), ext), "HY000", 0);
    // A database that cannot be written is the server's read-only database
    // (3906), a full disk its full file group (1105): statements that failed.
    if (primary == SQLITE_READONLY)
        return info(err::CommandError, storageText(storedIn(primary), ext), "HY000", 3906);
    if (primary == SQLITE_FULL)
        return info(err::CommandError, storageText(storedIn(primary), ext), "HY000", 1105);
    // The file read or written no more: a connection lost, as a share gone.
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return info(err::Unspecified, storageText(storedIn(primary), ext), "08S01", 11);
    // A page SQLite cannot read as a database's (a table's pages overwritten,
    // say): told as the opening tells a file that is no database, naming it.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return info(err::Unspecified,
                    QStringLiteral("El archivo %1 no es una base de datos válida (%2).")
                        .arg(QDir::toNativeSeparators(fileOf(QString())), notDatabaseReason(ext)),
                    "HY000", 0);
    // A value of another kind than its column's (a text where the row's
    // number goes), and a text or blob past SQLite's largest.
    if (primary == SQLITE_MISMATCH)
        return conversionFailure(ruleTable(catalog, sql), verbOf(sql));
    // SQLite's "out of memory": the program's memory ran out (an
    // address-space limit, a machine out of memory), told as such.
    if (primary == SQLITE_NOMEM)
        return outOfMemory(kSource);
    if (primary == SQLITE_TOOBIG)
        return info(err::CommandError,
                    QStringLiteral("Un texto o valor binario supera el tamaño máximo que admite la base de datos."),
                    "HY000", 7119);
    if (primary != SQLITE_ERROR)
        return engineFailure(primary, msg);
    // A text the date functions cannot read.
    if (tsql::dates::isUnreadableDate(msg))
        return info(err::CommandError, msg, "22007", 241);
    // What a function of the statement refused, as it told it.
    if (std::optional<vb::ErrInfo> failure = tsql::takeFunctionFailure(msg)) {
        failure->Source = kSource;
        return *failure;
    }
    // A table, view or column the database lacks: the server's 208 and 207,
    // told in Spanish naming it and the file it is missing from (also when
    // SQLite met it checking a view: "error in view V: no such table: T").
    if (msg.startsWith(QLatin1String("error in view ")) && msg.contains(QLatin1String(": no such ")))
        msg = msg.mid(msg.indexOf(QLatin1String(": no such ")) + 2);
    if (msg.startsWith(QLatin1String("no such table:")) || msg.startsWith(QLatin1String("no such view:"))) {
        const Qualified q = qualified(catalog, afterColon(msg), 2);
        return missingObject(q.name, fileOf(q.schema), kSource);
    }
    if (msg.startsWith(QLatin1String("no such column:"))) {
        const Qualified q = qualified(catalog, afterColon(msg), 3);
        return missingColumn(q.name, fileOf(q.schema), kSource);
    }
    if (msg.contains(QLatin1String(" has no column named "))) {
        const Qualified table
            = qualified(catalog, msg.section(QLatin1String(" has no column named "), 0, 0).mid(6).trimmed(), 2);
        const QString column = msg.section(QLatin1String(" has no column named "), 1).trimmed();
        return missingColumn(table.name + QLatin1Char('.') + column, fileOf(table.schema), kSource);
    }
    return statementError(catalog, msg, sql);
}

// The kind of constraint a message of SQLite names, as its extended code
// would: "UNIQUE constraint failed: T.ID" the primary key (a message does not
// tell it from a UNIQUE constraint; both are the server's 2627), "NOT NULL
// ...", "CHECK ...", "FOREIGN KEY ...", a value of another type than its
// column's ("cannot store TEXT value in INTEGER column T.N"). Any other words
// are a trigger's own (RAISE); none, or SQLite's word for the code alone, a
// constraint not told apart.
int constraintOf(const QString& msg)
{
    if (msg.trimmed().isEmpty() || msg == QLatin1String(sqlite3_errstr(SQLITE_CONSTRAINT)))
        return SQLITE_CONSTRAINT;
    static const struct {
        const char* lead;
        int ext;
    } kinds[] = {
        {"UNIQUE constraint failed", SQLITE_CONSTRAINT_PRIMARYKEY},
        {"NOT NULL constraint failed", SQLITE_CONSTRAINT_NOTNULL},
        {"CHECK constraint failed", SQLITE_CONSTRAINT_CHECK},
        {"FOREIGN KEY constraint failed", SQLITE_CONSTRAINT_FOREIGNKEY},
        {"cannot store ", SQLITE_CONSTRAINT_DATATYPE},
    };
    for (const auto& k : kinds)
        if (msg.startsWith(QLatin1String(k.lead)))
            return k.ext;
    return SQLITE_CONSTRAINT_TRIGGER;
}

} // namespace

// SQLite's failures in SQL Server's numbers, told in Spanish after the
// server's own Spanish messages, naming what refused the statement.
vb::ErrInfo mapError(sqlite3* db, int rc, const QString& sql, bool timedOut)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return mapFailure(db, Catalog(catalogOf(db)), QString(), rc, ext, msg, sql, timedOut);
}

vb::ErrInfo mapMessage(int code, const QString& message, const QString& sql, const QString& file,
                       const CatalogQuery& catalog)
{
    const int ext = code == SQLITE_CONSTRAINT ? constraintOf(message) : code;
    return mapFailure(nullptr, Catalog(catalog), file, code, ext, message, sql, code == SQLITE_INTERRUPT);
}

} // namespace ado::sqlite

namespace ado {

vb::ErrInfo commandTimeout(const QString& source)
{
    return vb::ErrInfo{vb::hresult(0x80040E31),
                       QStringLiteral("Tiempo de espera agotado: la instrucción tardó más de lo permitido y se canceló."),
                       source, QStringLiteral("HYT00"), 0};
}

QString duplicateKeyText(const QString& table, const QStringList& columns, const QString& verb)
{
    return QStringLiteral("Infracción de la restricción PRIMARY KEY 'PK_%1'. ").arg(table)
           + sqlite::duplicateKeyTail(table, columns, verb);
}

QString storageFailureReason(int extended)
{
    switch (extended) {
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("no se puede escribir en su carpeta, donde se crea su diario mientras graba");
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("el archivo fue movido o borrado mientras el programa lo tenía abierto");
    case SQLITE_READONLY_ROLLBACK:
        return QString();
    default:
        break;
    }
    switch (extended & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral("el archivo es de solo lectura o está en un disco o carpeta donde no se puede escribir");
    case SQLITE_FULL:
        return QStringLiteral("no queda lugar en el disco");
    case SQLITE_IOERR:
        return QStringLiteral("falló el disco o la red");
    case SQLITE_CANTOPEN:
        return QStringLiteral("no se pudo crear su diario o un archivo temporal (su carpeta no está o no se puede "
                              "escribir en ella)");
    default:
        return QString();
    }
}

} // namespace ado
