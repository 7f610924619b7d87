#include "productweb/json/LeeJson.h"

#include "platform/vb/TextoAMostrar.h"
#include "platform/vb/VbError.h"
#include "productweb/json/cStringBuilder.h"

namespace json {

namespace {

thread_local QString gErroresJson;

const QLatin1String kFinLinea("\r\n");

// One read: the text, the 0-based reading position shared by every step
// (messages show it 1-based), the nesting depth and the error text. Nesting
// past the limit ends the whole read: the level that met it writes its line,
// and every object and array still open returns what it holds, so a text of
// nothing but "[" costs the limit's levels, not a failure per character.
class Lector {
public:
    explicit Lector(const QString& texto) : t_(texto), n_(texto.size()) {}

    Valor Lee();

private:
    bool dentro() const { return i_ < n_; }
    bool es(char c) const { return i_ < n_ && t_.at(i_) == QLatin1Char(c); }
    bool empiezaCon(QLatin1String palabra) const { return QStringView(t_).mid(i_).startsWith(palabra); }
    QString posicion() const { return QString::number(i_ + 1); }
    QStringView resto() const { return QStringView(t_).mid(i_); }
    QStringView siguientes20() const { return QStringView(t_).mid(i_, 20); }
    QStringView ultimos20() const { return QStringView(t_).right(20); }
    bool lleno() const { return gErroresJson.size() >= kTopeErrores; }
    void falla(const QString& inicio, QStringView cola);

    void salta();
    Valor leeValor();
    Valor leeObjeto();
    Valor leeArreglo();
    QString leeClave();
    QString leeCadena();
    Valor leeNumero();
    Valor leeBooleano();
    Valor leeNulo();

    const QString& t_;
    const qsizetype n_;
    qsizetype i_ = 0;
    int profundidad_ = 0;
    bool agotado_ = false;   // the nesting limit was met: the read is over
};

void Lector::falla(const QString& inicio, QStringView cola)
{
    if (lleno())
        return;
    // One line each, whatever the text it quotes holds (the box shows the list).
    gErroresJson += vb::textoAMostrar(inicio + cola.toString());
    gErroresJson += kFinLinea;
}

Valor Lector::Lee()
{
    salta();
    if (es('{'))
        return leeObjeto();
    if (es('['))
        return leeArreglo();
    gErroresJson = QStringLiteral("Invalid JSON");
    return Valor::Nada();
}

// Blanks, line ends, parentheses and comments. "/" and "*" are skipped
// wherever a blank may stand, inside comments or not; a line comment ends at
// CR or LF, a block comment at "*/".
void Lector::salta()
{
    bool pendiente = false;   // a "/" or "*" was seen
    bool enComentario = false;
    bool enBloque = false;
    while (dentro()) {
        const QChar c = t_.at(i_);
        switch (c.unicode()) {
        case '\r':
        case '\n':
            if (!enBloque) {
                pendiente = false;
                enComentario = false;
            }
            break;
        case '\t':
        case ' ':
        case '(':
        case ')':
            break;
        case '/':
            if (!enBloque) {
                enComentario = pendiente;
                pendiente = !pendiente;
            } else if (pendiente) {
                pendiente = enComentario = enBloque = false;
            }
            break;
        case '*':
            if (pendiente) {
                pendiente = false;
                enComentario = enBloque = true;
            } else {
                pendiente = true;
            }
            break;
        default:
            if (!enComentario)
                return;
        }
        ++i_;
    }
}

Valor Lector::leeValor()
{
    salta();
    if (es('{') || es('[')) {
        if (profundidad_ >= kProfundidadMaxima) {
            agotado_ = true;
            err::lanza(err::OutOfStackSpace);
        }
        ++profundidad_;
        Valor v = es('{') ? leeObjeto() : leeArreglo();
        --profundidad_;
        return v;
    }
    if (es('"') || es('\''))
        return leeCadena();
    if (es('t') || es('f'))
        return leeBooleano();
    if (es('n'))
        return leeNulo();
    return leeNumero();
}

Valor Lector::leeObjeto()
{
    auto d = std::make_shared<Diccionario>();
    salta();
    if (!es('{')) {
        falla(QStringLiteral("Invalid Object at position ") + posicion() + QStringLiteral(" : "), resto());
        return d;
    }
    ++i_;
    for (;;) {
        salta();
        if (es('}')) {
            ++i_;
            return d;
        }
        if (es(',')) {
            ++i_;
            salta();
        } else if (!dentro()) {
            falla(QStringLiteral("Missing '}': "), ultimos20());
            return d;
        } else {
            const QString clave = leeClave();
            try {
                d->Add(clave, leeValor());
            } catch (const vb::VbError& e) {
                falla(e.description() + QStringLiteral(": "), clave);
                return d;
            }
            if (agotado_)
                return d;
        }
    }
}

Valor Lector::leeArreglo()
{
    auto c = std::make_shared<Coleccion>();
    salta();
    if (!es('[')) {
        falla(QStringLiteral("Invalid Array at position ") + posicion() + QStringLiteral(" : "), siguientes20());
        return c;
    }
    ++i_;
    for (;;) {
        salta();
        if (es(']')) {
            ++i_;
            return c;
        }
        if (es(',')) {
            ++i_;
            salta();
        } else if (!dentro()) {
            falla(QStringLiteral("Missing ']': "), ultimos20());
            return c;
        } else {
            const qsizetype antes = i_;
            try {
                c->Add(leeValor());
            } catch (const vb::VbError& e) {
                falla(e.description() + QStringLiteral(": "), siguientes20());
                return c;
            }
            if (agotado_)
                return c;
            // A rejected true, false or null does not move; its line is
            // already there, and reading the same place again would never end.
            if (i_ == antes)
                return c;
        }
    }
}

// A key, quoted or bare, up to its ":". Quote characters never enter the
// key; blanks, tabs and line ends are dropped, inside quotes too.
QString Lector::leeClave()
{
    salta();
    bool dobles = false;
    bool simples = false;
    QString clave;
    while (dentro()) {
        const QChar c = t_.at(i_);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i_;
            bool& conmutador = c == QLatin1Char('"') ? dobles : simples;
            conmutador = !conmutador;
            if (!conmutador) {
                salta();
                if (!es(':')) {
                    falla(QStringLiteral("Invalid Key at position ") + posicion() + QStringLiteral(" : "), clave);
                    return clave;
                }
            }
        } else if (c == QLatin1Char(':')) {
            ++i_;
            if (!dobles && !simples)
                return clave;
            clave += c;
        } else {
            ++i_;
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char(' '))
                clave += c;
        }
    }
    return clave;
}

