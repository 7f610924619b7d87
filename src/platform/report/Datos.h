// The rows of a report: one SELECT over the report's tables on the
// program's open connection, with the selection formula, the report's own
// condition and a sub-report's link as bound parameters, never as text in
// the statement.
//
//   SELECT [T].[C] AS [c0], ... FROM [T] INNER|LEFT JOIN [J] ON ... WHERE (...) ORDER BY ...
//
// The statement is added to the connection's statement log (with "?" where
// the values go). Throws vb::VbError: the engine's errors as they come,
// report::err::CampoAjeno for a field of a table the report does not read,
// report::err::Seleccion for a sort entry that is not "+{T.C}" / "-{T.C}".
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"
#include "platform/report/Definicion.h"

namespace report {

class FilasReporte {
public:
    qsizetype cuenta() const { return filas_.rowCount(); }
    // Value of a field (upper-case "TABLE.COLUMN") in a row; null when the
    // report did not read that field.
    QVariant valor(qsizetype fila, const QString& clave) const
    {
        const auto it = indice_.constFind(clave);
        return it == indice_.cend() ? QVariant() : filas_.cell(fila, *it);
    }
    QString sql() const { return sql_; }

private:
    friend FilasReporte LeeFilas(const ado::Connection&, const OrigenDatos&, const QList<Campo>&,
                                 const CondicionPtr&, const QStringList&, const QList<QPair<Campo, QVariant>>&);
    QHash<QString, int> indice_;
    ado::RowSet filas_;
    QString sql_;
};

// `campos`: the fields the report shows or tests; `orden`: sort entries
// applied before the origin's own ("+{T.C}", empty entries skipped);
// `enlace`: sub-report fields with the values they must equal.
FilasReporte LeeFilas(const ado::Connection& conexion, const OrigenDatos& origen, const QList<Campo>& campos,
                      const CondicionPtr& seleccion, const QStringList& orden,
                      const QList<QPair<Campo, QVariant>>& enlace = {});

// "+{T.C}" -> ({T.C}, ascending); nothing for a blank entry.
std::optional<QPair<Campo, bool>> LeeOrden(const QString& entrada);

} // namespace report
