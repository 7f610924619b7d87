// Screen services of the start-up subsystem: the main window's status bar,
// the progress drawing and the timing probe.
#pragma once

#include <QString>

class PictureBox;
class StatusBarPanels;

// Fills the bar's panels by key ("VERSION", "SERVER", "BASEDEDATOS",
// "USUARIO", "CAJA", "MENSAJE") and sets the seven widths by position; a bar
// whose "SERVER" panel already has a text only gets the message. Makes sure
// the current cash box exists in V_TA_Cajas. Ignores failures step by step.
void CargaBarraEstado(StatusBarPanels& Barra, const QString& Texto);

// The user's StockOcultaImportes flag; "" is False. Raises VbError 13 when
// the stored text is not a Boolean, and LecturaInformada when it could not
// be read (the data layer has told the user why).
bool UsuarioOcultaImportes(const QString& Usuario);

// Draws "Caption NN%" centred and a bar from 0 to Porcentaje (of 100) in
// Color (RGB, red in the low byte) in not-xor mode.
void DibujaProgreso(PictureBox& Caja, double Porcentaje, qint32 Color, const QString& Texto);

// Draws only a caption, centred, with no bar: a step of a long work whose
// share of the whole is not known yet ("Preparando el comprobante...").
void DibujaPaso(PictureBox& Caja, const QString& Texto);

// Seconds since midnight, as the platform's timer gives them.
float Timer();
// The timing probe: records nothing.
void RegistraPerf(const QString& Paso, float Inicio, const QString& Detalle);
// Seconds since Inicio (a Timer() value), across midnight; 0 below 0.01.
float SegundosDesde(float Inicio);
// SegundosDesde against a given "now" (seconds since midnight).
float SegundosDesde(float Inicio, float Ahora);
