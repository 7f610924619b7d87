// The icon of a shop: taken from its file when there, fetched from the
// product-information service (the local test server) when not.
#include "productweb/IconoComercio.h"

#include "ServidorPrueba.h"
#include "productweb/ClienteProductInfo.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace productweb;

TEST(IconoComercio, ElArchivoPresenteNoSePideYElQueFaltaSeDescarga)
{
    const QByteArray icono("\x00\x00\x01\x00 un icono", 14);
    ServidorPrueba s([&](const QString& destino) {
        RespuestaPrueba r;
        if (destino.contains(QLatin1String("Cerrado")))
            r.estado = 404;
        else
            r.cuerpo = icono;
        return r;
    });
    ClienteProductInfo c;
    c.URL_SERVICE = s.base() + QStringLiteral("/api/v1");
    c.API_KEY = QStringLiteral("K1");
    testsupport::ScratchDir dir;

    // Missing: asked for with the format ICO and written.
    const QString nuevo = dir.file(QStringLiteral("sur.ico"));
    EXPECT_EQ(TryGetFavIconCommerce(c, QStringLiteral("Tienda Sur"), nuevo), QVariant(true));
    EXPECT_EQ(testsupport::readFile(nuevo), icono);
    EXPECT_EQ(s.pedidos(), QStringList{QStringLiteral("/api/v1/CommerceFavIcon/Tienda%20Sur?ApiKey=K1&format=ICO")});

    // There: no request.
    EXPECT_EQ(TryGetFavIconCommerce(c, QStringLiteral("Tienda Sur"), nuevo), QVariant(true));
    EXPECT_EQ(s.pedidos().size(), 1);

    // The service has none: false, and no file.
    const QString otro = dir.file(QStringLiteral("cerrado.ico"));
    EXPECT_EQ(TryGetFavIconCommerce(c, QStringLiteral("Cerrado"), otro), QVariant(false));
    EXPECT_FALSE(QFile::exists(otro));
    EXPECT_EQ(s.pedidos().size(), 2);
}
