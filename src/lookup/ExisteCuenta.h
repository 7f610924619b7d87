// The account lookup: whether an account of the chart of accounts
// (MA_CUENTAS) exists for a code, accepting its code or its optional code.
//
// Both queries run on LRCS (a recordset object with reference semantics): on
// return it holds the last query's result, positioned on the account's row
// when found. Codigo comes back as the account's stored code when the account
// was found by the first query or by its optional code; PorCodigoOpcional is
// set when the optional code found it after the code had failed. Failures go
// to ReportaError under "ExisteCuenta"; Abort returns false.
#pragma once

#include <QString>

#include "platform/ado/Ado.h"

bool ExisteCuenta(QString& Codigo, ado::Recordset& LRCS, bool SoloLectura, bool& PorCodigoOpcional);
