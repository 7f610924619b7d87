// Values read from JSON text: the variant kinds the reader stores, the
// dictionary a JSON object becomes (keys in text order, exact letter case)
// and the collection a JSON array becomes (indexed from 1), and the exact
// decimal number every JSON number becomes.
//
// Dictionaries and collections are shared objects, as object references: a
// Valor holding one points at the same instance as every copy of it.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <variant>

namespace json {

// A 96-bit integer scaled by a power of ten from 0 to 28: the decimal type
// the suite's runtime had. Range +-79228162514264337593543950335.
class Decimal {
public:
    Decimal() = default;
    // Reads a number written with "." as the decimal point, an optional
    // leading "+" or "-" and an optional exponent ("e" or "E", optional sign,
    // digits), whatever the regional settings say. Digits beyond 28 decimal
    // places, or beyond the 96 bits, are rounded half to even.
    // Throws vb::VbError 13 for text that is no such number (empty included)
    // and 6 for a value beyond the range.
    static Decimal Lee(QStringView texto);
    static Decimal DeEntero(long long valor);

    // The value as text with "." as the decimal point, no grouping and no
    // trailing zeros after the point ("1.5", "-3", "0.25").
    QString Texto() const;
    double toDouble() const;
    int Escala() const { return escala_; }
    bool operator==(const Decimal& o) const;

private:
    __int128 mantisa_ = 0;   // signed; |mantisa_| < 2^96
    int escala_ = 0;
};

class Diccionario;
class Coleccion;

class Valor {
public:
    enum class Tipo {
        Vacio,        // no value (an absent key, a number at the end of the text)
        Nulo,         // JSON null
        Booleano,
        Numero,       // Decimal
        Texto,
        Nada,         // an object reference to nothing
        Diccionario,  // JSON object
        Coleccion,    // JSON array
    };

    Valor() = default;
    Valor(bool b) : v_(b) {}
    Valor(const Decimal& d) : v_(d) {}
    Valor(const QString& s) : v_(s) {}
    Valor(const char* s) : v_(QString::fromUtf8(s)) {}
    Valor(std::shared_ptr<json::Diccionario> d);
    Valor(std::shared_ptr<json::Coleccion> c);
    static Valor Nulo();
    static Valor Nada();

    Tipo tipo() const;
    bool esVacio() const { return tipo() == Tipo::Vacio; }
    bool esNulo() const { return tipo() == Tipo::Nulo; }
    bool esNada() const { return tipo() == Tipo::Nada; }
    // Nada, a dictionary or a collection.
    bool esObjeto() const;

    // The stored value of each kind; asking a value of another kind throws
    // vb::VbError 13 (424 for the two object kinds).
    bool booleano() const;
    const Decimal& numero() const;
    const QString& texto() const;
    std::shared_ptr<json::Diccionario> diccionario() const;
    std::shared_ptr<json::Coleccion> coleccion() const;

    // A member of an object as callers read it with Item and a name: the
    // value of a dictionary's key (empty when absent). A collection has no
    // named members (vb::VbError 5), Nothing is no object (91), any other
    // value is not one (424).
    Valor Miembro(const QString& nombre) const;

    // What joining the value to a text gives, as callers read members:
    // "" for an empty value and for Null, the text of strings, numbers
    // ("." decimal point) and Booleans ("True" / "False"). Objects throw
    // vb::VbError 13.
    QString comoTexto() const;

private:
    struct NuloT { bool operator==(const NuloT&) const { return true; } };
    struct NadaT { bool operator==(const NadaT&) const { return true; } };
    std::variant<std::monostate, NuloT, bool, Decimal, QString, NadaT, std::shared_ptr<json::Diccionario>,
                 std::shared_ptr<json::Coleccion>>
        v_;
};

// A JSON object: entries in the order they were added, keys compared exactly.
class Diccionario {
public:
    int Count() const { return static_cast<int>(claves_.size()); }
    bool Exists(const QString& clave) const { return indice_.contains(clave); }
    // The value under the key; an empty value when the key is absent.
    Valor Item(const QString& clave) const;
    // Adds an entry; a key already present throws vb::VbError 457 and
    // leaves the dictionary as it was.
    void Add(const QString& clave, const Valor& valor);
    // Replaces the value of a present key or adds the entry.
    void Pone(const QString& clave, const Valor& valor);
    // Keys and values by 0-based position, in entry order.
    const QString& Clave(int i) const { return claves_.at(i); }
    const Valor& ValorEn(int i) const { return valores_.at(i); }
    const QStringList& Keys() const { return claves_; }

private:
    QStringList claves_;
    QList<Valor> valores_;
    QHash<QString, int> indice_;
};

// A JSON array: elements indexed from 1.
class Coleccion {
public:
    int Count() const { return static_cast<int>(elementos_.size()); }
    // The element at 1-based index i; outside 1..Count throws vb::VbError 9.
    const Valor& Item(int i) const;
    void Add(const Valor& v) { elementos_.append(v); }

private:
    QList<Valor> elementos_;
};

// Run-time errors of this folder, with the runtime's texts.
namespace err {
constexpr long SubscriptOutOfRange = 9;
constexpr long OutOfStackSpace = 28;
constexpr long ObjectVariableNotSet = 91;
constexpr long ObjectRequired = 424;
constexpr long KeyAlreadyAssociated = 457;
[[noreturn]] void lanza(long numero);
} // namespace err

} // namespace json
