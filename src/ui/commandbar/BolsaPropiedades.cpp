/*
 * Keeps a control's settings as a list of name and value pairs and carries them to and from JSON,
 * with one linear search, blind to case, behind reads and writes, so that a name has at most one
 * entry.
 */
#include "ui/commandbar/BolsaPropiedades.h"

#include <QJsonValue>

int BolsaPropiedades::indice(const QString& nombre) const
{
    for (int i = 0; i < valores_.size(); ++i)
        if (valores_.at(i).first.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant BolsaPropiedades::ReadProperty(const QString& nombre, const QVariant& porDefecto) const
{
    const int i = indice(nombre);
    return i < 0 ? porDefecto : valores_.at(i).second;
}

void BolsaPropiedades::WriteProperty(const QString& nombre, const QVariant& valor,
                                     const std::optional<QVariant>& porDefecto)
{
    const int i = indice(nombre);
    if (porDefecto && valor == *porDefecto) {
        if (i >= 0)
            valores_.removeAt(i);
        return;
    }
    // An overwritten entry keeps its place and the spelling of its first writing.
    if (i >= 0)
        valores_[i].second = valor;
    else
        valores_.append({nombre, valor});
}

QStringList BolsaPropiedades::nombres() const
{
    QStringList out;
    for (const auto& [n, v] : valores_)
        out << n;
    return out;
}

QJsonObject BolsaPropiedades::toJson() const
{
    QJsonObject o;
    for (const auto& [n, v] : valores_)
        o.insert(n, QJsonValue::fromVariant(v));
    return o;
}

BolsaPropiedades BolsaPropiedades::fromJson(const QJsonObject& o)
{
    BolsaPropiedades b;
    // QJsonObject iterates by sorted key, so the order of first writing is lost in a round trip;
    // keys that differ only in case collapse into one entry, the later value winning.
    for (auto it = o.begin(); it != o.end(); ++it)
        b.WriteProperty(it.key(), it.value().toVariant());
    return b;
}
