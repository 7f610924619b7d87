// Numbers, hours and the server's date as every screen and printout shows
// them, in the workstation's regional settings.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/vb/Currency.h"

// Decimals codes of FmtMoneda.
enum : int {
    kDecimalesSinFormato = -3,   // the text is returned unchanged
    kDecimalesNinguno = -2,      // no decimals
    kDecimalesConfigurados = -1, // gCantidadDecimales
    kDecimalesRegionales = 0,    // the local currency format's count of decimals
};

// The amount in Valor (read with ClsUtiles.TextoAMoneda) rounded half to even
// and formatted "###,###,###,###0.00..." (Separadores) or "############0.00...";
// with no decimals the trailing separator is dropped. Decimales is a number
// or a numeric text (a text that is not a number raises VbError 13).
// Ancho > 0 right-aligns in Ancho characters; above 25 it is capped, and the
// by-reference form writes 25 back.
QString FmtMoneda(const QString& Valor, const QVariant& Decimales, bool Separadores, short& Ancho);
inline QString FmtMoneda(const QString& Valor, const QVariant& Decimales, bool Separadores = false, int Ancho = 0)
{
    short a = static_cast<short>(Ancho);
    return FmtMoneda(Valor, Decimales, Separadores, a);
}

// FmtMoneda of an amount already read (what FmtMoneda does once Valor is
// read with ClsUtiles.TextoAMoneda): loops that hold the amount spare the
// text and its reading.
QString FmtMonedaImporte(const vb::Currency& importe, const QVariant& Decimales, bool Separadores = false, int Ancho = 0);

// Minutes as hours: "HH<sep>MM" (separator from "SeparadorHora", ":" when
// blank or when DosPuntos) or, with the separator ".", decimal hours such as
// "1.50". Horas and MinutosResto receive the parts in the first form only.
QString FmtHoras(const QVariant& Minutos, long* Horas = nullptr, long* MinutosResto = nullptr,
                 bool DosPuntos = false);

// "," or "." : the decimal separator of the workstation's number-to-text
// conversion.
QString SeparadorDecimal();

// The database server's date and time (whole seconds); when the server gives
// no row or cannot be asked: the configured operating date "FECHAOPERHASTA"
// when gUtilizarFechaDia and it is a date, else the workstation's clock.
QDateTime FechaServidor();
