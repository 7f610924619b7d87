// Style lookup and INI services of the command bar: which bar style (1..5) a
// bar takes for a user and a database, found by searching "hq742vt.ini" in
// the program's folder for a "Styles" entry in a fixed order of sections.
// Every call re-reads the file.
#pragma once

#include <QString>

class ClsIni;
class ClsSistema;

namespace ModUtilVekBar {

// The bar style for that user and database (either may be empty: the
// environment and the command line then name them).
int GetBarStyle(const QString& user, const QString& database);

// First of USERStyles, COMPUTER|USERStyles, USER_DBStyles,
// COMPUTER|USER_DBStyles, DB_DBStyles whose "Styles" is 0..99; else the
// first section of the file whose name ends in "STYLES"; else "".
QString StyleSectionFor(const QString& file, const QString& user, const QString& database);

// The first section of the file whose name ends in "STYLES" (any case), or "".
QString FindStylesSection(const QString& file);

// The section's "Styles" value when it is a number 0..99, else -1.
int ReadStyleNumber(const QString& file, const QString& section);

// An INI entry read as the operating system's reader did (1023 characters at
// most; an empty or missing entry gives the default).
QString ReadIni(const QString& file, const QString& section, const QString& key, const QString& defaultValue);

// A bare file name becomes the program's folder, a backslash and the name; a
// name with a folder in it is returned trimmed.
QString ResolveIniPath(const QString& file);

// The path trimmed, with a trailing backslash unless it ends in "/" or "\".
QString AddBackslash(const QString& path);

// USERNAME from the environment, or "DEFAULT".
QString CurrentUserName();
// "@dbname" of the command line, else QRB_DBNAME, GDBNAME, DBNAME, else "DEFAULT".
QString CurrentDbName();
// The value after "key=" in the command line, cut at ";", quotes removed.
QString CommandLineValue(const QString& key);

// 0 -> 1, 2 -> 3, 3 -> 4, 4 -> 5, any other -> 2.
int MapStyleNumber(int number);

// The module's own utility-library objects (created on first use).
ClsIni& gIniBarra();
ClsSistema& gSistemaBarra();

} // namespace ModUtilVekBar
