// The design-time property store of a user control: named values saved with
// the host form. Names match without regard to case; a value is read with a
// default returned when the name is absent, and written with an optional
// default: a value equal to its default is not stored (an earlier value under
// that name is dropped). The names keep the order of their first writing.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

class BolsaPropiedades {
public:
    QVariant ReadProperty(const QString& nombre, const QVariant& porDefecto = QVariant()) const;
    void WriteProperty(const QString& nombre, const QVariant& valor,
                       const std::optional<QVariant>& porDefecto = std::nullopt);
    bool contiene(const QString& nombre) const { return indice(nombre) >= 0; }
    QStringList nombres() const;
    int size() const { return int(valores_.size()); }

    // The store as a JSON object (what a host form keeps of its controls).
    QJsonObject toJson() const;
    static BolsaPropiedades fromJson(const QJsonObject& o);

private:
    int indice(const QString& nombre) const;
    QList<QPair<QString, QVariant>> valores_;
};
