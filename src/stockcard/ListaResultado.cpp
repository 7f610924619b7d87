/*
 * Keeps result rows for a Qt table model in packed form: the texts lie in shared chunks of UTF-16,
 * and filas_ holds one small Compacta per row that points at them. A row comes in as the open row
 * abiertaFila_, packed by sella when the next one starts, or as a FilaArmada packed at once; both
 * go through empaqueta. Added rows stay unseen until Vuelca raises visibles_, the count given to
 * the views. Reading goes through textoDe and vista, and sorting moves only the Compacta entries.
 * For a reload, PreparaCarga sets up a second list and Adopta swaps it in.
 */
#include "stockcard/ListaResultado.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ado/AdoErrors.h"
#include "platform/vb/Format.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"
#include "startup/config/Formatos.h"

ListaResultado::ListaResultado(QObject* parent) : QAbstractTableModel(parent) {}

void ListaResultado::LimpiaFilas()
{
    beginResetModel();
    // The rows' room is kept for the next fill (memory handed back to the
    // system costs more to take again than to keep), unless that was much
    // smaller than what is held.
    filas_.clear();
    colores_.clear();
    largas_.clear();
    masLargas_.clear();
    masLargasEnOrden_ = true;
    // Worked out before enUso_ is zeroed below. With 3 chunks used, up to 6 are kept and 7 or more
    // are cut to 3; an empty run counts as 1.
    const size_t usados = qMax(enUso_, size_t(1));
    if (trozos_.size() > 2 * usados)
        trozos_.recorta(usados);
    enUso_ = 0;
    usado_ = 0;
    abiertaFila_ = Fila();
    abierta_ = false;
    visibles_ = 0;
    endResetModel();
}

// Gives back the room LimpiaFilas holds on to. The swap with an empty array frees the row array,
// which clear() would leave at its capacity. After LimpiaFilas enUso_ is 0, so every chunk goes;
// without it only the chunks beyond those in use go, and the rows stay readable.
void ListaResultado::SueltaFilas(bool tambienLasFilas)
{
    if (tambienLasFilas) {
        LimpiaFilas();
        Compactas().swap(filas_);
        colores_.squeeze();
        largas_.squeeze();
    }
    trozos_.recorta(enUso_);
}

// Gives this list the columns, hiding, decimals and order of the one on screen, so that its rows
// are packed and sorted as they will be shown. LimpiaFilas has a reset pair of its own and so runs
// before this one opens; marcaOcultas needs the columns and the hiding already copied.
void ListaResultado::PreparaCarga(const ListaResultado& mostrada)
{
    LimpiaFilas();
    beginResetModel();
    columnas_ = mostrada.columnas_;
    ocultaImportes_ = mostrada.ocultaImportes_;
    decimalesCantidad_ = mostrada.decimalesCantidad_;
    ordenada_ = mostrada.ordenada_;
    columnaOrden_ = mostrada.columnaOrden_;
    orden_ = mostrada.orden_;
    marcaOcultas();
    endResetModel();
    emit ColumnasCambiadas();
}

// Exchanges contents without copying a row. Vuelca comes first because it sends its own signals
// and, in a sorted list, can be refused memory; this list is still untouched then. The members
// have to travel together, as filas_ holds positions into trozos_, colores_ and largas_: a new
// member that describes rows belongs among these swaps.
void ListaResultado::Adopta(ListaResultado& carga)
{
    carga.Vuelca();
    beginResetModel();
    carga.beginResetModel();
    columnas_.swap(carga.columnas_);
    filas_.swap(carga.filas_);
    trozos_.intercambia(carga.trozos_);
    std::swap(enUso_, carga.enUso_);
    std::swap(usado_, carga.usado_);
    colores_.swap(carga.colores_);
    largas_.swap(carga.largas_);
    std::swap(abiertaFila_, carga.abiertaFila_);
    std::swap(abierta_, carga.abierta_);
    std::swap(visibles_, carga.visibles_);
    std::swap(ordenada_, carga.ordenada_);
    std::swap(ocultaImportes_, carga.ocultaImportes_);
    ocultas_.swap(carga.ocultas_);
    std::swap(decimalesCantidad_, carga.decimalesCantidad_);
    masLargas_.swap(carga.masLargas_);
    std::swap(masLargasEnOrden_, carga.masLargasEnOrden_);
    std::swap(columnaOrden_, carga.columnaOrden_);
    std::swap(orden_, carga.orden_);
    carga.endResetModel();
    endResetModel();
    emit ColumnasCambiadas();
    // The rows this list had are let go, their array too: a list shown keeps
    // no second list's room between runs.
    carga.LimpiaFilas();
    Compactas().swap(carga.filas_);
}

void ListaResultado::ReservaFilas(qsizetype filas)
{
    if (filas > 0)
        ado::sinMemoriaFalla([&] { filas_.reserve(size_t(filas)); });
}

