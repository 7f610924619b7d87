/*
 * Builds one SELECT from a report's tables, fields, conditions and sort entries, and runs it on
 * the open connection. Every field passes through Columnas, which accepts only tables of the
 * report, while condition and link values are collected apart from the text and bound when the
 * statement runs. The result keeps the rows together with an index from field key to column, which
 * is how callers find a value.
 */
#include "platform/report/Datos.h"

#include "platform/ado/ConnectionData.h"
#include "platform/report/Errores.h"

namespace report {

namespace {

QString nombre(const QString& n) { return QLatin1Char('[') + n + QLatin1Char(']'); }

// SQL of the fields of one origin.
class Columnas {
public:
    explicit Columnas(const OrigenDatos& o)
    {
        // Keyed in upper case but holding the report's own spelling, so a field written with other
        // capitals still gives the table name as the report has it.
        tablas_.insert(o.tabla.toUpper(), o.tabla);
        for (const Union& u : o.uniones)
            tablas_.insert(u.tabla.toUpper(), u.tabla);
    }
    QString operator()(const Campo& c) const
    {
        const auto it = tablas_.constFind(c.tabla.toUpper());
        if (it == tablas_.cend())
            throw err::error(err::CampoAjeno,
                             QStringLiteral("El campo %1 no pertenece a las tablas del reporte").arg(c.texto()));
        return nombre(*it) + QLatin1Char('.') + nombre(c.columna);
    }

private:
    QHash<QString, QString> tablas_;
};

} // namespace

// "-{T.C}" gives T.C descending; an entry without a sign counts as ascending.
std::optional<QPair<Campo, bool>> LeeOrden(const QString& entrada)
{
    QString t = entrada.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool asc = true;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        asc = t.startsWith(QLatin1Char('+'));
        t = t.mid(1).trimmed();
    }
    return qMakePair(LeeCampo(t), asc);
}

FilasReporte LeeFilas(const ado::Connection& conexion, const OrigenDatos& origen, const QList<Campo>& campos,
                      const CondicionPtr& seleccion, const QStringList& orden,
                      const QList<QPair<Campo, QVariant>>& enlace)
{
    auto& cd = ado::ConnectionAccess::of(conexion);
    if (!cd.isOpen())
        throw err::error(err::SinConexion, QStringLiteral("El reporte no tiene una conexión abierta con la base de datos"));
    const Columnas col(origen);
    const QString collate = cd.engine->name() == QLatin1String("sqlite") ? QStringLiteral(" COLLATE KELOCI") : QString();

    FilasReporte r;
    QStringList lista;
    for (const Campo& c : campos) {
        const QString k = c.clave();
        if (r.indice_.contains(k))
            continue;
        // The number is the column's place in the list, so it serves as alias and as cell index.
        // Fields A, B, A give c0 and c1, and both uses of A read column 0.
        const int n = int(r.indice_.size());
        lista << col(c) + QStringLiteral(" AS [c%1]").arg(n);
        r.indice_.insert(k, n);
    }
    // With no fields to show, a constant keeps the SELECT valid and the rows can still be counted.
    if (lista.isEmpty())
        lista << QStringLiteral("1 AS [c0]");

    QString sql = QStringLiteral("SELECT ") + lista.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + nombre(origen.tabla);
    for (const Union& u : origen.uniones) {
        QStringList on;
        for (const auto& p : u.on)
            on << col(p.first) + QStringLiteral(" = ") + col(p.second);
        sql += (u.izquierda ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" INNER JOIN ")) + nombre(u.tabla)
            + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
    }

    QStringList donde;
    QVariantList valores;
    // Values must be added in the order their "?" appear: the report's condition, the selection,
    // then the link. The parentheses keep an OR inside one condition from mixing with the ANDs
    // between them.
    for (const CondicionPtr& c : {origen.donde, seleccion}) {
        const SqlSeleccion s = aSql(c, col, collate);
        if (!s.sql.isEmpty()) {
            donde << QLatin1Char('(') + s.sql + QLatin1Char(')');
            valores << s.valores;
        }
    }
    for (const auto& e : enlace) {
        // In SQL "= NULL" matches no row, so a null gets its own test and adds no value.
        if (e.second.isNull()) {
            donde << col(e.first) + QStringLiteral(" IS NULL");
            continue;
        }
        donde << col(e.first) + QStringLiteral(" = ?") + (e.second.typeId() == QMetaType::QString ? collate : QString());
        valores << e.second;
    }
    if (!donde.isEmpty())
        sql += QStringLiteral(" WHERE ") + donde.join(QStringLiteral(" AND "));

    QStringList por;
    // The caller's entries come first; the report's own order settles what they leave equal.
    for (const QString& o : orden + origen.orden)
        if (const auto e = LeeOrden(o))
            por << col(e->first) + (e->second ? QString() : QStringLiteral(" DESC"));
    if (!por.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + por.join(QStringLiteral(", "));

    cd.requireOpen();
    // Logged before it runs, so a statement that fails is in the log too.
    cd.log.append(sql);
    r.sql_ = sql;
    r.filas_ = cd.run(ado::FaultPlan::Op::RecordsetOpen, [&] { return cd.engine->executeBound(sql, valores); }).rows;
    return r;
}

} // namespace report
