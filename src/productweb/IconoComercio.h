// The icon of a shop of the reference prices, kept as a file.
//
// TryGetFavIconCommerce(cliente, commerce, iconFile): true when a file is at
// iconFile (nothing is asked then); otherwise the answer of the service's
// DownloadCommerceFavIcon for the shop, asked with the format "ICO" (its
// reason is dropped). A run-time failure goes to the utility object's
// AvisaError with the routine name "TryGetFavIconCommerce": Retry repeats
// the failing step, Ignore goes on, any other answer leaves with an empty
// (invalid) answer.
#pragma once

#include <QString>
#include <QVariant>

namespace productweb {

class ClienteProductInfo;

QVariant TryGetFavIconCommerce(ClienteProductInfo& cliente, const QString& commerce, const QString& iconFile);

} // namespace productweb
