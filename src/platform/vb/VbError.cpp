/*
 * Builds the runtime errors of vb::err as VbError values, pairing each number with its Spanish
 * text; nothing is thrown here, so raising the result is left to the caller.
 */
#include "platform/vb/VbError.h"

namespace vb::err {

VbError invalidCall()
{
    return VbError(InvalidCall, QStringLiteral("Llamada a procedimiento o argumento no válidos"));
}

VbError overflow()
{
    return VbError(Overflow, QStringLiteral("Desbordamiento"));
}

VbError divisionByZero()
{
    return VbError(DivisionByZero, QStringLiteral("División por cero"));
}

VbError typeMismatch()
{
    return VbError(TypeMismatch, QStringLiteral("No coinciden los tipos"));
}

VbError invalidUseOfNull()
{
    return VbError(InvalidUseOfNull, QStringLiteral("Uso no válido de Null"));
}

} // namespace vb::err
