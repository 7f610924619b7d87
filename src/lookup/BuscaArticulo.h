// The article lookup: turns what the user typed or scanned into an article
// of V_MA_ARTICULOS. Accepts the article's code, its barcode, the shipping
// unit's barcode (DUN), four alternative barcodes, a supplier's code (with or
// without the supplier's purchase price list), "quantity*code", a batch
// prefix "digitsAcode" and weighing-scale barcodes (layout gFormatoBalanza,
// decimals gDecimalesBalanza).
//
// Every query runs on LRCS (a recordset object with reference semantics: the
// caller's object holds the last query's result, positioned on the article's
// row when found). Codes are padded with ClsUtiles::FormatoCodigo to width
// 25 and enter the statements with apostrophes doubled.
// Failures go to ReportaError under "ExisteArticulo"; Abort returns false.
// A query the data-access object could not open (another program holding the
// shop, say) was told in its box: the lookup goes no further (no box for each
// way of finding an article) and answers false, with *LecturaFallida set.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ado/Ado.h"
#include "platform/vb/Currency.h"

bool BuscaArticulo(QString& Codigo, ado::Recordset& LRCS, bool SoloLectura, bool& BuscaSinInterpretar,
                   QString& Descripcion, const QString& CuentaProveedor, QString& UdBase,
                   const QString& ListaProveedor, double& Cantidad, vb::Currency& Importe, QString& Lote,
                   const QString& TC, short& ModoUNegocio, bool* LecturaFallida = nullptr);

// The same routine under the name other parts of the suite call it by.
inline bool ExisteArticulo(QString& Codigo, ado::Recordset& LRCS, bool SoloLectura, bool& BuscaSinInterpretar,
                           QString& Descripcion, const QString& CuentaProveedor, QString& UdBase,
                           const QString& ListaProveedor, double& Cantidad, vb::Currency& Importe,
                           QString& Lote, const QString& TC, short& ModoUNegocio)
{
    return BuscaArticulo(Codigo, LRCS, SoloLectura, BuscaSinInterpretar, Descripcion, CuentaProveedor, UdBase,
                         ListaProveedor, Cantidad, Importe, Lote, TC, ModoUNegocio);
}

// Simple form for existence tests and validations: read-only, no
// interpretation before the scale test, no supplier, ModoUNegocio 0.
bool BuscaArticulo(QString& Codigo, ado::Recordset& LRCS, bool* LecturaFallida = nullptr);