// The pointer's place is reserved first, so that push_back cannot fail and lose a chunk just
// taken. The first kDelMonticulo chunks come from new[], later ones from bloques_.
void ListaResultado::Trozos::agrega()
{
    p_.reserve(p_.size() + 1);
    p_.push_back(p_.size() < kDelMonticulo ? new char16_t[size_t(kTrozo)] : static_cast<char16_t*>(bloques_.toma()));
}

void ListaResultado::Trozos::recorta(size_t n)
{
    while (p_.size() > n) {
        // The last chunk's index is size() - 1, so this is the same split agrega made: each chunk
        // goes back to where it came from.
        if (p_.size() > kDelMonticulo)
            bloques_.devuelve(p_.back());
        else
            delete[] p_.back();
        p_.pop_back();
    }
}

// Finds room for a row of at most kTrozo units and returns its position: the chunk number above
// kBitsTrozo bits, the offset below. A row is not split between chunks; what is left of the old
// chunk stays unused. The room is not claimed here: usado_ moves on in empaqueta once the row is
// written.
quint32 ListaResultado::reserva(qsizetype largo)
{
    if (enUso_ == 0 || usado_ + largo > kTrozo) {
        // Chunks kept from an earlier fill are used again before a new one is taken. enUso_ is
        // raised only after agrega has succeeded.
        if (enUso_ == trozos_.size())
            trozos_.agrega();
        ++enUso_;
        usado_ = 0;
    }
    return quint32(enUso_ - 1) << kBitsTrozo | quint32(usado_);
}

// Packs one row: dados[0] is its key and dados[1] to dados[n - 1] the texts of columns 0 to n - 2,
// hence the shifts by one below. colores and the bits of negritas count from column 0.
void ListaResultado::empaqueta(const QStringView* dados, int n, quint64 negritas, const qint32* colores, int nColores)
{
    // Amounts the user may not see are not kept.
    QVarLengthArray<QStringView, 32> sinOcultas;
    const QStringView* textos = dados;
    if (!ocultas_.isEmpty()) {
        sinOcultas.append(dados, n);
        // The blank is what gets packed, so these cells stay empty even if amounts are shown
        // later, until the rows are filled again.
        for (int col = 0; col < ocultas_.size() && col + 1 < n; ++col)
            if (ocultas_.at(col))
                sinOcultas[col + 1] = QStringView();
        textos = sinOcultas.constData();
    }
    // Key "K1" with texts "ab", "" and "xyz" has n = 4 and seven letters, so largo is 11. The ends
    // stored are 2, 4, 4 and 7.
    qsizetype largo = n;   // the ends, then the texts
    for (int i = 0; i < n; ++i)
        largo += textos[i].size();
    // Too long for a chunk: kept whole aside.
    const bool aparte = largo > kTrozo || n - 1 > kMaxTextos;

    // The room the row takes is taken first, the arrays grown as they
    // would grow: memory refused there leaves the list as it was.
    Compacta c;
    c.negritas = negritas;
    Fila larga;
    const auto crece = [](auto& arreglo, qsizetype falta) {
        // Doubling keeps an array from being moved for each row added: 100 places all taken become
        // 200, not 101.
        if (qsizetype(arreglo.capacity()) - qsizetype(arreglo.size()) < falta)
            arreglo.reserve(std::max(qsizetype(arreglo.size()) + falta, qsizetype(arreglo.capacity()) * 2));
    };
    ado::sinMemoriaFalla([&] {
        if (masLargas_.size() < n - 1)
            masLargas_.resize(n - 1);
        crece(filas_, 1);
        if (nColores > 0)
            crece(colores_, nColores + 1);
        if (aparte) {
            larga.clave = textos[0].toString();
            for (int i = 1; i < n; ++i)
                larga.textos.append(textos[i].toString());
            crece(largas_, 1);
        } else {
            c.inicio = reserva(largo);
        }
    });

    // Nothing below takes memory.
    if (nColores > 0) {
        // The row's colours are stored as their count followed by the values, and c.colores points
        // at the count: two colours take three places.
        c.colores = qint32(colores_.size());
        colores_.append(nColores);
        for (int i = 0; i < nColores; ++i)
            colores_.append(colores[i]);
    }
    const qint32 fila = qint32(filas_.size());
    if (aparte) {
        // For a row kept aside inicio is an index into largas_, not a chunk position; the kLarga
        // bit in textos tells the two apart.
        c.inicio = quint32(largas_.size());
        c.textos = quint16(kLarga | qMin(n - 1, kMaxTextos));
        largas_.append(std::move(larga));
    } else {
        c.textos = quint16(n - 1);
        // en gives a read-only pointer, but this room was just reserved for the row and nothing
        // else reads it yet.
        char16_t* fines = const_cast<char16_t*>(en(c.inicio));
        char16_t* destino = fines + n;
        char16_t fin = 0;
        for (int i = 0; i < n; ++i) {
            if (!textos[i].isEmpty())
                std::memcpy(destino + fin, textos[i].utf16(), size_t(textos[i].size()) * sizeof(char16_t));
            // Ends are counted from the start of the texts, not from the table of ends, so an
            // empty text repeats the end before it.
            fin = char16_t(fin + textos[i].size());
            fines[i] = fin;
        }
        usado_ += largo;
    }
    filas_.push_back(c);
    // The longest texts of each column, for fitting the columns.
    for (int i = 1; i < n; ++i) {
        const qint32 largoTexto = qint32(textos[i].size());
        MasLargas& m = masLargas_[i - 1];
        // The mask has 64 bits, so columns from 64 on are not bold; the test comes before the
        // shift because shifting by 64 or more is undefined.
        const bool negrita = i - 1 < 64 && (negritas >> (i - 1)) & 1;
        // Most texts are no longer than the shortest kept: nothing to do.
        if (largoTexto > 0 && (negrita || m.filas.size() < kLargasGuardadas || largoTexto > m.filas.last().first))
            m.ofrece(fila, largoTexto, negrita, kLargasGuardadas);
    }
}

