#include "printing/vouchers/CopiaAparte.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "data/DB_Dll.h"
#include "platform/ado/FaultPlan.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"
#include "printing/vouchers/RenglonesEscritos.h"

namespace impresion {

using aparte::crudo;
using aparte::nombre;

namespace {

// Rows per statement of the copy's inserts: a stretch the shop refuses is
// written again in halves, so this bounds what a refused row costs while the
// shop is held.
constexpr int kFilasPorTramo = 2048;
// The savepoint each of those statements runs under.
const QString kTramo = QStringLiteral("kelo_aparte_tramo");

QString temp(const QString& tabla)
{
    return QStringLiteral("temp.") + nombre(tabla);
}

// A failure of the copy as a whole, which no row of it could be left out
// of: the shop cannot be written (read-only, its disk full, its file no
// longer read or written) or another program holds it past the wait.
bool copiaImposible(const vb::VbError& e)
{
    const long n = e.info().NativeError;
    return EsperaAgotada(e) || n == 3906 || n == 1105 || ado::FaultPlan::isLostConnection(e.info());
}

bool enTransaccion()
{
    const ado::Engine* e = gDB().gCnn.engine();
    return gDB().gCnn.State() == ado::adStateOpen && e && e->inTransaction();
}

// After a statement of the copy failed: throws TransaccionPerdida when the
// copy as a whole cannot go on (see copiaImposible), or when the engine left
// the transaction with it (a rule of the shop that raises ROLLBACK undoes it
// whole, its savepoints too): the shop's words are told for that step, and
// the build ends as a lost transaction does, no savepoint tried that is
// gone. Otherwise the transaction stays and the shop refused the
// statement's rows alone.
void fallaDeCopia(const vb::VbError& e)
{
    if (!enTransaccion())
        throw TransaccionPerdida{e};
    CompruebaTransaccion(e);
    if (copiaImposible(e))
        throw TransaccionPerdida{e};
}

} // namespace

// A part of the copy: its kind, the numbers of the rows it goes over, in
// order (a query), and the statement that writes them.
struct CopiaAparte::Parte {
    enum class Clase {
        // One statement over all its rows (`valores` from ?1 on), which the
        // print cannot go without: refused, it is asked of no step (0, see
        // Interrumpido). `resto`, with the same values, counts what it
        // should have removed and left (a rule of the shop may pass over a
        // row without refusing the statement, RAISE(IGNORE)), which ends the
        // copy as a refusal does.
        Imprescindible,
        // The key's rows, in the build's order (filasEnSuOrden): no query or
        // statement of its own.
        EnSuOrden,
        // Stretch by stretch, the rows numbered ?1 to ?2 in one statement;
        // a row the shop refuses ends the copy, asked of the step `paso`
        // gives for its number.
        PorTramos,
    };
    const char* que = "";   // what it writes, for the reader
    Clase clase = Clase::PorTramos;
    QString filas;
    QString sentencia;
    QVariantList valores;
    std::function<int(qint64)> paso;
    QString resto;
};

CopiaAparte::CopiaAparte(const QString& clave, const aparte::TablaImpresion& filas, const aparte::TablaImpresion& imagenes,
                         const PlanCopia& plan, FormaCopia forma, const QList<ImagenesBorradas>& borradas,
                         RenglonesEscritos& escritas)
    : clave_(clave), filas_(filas), imagenes_(imagenes), plan_(plan), forma_(forma), borradas_(borradas), escritas_(escritas)
{
}

void CopiaAparte::porTramos(qsizetype total, const std::function<void(qsizetype, qsizetype)>& escribe,
                            const std::function<int(qsizetype)>& paso)
{
    const QString punto = nombre(kTramo);
    // The items `desde` to `hasta` under a savepoint of their own (a rule
    // that fails a statement midway may leave what it did before: nothing of
    // it stays); the failure of one the shop refused (one that the copy as a
    // whole would meet ends it here).
    const auto intenta = [&](qsizetype desde, qsizetype hasta) -> std::optional<vb::VbError> {
        crudo(QStringLiteral("SAVEPOINT ") + punto);
        try {
            escribe(desde, hasta);
        } catch (const vb::VbError& e) {
            fallaDeCopia(e);
            crudo(QStringLiteral("ROLLBACK TO ") + punto);
            crudo(QStringLiteral("RELEASE ") + punto);
            return e;
        }
        crudo(QStringLiteral("RELEASE ") + punto);
        return std::nullopt;
    };
    // A stretch the shop refuses is written again in halves, in order, down
    // to the item refused, which ends the copy.
    const std::function<void(qsizetype, qsizetype)> tramo = [&](qsizetype desde, qsizetype hasta) {
        const std::optional<vb::VbError> e = intenta(desde, hasta);
        if (!e)
            return;
        if (desde == hasta)
            throw Interrumpido{*e, paso(desde)};
        const qsizetype medio = desde + (hasta - desde) / 2;
        tramo(desde, medio);
        tramo(medio + 1, hasta);
    };
    for (qsizetype i = 0; i < total; i += kFilasPorTramo)
        tramo(i, std::min(total, i + kFilasPorTramo) - 1);
}

void CopiaAparte::inserta(qsizetype desde, qsizetype hasta)
{
    if (hasta < desde)
        return;
    const QString t = filas_.nombre, numero = filas_.numero, cols = filas_.nuevas.join(QLatin1Char(','));
    const bool aparte = forma_ != FormaCopia::Terminadas;
    // Made as the build in the shop writes: the rows put apart as the steps
    // that inserted them left them (k, from 1 in the order written); else the
    // twin's, as they ended (by their numbers there).
    QString alta;
    if (aparte) {
        QStringList v;
        for (qsizetype i = 0; i < filas_.nuevas.size(); ++i)
            v << QStringLiteral("v%1").arg(i);
        alta = QStringLiteral("INSERT INTO main.") + t + QLatin1Char('(') + cols + QStringLiteral(") SELECT ") + v.join(QLatin1Char(','))
               + QStringLiteral(" FROM ") + temp(notas::kAltas) + QStringLiteral(" WHERE k BETWEEN ?1 AND ?2 ORDER BY k");
    } else {
        alta = QStringLiteral("INSERT INTO main.") + t + QLatin1Char('(') + cols + QStringLiteral(") SELECT ") + cols
               + QStringLiteral(" FROM temp.") + t + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    }
    const auto cota = [&](qsizetype i) -> QVariant {
        return aparte ? QVariant(qlonglong(desde + i + 1)) : plan_.nuevas.cell(desde + i, 0);
    };
    // The key columns of the rows of a stretch, as the build wrote them, in
    // the order they go in: each row's identity with its number.
    QStringList clave;
    for (const char* c : {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO"}) {
        const qsizetype i = filas_.nuevas.indexOf(nombre(QLatin1String(c)), Qt::CaseInsensitive);
        clave << (i < 0 ? QStringLiteral("NULL") : aparte ? QStringLiteral("v%1").arg(i) : filas_.nuevas.at(i));
    }
    // Read once for the rows `desde` to `hasta`, in the order the statements
    // below select them (never once per stretch tried: a stretch refused is
    // tried again in halves).
    const ado::RowSet claves = crudo(aparte ? QStringLiteral("SELECT ") + clave.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                                                  + temp(notas::kAltas) + QStringLiteral(" WHERE k BETWEEN ?1 AND ?2 ORDER BY k")
                                            : QStringLiteral("SELECT ") + clave.join(QLatin1Char(',')) + QStringLiteral(" FROM temp.") + t
                                                  + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"),
                                     {cota(0), cota(hasta - desde)})
                                   .rows;
    porTramos(
        hasta - desde + 1,
        [&](qsizetype a, qsizetype b) {
            const qlonglong cuantas = b - a + 1;
            const qlonglong tenia = crudo(QStringLiteral("SELECT coalesce(max(") + numero + QStringLiteral("), 0) FROM main.") + t)
                                        .rows.cell(0, 0)
                                        .toLongLong();
            // Recorded by the numbers the shop gave them (where it cannot tell,
            // a view's, the key's rows past those recorded).
            escritas_.setSiguientes([numero, t, tenia, clave = clave_](qlonglong n, qint64 desde) {
                const ado::RowSet r = crudo(QStringLiteral("SELECT ") + numero + QStringLiteral(" FROM main.") + t + QStringLiteral(" WHERE ")
                                                + numero + QStringLiteral(" > ?1 AND +USUARIO = ?2 ORDER BY ") + numero
                                                + QStringLiteral(" LIMIT ?3"),
                                            {std::max(desde, tenia), clave, n})
                                          .rows;
                QVector<qint64> v;
                for (qsizetype i = 0; i < r.rowCount(); ++i)
                    v.append(r.cell(i, 0).toLongLong());
                return v;
            });
            // (The print rows' table is a table here: a shop whose
            // AUX_MV_CPTE is a view builds in the shop, TiendaMueveRenglones.)
            QList<ClaveFila> porFila;
            for (qsizetype i = a; i <= b && i < claves.rowCount(); ++i)
                porFila.append({claves.cell(i, 0).toString(), claves.cell(i, 1).toString(), claves.cell(i, 2).toLongLong(),
                                claves.cell(i, 3).isNull() ? std::nullopt : std::optional<QString>(claves.cell(i, 3).toString())});
            escritas_.clavesSiguientes(porFila);
            escritas_.alta([&] {
                crudo(alta, {cota(a), cota(b)});
                return true;
            }, cuantas);
            if (!aparte)
                return;   // no later step finds them
            // The rows the stretch left under the key: the shop numbers them
            // past every row it has, in the order they go in. A row a rule
            // took away or added is not told here but at the end, as the
            // build in the shop tells it: the copy goes on, and meets what
            // the shop refuses at the step the build in the shop meets it.
            const ado::RowSet guardadas = crudo(QStringLiteral("SELECT count(*), min(") + numero + QStringLiteral("), max(") + numero
                                                    + QStringLiteral(") FROM main.") + t + QStringLiteral(" WHERE ") + numero
                                                    + QStringLiteral(" > ?1 AND +USUARIO = ?2"),
                                                {tenia, clave_})
                                              .rows;
            // Where each went, in their order: one statement numbers the rows
            // it inserts one after another (a stretch of numbers, kept here),
            // unless a trigger of the shop put rows of its own among them.
            const qlonglong desdeFila = guardadas.cell(0, 1).toLongLong(), desdeK = cota(a).toLongLong();
            if (guardadas.cell(0, 0).toLongLong() == cuantas && guardadas.cell(0, 2).toLongLong() - desdeFila + 1 == cuantas) {
                // Beside the last one: one stretch.
                if (!numerados_.isEmpty() && numerados_.last().hasta + 1 == desdeFila
                    && numerados_.last().desde - numerados_.last().desdeK == desdeFila - desdeK)
                    numerados_.last().hasta += cuantas;
                else
                    numerados_.append({desdeFila, desdeFila + cuantas - 1, desdeK});
                return;
            }
            crudo(QStringLiteral("INSERT INTO ") + temp(notas::kDestino) + QStringLiteral(" (fila, k) SELECT o.fila, x.k FROM (SELECT k, row_number() "
                                                                                         "OVER (ORDER BY k) AS r FROM ")
                      + temp(notas::kAltas) + QStringLiteral(" WHERE k BETWEEN ?1 AND ?2) AS x JOIN (SELECT ") + numero
                      + QStringLiteral(" AS fila, row_number() OVER (ORDER BY ") + numero + QStringLiteral(") AS r FROM main.") + t
                      + QStringLiteral(" WHERE ") + numero + QStringLiteral(" > ?3 AND +USUARIO = ?4) AS o ON o.r = x.r"),
                  {cota(a), cota(b), tenia, clave_});
            hayDestino_ = true;
        },
        [&](qsizetype i) { return plan_.nuevas.cell(desde + i, 1).toInt(); });
}

void CopiaAparte::cambia(const PlanCopia::Cambio& c)
{
    // The shop's row is named by its table's name (an alias of a view is not
    // seen in the subqueries of its SET).
    const QString t = filas_.nombre, o = t + QLatin1Char('.') + filas_.numero, cambios = temp(notas::kValores);
    // The columns the step set, each as the step left it (put apart); for
    // steps written together, in the rows each set it in.
    QStringList columnas, valores;
    for (const qsizetype i : c.columnas) {
        const QString v = QStringLiteral("s.v%1").arg(i), m = QStringLiteral("s.m%1").arg(i), columna = filas_.nuevas.at(i);
        columnas << columna;
        valores << (c.juntos() && !c.enCadaFila.contains(i) ? QStringLiteral("CASE WHEN ") + m + QStringLiteral(" THEN ") + v
                                                                  + QStringLiteral(" ELSE ") + t + QLatin1Char('.') + columna
                                                                  + QStringLiteral(" END")
                                                            : v);
    }
    // The rows `donde` selects (SQL over the shop's row), each as put apart
    // under the key `k` gives.
    const auto sentencia = [&](const QString& k, const QString& donde) {
        return QStringLiteral("UPDATE main.") + t + QStringLiteral(" SET (") + columnas.join(QLatin1Char(','))
               + QStringLiteral(") = (SELECT ") + valores.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + cambios
               + QStringLiteral(" AS s WHERE s.paso = ?1 AND s.k = ") + k + QStringLiteral(") WHERE ") + donde;
    };
    const auto entre = [&](const QString& filas) { return o + QStringLiteral(" IN (") + filas + QLatin1Char(')'); };
    try {
        // The new rows numbered one after another, stretch by stretch of
        // numbers: by their numbers where the step changed every one of
        // them, else those it changed.
        for (const Numerados& n : std::as_const(numerados_)) {
            const qlonglong desde = std::max(n.desdeK, c.desdeK), hasta = std::min(n.desdeK + (n.hasta - n.desde), c.hastaK);
            if (desde > hasta)
                continue;
            crudo(sentencia(o + QStringLiteral(" - ?2"),
                            c.todas ? o + QStringLiteral(" BETWEEN ?3 + ?2 AND ?4 + ?2")
                                    : entre(QStringLiteral("SELECT k + ?2 FROM ") + cambios
                                            + QStringLiteral(" WHERE paso = ?1 AND k BETWEEN ?3 AND ?4"))),
                  {c.paso, n.desde - n.desdeK, desde, hasta});
        }
        // Those a trigger of the shop put rows among.
        if (hayDestino_)
            crudo(sentencia(QStringLiteral("(SELECT d.k FROM ") + temp(notas::kDestino) + QStringLiteral(" AS d WHERE d.fila = ") + o
                                + QLatin1Char(')'),
                            entre(QStringLiteral("SELECT d.fila FROM ") + temp(notas::kDestino) + QStringLiteral(" AS d JOIN ") + cambios
                                  + QStringLiteral(" AS x ON x.paso = ?1 AND x.k = d.k"))),
                  {c.paso});
        // The rows kept from before, under their own numbers.
        crudo(sentencia(QStringLiteral("-") + o, entre(QStringLiteral("SELECT -k FROM ") + cambios + QStringLiteral(" WHERE paso = ?1 AND k < 0"))),
              {c.paso});
    } catch (const vb::VbError& e) {
        // Refused as the build in the shop meets it: asked of that step. A
        // change the shop passed over is not a refusal: the rows print as
        // the shop's table holds them.
        fallaDeCopia(e);
        throw Interrumpido{e, c.paso};
    }
}

void CopiaAparte::reescribeConservadas()
{
    const QString t = filas_.nombre, antes = temp(notas::kAntes), semilla = temp(notas::kSemilla);
    // Each with the first step that changed it, which a refusal is asked of.
    const ado::RowSet conservadas = crudo(QStringLiteral("SELECT n, min(paso) FROM ") + antes + QStringLiteral(" WHERE n IN (SELECT n FROM ")
                                              + semilla + QStringLiteral(") GROUP BY n ORDER BY n"))
                                        .rows;
    QStringList asignadas;
    for (const QString& c : filas_.nuevas)
        asignadas << QStringLiteral("x.") + c;
    const QString sql = QStringLiteral("UPDATE main.") + t + QStringLiteral(" AS o SET (") + filas_.nuevas.join(QLatin1Char(','))
                        + QStringLiteral(") = (SELECT ") + asignadas.join(QLatin1Char(',')) + QStringLiteral(" FROM temp.") + t
                        + QStringLiteral(" AS x WHERE x.rowid = o.") + filas_.numero + QStringLiteral(") WHERE o.") + filas_.numero
                        + QStringLiteral(" BETWEEN ?1 AND ?2 AND o.") + filas_.numero + QStringLiteral(" IN (SELECT n FROM ") + antes
                        + QStringLiteral(" WHERE n IN (SELECT n FROM ") + semilla + QStringLiteral("))");
    porTramos(
        conservadas.rowCount(), [&](qsizetype a, qsizetype b) { crudo(sql, {conservadas.cell(a, 0), conservadas.cell(b, 0)}); },
        [&](qsizetype i) { return conservadas.cell(i, 1).toInt(); });
}

void CopiaAparte::imagenesAntesDe(int paso)
{
    for (; imagenesEscritas_ < imagenesEnSuOrden_.size() && imagenesEnSuOrden_.at(imagenesEscritas_).paso < paso; ++imagenesEscritas_) {
        const Imagen& e = imagenesEnSuOrden_.at(imagenesEscritas_);
        porTramos(
            1, [&](qsizetype, qsizetype) { crudo(e.parte->sentencia, QVariantList{e.n, e.n} + e.parte->valores); },
            [&](qsizetype) { return e.parte->paso(e.n); });
    }
}

void CopiaAparte::insertaEnSuOrden(qsizetype desde, qsizetype hasta)
{
    const auto pasoDe = [&](qsizetype i) { return plan_.nuevas.cell(i, 1).toInt(); };
    for (qsizetype i = desde; i <= hasta;) {
        // The pictures written before this row, then the rows up to the
        // next picture's step (those of its step too: one statement writes
        // either table, so none share it; this row at least).
        imagenesAntesDe(pasoDe(i));
        const int limite = imagenesEscritas_ < imagenesEnSuOrden_.size() ? imagenesEnSuOrden_.at(imagenesEscritas_).paso
                                                                          : std::numeric_limits<int>::max();
        qsizetype fin = i;
        while (fin <= hasta && pasoDe(fin) <= limite)
            ++fin;
        inserta(i, fin - 1);
        i = fin;
    }
}

void CopiaAparte::filasEnSuOrden()
{
    const qsizetype nuevas = plan_.nuevas.rowCount();
    if (forma_ == FormaCopia::Terminadas) {
        reescribeConservadas();
        inserta(0, nuevas - 1);
        return;
    }
    // As the build in the shop went: the rows each run of steps inserted,
    // then the change of the step that follows it, the pictures among them.
    qsizetype i = 0;
    for (const PlanCopia::Cambio& c : plan_.cambios) {
        insertaEnSuOrden(i, c.hasta - 1);
        i = c.hasta;
        imagenesAntesDe(c.paso);
        cambia(c);
    }
    insertaEnSuOrden(i, nuevas - 1);
    imagenesAntesDe(std::numeric_limits<int>::max());
}

void CopiaAparte::copia()
{
    using Clase = Parte::Clase;
    const QString t = filas_.nombre, q = imagenes_.nombre, semilla = temp(notas::kSemilla), borradas = temp(notas::kImagenesBorradas);
    for (qsizetype i = 0; i < borradas_.size(); ++i) {
        const ImagenesBorradas& b = borradas_.at(i);
        crudo(QStringLiteral("INSERT INTO ") + borradas + QStringLiteral(" VALUES (?1, ?2, ?3, ?4)"),
              {qlonglong(i), b.tc, b.idComprobante, b.paso});
    }
    const auto pasoDe = [](const QString& sql) {
        return [sql](qint64 n) { return crudo(sql, {n}).rows.cell(0, 0).toInt(); };
    };
    const QString imgs = imagenes_.nuevas.join(QLatin1Char(','));
    const QString noGuardadas = QStringLiteral(" WHERE USUARIO = ?1 AND ") + filas_.numero + QStringLiteral(" NOT IN (SELECT n FROM ")
                                + semilla + QLatin1Char(')');
    // Written in this order, part by part (see the header).
    const Parte partes[] = {
        {.que = "the rows of the key the build did not keep: those it deleted, and any it never saw (another program's)",
         .clase = Clase::Imprescindible,
         .sentencia = QStringLiteral("DELETE FROM main.") + t + noGuardadas,
         .valores = {clave_},
         .resto = QStringLiteral("SELECT count(*) FROM main.") + t + noGuardadas},
        {.que = "the new rows and the changes of the rows, as the build in the shop wrote them", .clase = Clase::EnSuOrden},
        {.que = "the picture rows of the vouchers whose picture rows the build deleted (whoever wrote them)",
         .clase = Clase::PorTramos,
         .filas = QStringLiteral("SELECT n FROM ") + borradas + QStringLiteral(" ORDER BY n"),
         .sentencia = QStringLiteral("DELETE FROM main.") + q + QStringLiteral(" WHERE (TC, IDCOMPROBANTE) IN (SELECT tc, idc FROM ")
                      + borradas + QStringLiteral(" WHERE n BETWEEN ?1 AND ?2)"),
         .paso = pasoDe(QStringLiteral("SELECT paso FROM ") + borradas + QStringLiteral(" WHERE n = ?1"))},
        {.que = "the new picture rows",
         .clase = Clase::PorTramos,
         .filas = QStringLiteral("SELECT rowid FROM temp.") + q + QStringLiteral(" ORDER BY rowid"),
         .sentencia = QStringLiteral("INSERT INTO main.") + q + QLatin1Char('(') + imgs + QStringLiteral(") SELECT ") + imgs
                      + QStringLiteral(" FROM temp.") + q + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"),
         .paso = pasoDe(QStringLiteral("SELECT coalesce((SELECT paso FROM ") + temp(notas::kPasosImagenes)
                        + QStringLiteral(" WHERE n = ?1), 0)"))},
    };
    // Out of the finished-rows form, the picture rows' writes go among the
    // rows' at their steps (deletions before writes of the same step).
    const bool imagenesEnSuOrden = forma_ != FormaCopia::Terminadas;
    imagenesEnSuOrden_.clear();
    imagenesEscritas_ = 0;
    if (imagenesEnSuOrden) {
        const ado::RowSet bajas = crudo(QStringLiteral("SELECT n, paso FROM ") + borradas + QStringLiteral(" ORDER BY n")).rows;
        for (qsizetype i = 0; i < bajas.rowCount(); ++i)
            imagenesEnSuOrden_.append({bajas.cell(i, 1).toInt(), &partes[2], bajas.cell(i, 0).toLongLong()});
        const ado::RowSet altas = crudo(QStringLiteral("SELECT q.rowid, coalesce(p.paso, 0) FROM temp.") + q + QStringLiteral(" AS q LEFT JOIN ")
                                        + temp(notas::kPasosImagenes) + QStringLiteral(" AS p ON p.n = q.rowid ORDER BY q.rowid"))
                                      .rows;
        for (qsizetype i = 0; i < altas.rowCount(); ++i)
            imagenesEnSuOrden_.append({altas.cell(i, 1).toInt(), &partes[3], altas.cell(i, 0).toLongLong()});
        std::stable_sort(imagenesEnSuOrden_.begin(), imagenesEnSuOrden_.end(),
                         [](const Imagen& a, const Imagen& b) { return a.paso < b.paso; });
    }
    for (const Parte& p : partes) {
        switch (p.clase) {
        case Clase::EnSuOrden:
            filasEnSuOrden();
            break;
        case Clase::PorTramos: {
            if (imagenesEnSuOrden)
                break;   // written among the rows'

            // Its rows read as it begins: what the parts before it left.
            const ado::RowSet numeros = crudo(p.filas).rows;
            const auto numero = [&](qsizetype i) { return numeros.cell(i, 0).toLongLong(); };
            porTramos(
                numeros.rowCount(),
                [&](qsizetype desde, qsizetype hasta) { crudo(p.sentencia, QVariantList{numero(desde), numero(hasta)} + p.valores); },
                [&](qsizetype i) { return p.paso(numero(i)); });
            break;
        }
        case Clase::Imprescindible: {
            // One statement over all its rows, which the print cannot go
            // without: refused, the copy ends there (no row of it to ask a
            // step of).
            try {
                crudo(p.sentencia, p.valores);
            } catch (const vb::VbError& e) {
                fallaDeCopia(e);
                throw Interrumpido{e, 0};
            }
            const qlonglong quedan = crudo(p.resto, p.valores).rows.cell(0, 0).toLongLong();
            if (quedan > 0)
                throw Interrumpido{FilasSinBorrar(quedan), 0};
            break;
        }
        }
    }
}

} // namespace impresion
