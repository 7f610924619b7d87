// The open-file dialog of the suite: the caller sets the properties, calls
// MostrarAbrir() and reads NombreArchivo / Cancelado.
//
//   ClsDialogo dlg;
//   dlg.Titulo = "Buscar Base de Datos";
//   dlg.Filtro = "Base de Datos de Microsoft Access |*.MDB";   // caption|patterns[|caption|patterns...]
//   dlg.MostrarAbrir();
//   if (!dlg.Cancelado) use(dlg.NombreArchivo);
//
// Patterns are matched without regard to case; several patterns of one
// caption are separated by ";". Tests script the choice with hook().
#pragma once

#include <QString>
#include <functional>

class QWidget;

class ClsDialogo {
public:
    QString Titulo;
    QString Filtro;
    int IndiceFiltro = 1;           // 1-based: the caption shown first
    bool ErrorAlCancelar = false;   // cancelling raises VbError 32755
    QString NombreArchivo;          // the chosen path; also the file the dialog starts on
    bool Cancelado = false;

    // Shows the modal dialog. NombreArchivo becomes the chosen path, or ""
    // when nothing was chosen (Cancelado true; with ErrorAlCancelar the
    // VbError 32755 "Se seleccionó Cancelar." is raised after that).
    void MostrarAbrir(QWidget* padre = nullptr);

    // The filter as QFileDialog takes it ("caption (*.MDB *.mdb);;...").
    static QString filtroQt(const QString& filtro);

    // The program's file dialog, modal over `padre`, opened on `inicio` (a
    // folder, or a file in it): the desktop's own where it gives one, else
    // Qt's, whose lists read in Spanish whatever the system's language (the
    // files' dates and sizes as the program writes them). `guardar` asks for
    // a file to write (one that exists is asked about), else for one to
    // open. `filtros` as filtroQt gives them; `filtro`, when given, the one
    // shown first, and the one chosen. `extension` (without its dot), when
    // given, is the one a name to save takes where it does not end in it,
    // before the dialog asks about a file that exists: the file asked about
    // is the one written, and the dialog's filter lists it. A name typed to
    // save is read from the folder the dialog shows: a folder's name (or a
    // path to one, with or without a separator at its end) opens it; a name
    // ending in a separator that names no folder, and one longer than the
    // folder's file system takes (the extension added included), are
    // refused in Spanish (prompt::MsgBox, titled as the dialog), the dialog
    // left open on what was typed. The dialog opens wide enough to show its
    // list's columns whole, within its screen. The chosen file, "" when
    // cancelled.
    static QString EligeArchivo(QWidget* padre, const QString& titulo, const QString& inicio, const QString& filtros,
                                QString* filtro, bool guardar, const QString& extension = QString());

    // When set, MostrarAbrir asks the hook instead of showing the dialog: it
    // gets the title and the filter as the caller set them and returns the
    // chosen path ("" for cancel).
    using Hook = std::function<QString(const QString& titulo, const QString& filtro)>;
    static Hook& hook();
};

inline constexpr long kErrorCancelar = 32755;
