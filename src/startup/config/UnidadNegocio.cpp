/*
 * Resolves two kinds of business data through fallbacks: a unit's fiscal identity, from its row
 * and per-unit keys down to the company keys, and an exchange rate, from the row of the date down
 * to an earlier one. The two treat failure in opposite ways: DatosUnidadNegocio lets errors rise,
 * while Cotizacion wraps its database steps in Ignora and goes on with what it has. The first also
 * leaves its VAT condition in the shared gGlobal() object.
 */
#include "startup/config/UnidadNegocio.h"

#include <QDate>

#include "data/DB_Dll.h"
#include "platform/vb/Format.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Servicios.h"

using namespace config::detail;

void DatosUnidadNegocio(QString& UNegocio, QString& RazonSocial, QString& Cuit, QString& InicioActividades,
                        QString& IngresosBrutos, QString& CondicionIva, QString& PuntoVenta, QString& Domicilio)
{
    // Traps nothing: a failure goes up to the caller.
    DB_Dll& db = gDB();
    if (!UNegocio.isEmpty()) {
        // The row is looked up by the fixed-width code, while the per-unit keys further down are
        // built with its trimmed form.
        const QString codigo = formatoCodigo(UNegocio, 4);
        ado::Recordset rs;
        if (db.ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"), codigo, QStringLiteral("codigo"), &rs, 8,
                             QString(), true)) {
            RazonSocial = sinNulo(rs(QStringLiteral("razon_social")).Value());
            Cuit = sinNulo(rs(QStringLiteral("Cuit")).Value());
            // The row's tax id decides whose identity is used. With one, the per-unit keys replace
            // whatever the caller passed in; without one, the other fields are cleared so that the
            // company's values fill them below, and the unit's name is never paired with the
            // company's tax id.
            if (!Cuit.isEmpty()) {
                const QString un = trim(codigo);
                InicioActividades = trim(Cfg(QStringLiteral("INICIO_ACTIVIDADES_UN_") + un));
                IngresosBrutos = trim(Cfg(QStringLiteral("INGRESOS_BRUTOS_UN_") + un));
                CondicionIva = trim(Cfg(QStringLiteral("CONDICIONIVA_UN_") + un));
                Domicilio = trim(Cfg(QStringLiteral("DOMICILIO_UN_") + un));
            } else {
                RazonSocial.clear();
                InicioActividades.clear();
                IngresosBrutos.clear();
                CondicionIva.clear();
                Domicilio.clear();
            }
            // Taken from the row with or without a tax id. It has no company-wide fallback, so
            // without a row the caller's value stays.
            PuntoVenta = trim(sinNulo(rs(QStringLiteral("PDV")).Value()));
        }
        if (rs.State() != ado::adStateClosed)
            db.CierraRecordset(rs);
    }

    // Each field falls back by itself: a unit with its own tax id but a blank INGRESOS_BRUTOS_UN_
    // key still gets the company's number there.
    if (RazonSocial.isEmpty())
        RazonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (Cuit.isEmpty())
        Cuit = Cfg(QStringLiteral("cuit"));
    if (CondicionIva.isEmpty())
        CondicionIva = Cfg(QStringLiteral("CONDIVAEMPRESA"));
    if (InicioActividades.isEmpty())
        InicioActividades = trim(Cfg(QStringLiteral("INICIOACTIVIDADES")));
    if (IngresosBrutos.isEmpty())
        IngresosBrutos = trim(Cfg(QStringLiteral("NROINGRESOSBRUTOS")));
    // The separators are added even around blank parts: street "Mitre" and number "120" with no
    // floor or flat give "Mitre 120" followed by three spaces.
    if (Domicilio.isEmpty())
        Domicilio = Cfg(QStringLiteral("CALLE")) + QLatin1Char(' ') + Cfg(QStringLiteral("NUMERO"))
            + QStringLiteral("  ") + Cfg(QStringLiteral("PISO")) + QLatin1Char(' ')
            + Cfg(QStringLiteral("Departamento"));

    ModGlobal& g = gGlobal();
    g.gCondIvaUnidadNegocio = CondicionIva;
    // Converted after the text was stored, so if the conversion raises, gCondIvaUnidadNegocio has
    // already changed.
    g.gCondIvaEmpresa = vb::CInt(CondicionIva);
}

vb::Currency Cotizacion(QString& Moneda, QString& Fecha)
{
    // Every statement runs even when an earlier one failed; the result is
    // always a value.
    Moneda = trim(Moneda);
    // A blank currency is worth 1 without touching the database, and Fecha is left as it came.
    if (Moneda.isEmpty())
        return vb::Currency(1);
    if (trim(Fecha).isEmpty())
        Fecha = vb::Format(QDateTime(QDate::currentDate(), QTime(0, 0)), QStringLiteral("Short Date"));

    DB_Dll& db = gDB();
    vb::Currency resultado;
    ado::Recordset rs;
    const QString fecha = comillas(Fecha);
    bool hayFila = false;
    Ignora([&] {
        db.AbrirRecordset(QStringLiteral("select * from ta_Cotizacion  with(nolock)  where fecha_hora = '") + fecha
                              + QLatin1Char('\''),
                          rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    });
    // If the query or this test fails, hayFila stays false and the search goes on with the earlier
    // rows.
    Ignora([&] { hayFila = !rs.Bof(); });
    if (hayFila) {
        Ignora([&] { rs.MoveFirst(); });
        static const char* const columnas[] = {"Moneda2", "moneda3", "moneda4", "moneda5"};
        bool otra = true;
        // Index i stands for currency i + 2, so "4" matches at i = 2 and reads moneda4. The match
        // is on the text; one that matches none, "1" included, gives 1. If the column cannot be
        // read, resultado keeps its initial value.
        for (int i = 0; i < 4; ++i)
            if (Moneda == QString::number(i + 2)) {
                otra = false;
                Ignora([&] { resultado = vb::CCur(rs(QString::fromLatin1(columnas[i])).Value()); });
            }
        if (otra)
            resultado = vb::Currency(1);
    } else {
        hayFila = false;
        Ignora([&] {
            db.AbrirRecordset(QStringLiteral("select top 1 * from ta_Cotizacion  with(nolock)  where fecha_hora < '")
                                  + fecha + QStringLiteral("' order by fecha_hora desc"),
                              rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        });
        Ignora([&] { hayFila = !rs.Bof(); });
        if (!hayFila) {
            resultado = vb::Currency(1);
        } else {
            Ignora([&] { rs.MoveFirst(); });
            static const char* const columnas[] = {"Moneda1", "Moneda2", "moneda3", "moneda4", "moneda5"};
            // Here the currency is compared as a number: "3" matches at i = 2 and reads moneda3. A
            // text that CDbl refuses ends the block with resultado still at its initial value.
            Ignora([&] {
                const double n = vb::CDbl(Moneda);
                for (int i = 0; i < 5; ++i)
                    if (n == i + 1)
                        Ignora([&] { resultado = vb::CCur(rs(QString::fromLatin1(columnas[i])).Value()); });
            });
        }
    }
    // Trapped as well, so that a failed close does not cost the caller the rate already found.
    Ignora([&] {
        if (rs.State() != ado::adStateClosed)
            db.CierraRecordset(rs);
    });
    return resultado;
}

vb::Currency Cotizacion(const QString& Moneda, const QString& Fecha)
{
    // The copies take the trimming and the default date, leaving the caller's texts alone. Being
    // non-const, they also select the other overload; passing the parameters themselves would make
    // this function call itself.
    QString m = Moneda;
    QString f = Fecha;
    return Cotizacion(m, f);
}
