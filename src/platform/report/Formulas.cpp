/*
 * Splits assignment texts into a name and a value and keeps the values under case-folded names,
 * the same folding the class's lookups apply.
 */
#include "platform/report/Formulas.h"

namespace report {

std::optional<Formula> LeeFormula(const QString& texto)
{
    const int igual = texto.indexOf(QLatin1Char('='));
    if (igual < 0)
        return std::nullopt;
    Formula f;
    f.nombre = texto.left(igual).trimmed();
    if (f.nombre.isEmpty())
        return std::nullopt;
    const QString resto = texto.mid(igual + 1).trimmed();
    const int primera = resto.indexOf(QLatin1Char('\''));
    const int ultima = resto.lastIndexOf(QLatin1Char('\''));
    // Only the outermost quotes are taken off, so 'D'Amico' gives D'Amico. A lone quote is both
    // first and last, fails the test and stays as the value.
    if (primera == 0 && ultima > primera && ultima == resto.size() - 1)
        f.valor = resto.mid(primera + 1, ultima - primera - 1);
    else
        f.valor = resto;
    return f;
}

void ValoresFormula::asigna(const QString& texto)
{
    if (const auto f = LeeFormula(texto))
        valores_.insert(f->nombre.toCaseFolded(), f->valor);
}

void ValoresFormula::asignaTodas(const QStringList& textos)
{
    for (const QString& t : textos)
        asigna(t);
}

} // namespace report
