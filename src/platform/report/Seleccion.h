// Record-selection formulas of the report printer.
//
//   expr    := term { (AND | OR) term }      AND binds tighter than OR; any case
//   term    := "(" expr ")" | field op literal
//   field   := "{" TABLE "." COLUMN "}"      COLUMN may hold blanks ("NUMERO ASIENTO")
//   op      := = <> < > <= >=
//   literal := 'text' ('' inside is one apostrophe) | "text" | number
//
// A parsed formula is a tree (`Condicion`). It becomes a WHERE clause in
// which every literal is a bound parameter (`aSql`); the same tree decides
// in memory whether a section or an object of a report shows for a row
// (`evalua`). Text equality ignores letter case and trailing blanks, as the
// suite's server compares.
//
// A chain of terms joined by the same word is one node with all of them, so
// the tree is only as deep as the parentheses nest: at most
// kProfundidadMaxima levels, and at most kComparacionesMaximas comparisons
// in one formula (the database engines refuse longer conditions anyway).
// Texts beyond either limit are refused like any other bad formula.
//
// Throws vb::VbError (report::err::Seleccion) on a text that does not follow
// the grammar, and report::err::CampoAjeno when `aSql` meets a field of a
// table the report does not read. The message quotes the formula's first
// kTextoEnMensaje characters only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace report {

// A {TABLE.COLUMN} reference as written; `clave()` is the upper-case
// "TABLE.COLUMN" used to look values up.
struct Campo {
    QString tabla;
    QString columna;
    QString clave() const { return (tabla + QLatin1Char('.') + columna).toUpper(); }
    QString texto() const { return QLatin1Char('{') + tabla + QLatin1Char('.') + columna + QLatin1Char('}'); }
};

// "{T.C}" -> Campo; throws report::err::Seleccion when the text is not one.
Campo LeeCampo(const QString& texto);

constexpr int kProfundidadMaxima = 200;       // nested parentheses
constexpr int kComparacionesMaximas = 500;    // comparisons in one formula
constexpr int kTextoEnMensaje = 200;          // characters of the formula an error quotes

struct Condicion {
    enum class Tipo { Y, O, Compara };
    Tipo tipo = Tipo::Compara;
    std::vector<std::shared_ptr<const Condicion>> partes;   // Y / O: two or more, in order
    Campo campo;                                            // Compara
    QString op;                                             // "=", "<>", "<", ">", "<=", ">="
    QVariant valor;                                         // QString or double
};
using CondicionPtr = std::shared_ptr<const Condicion>;

// Null for an empty or blank text.
CondicionPtr LeeSeleccion(const QString& texto);

// Every field the condition names, in order of appearance.
void CamposDe(const CondicionPtr& c, QList<Campo>& campos);

struct SqlSeleccion {
    QString sql;            // "([T].[C] = ?) AND ..." ; empty for a null condition
    QVariantList valores;   // one per "?", in order
};
// `columna(campo)` gives the SQL of a field (it throws for a field outside
// the report's tables); `collate` is appended after the text parameters
// (" COLLATE KELOCI" on the embedded engine, empty on a server).
SqlSeleccion aSql(const CondicionPtr& c, const std::function<QString(const Campo&)>& columna,
                  const QString& collate);

// In-memory value of the condition for a row; `valor(clave)` gives a field's
// value by its upper-case key. Null reads as an empty text / zero.
bool evalua(const CondicionPtr& c, const std::function<QVariant(const QString&)>& valor);

// Text compare as the server does: case and trailing blanks ignored.
int comparaTexto(const QString& a, const QString& b);

} // namespace report
