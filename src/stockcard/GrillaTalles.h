// Helpers of the size grid (the stock card form's public obtenerColor,
// obtenerTalle, queFila, queColumna and obtnerStock work through these).
//
// A child article's code is parent|gender|size|colour (TalleColor.h).
#pragma once

#include <QHash>
#include <QString>

class GrillaResultado;

// The size text of a child code: the part between the second and the third
// "|" looked up among the size rows of TA_CONFIGURACION; "" when the code
// has fewer than three "|" (no lookup then) or no size row matches.
// With a memo (kept by the caller for one run), each size code is looked up
// once.
QString obtenerTalle(const QString& Articulo, QHash<QString, QString>* memo = nullptr);
// The colour text: everything after the third "|" (the whole code when it
// has fewer) looked up among the colour rows; "" when none matches.
QString obtenerColor(const QString& Articulo);

// The first column from 1 whose header (row 0), trimmed, equals the size
// (ignoring case); 0 when none.
int queColumna(const GrillaResultado& grilla, const QString& Talle);
// The first row from 1 whose column 0, trimmed, equals the colour; 0 when none.
int queFila(const GrillaResultado& grilla, const QString& Color);

// The stock of an article, in one warehouse or (blank) in all; 0 when it has
// no stock row or its stock is Null.
double obtnerStock(const QString& codigo, const QString& Deposito = QString());
