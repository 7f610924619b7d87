#include "grid/export/CeldaPantalla.h"

#include <QByteArray>
#include <QStringView>

#include "data/TextoSql.h"
#include "platform/vb/Locale.h"

namespace exportexcel {

namespace {

bool esCifra(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A plain number in the regional form: an optional "-", digits (group
// separators every three of them, if any), then optionally the decimal
// separator and digits.
struct NumeroTexto {
    double valor = 0;
    int decimales = 0;
    int cifras = 0;        // every digit, whole and decimal
    bool agrupado = false;
    bool ceroInicial = false;   // a zero before another whole digit ("0001")
};

bool leeNumero(QStringView t, NumeroTexto& n)
{
    const vb::Locale& regional = vb::Locale::current();
    QByteArray ascii;
    ascii.reserve(t.size() + 1);
    qsizetype i = 0;
    if (i < t.size() && t.at(i) == QLatin1Char('-')) {
        ascii += '-';
        ++i;
    }
    const qsizetype primera = i;
    int enteras = 0;
    int enGrupo = 0;   // digits since the start or the last group separator
    n.agrupado = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (esCifra(c)) {
            ascii += char(c.unicode());
            ++enteras;
            ++enGrupo;
            if (n.agrupado && enGrupo > 3)
                return false;
            continue;
        }
        if (c != regional.grouping)
            break;
        // The first group has one to three digits, every later one three.
        if (enGrupo == 0 || enGrupo > 3 || (n.agrupado && enGrupo != 3))
            return false;
        n.agrupado = true;
        enGrupo = 0;
    }
    if (enteras == 0 || (n.agrupado && enGrupo != 3))
        return false;
    n.decimales = 0;
    if (i < t.size()) {
        if (t.at(i) != regional.decimal)
            return false;
        ascii += '.';
        for (++i; i < t.size(); ++i) {
            if (!esCifra(t.at(i)))
                return false;
            ascii += char(t.at(i).unicode());
            ++n.decimales;
        }
        if (n.decimales == 0)
            return false;
    }
    bool ok = false;
    n.valor = ascii.toDouble(&ok);
    n.cifras = enteras + n.decimales;
    n.ceroInicial = enteras > 1 && t.at(primera) == QLatin1Char('0');
    return ok;
}

// A number the window shows in a column that may hold codes: a code when
// padded with leading blanks, written with a leading zero, or longer than
// the digits a number keeps.
bool pareceCodigo(const QString& mostrado, const NumeroTexto& n)
{
    return mostrado.startsWith(QLatin1Char(' ')) || n.ceroInicial || n.cifras > 15;
}

QString formatoNumero(int decimales, bool agrupado)
{
    QString f = agrupado ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimales > 0)
        f += QLatin1Char('.') + QString(decimales, QLatin1Char('0'));
    return f;
}

// Digits from i on, at least `minimo` and at most `maximo` of them; the
// position after them in i.
bool leeCifras(QStringView t, qsizetype& i, int minimo, int maximo, int& valor)
{
    int n = 0;
    valor = 0;
    while (i < t.size() && n < maximo && esCifra(t.at(i))) {
        valor = valor * 10 + (t.at(i).unicode() - u'0');
        ++i;
        ++n;
    }
    return n >= minimo;
}

// A whole date in the regional order with a four-digit year, then
// optionally a blank and a time "h:mm" or "h:mm:ss".
bool leeFecha(QStringView t, QDateTime& fecha, bool& conHora, bool& conSegundos)
{
    const vb::Locale& regional = vb::Locale::current();
    const QChar sep = regional.dateSeparator;
    int partes[3] = {0, 0, 0};
    qsizetype i = 0;
    const bool anioPrimero = regional.dateOrder == vb::Locale::DateOrder::YearMonthDay;
    for (int k = 0; k < 3; ++k) {
        const bool esAnio = anioPrimero ? k == 0 : k == 2;
        if (!leeCifras(t, i, esAnio ? 4 : 1, esAnio ? 4 : 2, partes[k]))
            return false;
        if (k < 2) {
            if (i >= t.size() || t.at(i) != sep)
                return false;
            ++i;
        }
    }
    int dia = partes[0], mes = partes[1], anio = partes[2];
    if (regional.dateOrder == vb::Locale::DateOrder::MonthDayYear)
        std::swap(dia, mes);
    else if (anioPrimero) {
        anio = partes[0];
        mes = partes[1];
        dia = partes[2];
    }
    const QDate d(anio, mes, dia);
    if (!d.isValid())
        return false;
    conHora = false;
    conSegundos = false;
    QTime hora(0, 0);
    if (i < t.size()) {
        if (t.at(i) != QLatin1Char(' '))
            return false;
        ++i;
        int h = 0, m = 0, s = 0;
        const QChar dos = regional.timeSeparator;
        if (!leeCifras(t, i, 1, 2, h) || i >= t.size() || t.at(i) != dos)
            return false;
        ++i;
        if (!leeCifras(t, i, 2, 2, m))
            return false;
        if (i < t.size()) {
            if (t.at(i) != dos)
                return false;
            ++i;
            if (!leeCifras(t, i, 2, 2, s))
                return false;
            conSegundos = true;
        }
        if (i < t.size())
            return false;
        hora = QTime(h, m, s);
        if (!hora.isValid())
            return false;
        conHora = true;
    }
    fecha = QDateTime(d, hora);
    return true;
}

} // namespace

Presentacion PresentacionDe(const QVariant& alineacion)
{
    if (!alineacion.isValid())
        return Presentacion::General;
    const int horizontal = alineacion.toInt() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        return Presentacion::Numero;
    if (horizontal & Qt::AlignLeft)
        return Presentacion::Texto;
    return Presentacion::General;
}

CeldaPantalla LeeCeldaPantalla(const QString& mostrado, const QString& valor, Presentacion presentacion)
{
    CeldaPantalla c;
    const QString t = textosql::Trim(mostrado);
    if (t.isEmpty())
        return c;
    NumeroTexto n;
    if (presentacion != Presentacion::Texto && leeNumero(t, n)
        && (presentacion == Presentacion::Numero || !pareceCodigo(mostrado, n))) {
        c.tipo = CeldaPantalla::Tipo::Numero;
        c.numero = n.valor;
        // The cell's own value where it is a number too (a list shows its
        // quantities rounded).
        NumeroTexto propio;
        if (valor != mostrado && leeNumero(QStringView(textosql::Trim(valor)), propio))
            c.numero = propio.valor;
        c.formato = formatoNumero(n.decimales, n.agrupado);
        return c;
    }
    bool conHora = false;
    bool conSegundos = false;
    if (leeFecha(t, c.fecha, conHora, conSegundos)) {
        c.tipo = CeldaPantalla::Tipo::Fecha;
        c.formato = !conHora      ? QStringLiteral("dd/mm/yyyy")
                    : conSegundos ? QStringLiteral("dd/mm/yyyy hh:mm:ss")
                                  : QStringLiteral("dd/mm/yyyy hh:mm");
        return c;
    }
    c.tipo = CeldaPantalla::Tipo::Texto;
    c.texto = t;
    return c;
}

} // namespace exportexcel
