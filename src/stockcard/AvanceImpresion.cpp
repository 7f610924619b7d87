/*
 * Ties the progress bar to the object's lifetime: construction draws the caption, destruction the
 * full bar. In between, the statement pause calls deja() and the report calls informa(), which
 * redraws when the percentage grows and then lets events through by way of deja().
 */
#include "stockcard/AvanceImpresion.h"

#include <algorithm>
#include <utility>

#include "platform/vb/App.h"
#include "startup/config/BarraEstado.h"
#include "stockcard/MotorConsulta.h"

AvanceImpresion::AvanceImpresion(PictureBox& barra)
    : barra_(barra), entreSentencias_([this] { deja(); }, kIntervaloMs),
      reporte_([this](report::AvanceReporte::Paso paso, qint64 hecho, qint64 total) { informa(paso, hecho, total); })
{
    DibujaPaso(barra_, QStringLiteral("Preparando el comprobante..."));
    reloj_.start();
}

AvanceImpresion::~AvanceImpresion()
{
    DibujaProgreso(barra_, 100, kColorAzul, QString());
}

void AvanceImpresion::informa(report::AvanceReporte::Paso paso, qint64 hecho, qint64 total)
{
    const bool primera = !std::exchange(enReporte_, true);
    const double parte = total > 0 ? double(std::min(hecho, total)) / double(total) : 1.0;
    // Layout covers 0 to 50 and output 50 to 100: 30 of 40 in the output gives 50 + 37.5, cut to
    // 87. A total of 0 counts as a finished step.
    const int porcentaje = int((paso == report::AvanceReporte::Paso::Armado ? 0.0 : 50.0) + parte * 50.0);
    // Never backwards (the report's end laid out again); the caption of the
    // preparation stays until a whole percent is done (the bar reads no
    // digits at 0).
    const bool avanza = porcentaje > porcentaje_ && porcentaje > 0;
    if (!primera && !avanza && reloj_.elapsed() < kIntervaloMs)
        return;
    if (avanza) {
        porcentaje_ = porcentaje;
        DibujaProgreso(barra_, porcentaje, kColorAzul, QStringLiteral("Comprobante"));
    }
    deja();
}

void AvanceImpresion::deja()
{
    vb::DoEvents();
    // Restarted after the events have run, so the time they take does not count towards the next
    // interval.
    reloj_.start();
}
