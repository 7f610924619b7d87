// Where the program lives and finds its files, and letting events through.
//
// - App::Path(): the application folder (INI files, BASES.TXT, report files,
//   ZKERR.LOG): the executable's folder unless the environment variable
//   KELO_APPDIR names another. No trailing slash.
// - App::DataPath(): the embedded database engine's folder: App::Path()/data
//   unless KELO_DATADIR names another.
// - findFile(): file names match without regard to case, and Windows paths
//   ("C:\\KELO\\HQ742vt.INI", "Reportes\\Fc.rpt") are mapped to local form.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include "platform/vb/DelHilo.h"

namespace vb {

namespace App {
QString Path();
QString DataPath();
// The executable's name without folder and extension ("fichastock").
QString EXEName();
// The application title (shared with prompt::appTitle()).
QString Title();
void setTitle(const QString& title);
} // namespace App

// "\\" -> "/". A drive prefix ("C:") is dropped. Nothing else changes.
QString toLocalSeparators(const QString& windowsPath);

// The existing file or folder that `name` (relative, possibly with
// backslashes and sub-folders) names under `folder`, each part matched
// without regard to case; an exact match wins over one that differs in
// case. An absolute `name` is looked up from "/". Returns the
// full path found, or an empty string when nothing matches.
QString findFile(const QString& folder, const QString& name);
// Like findFile, but when nothing matches returns folder + "/" + the mapped
// name (the path to create the file at).
QString resolveFile(const QString& folder, const QString& name);

// Lets pending events through (QCoreApplication::processEvents), at most
// once per interval while an EventosEspaciados lives on the thread, never
// while a SinEventos lives there.
void DoEvents();

// While one lives, DoEvents() on its thread lets events through at most once
// every `ms` milliseconds (the first call always): a long work that lets them
// through on its own schedule is not slowed by the routines it calls that
// let them through after each small step (a read of one row, a line of the
// notice window), each of which would otherwise pay for a turn of the event
// loop. The innermost one counts.
class EventosEspaciados : public DelHilo<EventosEspaciados> {
public:
    explicit EventosEspaciados(int ms) : ms_(ms) {}
    // Whether events go through now (and, when they do, the interval starts again).
    bool toca();

private:
    int ms_;
    QElapsedTimer desde_;
};

// While one lives, DoEvents() on its thread lets no events through: a short
// work that nothing the user does may come in the middle of (a window's
// activation reading its settings) runs whole, and what came meanwhile is
// handled after it, in the order it came.
class SinEventos : public DelHilo<SinEventos> {
public:
    SinEventos() = default;
};

} // namespace vb
