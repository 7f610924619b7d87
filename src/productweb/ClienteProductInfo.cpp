#include "productweb/ClienteProductInfo.h"

#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"
#include "productweb/HttpSincrono.h"
#include "productweb/URLUtility.h"
#include "productweb/json/LeeJson.h"

#include <QRegularExpression>
#include <QUrl>

namespace productweb {

using json::Valor;

namespace {

// Conversions of the runtime on a member's value: Null fails, an absent
// member reads as empty.
QString texto(const Valor& v)
{
    if (v.esNulo())
        throw vb::err::invalidUseOfNull();
    return v.comoTexto();
}

QVariant comoVariante(const Valor& v)
{
    switch (v.tipo()) {
    case Valor::Tipo::Vacio: return QVariant(0);
    case Valor::Tipo::Nulo: throw vb::err::invalidUseOfNull();
    case Valor::Tipo::Booleano: return QVariant(v.booleano());
    case Valor::Tipo::Numero: return QVariant(v.numero().toDouble());
    case Valor::Tipo::Texto: return QVariant(v.texto());
    default: throw vb::err::typeMismatch();
    }
}

// "YYYY-MM-DD..." read as day/month/year by the regional date rules.
QDate fecha(const Valor& v)
{
    const QString t = texto(v);
    const QString dma = t.mid(8, 2) + QLatin1Char('/') + t.mid(5, 2) + QLatin1Char('/') + t.left(4);
    return vb::CDate(QVariant(dma)).date();
}

QUrl url(const QString& texto)
{
    return QUrl(texto, QUrl::TolerantMode);
}

// The ways one character of the key can come back in a text: as itself, its
// bytes percent-encoded (UTF-8 or the shop's code page, hexadecimal in any
// case, "%" itself encoded again), a blank as "+" and a "+" as a blank (how
// a query string reads them).
QString formasDe(QChar c)
{
    QStringList formas{QRegularExpression::escape(QString(c))};
    const auto codificados = [&](const QByteArray& bytes) {
        QString una, doble;
        for (const char b : bytes) {
            const QString hex = QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
            una += QStringLiteral("%") + hex;
            doble += QStringLiteral("%25") + hex;
        }
        formas << una << doble;
    };
    codificados(QString(c).toUtf8());
    if (c.unicode() >= 0x80 && c.unicode() <= 0xFF)
        codificados(QByteArray(1, char(c.unicode())));
    if (c == QLatin1Char(' ') || c == QLatin1Char('+'))
        formas << QStringLiteral("\\+") << QStringLiteral(" ") << QStringLiteral("%20") << QStringLiteral("%2b")
               << QStringLiteral("%2520") << QStringLiteral("%252b");
    return QStringLiteral("(?:") + formas.join(QLatin1Char('|')) + QLatin1Char(')');
}

// What the service answers is shown only as a short text, and a body never.
constexpr qsizetype kLargoMensaje = 300;
const QString kRespuestaNoReconocida = QStringLiteral("El servicio devolvió una respuesta que no se reconoce");
const QString kErrorSinMensaje = QStringLiteral("El servicio devolvió un error sin descripción");

} // namespace

QString ClienteProductInfo::sinClave(const QString& t) const
{
    QString r = t;
    const QString clave = API_KEY.trimmed();
    if (!clave.isEmpty()) {
        // The key in any of the forms a server may echo it in, letters in
        // either case; masked before the text is cut, so no part of it shows.
        QString patron;
        for (const QChar c : clave)
            patron += formasDe(c);
        r.replace(QRegularExpression(patron, QRegularExpression::CaseInsensitiveOption), QStringLiteral("***"));
    }
    return r.size() > kLargoMensaje ? r.left(kLargoMensaje) + QStringLiteral("...") : r;
}

bool ClienteProductInfo::GetProductInfo(const QString& ean)
{
    ErrMessage.clear();
    try {
        const RespuestaHttp r = ObtenerHttp(
            url(URL_SERVICE + QStringLiteral("/ProductInfo/") + EscapaSegmento(ean) + QStringLiteral("?ApiKey=") + API_KEY),
            gTiemposHttp());
        if (!r.ok)
            throw vb::VbError(vb::hresult(0x80072EFD), r.error);
        if (r.estado != 200) {
            ErrMessage = QStringLiteral("HTTP Status = ") + QString::number(r.estado);
            return false;
        }
        const QString cuerpo = QString::fromUtf8(r.cuerpo);
        if (cuerpo.contains(QLatin1String("{\"data\":"), Qt::CaseInsensitive))
            return leeProducto(cuerpo);
        if (cuerpo.contains(QLatin1String("{\"error\":"), Qt::CaseInsensitive))
            return leeError(cuerpo);
        // The body itself is never shown: it is the server's, whatever it holds.
        ErrMessage = kRespuestaNoReconocida;
        return false;
    } catch (const vb::VbError& e) {
        ErrMessage = sinClave(e.description());
        return false;
    }
}

bool ClienteProductInfo::leeProducto(const QString& cuerpo)
{
    const Valor raiz = json::LeeJson(cuerpo);
    if (raiz.esNada()) {
        ErrMessage = QStringLiteral("Error parsing JSON");
        return false;
    }
    const Valor data = raiz.Miembro(QStringLiteral("data"));
    Description = texto(data.Miembro(QStringLiteral("description")));
    ImageLinkToDownload = data.Miembro(QStringLiteral("imageLinkToDownload")).comoTexto();
    ImageName = data.Miembro(QStringLiteral("imageName")).comoTexto();
    DescriptionBrand = data.Miembro(QStringLiteral("descriptionBrand")).comoTexto();
    DescriptionUnitOfMeasurement = data.Miembro(QStringLiteral("descriptionUnitOfMeasurement")).comoTexto();
    mPreciosReferencia = {PrecioReferencia()};
    const auto precios = data.Miembro(QStringLiteral("prices")).coleccion();
    if (precios->Count() > 32767)
        throw vb::err::overflow();
    const int n = precios->Count();
    for (int i = 1; i <= n; ++i) {
        const Valor p = precios->Item(i);
        PrecioReferencia& ultimo = mPreciosReferencia.last();
        ultimo.commerce = texto(p.Miembro(QStringLiteral("commerce")));
        ultimo.priceDate = fecha(p.Miembro(QStringLiteral("priceDate")));
        ultimo.isAvailable = vb::CBool(comoVariante(p.Miembro(QStringLiteral("isAvailable"))));
        ultimo.availableQuantity = vb::CLng(comoVariante(p.Miembro(QStringLiteral("availableQuantity"))));
        ultimo.currentPrice = vb::CCur(comoVariante(p.Miembro(QStringLiteral("currentPrice"))));
        ultimo.url = texto(p.Miembro(QStringLiteral("url")));
        if (i < n)
            mPreciosReferencia.append(PrecioReferencia());
    }
    return true;
}

bool ClienteProductInfo::leeError(const QString& cuerpo)
{
    const Valor raiz = json::LeeJson(cuerpo);
    const QString m = texto(raiz.Miembro(QStringLiteral("error")).Miembro(QStringLiteral("message")));
    if (m.compare(QLatin1String("BARCODE NOT FOUND"), Qt::CaseInsensitive) == 0)
        ErrMessage = QStringLiteral("No se ha encontrado el CODIGO de BARRAS en nuestro web service");
    else if (m.trimmed().isEmpty())
        ErrMessage = kErrorSinMensaje;
    else
        ErrMessage = sinClave(m);
    return false;
}

bool ClienteProductInfo::descarga(const QString& direccion, const QString& Filename, QString& ErrMessage)
{
    const RespuestaHttp r = DescargarHttp(url(direccion), vb::toLocalSeparators(Filename), gTiemposHttp());
    if (!r.ok)
        throw vb::VbError(vb::hresult(0x80072EFD), r.error);
    if (r.estado != 200) {
        ErrMessage = QStringLiteral("HTTP Status: ") + QString::number(r.estado);
        return false;
    }
    if (!r.archivoEscrito)
        throw vb::VbError(3004, QStringLiteral("Error al escribir en el archivo."));
    return true;
}

bool ClienteProductInfo::DownloadProductImage(const QString& ean, const QString& Filename, QString& ErrMessage,
                                              const std::optional<QVariant>& Format)
{
    ErrMessage.clear();
    try {
        QString direccion = URL_SERVICE + QStringLiteral("/ProductImage/") + EscapaSegmento(ean) + QStringLiteral("?ApiKey=") + API_KEY;
        if (Format)
            direccion += QStringLiteral("&format=JPG");
        return descarga(direccion, Filename, ErrMessage);
    } catch (const vb::VbError& e) {
        ErrMessage = sinClave(e.description());
        return false;
    }
}

bool ClienteProductInfo::DownloadCommerceFavIcon(const QString& commerce, const QString& Filename, QString& ErrMessage,
                                                 const std::optional<QVariant>& Format)
{
    ErrMessage.clear();
    try {
        const QString consulta = QStringLiteral("?ApiKey=") + API_KEY + (Format ? QStringLiteral("&format=ICO") : QString());
        const QString prefijo = URL_SERVICE + QStringLiteral("/CommerceFavIcon/");
        // The whole address as the service knows it is escaped first (its
        // length limit and code page apply to all of it); the shop's name
        // then goes in as one escaped segment, so that "/", "?" or "#" in it
        // cannot change the request.
        URLEncode(prefijo + commerce + consulta, true);
        QString direccion = URLEncode(prefijo + QChar(1) + consulta, true);
        const qsizetype marca = direccion.indexOf(QLatin1String("%01"), URLEncode(prefijo, true).size());
        direccion.replace(marca, 3, EscapaSegmento(commerce));
        return descarga(direccion, Filename, ErrMessage);
    } catch (const vb::VbError& e) {
        ErrMessage = sinClave(e.description());
        return false;
    }
}

} // namespace productweb
