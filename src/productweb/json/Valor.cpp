/*
 * Turns number text into an exact decimal and back, and gives the JSON value kinds, the dictionary
 * and the collection their checked access. Decimal::Lee reduces the text to significant digits and
 * a power of ten, then rounds them to an integer and a scale; Texto rebuilds text from that pair.
 * Valor keeps its kind as the position of the variant's alternative, so an accessor tests that
 * alternative and throws when another one is held. Errors with the runtime's own numbers go
 * through err::lanza, which does not return.
 */
#include "productweb/json/Valor.h"

#include "platform/vb/VbError.h"

#include <algorithm>

namespace json {

namespace {

using i128 = __int128;

// 2^96 - 1, the largest mantissa of the decimal type.
const i128 kMaxMantisa = (i128(1) << 96) - 1;
constexpr int kMaxEscala = 28;
constexpr int kMaxDigitosEnteros = 29;   // digits of kMaxMantisa

// Exponents are kept far from the limits of a 64-bit sum.
constexpr long long kTopeExponente = 1'000'000'000LL;

// The first `cuantos` digits of `d` as an integer, rounded half to even by
// the digits that follow. cuantos <= 29 (fits easily in 128 bits).
i128 redondea(const QString& d, long long cuantos)
{
    i128 m = 0;
    const long long n = d.size();
    for (long long i = 0; i < cuantos; ++i)
        m = m * 10 + (i < n ? d.at(i).unicode() - '0' : 0);
    // A negative count means the first digit lies more than one place below the last kept one, so
    // the value rounds to zero. An equal count leaves nothing to round.
    if (cuantos < 0 || cuantos >= n)
        return cuantos < 0 ? 0 : m;
    // With two digits kept, "125" gives 12 and "135" gives 14, since an exact half goes to the
    // even neighbour; "1251" gives 13 because a later digit lifts it above the half.
    const int siguiente = d.at(cuantos).unicode() - '0';
    bool sube = siguiente > 5;
    if (siguiente == 5) {
        bool restoNoCero = false;
        for (long long i = cuantos + 1; i < n && !restoNoCero; ++i)
            restoNoCero = d.at(i) != QLatin1Char('0');
        sube = restoNoCero || (m % 2 != 0);
    }
    return sube ? m + 1 : m;
}

} // namespace

Decimal Decimal::Lee(QStringView t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negativo = false;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negativo = t[i] == QLatin1Char('-');
        ++i;
    }
    QString digitos;   // significant digits, no leading zeros
    long long exponente = 0;
    bool hayDigito = false;
    bool punto = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            hayDigito = true;
            // The shift is counted before leading zeros are dropped, so "0.05" leaves the digit 5
            // with exponent -2.
            if (punto)
                --exponente;
            if (digitos.isEmpty() && c == QLatin1Char('0'))
                continue;
            digitos += c;
        } else if (c == QLatin1Char('.') && !punto) {
            punto = true;
        } else {
            break;
        }
    }
    if (!hayDigito)
        throw vb::err::typeMismatch();
    // The loop stops at the first character that cannot continue the digits, so a second point or
    // a trailing blank ends here as a type mismatch.
    if (i < n) {
        if (t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E'))
            throw vb::err::typeMismatch();
        ++i;
        bool expNegativo = false;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            expNegativo = t[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= n)
            throw vb::err::typeMismatch();
        long long e = 0;
        for (; i < n; ++i) {
            const QChar c = t[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                throw vb::err::typeMismatch();
            // Capping at every step keeps the product inside 64 bits however many digits the
            // exponent has.
            e = std::min(kTopeExponente, e * 10 + (c.unicode() - '0'));
        }
        exponente += expNegativo ? -e : e;
    }

    Decimal r;
    // Zero returns before the exponent counts, so "0e99" is 0 and not an overflow, and "-0" loses
    // its sign.
    if (digitos.isEmpty())
        return r;
    // Trailing zeros of the digits move into the exponent.
    qsizetype fin = digitos.size();
    while (fin > 1 && digitos.at(fin - 1) == QLatin1Char('0')) {
        --fin;
        ++exponente;
    }
    digitos.truncate(fin);

    // Digits before the point, zero or negative for small fractions. "1234.50" is now 12345 with
    // exponent -1, which gives 4 here, then a scale of 1 and the mantissa 12345.
    const long long enteros = digitos.size() + exponente;
    if (enteros > kMaxDigitosEnteros)
        throw vb::err::overflow();
    long long escala = std::clamp<long long>(-exponente, 0, kMaxEscala);
    // Integer digits and decimals share 29 places, so a long integer part takes decimals away.
    if (enteros + escala > kMaxDigitosEnteros)
        escala = kMaxDigitosEnteros - enteros;
    // A 29-digit number can still exceed 2^96 - 1, so each further turn gives up one decimal. It
    // rounds the original digits again, because rounding an already rounded result could shift the
    // last digit.
    for (;;) {
        i128 m;
        if (exponente >= 0) {
            // At most 29 digits come out of this branch, so the multiplications stay within 128
            // bits.
            m = redondea(digitos, digitos.size());
            for (long long k = 0; k < exponente; ++k)
                m *= 10;
        } else {
            m = redondea(digitos, enteros + escala);
        }
        if (m <= kMaxMantisa) {
            r.mantisa_ = negativo ? -m : m;
            r.escala_ = static_cast<int>(escala);
            return r;
        }
        if (escala == 0)
            throw vb::err::overflow();
        --escala;
    }
}

Decimal Decimal::DeEntero(long long valor)
{
    Decimal r;
    r.mantisa_ = valor;
    return r;
}

QString Decimal::Texto() const
{
    i128 m = mantisa_ < 0 ? -mantisa_ : mantisa_;
    QString d;
    do {
        d.prepend(QChar(u'0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (escala_ > 0) {
        // Mantissa 5 with scale 2 becomes "005" and then "0.05": the padding leaves one digit
        // before the point.
        if (d.size() <= escala_)
            d.prepend(QString(escala_ - d.size() + 1, QLatin1Char('0')));
        d.insert(d.size() - escala_, QLatin1Char('.'));
        // The point stops this loop, so zeros of the integer part stay.
        while (d.endsWith(QLatin1Char('0')))
            d.chop(1);
        if (d.endsWith(QLatin1Char('.')))
            d.chop(1);
    }
    if (mantisa_ < 0)
        d.prepend(QLatin1Char('-'));
    return d;
}

double Decimal::toDouble() const
{
    return Texto().toDouble();
}

bool Decimal::operator==(const Decimal& o) const
{
    // Compare at the larger scale; both fit in 128 bits after scaling.
    i128 a = mantisa_, b = o.mantisa_;
    for (int k = escala_; k < o.escala_; ++k)
        a *= 10;
    for (int k = o.escala_; k < escala_; ++k)
        b *= 10;
    return a == b;
}

// A null pointer is stored as Nada and not as a dictionary, which lets callers dereference the
// result of diccionario() without a test.
Valor::Valor(std::shared_ptr<json::Diccionario> d)
{
    if (d)
        v_ = std::move(d);
    else
        v_ = NadaT{};
}

Valor::Valor(std::shared_ptr<json::Coleccion> c)
{
    if (c)
        v_ = std::move(c);
    else
        v_ = NadaT{};
}

Valor Valor::Nulo()
{
    Valor v;
    v.v_ = NuloT{};
    return v;
}

Valor Valor::Nada()
{
    Valor v;
    v.v_ = NadaT{};
    return v;
}

Valor::Tipo Valor::tipo() const
{
    // The enumerators of Tipo must stand in the same order as the variant's alternatives; a new
    // kind has to enter both at the same place.
    return static_cast<Tipo>(v_.index());
}

bool Valor::esObjeto() const
{
    const Tipo t = tipo();
    return t == Tipo::Nada || t == Tipo::Diccionario || t == Tipo::Coleccion;
}

bool Valor::booleano() const
{
    if (const bool* b = std::get_if<bool>(&v_))
        return *b;
    throw vb::err::typeMismatch();
}

// The reference points into this Valor, so it must not outlive it or a new assignment to it.
const Decimal& Valor::numero() const
{
    if (const Decimal* d = std::get_if<Decimal>(&v_))
        return *d;
    throw vb::err::typeMismatch();
}

const QString& Valor::texto() const
{
    if (const QString* s = std::get_if<QString>(&v_))
        return *s;
    throw vb::err::typeMismatch();
}

std::shared_ptr<json::Diccionario> Valor::diccionario() const
{
    if (const auto* d = std::get_if<std::shared_ptr<json::Diccionario>>(&v_))
        return *d;
    err::lanza(err::ObjectRequired);
}

std::shared_ptr<json::Coleccion> Valor::coleccion() const
{
    if (const auto* c = std::get_if<std::shared_ptr<json::Coleccion>>(&v_))
        return *c;
    err::lanza(err::ObjectRequired);
}

Valor Valor::Miembro(const QString& nombre) const
{
    switch (tipo()) {
    case Tipo::Diccionario:
        return diccionario()->Item(nombre);
    case Tipo::Coleccion:
        throw vb::err::invalidCall();
    case Tipo::Nada:
        err::lanza(err::ObjectVariableNotSet);
    default:
        err::lanza(err::ObjectRequired);
    }
}

QString Valor::comoTexto() const
{
    switch (tipo()) {
    case Tipo::Vacio:
    case Tipo::Nulo:
        return QString();
    case Tipo::Booleano:
        return booleano() ? QStringLiteral("True") : QStringLiteral("False");
    case Tipo::Numero:
        return numero().Texto();
    case Tipo::Texto:
        return texto();
    default:
        throw vb::err::typeMismatch();
    }
}

Valor Diccionario::Item(const QString& clave) const
{
    const auto it = indice_.constFind(clave);
    return it == indice_.cend() ? Valor() : valores_.at(*it);
}

void Diccionario::Add(const QString& clave, const Valor& valor)
{
    if (indice_.contains(clave))
        err::lanza(err::KeyAlreadyAssociated);
    // The index holds the position shared by claves_ and valores_, so the three must grow
    // together. Entries are never removed, which keeps the stored positions valid.
    indice_.insert(clave, static_cast<int>(claves_.size()));
    claves_.append(clave);
    valores_.append(valor);
}

void Diccionario::Pone(const QString& clave, const Valor& valor)
{
    // A replaced value keeps its place in the entry order.
    const auto it = indice_.constFind(clave);
    if (it == indice_.cend())
        Add(clave, valor);
    else
        valores_[*it] = valor;
}

const Valor& Coleccion::Item(int i) const
{
    if (i < 1 || i > Count())
        err::lanza(err::SubscriptOutOfRange);
    // The reference points into the list, and a later Add may move the elements.
    return elementos_.at(i - 1);
}

namespace err {

// Functions with a return value end in this call and rely on it not returning. A number outside
// the list is thrown with an empty text.
void lanza(long numero)
{
    switch (numero) {
    case SubscriptOutOfRange:
        throw vb::VbError(numero, QStringLiteral("Subíndice fuera del intervalo"));
    case OutOfStackSpace:
        throw vb::VbError(numero, QStringLiteral("Espacio de pila insuficiente"));
    case ObjectVariableNotSet:
        throw vb::VbError(numero, QStringLiteral("Variable de objeto o bloque With no establecida"));
    case ObjectRequired:
        throw vb::VbError(numero, QStringLiteral("Se requiere un objeto"));
    case KeyAlreadyAssociated:
        throw vb::VbError(numero, QStringLiteral("Esta clave ya está asociada con un elemento de esta colección"));
    default:
        throw vb::VbError(numero, QString());
    }
}

} // namespace err

} // namespace json
