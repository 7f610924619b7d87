// INI files of the program, named without a folder ("hq742vt.ini") and found
// without regard to case in the application folder (vb::App::Path()).
//
// Reading follows the Windows profile reader: section and key names match
// without regard to case and blanks around them; the first matching section
// and, within it, the first matching key win; blanks around a value are
// dropped, as is one pair of matching quotes around it; lines that are
// neither "[section]" nor "key=value" (comments ";...", blank or malformed
// lines) are skipped; a value comes back cut to 1023 characters. Files are
// Windows-1252, or UTF-8 / UTF-16 after a byte-order mark (which is no part
// of the first line); a write keeps the file's coding and its mark.
#pragma once

#include <QString>
#include <QVariant>

class ClsIni {
public:
    // Longest value returned (the profile reader's buffer of 1024 characters).
    static constexpr int kLargoMaximo = 1023;

    // The text of the key in that section of the file, or the default (as
    // text) when the file, the section or the key is missing. A key that is
    // present with an empty value gives "".
    QString LeeIni(const QString& archivo, const QString& seccion, const QString& clave,
                   const QVariant& defecto = QString()) const;
    // Writes one key; the file and section are created when missing. Line
    // breaks in the value become blanks. False when the section or key name
    // cannot be written (empty, line breaks, "]" in a section, "=" in a key)
    // or the file cannot be written: the file is read, changed and rewritten
    // whole under its lock (vb::ArchivoEntero::AbreParaCambiar: keys other
    // programs write into it at the same time are all kept), or left as it
    // was; a file the user may write in a folder he may not (a program
    // folder another user installed) is rewritten in place, under the same
    // lock (and put back as it was when that fails midway); a file that
    // cannot be written (one this user may not write, a folder at its name,
    // a full disk) is told to the user with the reason ("No se pudo grabar
    // el archivo ...", OK only), once the file is let go of.
    bool GrabaIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor) const;

    // The full path of the file: the existing one matched without regard to
    // case, or where it would be created.
    static QString rutaDe(const QString& archivo);
};

// The shared instance, created on first use.
ClsIni& gIni();
void resetIni();
