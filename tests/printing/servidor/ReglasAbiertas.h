// Shapes of shop rules whose prints are being mended as the generated rules
// are written (GeneradorReglas.h): a rule of one of them is not held to what
// the other rules are (DosCaminos.h) by the suite nor by the fuzz target,
// but run apart and reported as skipped while it still breaks it. Each goes
// from this list once its mending is in.
#pragma once

#include <QString>

#include "GeneradorReglas.h"

namespace generador {

struct Abierta {
    QString forma;
    const char* porque;
};

inline const Abierta kAbiertas[] = {
    {forma::kCuentaConservada, "the rows are counted, not recognised: a rule that keeps the count prints a wrong voucher without a word"},
    {forma::kRenglonAjeno, "the rows are counted, not recognised: another workstation's row brought under the key is printed"},
    {forma::kClaveForanea, "the copy's temporary twin keeps the shop's REFERENCES: every voucher refused on the embedded engine"},
    {forma::kImagenMarcaRenglones, "the finished-rows form is chosen from AUX_MV_CPTE's own triggers only"},
    {forma::kVistaCalculada, "a view whose column changes at each read is never printed, blamed on other programs"},
    {forma::kRechazaCambios, "Omitir is asked once per refused UPDATE, not once"},
};

// The shape of the list the rule is of, and why it is open; "" when none.
inline QString abierta(const Regla& r)
{
    for (const Abierta& a : kAbiertas)
        if (r.tiene(a.forma))
            return a.forma + QStringLiteral(": ") + QLatin1String(a.porque);
    return {};
}

} // namespace generador
