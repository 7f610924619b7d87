// Small helpers shared by the mode steps.
#pragma once

#include <QHash>
#include <QString>
#include <initializer_list>
#include <type_traits>

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "stockcard/ListaResultado.h"

namespace modos {

// Recordsets of the steps: forward only, read only, Oracle conversion on. A
// read that did not open (reported in the data-access object's box) leaves
// the routine without a second message.
inline void Abre(const QString& sql, ado::Recordset& rs)
{
    if (!gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(gDB());
}

// A field with Null read as empty text (numbers and dates in the regional form).
inline QString Texto(const ado::Recordset& rs, const QString& campo)
{
    return gUtiles().SinNuloTexto(rs(campo).Value());
}
inline QString Texto(const ado::Recordset& rs, const char* campo)
{
    // The field names are literals of the steps: each one made into text once.
    static QHash<const char*, QString> nombres;
    auto it = nombres.constFind(campo);
    if (it == nombres.cend())
        it = nombres.insert(campo, QString::fromLatin1(campo));
    return Texto(rs, *it);
}

// True when the recordset holds no row (at its beginning and end at once).
inline bool Vacio(const ado::Recordset& rs)
{
    return rs.Bof() && rs.Eof();
}

// A number as the runtime writes it into a text.
inline QString Numero(double valor)
{
    return vb::CStr(QVariant(valor));
}

// Walks a recordset from its first row to its end under the routine's trap:
// MoveFirst, then per row the test of Eof, the body and MoveNext, each one a
// step of its own. The walk ends at the last row, when the routine is left,
// or when a body that answers bool answers false (MoveNext is then skipped).
template <class Cuerpo>
void RecorreFilas(vb::StepRunner& run, ado::Recordset& rs, Cuerpo&& cuerpo)
{
    run([&] { rs.MoveFirst(); });
    while (run.active()) {
        bool fin = true;
        run([&] { fin = rs.Eof(); });
        if (fin || !run.active())
            break;
        if constexpr (std::is_same_v<std::invoke_result_t<Cuerpo&>, bool>) {
            if (!cuerpo())
                break;
        } else {
            cuerpo();
        }
        run([&] { rs.MoveNext(); });
    }
}

// The answers of a lookup repeated row after row, kept for one run and keyed
// by the code looked up: each distinct code is read once. A lookup that gave
// no answer (its trap ended it) is not kept, so it is asked again.
class Memo {
public:
    template <class Busqueda>
    QString operator()(const QString& codigo, Busqueda&& busqueda)
    {
        const auto it = valores_.constFind(codigo);
        if (it != valores_.cend())
            return *it;
        const QVariant v = busqueda();
        const QString texto = v.toString();
        if (v.isValid())
            valores_.insert(codigo, texto);
        return texto;
    }

private:
    QHash<QString, QString> valores_;
};

// What a column of a result list holds (ListaResultado::Dato).
using Dato = ListaResultado::Dato;
constexpr Dato kCantidad = Dato::Cantidad;
constexpr Dato kNumero = Dato::Numero;
constexpr Dato kImporte = Dato::Importe;

// A column of a result list: its title, width in characters and what it holds.
struct Columna {
    Columna(const char* t, int l, Dato d = Dato::Texto) : titulo(t), letras(l), dato(d) {}
    Columna(const char* t, int l, Qt::Alignment a, Dato d = Dato::Texto) : titulo(t), letras(l), alineacion(a), dato(d)
    {
    }
    const char* titulo;   // UTF-8
    int letras;
    Qt::Alignment alineacion = Qt::AlignLeft;
    Dato dato = Dato::Texto;
};

// Empties the list (rows and columns) and gives it these columns.
inline void PoneColumnas(ListaResultado& lista, std::initializer_list<Columna> columnas)
{
    lista.LimpiaFilas();
    lista.LimpiaColumnas();
    for (const Columna& col : columnas)
        lista.AgregaColumna(QString::fromUtf8(col.titulo), col.letras, col.alineacion, col.dato);
}

} // namespace modos
