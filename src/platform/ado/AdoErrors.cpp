/*
 * Builds the error values for refusals by the data-access layer: each function pairs a fixed
 * number with a fixed Spanish sentence and returns the result without raising it. Nearly all pass
 * through one private helper, which fills in the fields a plain refusal leaves blank. Text that
 * comes from outside is first made fit for a message, by shortening it and blanking its control
 * characters. No state is kept between calls.
 */
#include "platform/ado/AdoErrors.h"

#include "platform/ado/Ado.h"
#include "platform/vb/TextoAMostrar.h"

namespace ado {

namespace {

// The last field, the server's native code, is fixed at 0 here, so an error that carries one has
// to fill the structure itself, as outOfMemory does.
vb::ErrInfo adoError(long number, const QString& text, const QString& source = QString(),
                     const QString& sqlState = QString())
{
    return vb::ErrInfo{number, text, source, sqlState, 0};
}

// The caller hands over a finished phrase, so ordinal 8 ends the sentence with "(el ordinal 8)."
// The phrase goes in by a single arg call, which does not scan inserted text again: a column name
// containing "%1" stays as typed.
QString notFoundText(const QString& which)
{
    return QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre o al ordinal "
                          "solicitado (%1).")
        .arg(which);
}

} // namespace

QString shownText(const QString& text, qsizetype length)
{
    // One character beyond the limit is enough to tell that the text was longer, and a huge text
    // is not processed whole. With length 100, a text of 5000 characters is reduced to 101 here,
    // then to 100 plus the ellipsis.
    QString shown = vb::blankControls(text.left(length + 1));
    if (shown.size() > length) {
        shown.truncate(length);
        // Characters outside the basic plane take two UTF-16 units. When the cut falls between
        // them, the orphaned first half is dropped too, leaving 99 units before the ellipsis for a
        // limit of 100.
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

QString withOwnWords(const QString& sentence, const char* whose, const QString& words)
{
    // Trimming comes before the test, so words made only of blanks count as none.
    const QString own = words.trimmed();
    if (own.isEmpty())
        return sentence;
    // Secrets are masked in the whole text before it is cut, since a cut through one could leave a
    // piece the masking no longer recognises. The arg call binds to the literal alone, so percent
    // signs in the sentence or the words are left as they are.
    return sentence + QStringLiteral(" Mensaje del %1: ").arg(QLatin1String(whose)) + shownText(vb::maskSecrets(own), 500);
}

vb::ErrInfo objectClosed(const QString& source)
{
    return adoError(err::ObjectClosed, QStringLiteral("La operación no está permitida si el objeto está cerrado."), source);
}

vb::ErrInfo objectOpen(const QString& source)
{
    return adoError(err::ObjectOpen, QStringLiteral("La operación no está permitida si el objeto está abierto."), source);
}

vb::ErrInfo notAllowedInContext(const QString& source)
{
    return adoError(err::NotAllowedInContext, QStringLiteral("La operación no está permitida en este contexto."), source);
}

vb::ErrInfo wrongArguments(long number)
{
    return adoError(number, QStringLiteral("Los argumentos son de tipo incorrecto, están fuera del intervalo aceptable o "
                                           "están en conflicto con los demás."));
}

vb::ErrInfo itemNotFound(const QString& name)
{
    return adoError(err::ItemNotFound, notFoundText(QStringLiteral("la columna '%1'").arg(shownText(name))));
}

vb::ErrInfo itemNotFound(int ordinal)
{
    return adoError(err::ItemNotFound, notFoundText(QStringLiteral("el ordinal %1").arg(ordinal)));
}

vb::ErrInfo notCapable()
{
    // The low 16 bits, 0x0CB3, are 3251, the number notUpdatable gives in its plain form.
    return adoError(vb::hresult(0x800A0CB3),
                    QStringLiteral("El objeto o el proveedor no puede realizar la operación solicitada."));
}

vb::ErrInfo notUpdatable()
{
    return adoError(3251, QStringLiteral("El Recordset actual no admite actualizaciones. Puede que sea una limitación "
                                         "del proveedor o del tipo de bloqueo seleccionado."));
}

vb::ErrInfo providerNotFound()
{
    return adoError(3706, QStringLiteral("No se encuentra el proveedor. Es posible que no esté instalado correctamente."));
}

vb::ErrInfo dataSourceNotFound(const QString& source)
{
    // This number is shared with noBaseTable and unspecified; among the three, only this one sets
    // a SQL state, which tells it apart.
    return adoError(err::Unspecified,
                    QStringLiteral("No se encontró el nombre del origen de datos y no se especificó ningún controlador "
                                   "predeterminado."),
                    source, QStringLiteral("IM002"));
}

vb::ErrInfo noTransaction(const QString& source)
{
    return adoError(vb::hresult(0x8004D00E), QStringLiteral("No hay ninguna transacción activa."), source);
}

vb::ErrInfo connectionUnusable()
{
    return adoError(err::ConnectionRefused,
                    QStringLiteral("No se puede usar la conexión para realizar esta operación. Está cerrada o no es "
                                   "válida en este contexto."));
}

vb::ErrInfo noCurrentRecord()
{
    return adoError(err::EofOrBof, QStringLiteral("BOF o EOF es verdadero, o el registro actual se eliminó. La operación "
                                                  "solicitada requiere un registro actual."));
}

vb::ErrInfo noBaseTable()
{
    return adoError(err::Unspecified, QStringLiteral("La información de la tabla base no es suficiente para actualizar "
                                                     "o volver a leer la fila."));
}

vb::ErrInfo rowNotFound()
{
    return adoError(vb::hresult(0x80040E38), QStringLiteral("No se encuentra la fila para actualizarla. Puede que "
                                                            "algunos valores hayan cambiado desde la última lectura."));
}

vb::ErrInfo unspecified(const QString& source)
{
    return adoError(err::Unspecified, QStringLiteral("Error no especificado."), source);
}

vb::ErrInfo outOfMemory(const QString& source)
{
    // The literals lie in the program's static data, so their text needs no heap memory at a
    // moment when there may be none left.
    return vb::ErrInfo{vb::hresult(0x8007000E),
                       QStringLiteral("No hay memoria suficiente: la memoria del programa se agotó mientras se ejecutaba "
                                      "la instrucción, que no se hizo. Pida menos datos (un período más corto) o cierre "
                                      "otros programas y vuelva a intentarlo."),
                       source, QStringLiteral("HY001"), 701};
}

} // namespace ado
