// A growable text buffer: the text in use followed by spare room, grown in
// whole chunks so that appending copies only the appended text.
//
// Sizes are characters; the byte counts behind them (two bytes a character)
// are signed 32-bit values as in the suite, so a step that would need more
// than 2,147,483,647 bytes throws vb::VbError 6 and changes nothing.
// Offsets of Insert and Remove are 0-based; a bad offset or length throws
// vb::VbError 9 and changes nothing. No prompts.
#pragma once

#include <QString>

class cStringBuilder {
public:
    static constexpr int kChunkDefecto = 8192;

    int Length() const { return usado_; }
    int Capacity() const { return capacidad_; }
    int ChunkSize() const { return chunk_; }
    // Below 1 throws vb::VbError 5 and keeps the old step.
    void setChunkSize(int iChunkSize);

    // The text in use (a copy).
    QString toString() const;
    // Replaces the text in use; an empty text empties the buffer (capacity 0).
    void TheString(const QString& sThis);
    // Used length and capacity 0; the chunk size stays.
    void Clear();
    void AppendNL(const QString& sThis);
    void Append(const QString& sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    // Inserts before the character at iIndex (iIndex == Length appends).
    void Insert(int iIndex, const QString& sThis);
    void InsertByVal(int iIndex, QString sThis) { Insert(iIndex, sThis); }
    void Remove(int iIndex, int lLen);
    // 1-based position of the first occurrence within the text in use, from
    // lStartIndex (1-based; below 1 means the start), or 0. compare 0 is
    // exact, 1 ignores case.
    int Find(const QString& sToFind, int lStartIndex = 0, int compare = 0) const;
    // Gives back spare chunks until at most one chunk is spare.
    void HeapMinimize();

private:
    // Grows the capacity by whole chunks until it holds `necesario` characters.
    void asegura(qint64 necesario);

    QString buffer_;      // capacidad_ characters; the first usado_ are the text
    int usado_ = 0;
    int capacidad_ = 0;
    int chunk_ = kChunkDefecto;
};
