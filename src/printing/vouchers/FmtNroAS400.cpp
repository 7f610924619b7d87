/*
 * Turns a number's text into fixed-width digits and maps voucher and document types to numeric
 * codes. FmtNroFijo splits the text at the configured decimal separator, has parteEntera read the
 * sign and the integer digits, then pads each side on its own. The two code functions trim and
 * upper-case their input first, so blanks and case do not matter.
 */
#include "printing/vouchers/FmtNroAS400.h"

#include <QHash>

#include "startup/config/Formatos.h"

namespace {

// The optional sign and the digits a text begins with (blanks skipped);
// "0" when it begins with none.
QString parteEntera(const QString& texto, bool& negativo)
{
    const QString s = texto.trimmed();
    int i = 0;
    negativo = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negativo = s.at(i) == QLatin1Char('-');
        ++i;
    }
    QString digitos;
    // Reading stops at the first character that is not a digit, so the integer part has to come
    // without group marks.
    while (i < s.size() && s.at(i).isDigit())
        digitos += s.at(i++);
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0')))
        digitos.remove(0, 1);
    if (digitos.isEmpty() || digitos == QLatin1String("0")) {
        negativo = false;
        return QStringLiteral("0");
    }
    return digitos;
}

} // namespace

QString FmtNroFijo(const QString& Valor, int Enteros, int Decimales)
{
    const QString separador = SeparadorDecimal() == QLatin1String(",") ? QStringLiteral(",") : QStringLiteral(".");
    const int pos = Valor.indexOf(separador);
    const QString textoEntero = pos >= 0 ? Valor.left(pos) : Valor;
    bool negativo = false;
    // The width is a minimum, and the sign goes on after the padding: "-12" with Enteros 13 takes
    // 14 characters.
    QString entero = parteEntera(textoEntero, negativo).rightJustified(qMax(Enteros, 0), QLatin1Char('0'));
    if (negativo)
        entero.prepend(QLatin1Char('-'));
    QString decimales;
    // The last argument makes leftJustified cut as well as pad: with two decimals, "5" gives "50"
    // and "567" gives "56".
    if (pos >= 0)
        decimales = Valor.mid(pos + 1).trimmed().leftJustified(qMax(Decimales, 0), QLatin1Char('0'), true);
    else
        decimales = QString(qMax(Decimales, 0), QLatin1Char('0'));
    return entero + decimales;
}

int CodigoCpteAfip(const QString& TC, const QString& Letra, bool EsFce)
{
    const QString tc = TC.trimmed().toUpper();
    const QString letra = Letra.trimmed().toUpper();
    // Position of the type in each letter's row: invoice, debit note, credit note.
    int tipo = -1;
    if (tc == QLatin1String("FC") || tc == QLatin1String("FCE"))
        tipo = 0;
    else if (tc == QLatin1String("ND") || tc == QLatin1String("NDE"))
        tipo = 1;
    else if (tc == QLatin1String("NC") || tc == QLatin1String("NCE"))
        tipo = 2;
    if (tipo < 0)
        return 0;
    // Either the flag or the type itself selects the credit-invoice row: "ND" with EsFce and
    // letter "A" gives 201 + 1 = 202. Letters missing from the chosen row give 0.
    if (EsFce || tc == QLatin1String("FCE") || tc == QLatin1String("NDE") || tc == QLatin1String("NCE")) {
        static const QHash<QString, int> base{{"A", 201}, {"B", 206}, {"C", 211}};
        return base.contains(letra) ? base.value(letra) + tipo : 0;
    }
    static const QHash<QString, int> base{{"A", 1}, {"B", 6}, {"C", 11}, {"E", 19}, {"M", 51}};
    return base.contains(letra) ? base.value(letra) + tipo : 0;
}

int CodigoDocAfip(const QString& DocumentoTipo)
{
    const QString d = DocumentoTipo.trimmed().toUpper();
    if (d.isEmpty())
        return 99;
    // A number passes through without a check against the known codes; text that does not convert
    // is looked up by name.
    bool ok = false;
    const int n = d.toInt(&ok);
    if (ok)
        return n;
    static const QHash<QString, int> nombres{{"CUIT", 80}, {"CUIL", 86}, {"CDI", 87}, {"LE", 89},
                                             {"LC", 90},   {"PASAPORTE", 94}, {"DNI", 96}};
    return nombres.value(d, 0);
}
