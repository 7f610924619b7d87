// Small helpers shared by the mode steps.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/DB_Dll.h"
#include "platform/ado/ColumnStore.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "stockcard/AvisoFalla.h"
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

// The recordset whose row a walk (RecorreFilas) is listing: the run's trap
// names that row where one of its values cannot be read.
class FilaEnCurso {
public:
    explicit FilaEnCurso(const ado::Recordset& rs) : anterior_(actual()) { actual() = &rs; }
    ~FilaEnCurso() { actual() = anterior_; }
    FilaEnCurso(const FilaEnCurso&) = delete;
    FilaEnCurso& operator=(const FilaEnCurso&) = delete;
    // The recordset of the walk under way; null outside any.
    static const ado::Recordset* Recordset() { return actual(); }

private:
    static const ado::Recordset*& actual()
    {
        static const ado::Recordset* rs = nullptr;
        return rs;
    }
    const ado::Recordset* anterior_;
};

// Walks a recordset from its first row to its end under the routine's trap:
// MoveFirst, then per row the test of Eof, the body and MoveNext, each one a
// step of its own. The walk ends at the last row, when the routine is left,
// or when a body that answers bool answers false (MoveNext is then skipped).
// While it walks, its recordset's row is the one being listed (FilaEnCurso).
template <class Cuerpo>
void RecorreFilas(vb::StepRunner& run, ado::Recordset& rs, Cuerpo&& cuerpo)
{
    run([&] { rs.MoveFirst(); });
    const FilaEnCurso fila(rs);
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

// The text of a cell worked out from a number, put by `pon`. Where the
// number is none the program can hold (EsValorSinNumero: a stored infinity
// or NaN) the cell names it with the failure's words, never a 0 or a blank,
// and the failure goes on to the run's trap, which notes the row.
template <class Pon, class Texto>
void CeldaDeNumero(Pon&& pon, Texto&& texto)
{
    try {
        pon(texto());
    } catch (const vb::VbError& e) {
        if (EsValorSinNumero(e))
            pon(e.description());
        throw;
    }
}

// Adds a row assembled cell by cell to the list: under the routine's trap
// while it runs (memory refused to the row is told there, and Retry adds it
// again); once the routine was left with the row half filled, the row goes
// in as far as it was filled, unless its memory is refused, when it stays
// out (the failure that left the routine was told already).
inline void AgregaFilaArmada(vb::StepRunner& run, ListaResultado& lista, const ListaResultado::FilaArmada& fila)
{
    if (run.active()) {
        run([&] { lista.AgregaFila(fila); });
        return;
    }
    try {
        lista.AgregaFila(fila);
    } catch (const vb::VbError&) {
    }
}

// A balance list's totals row, added in one piece (so that Retry, after
// its memory was refused, adds it once): the key "A" and the rows plus 5,
// "*** TOTAL ***" in cell 1 and the cells given, those and cell 0 in bold.
inline void AgregaFilaDeTotales(ListaResultado& lista, long filas,
                                std::initializer_list<std::pair<int, QString>> celdas)
{
    ListaResultado::FilaArmada fila;
    fila.Empieza();
    fila.Clave(u"A", qint64(filas > 0 ? filas : 1) + 5);
    fila.Negrita(0);
    fila.Pone(1, u"*** TOTAL ***");
    fila.Negrita(1);
    for (const auto& [i, texto] : celdas) {
        fila.Pone(i, texto);
        fila.Negrita(i);
    }
    lista.AgregaFila(fila);
}

// Texts joined into a string of its own. A text read from a result shares
// the result's storage, and growing it (operator+, append) would have Qt copy
// far more than its letters: joined texts are built here, in one piece.
inline QString Junta(std::initializer_list<QStringView> partes)
{
    qsizetype largo = 0;
    for (QStringView p : partes)
        largo += p.size();
    QString t;
    t.reserve(largo);
    for (QStringView p : partes)
        t.append(p);
    return t;
}

// Opens a statement that answers, in one go, the lookups a step would repeat
// row after row, into `r` (left open, at its first row, for the step to read
// where it likes). Straight on the shared connection (its synonyms and
// dialect rewritten as the data-access object does), without the object's
// error box: false when it fails, and the step then runs its own lookups
// under its trap.
inline bool AbreAgrupado(const QString& sql, ado::Recordset& r)
{
    DB_Dll& db = gDB();
    try {
        QString sentencia = db.SS_TSinonimos(sql);
        if (db.gCnn.ConnectionString().indexOf(QStringLiteral("ORACLE"), 0, Qt::CaseInsensitive) > 0)
            sentencia = db.ORACLE_Dicc(sentencia);
        r.setCursorLocation(ado::adUseClient);
        r.Open(sentencia, db.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        return true;
    } catch (const vb::VbError&) {
        return false;
    }
}

// The same statement read at once: each row to `fila`; false when it fails.
template <class Fila>
bool LeeAgrupado(const QString& sql, Fila&& fila)
{
    ado::Recordset r;
    if (!AbreAgrupado(sql, r))
        return false;
    try {
        while (!r.Eof()) {
            fila(r);
            r.MoveNext();
        }
        r.Close();
        return true;
    } catch (const vb::VbError&) {
        return false;
    }
}

// Answers kept for one run by a text key, found by a view of the key (the
// key is copied once, when its answer is kept). References to kept answers
// stay valid while the memo lives.
template <class T>
class MemoPorTexto {
public:
    const T* busca(QStringView clave) const
    {
        const auto it = m_.find(vista(clave));
        return it == m_.end() ? nullptr : &it->second.valor;
    }
    const T& guarda(QStringView clave, T valor)
    {
        Entrada e{clave.toString(), std::move(valor)};
        const std::u16string_view k(reinterpret_cast<const char16_t*>(e.clave.utf16()), size_t(e.clave.size()));
        return m_.insert_or_assign(k, std::move(e)).first->second.valor;
    }

private:
    struct Entrada {
        QString clave;   // owns the characters the map's key sees
        T valor;
    };
    static std::u16string_view vista(QStringView t)
    {
        return std::u16string_view(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
    }
    std::unordered_map<std::u16string_view, Entrada> m_;
};

// The answers of a lookup repeated row after row, kept for one run and keyed
// by the code looked up: each distinct code is read once. A lookup that gave
// no answer (its trap ended it) is not kept, so it is asked again.
class Memo {
public:
    template <class Busqueda>
    QString operator()(QStringView codigo, Busqueda&& busqueda)
    {
        if (const QString* kept = valores_.busca(codigo))
            return *kept;
        const QVariant v = busqueda();
        const QString texto = v.toString();
        if (v.isValid())
            valores_.guarda(codigo, texto);
        return texto;
    }

private:
    MemoPorTexto<QString> valores_;
};

// Whatever is made from stored values (their text, their amount), kept for
// one run by the value's kind and bits: each distinct value is converted
// once. Past kMaximo values the rest are converted every time. The values
// are found in an open table of their keys (a multiplied hash, the next free
// place on a collision) and kept where growing moves none of them.
template <class T>
class MemoPorValor {
public:
    template <class Hace>
    const T& operator()(const ado::CellView& v, Hace&& hace)
    {
        const quint8 tipo = quint8(v.kind);
        const quint64 bits = v.bits();
        if (hayUltima_ && tipo == ultimaTipo_ && bits == ultimaBits_)
            return *ultimo_;
        const T* hallado = busca(tipo, bits);
        if (!hallado) {
            if (valores_.size() >= kMaximo) {
                fuera_ = hace();
                hayUltima_ = false;
                return fuera_;
            }
            valores_.push_back(hace());   // nothing kept when it fails
            guarda(tipo, bits, qint32(valores_.size() - 1));
            hallado = &valores_.back();
        }
        ultimaTipo_ = tipo;
        ultimaBits_ = bits;
        ultimo_ = hallado;
        hayUltima_ = true;
        return *hallado;
    }

private:
    static constexpr size_t kMaximo = size_t(1) << 16;
    struct Lugar {
        quint64 bits = 0;
        qint32 valor = -1;   // in valores_; -1 for a free place
        quint8 tipo = 0;
    };
    size_t lugarDe(quint8 tipo, quint64 bits) const
    {
        return size_t(((bits ^ (quint64(tipo) << 56)) * 0x9E3779B97F4A7C15ULL) >> desplazamiento_);
    }
    const T* busca(quint8 tipo, quint64 bits) const
    {
        if (lugares_.empty())
            return nullptr;
        const size_t mascara = lugares_.size() - 1;
        for (size_t i = lugarDe(tipo, bits);; i = (i + 1) & mascara) {
            const Lugar& l = lugares_[i];
            if (l.valor < 0)
                return nullptr;
            if (l.bits == bits && l.tipo == tipo)
                return &valores_[size_t(l.valor)];
        }
    }
    void guarda(quint8 tipo, quint64 bits, qint32 valor)
    {
        // At most half the places taken.
        if (2 * valores_.size() > lugares_.size()) {
            std::vector<Lugar> antes;
            antes.swap(lugares_);
            const size_t tam = antes.empty() ? 64 : 2 * antes.size();
            lugares_.assign(tam, Lugar());
            desplazamiento_ = 64;
            for (size_t t = tam; t > 1; t >>= 1)
                --desplazamiento_;
            for (const Lugar& l : antes)
                if (l.valor >= 0)
                    pon(l);
        }
        pon(Lugar{bits, valor, tipo});
    }
    void pon(const Lugar& nuevo)
    {
        const size_t mascara = lugares_.size() - 1;
        size_t i = lugarDe(nuevo.tipo, nuevo.bits);
        while (lugares_[i].valor >= 0)
            i = (i + 1) & mascara;
        lugares_[i] = nuevo;
    }
    std::vector<Lugar> lugares_;   // a power of two of them
    int desplazamiento_ = 64;      // 64 - log2 of their number
    std::deque<T> valores_;
    quint8 ultimaTipo_ = 0;
    quint64 ultimaBits_ = 0;
    const T* ultimo_ = nullptr;
    bool hayUltima_ = false;
    T fuera_{};
};

// The texts of stored dates and times as ClsUtiles.SinNuloTexto writes them,
// each day's and each time's written once. On a day whose local offset does
// not change (its midnight and its last millisecond are the day's own, at one
// offset), the text of any time of the day is the day's text, a blank and the
// time's; a day with a change of the clock, and the first day a time is seen
// on, are written whole. Up to kMaximo days and times are kept.
class TextosFecha {
public:
    // The text of the stored value `valor` (day * 86400000 + milliseconds of
    // the day), whose QVariant `variante` gives; valid until the next call.
    template <class Variante>
    QStringView operator()(qint64 valor, Variante&& variante)
    {
        const qint64 dia = valor / kDiaMs;
        const qint32 ms = qint32(valor % kDiaMs);
        const Dia* d = deDia(dia);
        if (d && d->exacto) {
            if (ms == 0)
                return d->texto;
            if (const auto h = horas_.constFind(ms); h != horas_.cend()) {
                texto_.resize(0);
                texto_.append(d->texto).append(QLatin1Char(' ')).append(*h);
                return texto_;
            }
        }
        texto_ = gUtiles().SinNuloTexto(variante());
        // The day's text, a blank, then the time's: kept for the other days.
        if (d && d->exacto && horas_.size() < kMaximo && texto_.size() > d->texto.size() + 1
            && texto_.startsWith(d->texto) && texto_.at(d->texto.size()) == QLatin1Char(' '))
            horas_.insert(ms, texto_.mid(d->texto.size() + 1));
        return texto_;
    }

private:
    static constexpr qint64 kDiaMs = 86400000;
    static constexpr qsizetype kMaximo = 4096;
    struct Dia {
        bool exacto = false;
        QString texto;   // of the day's midnight
    };
    const Dia* deDia(qint64 dia)
    {
        if (ultimo_ && ultimoDia_ == dia)
            return ultimo_;
        auto it = dias_.constFind(dia);
        if (it == dias_.cend()) {
            if (dias_.size() >= kMaximo)
                return nullptr;
            Dia d;
            const QDate fecha = QDate::fromJulianDay(dia);
            const QDateTime inicio(fecha, QTime(0, 0));
            const QDateTime fin(fecha, QTime(23, 59, 59, 999));
            // The day the runtime writes as a time alone is not one of them.
            d.exacto = fecha.isValid() && fecha != QDate(1899, 12, 30) && inicio.date() == fecha
                       && inicio.time() == QTime(0, 0) && fin.date() == fecha && fin.time() == QTime(23, 59, 59, 999)
                       && inicio.offsetFromUtc() == fin.offsetFromUtc();
            if (d.exacto)
                d.texto = gUtiles().SinNuloTexto(QVariant(inicio));
            it = dias_.insert(dia, d);
        }
        ultimoDia_ = dia;
        ultimo_ = &*it;
        return ultimo_;
    }
    QHash<qint64, Dia> dias_;
    QHash<qint32, QString> horas_;
    qint64 ultimoDia_ = 0;
    const Dia* ultimo_ = nullptr;
    QString texto_;
};

// One column of a result read row after row: found by its name once per
// result (Busca), its values taken where the recordset keeps them. A column
// the result lacks raises, when it is read, what a lookup by name raises.
class CampoFila {
public:
    explicit CampoFila(const char* nombre) : nombre_(QString::fromLatin1(nombre)) {}
    void Busca(const ado::Recordset& rs) { col_ = rs.columnIndex(nombre_); }
    // rs(name).Value().
    QVariant Valor(const ado::Recordset& rs) const { return col_ < 0 ? rs(nombre_).Value() : rs(col_).Value(); }
    // The stored value where it lies; false when it must be read through Valor.
    bool Mira(const ado::Recordset& rs, ado::CellView& v) const { return col_ >= 0 && rs.peek(col_, v); }
    // The value as text with Null read as empty (ClsUtiles.SinNuloTexto): a
    // view valid until this field is read again. Numbers and dates are
    // written once per value and run.
    QStringView Texto(const ado::Recordset& rs)
    {
        ado::CellView v;
        if (Mira(rs, v)) {
            if (v.kind == ado::CellView::Text)
                return v.text();
            if (v.kind == ado::CellView::Null)
                return QStringView();
            if (v.kind == ado::CellView::Date) {
                // Dates seldom repeat but in runs (results come in date
                // order): the last one is kept; days and times repeat.
                if (!hayFecha_ || v.i != fecha_) {
                    fechaTexto_ = fechas_(v.i, [&] { return Valor(rs); });
                    fecha_ = v.i;
                    hayFecha_ = true;
                }
                return fechaTexto_;
            }
            return textos_(v, [&] { return gUtiles().SinNuloTexto(Valor(rs)); });
        }
        propio_ = gUtiles().SinNuloTexto(Valor(rs));
        return propio_;
    }
    // The value as a string with Null read as empty (ClsUtiles.SinNuloTexto);
    // a text shares the result's storage.
    QString Cadena(const ado::Recordset& rs) const { return gUtiles().SinNuloTexto(Valor(rs)); }
    // The value as a number with Null read as 0 (ClsUtiles.SinNuloNumero).
    double Numero(const ado::Recordset& rs) const
    {
        ado::CellView v;
        if (Mira(rs, v)) {
            if (v.kind == ado::CellView::Int)
                return double(v.i);
            if (v.kind == ado::CellView::Double)
                return v.d;
            if (v.kind == ado::CellView::Null)
                return 0;
            if (v.kind == ado::CellView::Bool)
                return v.i ? -1.0 : 0.0;
        }
        return gUtiles().SinNuloNumero(Valor(rs));
    }

private:
    QString nombre_;
    int col_ = -1;
    QString propio_;
    MemoPorValor<QString> textos_;
    qint64 fecha_ = 0;
    bool hayFecha_ = false;
    QStringView fechaTexto_;
    TextosFecha fechas_;
};

// What a column of a result list holds (ListaResultado::Dato).
using Dato = ListaResultado::Dato;
constexpr Dato kCantidad = Dato::Cantidad;
constexpr Dato kNumero = Dato::Numero;
constexpr Dato kImporte = Dato::Importe;
constexpr Dato kFecha = Dato::Fecha;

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
