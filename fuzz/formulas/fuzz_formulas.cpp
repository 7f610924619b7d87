// The report printer's formulas: record-selection formulas and formula
// assignments from any text. A selection that reads becomes SQL in which
// every literal is a bound parameter (as many "?" as values) and can be
// evaluated against a row; an assignment that reads has a name without "=".
#include "../FuzzSupport.h"

#include "platform/report/Formulas.h"
#include "platform/report/Seleccion.h"
#include "platform/vb/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList p = fuzz::partes(data, size, 2);
    try {
        const report::CondicionPtr c = report::LeeSeleccion(p[0]);
        QList<report::Campo> campos;
        report::CamposDe(c, campos);
        int n = 0;
        const report::SqlSeleccion s = report::aSql(
            c, [&n](const report::Campo&) { return QStringLiteral("c%1").arg(++n); }, QStringLiteral(" COLLATE KELOCI"));
        FUZZ_CHECK(s.sql.count(QLatin1Char('?')) == s.valores.size());
        FUZZ_CHECK(c || s.sql.isEmpty());
        report::evalua(c, [&p](const QString& clave) { return QVariant(clave.size() % 2 ? p[1] : QString()); });
    } catch (const vb::VbError&) {
    }
    if (const auto f = report::LeeFormula(p[0])) {
        FUZZ_CHECK(!f->nombre.isEmpty() && !f->nombre.contains(QLatin1Char('=')));
    }
    report::ValoresFormula v;
    v.asignaTodas(p[0].split(QLatin1Char('\n')));
    try {
        report::LeeCampo(p[1]);
    } catch (const vb::VbError&) {
    }
    return 0;
}
