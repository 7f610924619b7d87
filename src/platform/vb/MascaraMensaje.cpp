#include "platform/vb/MascaraMensaje.h"

namespace vb::mascara {

namespace {

// The mark that closes a value or a name opened by `c` in a message, or a
// null character for none.
QChar closingOf(QChar c)
{
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return c;
    if (c == QLatin1Char('('))
        return QLatin1Char(')');
    if (c == QLatin1Char('['))
        return QLatin1Char(']');
    return typographicClose(c);
}

bool introducesAValue(QStringView word)
{
    return isOneOfTheWords(word, {"value", "valor"});
}

bool saysWhatItIs(QStringView word)
{
    return isOneOfTheWords(word, {"is", "es"});
}

class MessageReader {
public:
    explicit MessageReader(const QString& text) : text_(text) {}

    Replacements replacements()
    {
        for (qsizetype begin = 0; begin < text_.size();) {
            qsizetype end = begin;
            while (end < text_.size() && !isLineBreak(text_[end]))
                ++end;
            if (namesASecret(begin, end))
                readValues(begin, end);
            begin = end + 1;
        }
        return std::move(out_);
    }

private:
    qsizetype wordEnd(qsizetype from, qsizetype end) const
    {
        while (from < end && (isKeyCharacter(text_[from]) || isTransparent(text_[from])))
            ++from;
        return from;
    }

    // Whether a name between marks on the line names a secret. A mark
    // closes at the next of its kind on the line; one looked for in vain
    // is so for the rest of the line.
    bool namesASecret(qsizetype begin, qsizetype end) const
    {
        QString unclosed;
        for (qsizetype i = begin; i < end; ++i) {
            const QChar close = closingOf(text_[i]);
            if (close.isNull() || text_[i] == QLatin1Char('(') || unclosed.contains(close))
                continue;
            const qsizetype at = QStringView(text_).mid(i + 1, end - i - 1).indexOf(close);
            if (at < 0) {
                unclosed += close;
                continue;
            }
            if (textNamesASecret(QStringView(text_).mid(i + 1, at)))
                return true;
            i += at + 1;
        }
        return false;
    }

    // The values the line quotes, as the header says.
    void readValues(qsizetype begin, qsizetype end)
    {
        QStringView last;       // the last word read
        QStringView beforeLast; // the word before it, when only blanks part them
        bool adjacent = false;  // only blanks and a ":" since the last word
        bool saidValue = false; // the sentence said "value" or "valor"
        for (qsizetype i = begin; i < end;) {
            const QChar c = text_[i];
            if (isKeyCharacter(c)) {
                const qsizetype e = wordEnd(i, end);
                const QStringView word = QStringView(text_).mid(i, e - i);
                beforeLast = adjacent ? last : QStringView();
                last = word;
                adjacent = true;
                saidValue = saidValue || introducesAValue(word);
                i = e;
                continue;
            }
            const QChar close = closingOf(c);
            if (!close.isNull() && c != QLatin1Char('[') && adjacent
                && (introducesAValue(last) || introducesAValue(beforeLast) || (saysWhatItIs(last) && saidValue))) {
                const qsizetype at = QStringView(text_).mid(i + 1, end - i - 1).lastIndexOf(close);
                qsizetype stop = at < 0 ? end : i + 1 + at + 1;
                while (at < 0 && stop > i + 1 && isBlankOrTransparent(text_[stop - 1]))
                    --stop;
                out_.push_back({i, stop, QString(kMask)});
                i = stop;
                last = beforeLast = QStringView();
                adjacent = false;
                continue;
            }
            if (c == QLatin1Char('.') && (i + 1 == end || isBlankOrTransparent(text_[i + 1])))
                saidValue = false;
            if (!isBlankOrTransparent(c) && !isColon(c)) {
                adjacent = false;
                beforeLast = QStringView();
            }
            ++i;
        }
    }

    const QString& text_;
    Replacements out_;
};

} // namespace

Replacements messageReplacements(const QString& text)
{
    return MessageReader(text).replacements();
}

} // namespace vb::mascara
