// AvanceImpresion: a voucher's print under way from the stock card, shown on
// its progress bar.
//
// The print lets the window's events through every few milliseconds
// (vb::DoEvents), so the window stays drawn and a request to close it is seen,
// while the window's one-command gate (OrdenesFicha::Orden) keeps every other
// command out. While its data are built and read (statement after statement,
// inside the print's transactions and the workstation's turn) the bar reads
// "Preparando el comprobante" and a close asked is kept; once its report is
// being laid out and written the print holds nothing of the shop: the bar
// shows the share done (the layout the first half, the output the second) and
// a close is asked about, the one kept first. At its end the bar is left as a
// finished query leaves it.
#pragma once

#include <QElapsedTimer>

#include "platform/ado/StatementPause.h"
#include "platform/report/Documento.h"

class OrdenesFicha;
class PictureBox;

class AvanceImpresion {
public:
    // For as long as it lives: `barra` shows the print's progress, and the
    // print's pauses tell `ordenes` when a close may be asked about.
    AvanceImpresion(PictureBox& barra, OrdenesFicha& ordenes);
    ~AvanceImpresion();
    AvanceImpresion(const AvanceImpresion&) = delete;
    AvanceImpresion& operator=(const AvanceImpresion&) = delete;

private:
    static constexpr int kIntervaloMs = 40;

    void informa(report::AvanceReporte::Paso paso, qint64 hecho, qint64 total);
    // The pending events let through; `libre`: a close may be asked about now.
    void deja(bool libre);

    PictureBox& barra_;
    OrdenesFicha& ordenes_;
    ado::StatementPause entreSentencias_;
    report::AvanceReporte reporte_;
    QElapsedTimer reloj_;
    bool libre_ = false;   // the report is being laid out or written
    int porcentaje_ = -1;
};
