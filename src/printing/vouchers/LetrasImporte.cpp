#include "printing/vouchers/LetrasImporte.h"

#include <QStringList>
#include <cmath>

#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"
#include "startup/config/Formatos.h"

namespace {

struct TablasLetras {
    QStringList unidades, decenas, centenas, decenasY;
    QString especiales[16];
    bool llenas = false;
};

TablasLetras& tablas()
{
    static TablasLetras t;
    return t;
}

QString enTabla(const QStringList& t, int i)
{
    return i >= 0 && i < t.size() ? t.at(i) : QString();
}

QString recortaDerecha(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

void InicializaTablasLetras()
{
    TablasLetras& t = tablas();
    t.unidades = {QString(), "un", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
    t.decenas = {QString(), "diez", "veinte", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
    t.centenas = {QString(), "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos", "seiscientos",
                  "setecientos", "ochocientos", "novecientos", "cien"};
    t.decenasY = {QString(), "dieci", "veinti", "treinta y ", "cuarenta y ", "cincuenta y ", "sesenta y ",
                  "setenta y ", "ochenta y ", "noventa y "};
    t.especiales[11] = QStringLiteral("once");
    t.especiales[12] = QStringLiteral("doce");
    t.especiales[13] = QStringLiteral("trece");
    t.especiales[14] = QStringLiteral("catorce");
    t.especiales[15] = QStringLiteral("quince");
    t.llenas = true;
}

namespace {

// The words of twelve digits: four groups of three counted from the right
// (units, thousands, millions, thousands of millions), the highest first.
QString palabrasDoceCifras(const QString& digitos)
{
    const TablasLetras& t = tablas();
    const qint64 a = digitos.toLongLong();
    const auto grupo = [&](int i) { return digitos.mid(12 - 3 * i, 3); };
    int n = 4;
    while (n > 1 && grupo(n) == QLatin1String("000"))
        --n;
    QString texto;
    for (int i = 1; i <= n; ++i) {
        const QString g = grupo(i);
        const bool saltar = i == 3 && a >= 1000000 && a <= 1999999;
        if (!saltar) {
            const int h = g.at(0).digitValue(), d = g.at(1).digitValue(), u = g.at(2).digitValue();
            const int v = d * 10 + u;
            QString decena, unidad;
            if (u == 0)
                decena = enTabla(t.decenas, d);
            else if (v >= 11 && v <= 15)
                decena = t.especiales[v];
            else {
                unidad = enTabla(t.unidades, u);
                decena = enTabla(t.decenasY, d);
            }
            const QString centena = g == QLatin1String("100") ? t.centenas.at(10) : enTabla(t.centenas, h);
            texto = centena + QLatin1Char(' ') + decena + unidad + QLatin1Char(' ') + texto;
        }
        if (i == 1 && grupo(2) != QLatin1String("000"))
            texto = QStringLiteral(" mil ") + texto;
        if (i == 3 && grupo(4) != QLatin1String("000"))
            texto = QStringLiteral(" mil ") + texto;
        if (i == 2 && a > 999999)
            texto = (a > 1999999 ? QStringLiteral(" millones ") : QStringLiteral("un millon ")) + texto;
    }
    return texto;
}

// The whole digits of a number's absolute value, without leading zeros: the
// text's own digits when it is a plain whole number (so that the words say
// what the figure says, however long), otherwise those of the value read.
QString cifrasEnteras(const QString& numero, double absoluto)
{
    QString t = numero.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool soloCifras = !t.isEmpty();
    for (const QChar c : t)
        soloCifras = soloCifras && c.unicode() >= '0' && c.unicode() <= '9';
    if (soloCifras) {
        int i = 0;
        while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
            ++i;
        return t.mid(i);
    }
    // No whole number of more than eighteen digits reaches here as a value
    // (Currency holds fifteen); the bound keeps the conversion exact.
    if (absoluto >= 1e18)
        throw vb::err::overflow();
    return QString::number(static_cast<qint64>(std::llround(absoluto)));
}

} // namespace

QString NumeroEnLetras(const QString& Numero)
{
    TablasLetras& t = tablas();
    if (!t.llenas)
        InicializaTablasLetras();
    double valor = 0;
    try {
        valor = gUtiles().TextoADoble(Numero);
    } catch (const vb::VbError& e) {
        // A float that holds no number, or one beyond the range, has no
        // words: the overflow it is. Any other text reads as zero.
        if (e.number() == vb::err::overflow().number())
            throw;
        valor = 0;
    }
    const double a = std::fabs(valor);
    const bool negativo = valor != a;
    if (!(a >= 1))
        return QStringLiteral("cero");
    // Up to twelve digits as the groups read them; the digits above them
    // count the billones (millions of millions), up to 999999 of them.
    const QString cifras = cifrasEnteras(Numero, a);
    if (cifras.size() > 18)
        throw vb::err::overflow();
    QString texto = palabrasDoceCifras(cifras.right(12).rightJustified(12, QLatin1Char('0')));
    if (cifras.size() > 12) {
        const QString billones = cifras.left(cifras.size() - 12);
        if (billones.toLongLong() == 1)
            texto = QStringLiteral("un billon ") + texto;
        else if (billones.toLongLong() > 1)
            texto = palabrasDoceCifras(billones.rightJustified(12, QLatin1Char('0'))) + QStringLiteral(" billones ")
                    + texto;
    }
    texto = texto.simplified();
    if (negativo)
        texto = QStringLiteral("menos ") + texto;
    return texto.trimmed();
}

QString ImporteEnLetras(const QString& Importe, int Ancho, const QString& Moneda, const QVariant&)
{
    const QString moneda = Moneda.isNull() ? QStringLiteral(" ") : QLatin1Char(' ') + Moneda.trimmed() + QLatin1Char(' ');
    const QString separador = SeparadorDecimal();
    QString importe = Importe;
    importe.remove(QLatin1Char(' '));
    const int pos = importe.indexOf(separador);
    QString texto;
    bool sinSeparador = false;
    if (pos >= 0) {
        const QString entero = importe.left(pos);
        const QString centavos = (importe.mid(pos + 1) + QStringLiteral("000")).left(2);
        if (centavos.toInt() >= 1)
            texto = recortaDerecha(NumeroEnLetras(entero) + moneda + QStringLiteral("con ") + centavos + QStringLiteral("/100"));
        else
            texto = recortaDerecha(NumeroEnLetras(entero) + moneda);
    } else {
        texto = recortaDerecha(NumeroEnLetras(importe) + moneda);
        sinSeparador = true;
    }
    if (Ancho != 0)
        texto = texto.leftJustified(Ancho, QLatin1Char(' '), true);
    if (sinSeparador)
        texto += QStringLiteral(" con 00/100");
    return texto;
}