// Packs the open row, if there is one. It runs before another row is added, which keeps the rows
// in the order they were filled. The open row is emptied only after empaqueta returns: if memory
// is refused there, it stays open with its contents.
void ListaResultado::sella()
{
    if (!abierta_)
        return;
    const Fila& f = abiertaFila_;
    QVarLengthArray<QStringView, 32> textos;
    textos.append(f.clave);
    for (const QString& t : f.textos)
        textos.append(t);
    empaqueta(textos.constData(), int(textos.size()), f.negritas, f.colores.constData(), int(f.colores.size()));
    abiertaFila_ = Fila();
    abierta_ = false;
}

// Text i of a packed row, 0 being the key and i - 1 the column. The view points at the stored
// letters, so it must not outlive the rows. Text i runs from the end of text i - 1 to its own end:
// with ends 2, 4, 4 and 7, text 2 is empty and text 3 covers 4 to 7.
QStringView ListaResultado::vista(const Compacta& f, int i) const
{
    if (f.textos & kLarga) {
        const Fila& l = largas_.at(f.inicio);
        return i == 0 ? QStringView(l.clave) : i - 1 < l.textos.size() ? QStringView(l.textos.at(i - 1)) : QStringView();
    }
    const char16_t* fines = en(f.inicio);
    const char16_t* textos = fines + f.textos + 1;
    const char16_t desde = i == 0 ? 0 : fines[i - 1];
    return QStringView(textos + desde, fines[i] - desde);
}

// The hidden test comes first, so amounts packed before hiding was turned on are not read either.
// Row filas_.size() is the open row while there is one. A column beyond the row's own texts reads
// as empty.
QStringView ListaResultado::textoDe(int r, int c) const
{
    if (ColumnaOculta(c))
        return QStringView();
    if (r == qsizetype(filas_.size()) && abierta_)
        return c >= 0 && c < abiertaFila_.textos.size() ? QStringView(abiertaFila_.textos.at(c)) : QStringView();
    const Compacta& f = filas_.at(r);
    // For a row kept aside f.textos includes the kLarga bit, so there it is vista that checks the
    // column against the real number of texts.
    return c >= 0 && c < f.textos ? vista(f, c + 1) : QStringView();
}

// A copy of the row, put together from its packed parts; changing it does not change the list.
ListaResultado::Fila ListaResultado::fila(int r) const
{
    if (r == qsizetype(filas_.size()) && abierta_) {
        Fila f = abiertaFila_;
        for (int c = 0; c < ocultas_.size() && c < f.textos.size(); ++c)
            if (ocultas_.at(c))
                f.textos[c].clear();
        return f;
    }
    const Compacta& c = filas_.at(r);
    if (c.textos & kLarga) {
        Fila f = largas_.at(c.inicio);
        // empaqueta stores only the key and the texts in largas_; bold marks and colours stay with
        // the Compacta and are added here.
        f.negritas = c.negritas;
        if (c.colores >= 0)
            f.colores = colores_.mid(c.colores + 1, colores_.at(c.colores));
        return f;
    }
    Fila f;
    f.clave = vista(c, 0).toString();
    f.textos.reserve(c.textos);
    for (int i = 1; i <= c.textos; ++i)
        f.textos.append(vista(c, i).toString());
    f.negritas = c.negritas;
    if (c.colores >= 0)
        f.colores = colores_.mid(c.colores + 1, colores_.at(c.colores));
    return f;
}

// Chunks in use count whole, even if partly filled; chunks held only for the next fill are left
// out. Text capacity is doubled because a letter takes two bytes.
qsizetype ListaResultado::BytesFilas() const
{
    qsizetype b = qsizetype(filas_.capacity() * sizeof(Compacta)) + colores_.capacity() * qsizetype(sizeof(qint32))
                  + qsizetype(trozos_.capacity() * sizeof(trozos_[0])) + qsizetype(enUso_) * kTrozo * qsizetype(sizeof(char16_t));
    for (const Fila& f : largas_) {
        b += qsizetype(sizeof(Fila)) + 2 * f.clave.capacity();
        for (const QString& t : f.textos)
            b += qsizetype(sizeof(QString)) + 2 * t.capacity();
    }
    return b;
}

