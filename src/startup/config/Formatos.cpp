#include "startup/config/Formatos.h"

#include <cmath>

#include "data/DB_Dll.h"
#include "platform/vb/Format.h"
#include "platform/vb/FormatFixed.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Servicios.h"

using namespace config::detail;

namespace {

// Fractional digits of the local currency format. The regional settings the
// program runs under (es-AR, and the dot-decimal ones used in tests) show
// amounts with two.
constexpr int kDecimalesMonedaRegional = 2;

// Amounts written from their digits (vb::FormatFixed): up to 10^11 (raw
// ten-thousandths) and 18 decimals.
constexpr std::int64_t kMayorDirecto = 1000000000000000LL;
constexpr int kDecimalesDirectos = 18;

// The decimals argument as a whole number: a number or a numeric text.
int comoEntero(const QVariant& v)
{
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    if (v.typeId() == QMetaType::QString) {
        // A count written in digits, as the configured decimals are.
        const QString t = v.toString();
        bool ok = !t.isEmpty() && t.size() <= 6;
        for (QChar c : t)
            ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
        if (ok)
            return t.toInt();
    }
    return static_cast<int>(vb::Round(vb::CDbl(v), 0));
}

} // namespace

namespace {

QString formatea(const QVariant& Decimales, short& Ancho, bool Separadores, const QString* Valor,
                 const vb::Currency* leido)
{
    const int codigo = comoEntero(Decimales);
    if (codigo == kDecimalesSinFormato)
        return Valor ? *Valor : leido->toString();
    int n = codigo == kDecimalesConfigurados ? static_cast<int>(vb::Val(gGlobal().gCantidadDecimales)) : codigo;
    if (n == 0)
        n = kDecimalesMonedaRegional;
    if (n == kDecimalesNinguno)
        n = 0;
    if (n < 0)
        throw vb::VbError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos"));

    const vb::Currency importe = Valor ? textoAMoneda(*Valor) : *leido;
    QString texto;
    if (n <= kDecimalesDirectos && importe.raw() > -kMayorDirecto && importe.raw() < kMayorDirecto) {
        // Below 10^11 the amount keeps all its digits through a double: the
        // same text, straight from the digits.
        texto = vb::FormatFixed(importe, n, Separadores);
    } else {
        const QString patron = (Separadores ? QStringLiteral("###,###,###,###0.") : QStringLiteral("############0."))
            + QString(n, QLatin1Char('0'));
        const double redondeado = vb::Round(vb::CDbl(importe.toString()), n);
        texto = vb::Format(redondeado, patron);
        if (n == 0 && (texto.endsWith(QLatin1Char('.')) || texto.endsWith(QLatin1Char(','))))
            texto.chop(1);
    }
    if (Ancho > 0) {
        if (Ancho > 25)
            Ancho = 25;
        texto = alineaDerecha(texto, Ancho);
    }
    return texto;
}

} // namespace

QString FmtMoneda(const QString& Valor, const QVariant& Decimales, bool Separadores, short& Ancho)
{
    return formatea(Decimales, Ancho, Separadores, &Valor, nullptr);
}

QString FmtMonedaImporte(const vb::Currency& importe, const QVariant& Decimales, bool Separadores, int Ancho)
{
    short a = static_cast<short>(Ancho);
    return formatea(Decimales, a, Separadores, nullptr, &importe);
}

QString FmtHoras(const QVariant& Minutos, long* Horas, long* MinutosResto, bool DosPuntos)
{
    QString separador = Cfg(QStringLiteral("SeparadorHora"));
    if (DosPuntos)
        separador = QStringLiteral(":");
    if (trim(separador).isEmpty())
        separador = QStringLiteral(":");

    if (separador != QLatin1String(".")) {
        // Integer division and modulo round their operand half to even first.
        const long minutos = vb::CLng(Minutos);
        const long h = minutos / 60;
        const long resto = minutos % 60;
        if (Horas)
            *Horas = h;
        if (MinutosResto)
            *MinutosResto = resto;
        return vb::Format(static_cast<double>(h), QStringLiteral("#####00")) + separador
            + vb::Format(static_cast<double>(resto), QStringLiteral("#####00"));
    }
    QString texto = vb::Format(vb::CDbl(Minutos) / 60.0, QStringLiteral("#####.00"));
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    return texto;
}

QString SeparadorDecimal()
{
    return vb::CStr(10.0 / 3.0).contains(QLatin1Char(',')) ? QStringLiteral(",") : QStringLiteral(".");
}

QDateTime FechaServidor()
{
    // Every statement runs even when an earlier one failed; a query that
    // cannot be opened takes the same fallbacks as one without a row.
    DB_Dll& db = gDB();
    ado::Recordset rs;
    QDateTime resultado;
    bool hayFila = false;
    Ignora([&] {
        db.AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs, nullptr, ado::adOpenForwardOnly,
                          ado::adLockReadOnly, -1, true);
    });
    Ignora([&] { hayFila = !rs.Bof(); });
    if (hayFila) {
        // Whole seconds; the value is read as a date, not re-parsed through
        // the workstation's date order.
        Ignora([&] {
            const QDateTime f = vb::CDate(rs(QStringLiteral("Fecha")).Value());
            resultado = QDateTime(f.date(), QTime(f.time().hour(), f.time().minute(), f.time().second()));
        });
    }
    if (!resultado.isValid()) {
        Ignora([&] {
            if (gGlobal().gUtilizarFechaDia) {
                const QString f = Cfg(QStringLiteral("FECHAOPERHASTA"));
                if (vb::IsDate(f))
                    resultado = vb::CDate(f);
            }
        });
    }
    if (!resultado.isValid()) {
        const QDateTime ahora = QDateTime::currentDateTime();
        resultado = QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    }
    Ignora([&] {
        if (rs.State() != ado::adStateClosed)
            db.CierraRecordset(rs);
    });
    return resultado;
}
