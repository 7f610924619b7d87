// The product-information web service of the article dialog: product data
// and reference prices by barcode, the product's picture and a shop's icon.
//
// Each operation makes one GET (HttpSincrono.h: time-outs, a total deadline
// and a cap on the body; pictures go straight to their file) and answers
// true or false; none shows anything or throws: a failure leaves its reason
// in ErrMessage. The barcode and the shop's name are escaped as one path
// segment; the key is sent as the query key "ApiKey" and never appears in
// ErrMessage: in a text that came from the server it is replaced by "***"
// raw or percent-encoded, in any letter case. A body is never a message
// (fixed texts stand for an answer that is neither a product nor an error,
// and for an error without a message), and the service's own error message
// is cut at 300 characters.
#pragma once

#include "platform/vb/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace productweb {

// One reference price of a product at a shop. An empty one has the date
// 30/12/1899 (the runtime's date 0), empty texts, 0 and false.
struct PrecioReferencia {
    QDate priceDate = QDate(1899, 12, 30);
    QString commerce;
    vb::Currency currentPrice;
    bool isAvailable = false;
    qint32 availableQuantity = 0;
    QString url;
};

class ClienteProductInfo {
public:
    // Set by the caller.
    QString URL_SERVICE;
    QString API_KEY;
    // Results of the last product answer.
    QString Description;
    QString ImageLinkToDownload;
    QString ImageName;
    QString DescriptionBrand;
    QString DescriptionUnitOfMeasurement;
    QString ErrMessage;
    // The answer's prices in order; one empty element when it had none.
    QList<PrecioReferencia> mPreciosReferencia;

    bool GetProductInfo(const QString& ean);
    // Format: only its presence counts ("&format=JPG" / "&format=ICO").
    bool DownloadProductImage(const QString& ean, const QString& Filename, QString& ErrMessage,
                              const std::optional<QVariant>& Format = std::nullopt);
    bool DownloadCommerceFavIcon(const QString& commerce, const QString& Filename, QString& ErrMessage,
                                 const std::optional<QVariant>& Format = std::nullopt);

private:
    QString sinClave(const QString& texto) const;
    bool descarga(const QString& url, const QString& Filename, QString& ErrMessage);
    bool leeProducto(const QString& cuerpo);
    bool leeError(const QString& cuerpo);
};

} // namespace productweb