// Keeps the rows of the tope longest texts, longest first, with equal lengths in the order
// offered. tope must be at least 1, as the last entry is read once the list is full.
void ListaResultado::MasLargas::ofrece(qint32 r, qint32 largo, bool negrita, int tope)
{
    // A bold text of fewer letters can be wider: the longest bold one apart.
    if (negrita && largo > largoNegrita) {
        largoNegrita = largo;
        filaNegrita = r;
    }
    // With tope 4 and lengths 9, 7, 7, 4 kept, another 4 is turned away, while a 7 pushes the 4
    // out and goes after the other sevens.
    if (filas.size() == tope && largo <= filas.last().first)
        return;
    if (filas.size() == tope)
        filas.removeLast();
    // After those as long or longer (they came first).
    auto it = std::upper_bound(filas.begin(), filas.end(), largo,
                               [](qint32 l, const std::pair<qint32, qint32>& k) { return l > k.first; });
    filas.insert(it, {largo, r});
}

// The longest bold row is added only if it is not among the others, so the result can have one row
// more than the limit.
QVector<int> ListaResultado::MasLargas::resultado() const
{
    QVector<int> r;
    r.reserve(filas.size() + 1);
    for (const auto& k : filas)
        r.append(k.second);
    if (filaNegrita >= 0 && !r.contains(filaNegrita))
        r.append(filaNegrita);
    return r;
}

QVector<int> ListaResultado::FilasMasLargas(int c, int n) const
{
    if (n <= 0 || c < 0 || ColumnaOculta(c))
        return {};
    // Every packed row shown, in the order the rows were packed: what was
    // kept while packing them is what reading them would find.
    if (!masLargasEnOrden_ || n > kLargasGuardadas || visibles_ < qsizetype(filas_.size()))
        return filasMasLargasLeyendo(c, n);
    MasLargas m;
    if (c < masLargas_.size()) {
        m = masLargas_.at(c);
        // The list runs from longest to shortest, so cutting its tail leaves the n longest.
        m.filas.resize(qMin(qsizetype(n), m.filas.size()));
    }
    // The row being filled, shown after the packed ones.
    if (visibles_ > qsizetype(filas_.size())) {
        const qint32 r = qint32(filas_.size());
        if (const qint32 largo = qint32(textoDe(r, c).size()))
            m.ofrece(r, largo, EsNegrita(r, c), n);
    }
    return m.resultado();
}

// Reads every visible row. It is needed once sorting has moved the rows, when more rows are asked
// for than were kept, or while some packed rows are still unseen, since the kept lists count those
// as well.
QVector<int> ListaResultado::filasMasLargasLeyendo(int c, int n) const
{
    MasLargas m;
    for (int r = 0; r < visibles_; ++r)
        if (const qint32 largo = qint32(textoDe(r, c).size()))
            m.ofrece(r, largo, EsNegrita(r, c), n);
    return m.resultado();
}

void ListaResultado::LimpiaColumnas()
{
    beginResetModel();
    columnas_.clear();
    marcaOcultas();
    endResetModel();
    emit ColumnasCambiadas();
}

// The hidden marks are renewed before endInsertColumns, so a view that reads the new column at
// that signal already gets it blank if it is a hidden amount.
void ListaResultado::AgregaColumna(const QString& titulo, int letras, Qt::Alignment alineacion, Dato dato)
{
    const int c = int(columnas_.size());
    beginInsertColumns(QModelIndex(), c, c);
    columnas_.append(Columna{titulo, letras, alineacion, dato});
    marcaOcultas();
    endInsertColumns();
    emit ColumnasCambiadas();
}

// Has to run after each change to columnas_ or ocultaImportes_. With nothing to hide ocultas_
// stays empty, which lets empaqueta skip copying its views.
void ListaResultado::marcaOcultas()
{
    ocultas_.clear();
    if (!ocultaImportes_)
        return;
    for (int c = 0; c < columnas_.size(); ++c)
        if (columnas_.at(c).dato == Dato::Importe) {
            ocultas_.resize(columnas_.size(), false);
            ocultas_[c] = true;
        }
}

void ListaResultado::setOcultaImportes(bool oculta)
{
    if (oculta == ocultaImportes_)
        return;
    beginResetModel();
    ocultaImportes_ = oculta;
    marcaOcultas();
    endResetModel();
    emit ColumnasCambiadas();
}

