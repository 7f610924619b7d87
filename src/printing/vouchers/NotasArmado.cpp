#include "printing/vouchers/NotasArmado.h"

#include <algorithm>

namespace impresion {

using aparte::crudo;
using aparte::nombre;
using aparte::TablaImpresion;

QStringList notas::Todas()
{
    return {kSemilla, kPasos, kAntes, kPasosImagenes, kImagenesBorradas, kTocadas, kAltas, kValores, kDestino};
}

namespace {

QString temp(const QString& tabla)
{
    return QStringLiteral("temp.") + nombre(tabla);
}

// Column `i` of the twin's row `x` as it stood before the first change a
// step after `despues` (SQL) made to it; as the row holds it now when none
// did.
QString antesDe(qsizetype i, const QString& columna, const QString& despues)
{
    const QString de = QStringLiteral(" FROM ") + temp(notas::kAntes)
                       + QStringLiteral(" AS a WHERE a.n = x.rowid AND a.col = %1 AND a.paso > %2").arg(i).arg(despues);
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1") + de + QStringLiteral(") THEN (SELECT a.valor") + de
           + QStringLiteral(" ORDER BY a.paso LIMIT 1) ELSE x.") + columna + QStringLiteral(" END");
}

// "v0, v1, ..." (or "m0, m1, ...") for the new-row columns of `filas`.
QStringList valores(const TablaImpresion& filas, char letra = 'v')
{
    QStringList v;
    for (qsizetype i = 0; i < filas.nuevas.size(); ++i)
        v << QLatin1Char(letra) + QString::number(i);
    return v;
}

// The new rows and the changes put apart as the copy writes them: each new
// row as the step that inserted it left it; each change, the columns it set
// as it left them (what the next step that set one found there, or what the
// row holds now), and, for steps written together, in which rows each.
void aparta(const TablaImpresion& filas, PlanCopia& plan)
{
    using namespace notas;
    const QStringList v = valores(filas), m = valores(filas, 'm');
    const QString altas = nombre(kAltas), cambios = nombre(kValores);
    crudo(QStringLiteral("DROP TABLE IF EXISTS temp.") + altas);
    crudo(QStringLiteral("DROP TABLE IF EXISTS temp.") + cambios);
    crudo(QStringLiteral("CREATE TEMP TABLE ") + altas + QStringLiteral(" (k INTEGER PRIMARY KEY, n INTEGER, ") + v.join(QStringLiteral(", "))
          + QLatin1Char(')'));
    crudo(QStringLiteral("CREATE TEMP TABLE ") + cambios + QStringLiteral(" (paso INTEGER, k INTEGER, ") + v.join(QStringLiteral(", "))
          + QStringLiteral(", ") + m.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (paso, k)) WITHOUT ROWID"));
    // The columns some step changed after a row was written: the others are
    // as the rows hold them now.
    QList<qsizetype> cambiadas;
    const ado::RowSet r = crudo(QStringLiteral("SELECT DISTINCT col FROM ") + temp(kAntes)).rows;
    for (qsizetype i = 0; i < r.rowCount(); ++i)
        cambiadas << r.cell(i, 0).toLongLong();
    // Each new row, numbered in the order written (1 on).
    QStringList comoAlta;
    for (qsizetype i = 0; i < filas.nuevas.size(); ++i)
        comoAlta << (cambiadas.contains(i) ? antesDe(i, filas.nuevas.at(i), QStringLiteral("coalesce(p.paso, 0)"))
                                           : QStringLiteral("x.") + filas.nuevas.at(i));
    crudo(QStringLiteral("INSERT INTO temp.") + altas + QStringLiteral(" (k, n, ") + v.join(QStringLiteral(", "))
          + QStringLiteral(") SELECT row_number() OVER (ORDER BY x.rowid), x.rowid, ") + comoAlta.join(QStringLiteral(", "))
          + QStringLiteral(" FROM temp.") + filas.nombre + QStringLiteral(" AS x LEFT JOIN ") + temp(kPasos)
          + QStringLiteral(" AS p ON p.n = x.rowid WHERE x.rowid NOT IN (SELECT n FROM ") + temp(kSemilla)
          + QStringLiteral(") ORDER BY x.rowid"));
    crudo(QStringLiteral("CREATE INDEX temp.kelo_aparte_altas_n ON ") + altas + QStringLiteral(" (n)"));
    for (PlanCopia::Cambio& c : plan.cambios) {
        QStringList puestas, como;
        for (const qsizetype i : c.columnas) {
            puestas << v.at(i);
            como << antesDe(i, filas.nuevas.at(i), QStringLiteral("?2"));
            if (c.juntos()) {
                puestas << m.at(i);
                como << QStringLiteral("EXISTS (SELECT 1 FROM ") + temp(kAntes)
                            + QStringLiteral(" AS a WHERE a.n = x.rowid AND a.col = %1 AND a.paso BETWEEN ?1 AND ?2)").arg(i);
            }
        }
        crudo(QStringLiteral("INSERT INTO temp.") + cambios + QStringLiteral(" (paso, k, ") + puestas.join(QStringLiteral(", "))
                  + QStringLiteral(") SELECT ?1, coalesce(a.k, -x.rowid), ") + como.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM (SELECT DISTINCT n FROM ") + temp(kTocadas)
                  + QStringLiteral(" WHERE paso BETWEEN ?1 AND ?2) AS t JOIN temp.") + filas.nombre
                  + QStringLiteral(" AS x ON x.rowid = t.n LEFT JOIN temp.") + altas + QStringLiteral(" AS a ON a.n = t.n"),
              {c.paso, c.ultimo});
        const ado::RowSet nuevas = crudo(QStringLiteral("SELECT min(k), max(k), count(*) FROM temp.") + cambios
                                         + QStringLiteral(" WHERE paso = ?1 AND k > 0"),
                                         {c.paso})
                                       .rows;
        if (nuevas.cell(0, 2).toLongLong() > 0) {
            c.desdeK = nuevas.cell(0, 0).toLongLong();
            c.hastaK = nuevas.cell(0, 1).toLongLong();
            c.todas = nuevas.cell(0, 2).toLongLong() == c.hastaK - c.desdeK + 1;
        }
        if (c.juntos()) {
            QStringList sinMarca;
            for (const qsizetype i : c.columnas)
                sinMarca << QStringLiteral("count(*) FILTER (WHERE NOT m%1)").arg(i);
            const ado::RowSet r = crudo(QStringLiteral("SELECT ") + sinMarca.join(QStringLiteral(", ")) + QStringLiteral(" FROM temp.")
                                            + cambios + QStringLiteral(" WHERE paso = ?1"),
                                        {c.paso})
                                      .rows;
            for (qsizetype j = 0; j < c.columnas.size(); ++j)
                if (r.cell(0, j).toLongLong() == 0)
                    c.enCadaFila << c.columnas.at(j);
        }
    }
    plan.aparte = true;
}

} // namespace

void NotasArmado::Pon(const TablaImpresion& filas, const TablaImpresion& imagenes)
{
    using namespace notas;
    const QString t = filas.nombre, q = imagenes.nombre, semilla = nombre(kSemilla), pasos = nombre(kPasos),
                  antes = nombre(kAntes), paso = kFuncionPaso + QStringLiteral("()");
    // In the order they are made: the rows kept from before are in already,
    // and no step wrote them.
    const QStringList sentencias{
        QStringLiteral("CREATE TEMP TABLE ") + semilla + QStringLiteral(" (n INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO temp.") + semilla + QStringLiteral(" SELECT rowid FROM temp.") + t,
        QStringLiteral("CREATE TEMP TABLE ") + pasos + QStringLiteral(" (n INTEGER PRIMARY KEY, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_alta AFTER INSERT ON ") + t + QStringLiteral(" BEGIN INSERT OR REPLACE INTO ")
            + pasos + QStringLiteral(" VALUES (new.rowid, ") + paso + QStringLiteral("); END"),
        QStringLiteral("CREATE TEMP TABLE ") + antes
            + QStringLiteral(" (n INTEGER, col INTEGER, paso INTEGER, valor, PRIMARY KEY (n, col, paso)) WITHOUT ROWID"),
        QStringLiteral("CREATE INDEX temp.kelo_aparte_antes_paso ON ") + antes + QStringLiteral(" (paso, n)"),
        // A row deleted is no longer the build's, whatever it was.
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_borrada AFTER DELETE ON ") + t + QStringLiteral(" BEGIN DELETE FROM ") + semilla
            + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + pasos + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + antes
            + QStringLiteral(" WHERE n = old.rowid; END"),
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kPasosImagenes) + QStringLiteral(" (n INTEGER PRIMARY KEY, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_imagen AFTER INSERT ON ") + q + QStringLiteral(" BEGIN INSERT OR REPLACE INTO ")
            + nombre(kPasosImagenes) + QStringLiteral(" VALUES (new.rowid, ") + paso + QStringLiteral("); END"),
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kImagenesBorradas) + QStringLiteral(" (n INTEGER PRIMARY KEY, tc, idc, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kTocadas) + QStringLiteral(" (paso INTEGER, n INTEGER, PRIMARY KEY (paso, n)) WITHOUT ROWID"),
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kDestino) + QStringLiteral(" (fila INTEGER PRIMARY KEY, k INTEGER)"),
    };
    for (const QString& s : sentencias)
        crudo(s);
    // The changes, one trigger a column.
    for (qsizetype i = 0; i < filas.nuevas.size(); ++i) {
        const QString& c = filas.nuevas.at(i);
        crudo(QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_antes_%1 AFTER UPDATE OF %2 ON ").arg(i).arg(c) + t
              + QStringLiteral(" BEGIN INSERT OR IGNORE INTO ") + antes + QStringLiteral(" VALUES (old.rowid, %1, ").arg(i) + paso
              + QStringLiteral(", old.%1); END").arg(c));
    }
}

