// A file rewritten in place (an INI file the user may write in a folder he
// may not: no temporary file can be made beside it) is not written in one
// step: a writer killed midway would leave part of the new content over the
// old (the old lines and a stray tail, which reads as a key). So before the
// first write the old and the new content are kept in a copy in a folder of
// the user's own: "kelo-reescrituras" in his cache folder or, where that
// cannot keep it (full, not his to write, no home folder, something else at
// that name), "kelo-reescrituras-<user number>" in the temporary folder. Each
// folder is opened once, without following a link, checked through that
// handle (his, a folder, made 0700) and used through it alone: a folder
// swapped for a link or another folder after the check (a cache or
// temporary folder shared without the sticky bit lets anyone rename it) never
// takes the copy, nor is a copy looked for there. The copy is locked by the
// writer and removed when the rewrite is over. Where
// neither folder can keep it the rewrite goes on without it, as careful
// editors do: the copy is a safety net, never a reason to refuse a write.
// A copy whose writer is gone (killed) is followed up at the next read or
// write of that file by a program of the user (in either folder): under the
// file's lock, a file left between the old content and the new gets its old
// content back; one that holds the old or the new content, or that someone
// changed since, is left as it is. Then the copy goes.
//
// Throws nothing and shows no prompt.
#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

// The copy of one rewrite, kept while it lasts.
class CopiaDeReescritura {
public:
    CopiaDeReescritura() = default;
    ~CopiaDeReescritura() { Suelta(); }
    CopiaDeReescritura(const CopiaDeReescritura&) = delete;
    CopiaDeReescritura& operator=(const CopiaDeReescritura&) = delete;

    // Keeps the old and the new content of the file `real` (its real path),
    // written whole and locked, in the first of the user's folders above
    // that takes it; where none does, keeps nothing (Guardada() false) and
    // still answers true. False only when a copy of an earlier rewrite of
    // that file, whose old content could not be put back, is still there:
    // `porque` (Spanish) says so, naming the folder it is in.
    bool Guarda(const QString& real, const QByteArray& viejo, const QByteArray& nuevo, QString& porque);
    // Whether a copy is kept now.
    bool Guardada() const { return fd_ >= 0; }
    // Removes the copy: the rewrite is over.
    void Suelta();
    // Lets go of the copy and leaves it there: the rewrite could not be
    // undone now, and is followed up as an abandoned one.
    void Deja();

private:
    // Lets go of the copy's handles.
    void suelta();

    int fd_ = -1;
    int carpeta_ = -1;   // its folder, held open from the check on
    QByteArray nombre_;   // its name in there
};

// Follows up an abandoned rewrite of the file `real` (its real path) that
// the caller holds locked through `fd` (open for reading and writing).
void RecuperaReescritura(int fd, const QString& real);
// The same for a reader of the file `ruta`: only when a copy of it is there,
// under the file's lock (waited for at most ten seconds; nothing is done
// when it cannot be had, or the file cannot be written).
void RecuperaReescritura(const QString& ruta);

// For the writers here: writes all of `datos` at `desde`, false with errno
// (`escritos`: how many bytes were written, also on a failure); reads the
// whole content of an open file, at most `tope` bytes, false with errno
// (EFBIG: larger).
bool EscribeTodo(int fd, const char* datos, qint64 largo, qint64 desde, qint64* escritos = nullptr);
bool LeeTodo(int fd, qint64 tope, QByteArray& contenido);

} // namespace vb