void ListaResultado::setDecimalesCantidad(int decimales)
{
    if (decimales == decimalesCantidad_)
        return;
    // The decimals are applied in data() and the stored texts do not change, so a dataChanged over
    // the visible cells is enough and no reset is needed.
    decimalesCantidad_ = decimales;
    if (visibles_ > 0 && !columnas_.isEmpty())
        emit dataChanged(index(0, 0), index(qMax(0, visibles_ - 1), qMax(0, int(columnas_.size()) - 1)));
}

Qt::Alignment ListaResultado::Alineacion(int c) const
{
    if (c < 0 || c >= columnas_.size())
        return Qt::AlignLeft;
    const Columna& col = columnas_.at(c);
    // Numbers, quantities and amounts go to the right whatever alignment the column was given;
    // only texts and dates follow it.
    return col.dato == Dato::Texto || col.dato == Dato::Fecha ? col.alineacion : Qt::Alignment(Qt::AlignRight);
}

// The decimals a column is shown with, -1 meaning the text is left as written. c must be an
// existing column: data() checks that before calling.
int ListaResultado::decimalesDe(int c) const
{
    switch (columnas_.at(c).dato) {
    case Dato::Texto:
    case Dato::Fecha:
        return -1;
    case Dato::Cantidad:
        return decimalesCantidad_;
    case Dato::Numero:
    case Dato::Importe:
        return 2;
    }
    return -1;
}

namespace {

// A plain number in the regional form: a sign, digits, group separators
// before the one decimal separator. Its count of decimals and whether it has
// group separators come back.
bool numeroSimple(QStringView t, int& decimalesTexto, bool& grupos)
{
    if (t.isEmpty())
        return false;
    const vb::Locale& regional = vb::Locale::current();
    int i = (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) ? 1 : 0;
    int digitos = 0;
    // -1 means no decimal separator seen yet; the separator makes it 0 and each later digit adds
    // one. With a decimal comma and grouping points, "-1.234,50" ends with 2 decimals and groups
    // found, while "1,2,3" fails at its second comma.
    decimalesTexto = -1;
    grupos = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch.isDigit()) {
            ++digitos;
            if (decimalesTexto >= 0)
                ++decimalesTexto;
        } else if (ch == regional.decimal && decimalesTexto < 0) {
            decimalesTexto = 0;
        } else if (ch == regional.grouping && decimalesTexto < 0 && digitos > 0) {
            grupos = true;
        } else {
            return false;
        }
    }
    // A whole number such as "12" still has -1 here and is reported with 0 decimals.
    decimalesTexto = qMax(0, decimalesTexto);
    // A sign or a separator without digits is not a number.
    return digitos > 0;
}

} // namespace

// Returns false for a cell without a usable value, which preparaOrden then sorts apart from the
// others.
bool ListaResultado::ValorDeCelda::operator()(QStringView texto, double& valor)
{
    const QStringView t = texto.trimmed();
    if (t.isEmpty())
        return false;
    if (dato_ != Dato::Fecha) {
        // A number in the regional form, read from its digits.
        int decimales = 0;
        bool grupos = false;
        if (!numeroSimple(t, decimales, grupos))
            return false;
        const vb::Locale& regional = vb::Locale::current();
        QByteArray b;
        b.reserve(t.size());
        for (const QChar ch : t) {
            if (ch == regional.grouping || ch == QLatin1Char('+'))
                continue;
            b.append(ch == regional.decimal ? '.' : char(ch.unicode()));
        }
        bool ok = false;
        valor = b.toDouble(&ok);
        return ok;
    }
    // A date (and its time) as the runtime reads it; each text once.
    const auto visto = fechas_.constFind(t.toString());   // QHash has no lookup by view
    if (visto != fechas_.cend()) {
        valor = *visto;
        return !std::isnan(valor);
    }
    // NaN stands for "not a date" and is stored as well, so a text that cannot be read is not
    // tried again for each row that repeats it.
    double serie = std::numeric_limits<double>::quiet_NaN();
    const QString clave = t.toString();
    try {
        if (vb::IsDate(clave))
            serie = vb::dateToSerial(vb::CDate(clave));
    } catch (const vb::VbError&) {
    }
    fechas_.insert(clave, serie);
    valor = serie;
    return !std::isnan(serie);
}

bool ListaResultado::EsNumero(const QString& texto)
{
    int decimales = 0;
    bool grupos = false;
    return numeroSimple(QStringView(texto).trimmed(), decimales, grupos);
}

QString ListaResultado::ConEscala(const QString& texto, int decimales, bool agrupa)
{
    if (decimales < 0)
        return texto;
    const QStringView t = QStringView(texto).trimmed();
    int decimalesTexto = 0;
    bool grupos = false;
    // Only a plain number is written anew.
    if (!numeroSimple(t, decimalesTexto, grupos))
        return texto;
    // Nothing to rewrite: the decimals match and no grouping is lacking. A text that already has
    // groups keeps them below even when agrupa is false.
    if (decimalesTexto == decimales && (grupos || !agrupa))
        return t.toString();
    return FmtMoneda(t.toString(), decimales == 0 ? QVariant(int(kDecimalesNinguno)) : QVariant(decimales),
                     grupos || agrupa, 0);
}

