/*
 * Builds a text in a buffer that grows by whole chunks, so that many small appends need few
 * allocations. The first usado_ characters of buffer_ are the text and the rest, up to capacidad_,
 * is spare room; methods that add text call asegura before they write. Positions count from 0 in
 * Insert and Remove and from 1 in Find.
 */
#include "productweb/json/cStringBuilder.h"

#include "platform/vb/VbError.h"
#include "productweb/json/Valor.h"

#include <cstring>
#include <limits>

namespace {

// Largest character count whose byte count fits a signed 32-bit value.
constexpr qint64 kMaxCaracteres = std::numeric_limits<qint32>::max() / 2;

void copia(QChar* destino, const QChar* origen, qint64 caracteres)
{
    // Insert and Remove shift text within one buffer, where the ranges can overlap, which memcpy
    // does not allow.
    if (caracteres > 0)
        std::memmove(destino, origen, static_cast<size_t>(caracteres) * sizeof(QChar));
}

} // namespace

void cStringBuilder::setChunkSize(int iChunkSize)
{
    // asegura divides by the chunk size and HeapMinimize steps down by it, so it must be at least
    // 1.
    if (iChunkSize < 1)
        throw vb::err::invalidCall();
    if (iChunkSize > kMaxCaracteres)
        throw vb::err::overflow();
    chunk_ = iChunkSize;
}

QString cStringBuilder::toString() const
{
    return buffer_.left(usado_);
}

void cStringBuilder::asegura(qint64 necesario)
{
    if (necesario > kMaxCaracteres)
        throw vb::err::overflow();
    if (necesario <= capacidad_)
        return;
    // Capacity 100, chunk 100 and a need of 250 give (150 + 99) / 100 = 2 chunks, so 300. Rounding
    // up can pass the limit, hence the second test.
    const qint64 chunks = (necesario - capacidad_ + chunk_ - 1) / chunk_;
    const qint64 nueva = capacidad_ + chunks * chunk_;
    if (nueva > kMaxCaracteres)
        throw vb::err::overflow();
    // The spare room is never read, so it is left as the allocation gives it.
    buffer_.resize(static_cast<qsizetype>(nueva));
    capacidad_ = static_cast<int>(nueva);
}

void cStringBuilder::TheString(const QString& sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    asegura(sThis.size());
    copia(buffer_.data(), sThis.constData(), sThis.size());
    usado_ = static_cast<int>(sThis.size());
}

void cStringBuilder::Clear()
{
    buffer_ = QString();
    usado_ = 0;
    capacidad_ = 0;
}

void cStringBuilder::AppendNL(const QString& sThis)
{
    Append(sThis);
    Append(QStringLiteral("\r\n"));
}

void cStringBuilder::Append(const QString& sThis)
{
    if (sThis.isEmpty())
        return;
    const qint64 necesario = qint64(usado_) + sThis.size();
    asegura(necesario);
    copia(buffer_.data() + usado_, sThis.constData(), sThis.size());
    usado_ = static_cast<int>(necesario);
}

void cStringBuilder::Insert(int iIndex, const QString& sThis)
{
    if (iIndex < 0 || iIndex > usado_)
        json::err::lanza(json::err::SubscriptOutOfRange);
    if (sThis.isEmpty())
        return;
    const qint64 necesario = qint64(usado_) + sThis.size();
    asegura(necesario);
    // Taken after asegura, whose resize can move the buffer. The tail moves first, or the new text
    // would overwrite it.
    QChar* base = buffer_.data();
    copia(base + iIndex + sThis.size(), base + iIndex, usado_ - iIndex);
    copia(base + iIndex, sThis.constData(), sThis.size());
    usado_ = static_cast<int>(necesario);
}

void cStringBuilder::Remove(int iIndex, int lLen)
{
    if (iIndex < 0 || lLen < 0 || iIndex > usado_ || qint64(iIndex) + lLen > usado_)
        json::err::lanza(json::err::SubscriptOutOfRange);
    QChar* base = buffer_.data();
    copia(base + iIndex, base + iIndex + lLen, usado_ - iIndex - lLen);
    usado_ -= lLen;
}

int cStringBuilder::Find(const QString& sToFind, int lStartIndex, int compare) const
{
    // Searching "banana" for "an" from 3 starts at offset 2, finds offset 3 and returns 4.
    const int desde = lStartIndex >= 1 ? lStartIndex - 1 : 0;
    if (desde >= usado_)
        return 0;
    const QStringView texto(buffer_.constData(), usado_);
    const qsizetype en = texto.indexOf(sToFind, desde, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return en < 0 ? 0 : static_cast<int>(en + 1);
}

void cStringBuilder::HeapMinimize()
{
    int capacidad = capacidad_;
    // Capacity 500 with 120 used and chunk 100 ends at 200, so the text is never cut.
    while (capacidad - usado_ > chunk_)
        capacidad -= chunk_;
    if (capacidad != capacidad_) {
        buffer_.truncate(capacidad);
        buffer_.squeeze();
        capacidad_ = capacidad;
    }
}
