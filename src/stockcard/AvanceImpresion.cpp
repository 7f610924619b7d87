#include "stockcard/AvanceImpresion.h"

#include <algorithm>

#include "platform/vb/App.h"
#include "startup/config/BarraEstado.h"
#include "stockcard/MotorConsulta.h"
#include "stockcard/OrdenesFicha.h"

AvanceImpresion::AvanceImpresion(PictureBox& barra, OrdenesFicha& ordenes)
    : barra_(barra), ordenes_(ordenes), entreSentencias_([this] { deja(false); }, kIntervaloMs),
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
    const bool primera = !libre_;
    libre_ = true;
    if (!primera && reloj_.elapsed() < kIntervaloMs)
        return;
    const double parte = total > 0 ? double(std::min(hecho, total)) / double(total) : 1.0;
    const int porcentaje = int((paso == report::AvanceReporte::Paso::Armado ? 0.0 : 50.0) + parte * 50.0);
    // Never backwards (the report's end laid out again); the caption of the
    // preparation stays until a whole percent is done (the bar reads no
    // digits at 0).
    if (porcentaje > porcentaje_ && porcentaje > 0) {
        porcentaje_ = porcentaje;
        DibujaProgreso(barra_, porcentaje, kColorAzul, QStringLiteral("Comprobante"));
    }
    deja(true);
}

void AvanceImpresion::deja(bool libre)
{
    ordenes_.PonPreguntaLibre(libre);
    if (libre)
        ordenes_.PreguntaCierreGuardado();
    vb::DoEvents();
    ordenes_.PonPreguntaLibre(false);
    reloj_.start();
}