// Opens a new row and returns it for SubItem and Color to fill. The reference is to the one open
// row, so it serves only until the next row is added or the list is cleared: sella empties that
// same object.
ListaResultado::Fila& ListaResultado::AgregaFila(const QString& clave, const QString& texto)
{
    sella();
    ado::sinMemoriaFalla([&] {
        abiertaFila_ = Fila();
        abiertaFila_.clave = clave;
        // Room for a text per column: the sub-items fill it without growing it.
        abiertaFila_.textos.reserve(qMax(qsizetype(1), columnas_.size()));
        abiertaFila_.textos.append(texto);
    });
    abierta_ = true;
    return abiertaFila_;
}

// Packs the finished row at once, after the open one so that the order holds. The letters are
// copied on the way, so the caller can reuse the same FilaArmada for the next row.
void ListaResultado::AgregaFila(const FilaArmada& fila)
{
    sella();
    QVarLengthArray<QStringView, 32> textos;
    textos.append(QStringView(fila.clave_.constData(), fila.clave_.size()));
    for (const FilaArmada::Celda& k : fila.celdas_)
        textos.append(k.desde < 0 ? QStringView() : QStringView(fila.texto_.constData() + k.desde, k.largo));
    empaqueta(textos.constData(), int(textos.size()), fila.negritas_, fila.colores_.constData(),
              int(fila.colores_.size()));
}

void ListaResultado::SubItem(Fila& fila, int i, const QString& texto)
{
    ado::sinMemoriaFalla([&] {
        // Columns skipped over become empty texts: setting column 3 of a row with one text appends
        // three, and the last of them takes the text.
        while (fila.textos.size() <= i)
            fila.textos.append(QString());
    });
    fila.textos[i] = texto;
}

void ListaResultado::Color(Fila& fila, int i, qint32 color)
{
    if (i < 0)
        return;
    ado::sinMemoriaFalla([&] {
        // -1 marks the columns in between as having no colour of their own.
        while (fila.colores.size() <= i)
            fila.colores.append(-1);
    });
    fila.colores[i] = color;
}

qint32 ListaResultado::ColorTexto(int r, int c) const
{
    if (r == qsizetype(filas_.size()) && abierta_)
        return c >= 0 && c < abiertaFila_.colores.size() ? abiertaFila_.colores.at(c) : -1;
    const qint32 k = filas_.at(r).colores;
    if (k < 0)
        return -1;
    // Place k holds the number of colours and column c's colour is at k + 1 + c. Columns past that
    // number have none.
    return c >= 0 && c < colores_.at(k) ? colores_.at(k + 1 + c) : -1;
}

// ---- FilaArmada --------------------------------------------------------------------

void ListaResultado::FilaArmada::Empieza()
{
    // Needed before each row built with the same object: cells, colours and bold marks left from
    // the row before would otherwise show up in the new one.
    texto_.clear();
    clave_.clear();
    celdas_.clear();
    colores_.clear();
    negritas_ = 0;
}

namespace {

// The decimal digits of `numero`, a sign first when negative.
template <typename Texto>
void AgregaEntero(Texto& destino, qint64 numero)
{
    char16_t cifras[24];
    int n = 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart. The loop runs at
    // least once, so 0 gives "0"; it yields the last digit first, hence the backward copy at the
    // end.
    quint64 m = numero < 0 ? quint64(0) - quint64(numero) : quint64(numero);
    do {
        cifras[n++] = char16_t(u'0' + m % 10);
        m /= 10;
    } while (m);
    if (numero < 0)
        destino.append(char16_t(u'-'));
    while (n)
        destino.append(cifras[--n]);
}

} // namespace

// Number first, then the suffix: 12 and "R" make "12R". The overload below puts its prefix first
// and makes "R12".
void ListaResultado::FilaArmada::Clave(qint64 numero, QStringView sufijo)
{
    clave_.clear();
    AgregaEntero(clave_, numero);
    clave_.append(sufijo.utf16(), sufijo.size());
}

void ListaResultado::FilaArmada::Clave(QStringView prefijo, qint64 numero)
{
    clave_.clear();
    clave_.append(prefijo.utf16(), prefijo.size());
    AgregaEntero(clave_, numero);
}

void ListaResultado::FilaArmada::Clave(QStringView clave)
{
    clave_.clear();
    clave_.append(clave.utf16(), clave.size());
}

ListaResultado::FilaArmada::Celda& ListaResultado::FilaArmada::celda(int i)
{
    while (celdas_.size() <= i)
        celdas_.append(Celda());
    return celdas_[i];
}

void ListaResultado::FilaArmada::Pone(int i, QStringView texto)
{
    if (i < 0)
        return;
    Celda& k = celda(i);
    // An offset is kept, not a view, because texto_ may move as it grows. Setting a cell again
    // points it at the new text; the old letters stay in texto_ but are not packed.
    k.desde = qint32(texto_.size());
    k.largo = qint32(texto.size());
    texto_.append(texto.utf16(), texto.size());
}

