// What the data-access objects themselves refuse (not the database: a closed
// or open object, a transaction that is not there, arguments, a field asked
// for that the recordset lacks, a row a write-back cannot find ...), with
// ADO's numbers, which callers test, and in the user's words. Every engine,
// the connection, the recordset and the suite's own routines that raise one
// of these errors take it from here, so that one error never has two
// wordings. Callers decide by the number, never by the text.
#pragma once

#include <QString>
#include <new>

#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/VbError.h"

namespace ado {

// A text from outside (a name typed or read from a file) as a line a message
// can show: control characters and the marks that turn a line around as
// blanks (vb::blankControls; a NUL would end an engine's message), and past
// `length` characters cut, ending in "…".
QString shownText(const QString& text, qsizetype length = 100);

// A sentence in the user's words followed by what the database engine or the
// ODBC driver said of the same failure in its own, for whoever supports the
// shop: "<sentence> Mensaje del <whose>: <words>", the words as a line a box
// can show, any password or secret they quote masked (vb::maskSecrets) and
// cut past 500 characters. The sentence alone when there are no words.
QString withOwnWords(const QString& sentence, const char* whose, const QString& words);

// 3704: "La operación no está permitida si el objeto está cerrado."
vb::ErrInfo objectClosed(const QString& source = QString());

// 3705: "La operación no está permitida si el objeto está abierto."
vb::ErrInfo objectOpen(const QString& source = QString());

// 3219: "La operación no está permitida en este contexto."
vb::ErrInfo notAllowedInContext(const QString& source = QString());

// 3001 (as 3001, or as the HRESULT 0x800A0BB9 where ADO gives that form):
// "Los argumentos son de tipo incorrecto, están fuera del intervalo aceptable
// o están en conflicto con los demás."
vb::ErrInfo wrongArguments(long number = 3001);

// 3265: "No se encontró el elemento en la colección que corresponde al
// nombre o al ordinal solicitado.", naming the column asked for
// ("... solicitado (la columna 'NADA').", the name as shownText gives it),
// or its ordinal ("... (el ordinal 8).").
vb::ErrInfo itemNotFound(const QString& name);
vb::ErrInfo itemNotFound(int ordinal);

// 3251 (as 0x800A0CB3): "El objeto o el proveedor no puede realizar la
// operación solicitada."
vb::ErrInfo notCapable();

// 3251: a recordset opened read-only asked to change a row.
vb::ErrInfo notUpdatable();

// 3706: a connection string that names no provider the layer knows.
vb::ErrInfo providerNotFound();

// 0x80004005, SQL state IM002: a connection string without a provider nor a
// server.
vb::ErrInfo dataSourceNotFound(const QString& source = QString());

// 0x8004D00E: a commit, rollback or savepoint with no transaction begun.
vb::ErrInfo noTransaction(const QString& source = QString());

// 3709: a recordset whose connection is closed (or that has none).
vb::ErrInfo connectionUnusable();

// 3021: no current record (BOF, EOF, or the record deleted).
vb::ErrInfo noCurrentRecord();

// 0x80004005: a row change whose columns come from no single base table.
vb::ErrInfo noBaseTable();

// 0x80040E38: a write-back that found no row to change.
vb::ErrInfo rowNotFound();

// 0x80004005 with nothing more known of the failure.
vb::ErrInfo unspecified(const QString& source = QString());

// 0x8007000E (E_OUTOFMEMORY), SQL state HY001, the server's native 701: the
// program's memory ran out while a statement ran (the engine's own, or this
// layer's as it stored the rows), and the statement was not done. Every
// engine and the connection tell it so, never as an abort.
vb::ErrInfo outOfMemory(const QString& source = QString());

// Runs `trabajo`, work on rows already read (a result list's rows, their
// order): memory refused to it (std::bad_alloc, as the machine's limits
// refuse a large block) fails it as a statement's does (outOfMemory), for
// the routine's trap to tell, in place of ending the program. The work
// must leave what it holds as it was when it fails.
template <class Trabajo>
decltype(auto) sinMemoriaFalla(Trabajo&& trabajo)
{
    try {
        if (vb::limites::rechazadoPorPrueba())
            throw std::bad_alloc();
        return trabajo();
    } catch (const std::bad_alloc&) {
        throw vb::VbError(outOfMemory());
    }
}

} // namespace ado
