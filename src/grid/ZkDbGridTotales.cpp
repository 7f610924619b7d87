// The paged grid's final totals row: several of the page's column sums
// combined with one operation, under the column the host names, with a legend
// beside it.
#include "grid/ZkDbGrid.h"

#include "data/ReportaError.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/Strings.h"
#include "startup/config/Formatos.h"
#include "ui/ControlProperties.h"

namespace {
constexpr qint32 kColorTotal = 0xFFFF00;   // &HFFFF00: cyan
}

// Compares titles trimmed and without regard to case, and the leftmost match wins. A title not
// found gives Grid->Cols(), one past the last column, so the caller must test for it before using
// the result as an index.
int ZkDbGrid::IndexColGrid(const QString& Titulo, FlexGrid* Grid)
{
    const QString buscado = vb::Trim(Titulo);
    for (int c = 0; c < Grid->Cols(); ++c)
        if (vb::Trim(Grid->TextMatrix(0, c)).compare(buscado, Qt::CaseInsensitive) == 0)
            return c;
    return Grid->Cols();
}

// Reads the sums from the grid's current last row, appends a row below it and folds the sums into
// one cell there, then formats that cell and writes the legend beside it. The order matters: the
// sums must be read before the row is added, because ultima() is evaluated anew on each call and
// then points at the new row.
void ZkDbGrid::TotalizadorFinal()
{
    FlexGrid* g = MsFlexGrid;
    ClsUtiles& u = gUtiles();
    vb::StepRunner run([](const vb::VbError& e) { return ReportaError(e); });
    const auto ultima = [g] { return g->Rows() - 1; };

    QStringList titulos;
    QVector<vb::Currency> valores;
    int r = 0;
    run([&] {
        titulos = !gCamposSum.isEmpty()         ? gCamposSum.split(QLatin1Char(','))
            : !pCamposTotalizar.isEmpty()       ? pCamposTotalizar.split(QLatin1Char(','))
                                                : QStringList{QStringLiteral("Importe")};
    });
    // Values are gathered in grid column order, not in the order the titles are listed, which
    // decides the result for "-" and "/". Titles match whole and untrimmed, so a blank after a
    // comma counts as part of the title.
    run([&] {
        const int l = ultima();
        for (int c = 0; c < g->Cols(); ++c)
            for (const QString& t : titulos)
                if (g->TextMatrix(0, c).compare(t, Qt::CaseInsensitive) == 0)
                    valores << u.TextoAMoneda(g->TextMatrix(l, c));
    });
    run([&] {
        // Zero means no colour was chosen. These defaults are stored in the members, so they
        // remain for the next call.
        if (gColorTot == 0)
            gColorTot = kColorTotal;
        if (gOperacion.isEmpty())
            gOperacion = QStringLiteral("+");
        if (gColumnaTotalF.isEmpty())
            gColumnaTotalF = g->TextMatrix(0, 2);
    });
    run([&] { r = IndexColGrid(gColumnaTotalF, g); });
    run([&] {
        g->setRows(g->Rows() + 1);
        g->setRow(ultima());
        // Catches the not-found value of IndexColGrid.
        if (r >= g->Cols())
            throw vb::VbError(381, QStringLiteral("Índice de matriz de propiedades no válido"));
        g->setCol(r);
        g->setCellBackColor(ui::toQColor(gColorTot));
    });
    if (!run.active())
        return;
    run([&] {
        if (valores.isEmpty())
            throw vb::VbError(9, QStringLiteral("Subíndice fuera del intervalo"));
    });
    for (const vb::Currency& v : valores) {
        run([&] {
            const int l = ultima();
            const QString celda = g->TextMatrix(l, r);
            // The first value goes in as it stands and later ones combine with the cell's text:
            // 100, 30 and 20 with "-" give 100, 70, then 50. An operation not listed below leaves
            // the first value unchanged.
            if (celda.isEmpty()) {
                g->setTextMatrix(l, r, v.toString());
                return;
            }
            const vb::Currency x = u.TextoAMoneda(celda);
            if (gOperacion.compare(QLatin1String("+"), Qt::CaseInsensitive) == 0)
                g->setTextMatrix(l, r, (x + v).toString());
            else if (gOperacion == QLatin1String("*"))
                g->setTextMatrix(l, r, (x * v).toString());
            else if (gOperacion == QLatin1String("-"))
                g->setTextMatrix(l, r, (x - v).toString());
            else if (gOperacion == QLatin1String("/")) {
                if (v.toDouble() == 0)
                    throw vb::err::divisionByZero();
                g->setTextMatrix(l, r, vb::CStr(x.toDouble() / v.toDouble()));
            }
        });
        if (!run.active())
            return;
    }
    run([&] { g->setTextMatrix(ultima(), r, FmtMoneda(g->TextMatrix(ultima(), r), -1, false, 0)); });
    run([&] {
        if (gLeyendaTot.isEmpty())
            gLeyendaTot = QStringLiteral("Saldo");
        // The legend goes to the left of the total, except for columns 0 and 1, where it goes to
        // the right: 5 gives 4, 0 gives 1.
        const int c = (r == 0 || r == 1) ? r + 1 : r - 1;
        g->setTextMatrix(ultima(), c, gLeyendaTot);
        g->setRow(ultima());
        g->setCol(c);
        g->setCellBackColor(ui::toQColor(gColorTot));
    });
    if (gPintarFila)
        for (int c = 0; c < g->Cols(); ++c)
            run([&] {
                g->setRow(ultima());
                g->setCol(c);
                g->setCellBackColor(ui::toQColor(gColorTot));
            });
}