// The parts are laid one after another and become a single text, without building a QString to
// join them.
void ListaResultado::FilaArmada::Pone(int i, std::initializer_list<QStringView> partes)
{
    if (i < 0)
        return;
    Celda& k = celda(i);
    k.desde = qint32(texto_.size());
    for (QStringView p : partes)
        texto_.append(p.utf16(), p.size());
    k.largo = qint32(texto_.size()) - k.desde;
}

void ListaResultado::FilaArmada::Color(int i, qint32 color)
{
    if (i < 0)
        return;
    while (colores_.size() <= i)
        colores_.append(-1);
    colores_[i] = color;
}

// ---- the model ------------------------------------------------------------------------

void ListaResultado::Vuelca()
{
    // Besides saving work, this keeps the insert below from announcing an empty range.
    if (CantidadFilas() == visibles_)
        return;
    if (ordenada_) {
        // The order is worked out before the views hear of anything: where
        // its memory is refused the new rows wait, unseen, and the views
        // keep what they showed.
        sella();
        Posiciones orden = preparaOrden(CantidadFilas());
        beginResetModel();
        visibles_ = CantidadFilas();
        aplicaOrden(orden);
        endResetModel();
        return;
    }
    // Without an order new rows only go at the end, and the open one may be shown while it is
    // being filled. The last index is inclusive: 40 rows shown and 43 held announce 40 to 42.
    beginInsertRows(QModelIndex(), visibles_, CantidadFilas() - 1);
    visibles_ = CantidadFilas();
    endInsertRows();
}

QString ListaResultado::Texto(int r, int c) const
{
    return textoDe(r, c).toString();
}

bool ListaResultado::EsNegrita(int r, int c) const
{
    const quint64 negritas = r == qsizetype(filas_.size()) && abierta_ ? abiertaFila_.negritas : filas_.at(r).negritas;
    return c >= 0 && c < 64 && (negritas >> c) & 1;
}

// The part of a sort that asks for memory, done without changing the list, so that callers can run
// it before they tell the views. An empty result leaves the work to aplicaOrden, which compares
// the texts directly; a column outside the list is treated as text too.
ListaResultado::Posiciones ListaResultado::preparaOrden(int visibles) const
{
    // The open row (still being filled) keeps its place until it is packed.
    const int n = qMin(visibles, int(filas_.size()));
    const int c = columnaOrden_;
    const Dato dato = c >= 0 && c < columnas_.size() ? columnas_.at(c).dato : Dato::Texto;
    Posiciones orden;
    if (dato == Dato::Texto || n <= 1)
        return orden;   // texts are ordered where they lie
    // Numbers and dates: each row's value read once from its text. The
    // places are asked of the machine's limits whatever their size.
    ado::sinMemoriaFalla([&] {
        vb::limites::exigeMargen(size_t(n) * sizeof(Posicion));
        orden.resize(size_t(n));
        ValorDeCelda valorDe(dato);
        for (int r = 0; r < n; ++r) {
            const Compacta& f = filas_.at(size_t(r));
            const QStringView t = c < f.textos ? vista(f, c + 1) : QStringView();
            double v = 0;
            const bool hay = valorDe(t, v);
            orden[size_t(r)] = Posicion{hay, v, r};
        }
    });
    const bool asc = orden_ == Qt::AscendingOrder;
    // A cell without one first; rows of equal values keep their order.
    std::stable_sort(orden.begin(), orden.end(), [asc](const Posicion& a, const Posicion& b) {
        // Descending is the mirror image: cells without a value go last.
        if (a.hay != b.hay)
            return asc ? !a.hay : a.hay;
        return asc ? a.valor < b.valor : a.valor > b.valor;
    });
    return orden;
}

void ListaResultado::aplicaOrden(Posiciones& orden)
{
    // masLargas_ holds row numbers from the packing order, which stop matching once rows move.
    // FilasMasLargas reads the rows instead until LimpiaFilas sets this again.
    masLargasEnOrden_ = false;
    const int n = qMin(visibles_, int(filas_.size()));
    if (orden.empty()) {
        const int c = columnaOrden_;
        const bool asc = orden_ == Qt::AscendingOrder;
        // Only the Compacta entries move; the letters stay in their chunks. std::stable_sort
        // manages with less speed when it gets no extra memory, and rows with equal texts keep
        // their order.
        std::stable_sort(filas_.begin(), filas_.begin() + n, [this, c, asc](const Compacta& a, const Compacta& b) {
            const QStringView ta = c >= 0 && c < a.textos ? vista(a, c + 1) : QStringView();
            const QStringView tb = c >= 0 && c < b.textos ? vista(b, c + 1) : QStringView();
            const int k = ta.compare(tb, Qt::CaseInsensitive);
            return asc ? k < 0 : k > 0;
        });
        return;
    }
    // Row i takes the row that was at orden[i].fila: each cycle of places
    // is followed once, in place (no second array of rows).
    for (size_t i = 0; i < orden.size(); ++i) {
        if (orden[i].fila < 0 || size_t(orden[i].fila) == i)
            continue;
        // With places 2, 0, 1: row 0 is set aside, row 2 goes to 0, row 1 goes to 2, and the row
        // set aside goes to 1. Each place is marked -1 as it is used, so the outer loop does not
        // follow the cycle again.
        const Compacta primera = filas_[i];
        size_t j = i;
        for (;;) {
            const size_t k = size_t(orden[j].fila);
            orden[j].fila = -1;
            if (k == i) {
                filas_[j] = primera;
                break;
            }
            filas_[j] = filas_[k];
            j = k;
        }
    }
}

