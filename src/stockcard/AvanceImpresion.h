// AvanceImpresion: a voucher's print under way from the stock card, shown on
// its progress bar.
//
// The print lets the window's events through every few milliseconds
// (vb::DoEvents): between the statements of its build and read, from inside
// a statement that takes longer (ado::StatementPause, which the embedded
// engine runs from SQLite's progress handler), and as its report is laid out
// and written (report::AvanceReporte), there also at each whole percent the
// bar moves on, however fast the machine does that share of the work. So the window stays drawn and a
// request to close it is asked about at once, while the window's one-command
// gate (OrdenesFicha::Orden) keeps every other command out. While its data
// are built and read the bar reads "Preparando el comprobante"; once its
// report is being laid out and written it shows the share done (the layout
// the first half, the output the second). At its end the bar is left as a
// finished query leaves it.
#pragma once

#include <QElapsedTimer>

#include "platform/ado/StatementPause.h"
#include "platform/report/Documento.h"

class PictureBox;

class AvanceImpresion {
public:
    // For as long as it lives: `barra` shows the print's progress.
    explicit AvanceImpresion(PictureBox& barra);
    ~AvanceImpresion();
    AvanceImpresion(const AvanceImpresion&) = delete;
    AvanceImpresion& operator=(const AvanceImpresion&) = delete;

private:
    static constexpr int kIntervaloMs = 40;

    void informa(report::AvanceReporte::Paso paso, qint64 hecho, qint64 total);
    // The pending events let through.
    void deja();

    PictureBox& barra_;
    ado::StatementPause entreSentencias_;
    report::AvanceReporte reporte_;
    QElapsedTimer reloj_;
    bool enReporte_ = false;   // the report is being laid out or written
    int porcentaje_ = -1;
};
