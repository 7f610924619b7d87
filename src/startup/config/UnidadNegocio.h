// Business-unit fiscal data and exchange rates.
#pragma once

#include <QString>

#include "platform/vb/Currency.h"

// The fiscal identity of a business unit: from the unit's row of
// v_ta_unidadNegocio and its per-unit keys when it has a tax id of its own,
// else from the company-wide keys. UNegocio is input; the other seven are
// outputs that are only filled where they are empty. Leaves the VAT
// condition in gCondIvaUnidadNegocio and gCondIvaEmpresa. Traps nothing.
void DatosUnidadNegocio(QString& UNegocio, QString& RazonSocial, QString& Cuit, QString& InicioActividades,
                        QString& IngresosBrutos, QString& CondicionIva, QString& PuntoVenta, QString& Domicilio);

// Exchange rate of currency "1".."5" at the date (a text the server compares
// with fecha_hora): the row at that date, else the latest earlier row; 1 when
// there is none. Moneda is trimmed in place and an empty Fecha becomes
// today's date. Never raises.
vb::Currency Cotizacion(QString& Moneda, QString& Fecha);
vb::Currency Cotizacion(const QString& Moneda, const QString& Fecha);
