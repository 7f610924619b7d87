// Formula assignments handed to the report printer: "Name = 'value'".
//
// The texts come as the suite builds them: "=" with or without blanks
// around it, the value between single quotes and never escaped (a company
// called D'Amico gives "NombreEmpresa = 'D'Amico'"), leading or trailing
// blanks. `LeeFormula` reads such a text: the name is what stands before the
// first "=", trimmed (inner blanks kept: "Condicion IVA"); the value is what
// lies between the first and the last quote of the rest, or the trimmed rest
// when it is not quoted. An empty text or one without "=" or without a name
// gives nothing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace report {

struct Formula {
    QString nombre;
    QString valor;
};

std::optional<Formula> LeeFormula(const QString& texto);

// Values by name, names compared without regard to case; a later
// assignment of a name replaces an earlier one.
class ValoresFormula {
public:
    void asigna(const QString& texto);            // ignores texts LeeFormula does not read
    void asignaTodas(const QStringList& textos);
    bool contiene(const QString& nombre) const { return valores_.contains(nombre.toCaseFolded()); }
    QString valor(const QString& nombre) const { return valores_.value(nombre.toCaseFolded()); }
    void limpia() { valores_.clear(); }

private:
    QHash<QString, QString> valores_;
};

} // namespace report