// The code of up to four hexadecimal digits, read up to the first character
// that is not one; no digit gives 0.
char16_t codigoHex(QStringView cuatro)
{
    char16_t codigo = 0;
    for (const QChar c : cuatro) {
        const int v = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (v < 0)
            break;
        codigo = static_cast<char16_t>(codigo * 16 + v);
    }
    return codigo;
}

QString Lector::leeCadena()
{
    salta();
    const QChar comilla = t_.at(i_);
    ++i_;
    cStringBuilder texto;
    while (dentro()) {
        const QChar c = t_.at(i_);
        if (c == comilla) {
            ++i_;
            return texto.toString();
        }
        if (c != QLatin1Char('\\')) {
            texto.Append(QString(c));
            ++i_;
            continue;
        }
        ++i_;
        if (!dentro())
            break;
        const QChar e = t_.at(i_);
        switch (e.unicode()) {
        case '"':
        case '\\':
        case '/':
        case '\'':
            texto.Append(QString(e));
            break;
        case 'b': texto.Append(QString(QChar(8))); break;
        case 'f': texto.Append(QString(QChar(12))); break;
        case 'n': texto.Append(QString(QChar(10))); break;
        case 'r': texto.Append(QString(QChar(13))); break;
        case 't': texto.Append(QString(QChar(9))); break;
        case 'u':
            texto.Append(QString(QChar(codigoHex(QStringView(t_).mid(i_ + 1, 4)))));
            i_ += 4;
            break;
        default:
            // Nothing is added; the character is read again as an ordinary one.
            continue;
        }
        ++i_;
    }
    return texto.toString();
}

Valor Lector::leeNumero()
{
    salta();
    const qsizetype inicio = i_;
    while (dentro() && QStringView(u"+-0123456789.eE").contains(t_.at(i_)))
        ++i_;
    if (!dentro())
        return Valor();
    return Decimal::Lee(QStringView(t_).mid(inicio, i_ - inicio));
}

Valor Lector::leeBooleano()
{
    salta();
    if (empiezaCon(QLatin1String("true"))) {
        i_ += 4;
        return true;
    }
    if (empiezaCon(QLatin1String("false"))) {
        i_ += 5;
        return false;
    }
    falla(QStringLiteral("Invalid Boolean at position ") + posicion() + QStringLiteral(" : "), resto());
    return false;
}

Valor Lector::leeNulo()
{
    salta();
    if (empiezaCon(QLatin1String("null"))) {
        i_ += 4;
        return Valor::Nulo();
    }
    falla(QStringLiteral("Invalid null value at position ") + posicion() + QStringLiteral(" : "), resto());
    return Valor();
}

} // namespace

Valor LeeJson(const QString& texto)
{
    gErroresJson.clear();
    try {
        return Lector(texto).Lee();
    } catch (const vb::VbError&) {
        return Valor::Nada();
    }
}

QString ObtieneErroresJson()
{
    return gErroresJson;
}

} // namespace json
