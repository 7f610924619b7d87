#include "platform/vb/Text1252.h"

#include <QList>

#include <cerrno>
#include <iconv.h>

namespace vb {

namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }
    bool valid() const { return cd_ != iconv_t(-1); }
    // Converts as much as it can; returns false at an input it cannot convert
    // (in/inLeft then point at it).
    bool run(char*& in, size_t& inLeft, QByteArray& out)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char buf[4096];
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, int(o - buf));
            if (r == size_t(-1)) {
                if (errno == E2BIG)
                    continue;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

Iconv& encoder()
{
    thread_local Iconv cd("WINDOWS-1252", "UTF-32LE");
    return cd;
}

Iconv& decoder()
{
    thread_local Iconv cd("UTF-32LE", "WINDOWS-1252");
    return cd;
}

bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray toWindows1252(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray in;
    in.reserve(ucs4.size() * 4);
    for (uint u : ucs4) {
        const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
        in.append(b, 4);
    }
    QByteArray out;
    out.reserve(ucs4.size());
    char* p = in.data();
    size_t left = size_t(in.size());
    Iconv& cd = encoder();
    if (!cd.valid())
        return text.toLatin1();
    while (!cd.run(p, left, out)) {
        // The control characters the reading gives the five undefined bytes
        // (0x81, 0x8D, 0x8F, 0x90, 0x9D) go back as those bytes; any other
        // character the code page lacks (or a stray surrogate) becomes "?".
        const uint u = uchar(p[0]) | (uint(uchar(p[1])) << 8) | (uint(uchar(p[2])) << 16) | (uint(uchar(p[3])) << 24);
        out.append(u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D ? char(u) : '?');
        p += 4;
        left -= 4;
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            ascii = false;
    if (ascii)
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray out;
    out.reserve(bytes.size() * 4);
    char* p = in.data();
    size_t left = size_t(in.size());
    Iconv& cd = decoder();
    if (!cd.valid())
        return QString::fromLatin1(bytes);
    while (!cd.run(p, left, out)) {
        // The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
        // 0x90, 0x9D) read as the control characters of the same value.
        const uint u = uchar(*p);
        const char b[4] = {char(u), 0, 0, 0};
        out.append(b, 4);
        ++p;
        --left;
    }
    QList<char32_t> ucs4(out.size() / 4);
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        const uchar* q = reinterpret_cast<const uchar*>(out.constData()) + i * 4;
        ucs4[i] = char32_t(q[0]) | (char32_t(q[1]) << 8) | (char32_t(q[2]) << 16) | (char32_t(q[3]) << 24);
    }
    return QString::fromUcs4(ucs4.constData(), ucs4.size());
}

QByteArray fixedField(const QString& text, int width)
{
    if (width <= 0)
        return {};
    QByteArray b = toWindows1252(text);
    if (b.size() > width)
        b.truncate(width);
    else if (b.size() < width)
        b.append(QByteArray(width - b.size(), ' '));
    return b;
}

void writeFixedField(QByteArray& record, int offset, int width, const QString& text)
{
    if (offset < 0 || width <= 0)
        return;
    if (record.size() < offset + width)
        record.append(QByteArray(offset + width - record.size(), ' '));
    record.replace(offset, width, fixedField(text, width));
}

QString readFixedField(const QByteArray& record, int offset, int width)
{
    if (offset < 0 || width <= 0 || offset >= record.size())
        return {};
    return fromWindows1252(record.mid(offset, width));
}

} // namespace vb