// Sorts the visible rows and remembers the order for later calls of Vuelca. Returns false if
// refused, with the error in rechazo when one is given. A negative column, which Qt uses for "no
// sorting", leaves everything as it is.
bool ListaResultado::sort(int column, Qt::SortOrder order, vb::VbError* rechazo)
{
    if (column < 0)
        return true;
    const bool antes = ordenada_;
    const int columnaAntes = columnaOrden_;
    const Qt::SortOrder ordenAntes = orden_;
    try {
        // The last row filled is on screen like the others: it is packed
        // first so that it takes its place in the order. A click reaches
        // here only between rows, so that row is complete.
        if (abierta_ && visibles_ > qsizetype(filas_.size()))
            sella();
        // Set before preparaOrden, which reads the column and the direction from these members;
        // the catch below puts them back.
        ordenada_ = true;
        columnaOrden_ = column;
        orden_ = order;
        Posiciones orden = preparaOrden(visibles_);
        // Sent only after preparaOrden has its memory, so that a refusal there does not leave the
        // views waiting for layoutChanged.
        emit layoutAboutToBeChanged();
        aplicaOrden(orden);
        emit layoutChanged();
        return true;
    } catch (const vb::VbError& e) {
        // The rows keep the order they had.
        ordenada_ = antes;
        columnaOrden_ = columnaAntes;
        orden_ = ordenAntes;
        if (rechazo)
            *rechazo = e;
        return false;
    }
}

// The form Qt's views call. It cannot return a result, so a refusal is kept for TomaRechazoDeOrden
// to hand over.
void ListaResultado::sort(int column, Qt::SortOrder order)
{
    vb::VbError rechazo;
    if (!sort(column, order, &rechazo))
        rechazoDeOrden_ = rechazo;
}

std::optional<vb::VbError> ListaResultado::TomaRechazoDeOrden()
{
    std::optional<vb::VbError> r = std::move(rechazoDeOrden_);
    // An optional that was moved from still counts as holding a value; without the reset the same
    // refusal would be handed out again.
    rechazoDeOrden_.reset();
    return r;
}

int ListaResultado::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : visibles_;
}

int ListaResultado::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnas_.size());
}

QVariant ListaResultado::data(const QModelIndex& index, int role) const
{
    // Rows added but not yet announced by Vuelca are not given to the views.
    if (!index.isValid() || index.row() >= visibles_)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString texto = Texto(index.row(), index.column());
        const int c = index.column();
        const int decimales = c < columnas_.size() ? decimalesDe(c) : -1;
        // One form for every amount: two decimals and its thousands grouped,
        // however the step wrote it.
        const bool importe = decimales >= 0
                             && (columnas_.at(c).dato == Dato::Numero || columnas_.at(c).dato == Dato::Importe);
        return decimales < 0 ? texto : ConEscala(texto, decimales, importe);
    }
    case Qt::EditRole:
        // The text as the step wrote it: the exact value of a number.
        return Texto(index.row(), index.column());
    case Qt::FontRole:
        if (EsNegrita(index.row(), index.column())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::ForegroundRole: {
        const qint32 color = ColorTexto(index.row(), index.column());
        if (color < 0)
            return QVariant();
        // The colour is blue-green-red with red in the lowest byte: 255 is pure red.
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    case Qt::TextAlignmentRole:
        if (index.column() < columnas_.size())
            return int(Alineacion(index.column()) | Qt::AlignVCenter);
        return QVariant();
    case RolClave:
        // The open row has no Compacta yet, so its key is read from the row itself.
        if (index.row() == qsizetype(filas_.size()) && abierta_)
            return abiertaFila_.clave;
        return vista(filas_.at(index.row()), 0).toString();
    default:
        return QVariant();
    }
}

QVariant ListaResultado::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnas_.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return columnas_.at(section).titulo;
    if (role == RolLetras)
        return columnas_.at(section).letras;
    if (role == Qt::TextAlignmentRole)
        return int(Alineacion(section) | Qt::AlignVCenter);
    return QVariant();
}