PlanCopia NotasArmado::Planea(const TablaImpresion& filas, FormaCopia forma)
{
    using namespace notas;
    const QString pasos = temp(kPasos), antes = temp(kAntes), tocadas = temp(kTocadas);
    PlanCopia plan;
    plan.nuevas = crudo(QStringLiteral("SELECT x.rowid, coalesce(p.paso, 0) FROM temp.") + filas.nombre + QStringLiteral(" AS x LEFT JOIN ")
                        + pasos + QStringLiteral(" AS p ON p.n = x.rowid WHERE x.rowid NOT IN (SELECT n FROM ") + temp(kSemilla)
                        + QStringLiteral(") ORDER BY x.rowid"))
                      .rows;
    // The changes of rows written before the step that made them: the rows
    // kept from before, and the new ones a step before it inserted.
    const QString previas = QStringLiteral(" FROM ") + antes + QStringLiteral(" AS a WHERE NOT EXISTS (SELECT 1 FROM ") + pasos
                            + QStringLiteral(" AS p WHERE p.n = a.n AND p.paso >= a.paso)");
    crudo(QStringLiteral("DELETE FROM ") + tocadas);
    crudo(QStringLiteral("INSERT OR IGNORE INTO ") + tocadas + QStringLiteral(" SELECT a.paso, a.n") + previas);
    const ado::RowSet pasosDeCambio
        = crudo(QStringLiteral("SELECT DISTINCT paso FROM ") + tocadas + QStringLiteral(" ORDER BY paso")).rows;
    const ado::RowSet columnas
        = crudo(QStringLiteral("SELECT a.paso, a.col") + previas + QStringLiteral(" GROUP BY a.paso, a.col ORDER BY a.paso, a.col")).rows;
    qsizetype c = 0, i = 0;
    for (qsizetype k = 0; k < pasosDeCambio.rowCount(); ++k) {
        PlanCopia::Cambio cambio;
        cambio.paso = cambio.ultimo = pasosDeCambio.cell(k, 0).toInt();
        for (; c < columnas.rowCount() && columnas.cell(c, 0).toInt() == cambio.paso; ++c)
            cambio.columnas << columnas.cell(c, 1).toLongLong();
        while (i < plan.nuevas.rowCount() && plan.nuevas.cell(i, 1).toInt() < cambio.paso)
            ++i;
        cambio.hasta = i;
        // Where nothing sees a change, the changes with no row inserted
        // between them are written together.
        if (forma == FormaCopia::AltasPorPasos && !plan.cambios.isEmpty() && plan.cambios.last().hasta == cambio.hasta) {
            PlanCopia::Cambio& juntos = plan.cambios.last();
            juntos.ultimo = cambio.paso;
            for (const qsizetype col : std::as_const(cambio.columnas))
                if (!juntos.columnas.contains(col))
                    juntos.columnas << col;
            std::sort(juntos.columnas.begin(), juntos.columnas.end());
            continue;
        }
        plan.cambios << cambio;
    }
    if (forma != FormaCopia::Terminadas)
        aparta(filas, plan);
    return plan;
}

} // namespace impresion
