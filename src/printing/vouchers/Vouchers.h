// Voucher print data: the builder of the print rows of vouchers, and the
// amount-in-words, fixed-width number, lot list, text and fiscal QR helpers it
// is made of (the receipt builder uses ImporteEnLetras too).
#pragma once

#include "printing/vouchers/FiscalQr.h"
#include "printing/vouchers/FmtNroAS400.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/LetrasImporte.h"
#include "printing/vouchers/SeriesLotes.h"
#include "printing/vouchers/TextosImpresion.h"
