#include "printing/vouchers/LetrasImporte.h"

#include <QStringList>
#include <cmath>

#include "platform/suitelib/ClsUtiles.h"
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

QString NumeroEnLetras(const QString& Numero)
{
    TablasLetras& t = tablas();
    if (!t.llenas)
        InicializaTablasLetras();
    double valor = 0;
    try {
        valor = gUtiles().TextoADoble(Numero);
    } catch (const vb::VbError&) {
        valor = 0;   // any error reads as zero
    }
    const double a = std::fabs(valor);
    const bool negativo = valor != a;
    if (!(a >= 1))
        return QStringLiteral("cero");
    const QString digitos = QString::number(static_cast<qint64>(std::llround(a))).rightJustified(12, QLatin1Char('0')).right(12);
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
