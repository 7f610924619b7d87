#include "stockcard/GrillaResultado.h"

#include "platform/ado/AdoErrors.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/VbError.h"

namespace {
const GrillaResultado::Celda kVacia;

// What `filas` rows of `columnas` cells take, here and in the grid the form
// copies them into: asked of the machine's limits as the grid grows, so
// that a grid too large for them is refused in the step that makes it.
std::size_t bytesDeCeldas(qsizetype filas, qsizetype columnas)
{
    return std::size_t(filas) * (sizeof(QVector<GrillaResultado::Celda>) + std::size_t(columnas) * 2
                                                                             * sizeof(GrillaResultado::Celda));
}
} // namespace

void GrillaResultado::Limpia()
{
    // Every row one and the same empty row, each made its own only when a
    // cell of it is written: a grid whose cells are held elsewhere too (the
    // card's, while a run fills its own copy) is not copied cell by cell
    // only to be emptied.
    celdas_ = QVector<QVector<Celda>>(celdas_.size(), QVector<Celda>(columnas_));
    cantidades_.clear();
}

void GrillaResultado::setCantidad(int columna)
{
    if (columna < 0)
        return;
    if (cantidades_.size() <= columna)
        cantidades_.resize(columna + 1, false);
    cantidades_[columna] = true;
}

void GrillaResultado::setFilas(int n)
{
    if (n < 0)
        n = 0;
    // Every row has a cell per column: only the rows added get theirs.
    const qsizetype antes = celdas_.size();
    if (n <= antes) {
        celdas_.resize(n);
        return;
    }
    ado::sinMemoriaFalla([&] {
        vb::limites::exigeMargen(bytesDeCeldas(n - antes, columnas_));
        try {
            celdas_.resize(n);
            for (qsizetype r = antes; r < n; ++r)
                celdas_[r].resize(columnas_);
        } catch (...) {
            celdas_.resize(antes);
            throw;
        }
    });
}

void GrillaResultado::setColumnas(int n)
{
    if (n < 0)
        n = 0;
    if (n > columnas_) {
        // The cells of every row first, each row back as it was where they
        // are refused.
        ado::sinMemoriaFalla([&] {
            vb::limites::exigeMargen(bytesDeCeldas(celdas_.size(), n - columnas_) + 2 * sizeof(int) * std::size_t(n));
            qsizetype r = 0;
            try {
                anchos_.reserve(n);
                alineaciones_.reserve(n);
                for (; r < celdas_.size(); ++r)
                    celdas_[r].resize(n);
            } catch (...) {
                while (r-- > 0)
                    celdas_[r].resize(columnas_);
                throw;
            }
        });
    } else {
        for (auto& fila : celdas_)
            fila.resize(n);
    }
    columnas_ = n;
    anchos_.resize(n, -1);
    alineaciones_.resize(n, -1);
}

QString GrillaResultado::Texto(int fila, int columna) const
{
    return celda(fila, columna).texto;
}

const GrillaResultado::Celda& GrillaResultado::celda(int fila, int columna) const
{
    if (fila < 0 || fila >= celdas_.size() || columna < 0 || columna >= columnas_)
        return kVacia;
    return celdas_.at(fila).at(columna);
}

GrillaResultado::Celda& GrillaResultado::escribible(int fila, int columna)
{
    if (fila < 0 || fila >= celdas_.size() || columna < 0 || columna >= columnas_)
        throw vb::VbError(381, QStringLiteral("Subíndice fuera del intervalo"));
    return celdas_[fila][columna];
}

void GrillaResultado::setTexto(int fila, int columna, const QString& texto)
{
    escribible(fila, columna).texto = texto;
}

void GrillaResultado::Resalta(int fila, int columna, qint32 fondo)
{
    Celda& c = escribible(fila, columna);
    c.negrita = true;
    c.fondo = fondo;
}

int GrillaResultado::AnchoColumna(int columna) const
{
    return columna >= 0 && columna < anchos_.size() ? anchos_.at(columna) : -1;
}

void GrillaResultado::setAnchoColumna(int columna, int twips)
{
    if (columna >= 0 && columna < anchos_.size())
        anchos_[columna] = twips;
}

int GrillaResultado::AlineacionColumna(int columna) const
{
    return columna >= 0 && columna < alineaciones_.size() ? alineaciones_.at(columna) : -1;
}

void GrillaResultado::setAlineacionColumna(int columna, int alineacion)
{
    if (columna >= 0 && columna < alineaciones_.size())
        alineaciones_[columna] = alineacion;
}
