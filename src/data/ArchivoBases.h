// BASES.TXT: the database connections registered on this workstation.
//
// A text file in the application folder (Windows-1252), one record per line,
// five fields joined by "," with nothing added:
//
//   DEMO / (SQLITE)\DEMO,DEMO,DEMO,<enciphered DEMO>,(sqlite)\demo CR LF
//
//   name      upper-cased database, " / ", upper-cased server cut before ":"
//   database  as typed
//   user      the login (the registration writes the database name)
//   password  ClsUtiles::Encripta of the password (opaque text)
//   server    as typed; readers take "server:port" as a server and a port
//
// Lines end in CR LF; a record may also start after a lone CR (the writer
// adds one when the file's last line has no line end).
#pragma once

#include <QByteArray>
#include <QString>

struct RegistroBases {
    QString Nombre;
    QString Base;
    QString Usuario;
    QString Password;
    QString Servidor;
};

// Reads the file's records in order: five fields at a time, each field ending
// at a comma or a line end (CR LF, a lone CR, or a lone LF), blanks around a
// field dropped.
class LectorBases {
public:
    explicit LectorBases(const QByteArray& contenido);
    // True when nothing but blanks and line ends is left: no record starts.
    bool Fin() const;
    // The next record. Raises VbError 62 when the file ends inside it; the
    // fields read before the failure are already in r, as the suite's
    // reading statement left them.
    void Lee(RegistroBases& r);
    RegistroBases Lee();

private:
    QString Campo();
    QString texto_;
    qsizetype pos_ = 0;
};

// The module's path of BASES.TXT (gArchivoBases): the application folder's
// file, matched without regard to case; set on first use.
QString ArchivoBases();
// Forgets the path (tests change the application folder).
void ReiniciaArchivoBases();

// Appends one record. The password is enciphered here; every field is
// trimmed. When the file's text after its last CR LF is not blank, a lone CR
// is written first so the new record starts on a line of its own. A field
// holding a comma, a line break or a leading double quote would break the
// file: it raises VbError 5 and nothing is written. Other failures raise too.
void AgregaConexionBases(const QString& Nombre, const QString& Base, const QString& Usuario,
                         const QString& Password, const QString& Servidor);
