#include "productweb/ClienteProductInfo.h"

#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/vb/VbError.h"
#include "productweb/HttpSincrono.h"
#include "productweb/URLUtility.h"
#include "productweb/json/LeeJson.h"

#include <QVector>
#include <QUrl>
#include <algorithm>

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

// The byte a percent escape at `i` stands for ("%41"); -1 when there is none.
int escapeEn(const QString& t, qsizetype i)
{
    if (i + 2 >= t.size() || t.at(i) != QLatin1Char('%'))
        return -1;
    const int a = ValorHex(t.at(i + 1).unicode()), b = ValorHex(t.at(i + 2).unicode());
    return a < 0 || b < 0 ? -1 : a * 16 + b;
}

// A text as a server's query string reads it: escapes decoded once (UTF-8
// when the bytes make a character, else each byte as the shop's code page
// gives it), "+" and blanks alike. For each character, `desde` and `hasta`
// keep the stretch of the text it came from.
QString leido(const QString& t, QVector<qsizetype>& desde, QVector<qsizetype>& hasta)
{
    QString r;
    r.reserve(t.size());
    desde.clear();
    hasta.clear();
    const auto pone = [&](QChar c, qsizetype d, qsizetype h) {
        r += c == QLatin1Char('+') ? QChar(QLatin1Char(' ')) : c;
        desde << d;
        hasta << h;
    };
    for (qsizetype i = 0; i < t.size();) {
        const int b = escapeEn(t, i);
        if (b < 0) {
            pone(t.at(i), i, i + 1);
            ++i;
            continue;
        }
        // A run of escaped bytes: as many as make one UTF-8 character.
        const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        QByteArray bytes(1, char(b));
        qsizetype j = i + 3;
        for (int c = escapeEn(t, j); bytes.size() < n && c >= 0x80 && c < 0xC0; c = escapeEn(t, j)) {
            bytes += char(c);
            j += 3;
        }
        const QString u = n > 1 && bytes.size() == n ? QString::fromUtf8(bytes) : QString();
        if (!u.isEmpty() && !u.contains(QChar::ReplacementCharacter)) {
            for (const QChar c : u)
                pone(c, i, j);
            i = j;
        } else {
            pone(QChar(b), i, i + 3);
            i += 3;
        }
    }
    return r;
}

// The stretches of `t` where `buscado` shows in the text read with its
// escapes decoded once, or twice.
QList<std::pair<qsizetype, qsizetype>> tramosLeidos(const QString& t, const QString& buscado)
{
    QList<std::pair<qsizetype, qsizetype>> r;
    QVector<qsizetype> d1, h1, d2, h2;
    const QString una = leido(t, d1, h1);
    const QString dos = leido(una, d2, h2);
    const auto busca = [&](const QString& visto, const auto& inicio, const auto& final) {
        for (qsizetype i = visto.indexOf(buscado, 0, Qt::CaseInsensitive); i >= 0;
             i = visto.indexOf(buscado, i + buscado.size(), Qt::CaseInsensitive))
            r.append({inicio(i), final(i + buscado.size() - 1)});
    };
    busca(una, [&](qsizetype i) { return d1.at(i); }, [&](qsizetype i) { return h1.at(i); });
    busca(dos, [&](qsizetype i) { return d1.at(d2.at(i)); }, [&](qsizetype i) { return h1.at(h2.at(i) - 1); });
    return r;
}

// The secret replaced by "***" wherever it shows: as it is, and as a
// query string would carry it (escaped once or twice, in UTF-8 or the
// code page, some characters or all, a blank as "+"), in any letter case.
// Plain searches: no pattern is built from the secret.
QString ocultaSecreto(QString t, const QString& secreto)
{
    if (secreto.isEmpty())
        return t;
    const QString marca = QStringLiteral("***");
    t.replace(secreto, marca, Qt::CaseInsensitive);
    QString buscado = secreto;
    buscado.replace(QLatin1Char('+'), QLatin1Char(' '));
    for (int vuelta = 0; vuelta < 2; ++vuelta) {   // the second: once-escaped forms the twice-read view hid
        auto tramos = tramosLeidos(t, buscado);
        if (tramos.isEmpty())
            break;
        std::sort(tramos.begin(), tramos.end());
        // From the end, each stretch once, overlapping ones joined.
        qsizetype tope = t.size();
        for (auto it = tramos.crbegin(); it != tramos.crend(); ++it) {
            const qsizetype fin = std::min(it->second, tope);
            if (fin <= it->first)
                continue;
            t.replace(it->first, fin - it->first, marca);
            tope = it->first;
        }
    }
    return t;
}

// What the service answers is shown only as a short text, and a body never.
constexpr qsizetype kLargoMensaje = 300;
const QString kRespuestaNoReconocida = QStringLiteral("El servicio devolvió una respuesta que no se reconoce");
const QString kErrorSinMensaje = QStringLiteral("El servicio devolvió un error sin descripción");

} // namespace

QString ClienteProductInfo::sinClave(const QString& t) const
{
    // Masked before the text is cut, so no part of the key shows; one line,
    // no other secret, as every message from outside.
    const QString r = vb::textoAMostrar(ocultaSecreto(t, API_KEY.trimmed()));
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
        throw vb::VbError(3004, r.errorArchivo);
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
