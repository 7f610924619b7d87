// Workstation information and the desktop shell.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class ClsSistema {
public:
    QString NombreMaquina() const;    // the host name (or the one named by setNombreMaquina)
    QString UsuarioWindows() const;   // the login name of the user running the program
    QString CarpetaAuxiliar() const;  // a writable folder
    // Where the program writes what the user keeps (a workbook exported, a
    // PDF saved): his documents folder (made when missing), where he finds it
    // again; the auxiliary folder when there is none.
    QString CarpetaDocumentos() const;
    // Opens target (a file, folder or address) through the desktop's default
    // program; verb "open". Returns true when the desktop accepted it.
    bool Ejecuta(QWidget* window, const QString& verb, const QString& target, const QString& parameters = QString(),
                 const QString& folder = QString(), int windowMode = 1) const;

    // What Ejecuta hands to the desktop.
    struct PedidoShell {
        QWidget* window = nullptr;
        QString verb;         // as the caller passed it ("open", "" for the default action)
        QString target;       // as the caller passed it
        QString parameters;
        QString folder;
        int windowMode = 1;
        QString url;          // the resolved target: a local file URL ("file:///...") or the address
    };
    // Replaces the desktop (tests observe or refuse what would be opened);
    // an empty handler restores QDesktopServices.
    using ShellHandler = std::function<bool(const PedidoShell&)>;
    static void setShellHandler(ShellHandler handler);

    // Names the workstation instead of the host (tests); an empty name
    // restores the host's.
    static void setNombreMaquina(const QString& nombre);

    // True when the desktop has a program that opens files of this kind (by
    // the file's type, asked of xdg-mime); false when the desktop's tools are
    // missing (nothing could open it); true when the question gets no answer
    // in time (the opening then tells). On Windows the shell decides: true.
    // The question can be answered by a handler (tests).
    bool HayProgramaPara(const QString& archivo) const;
    using ProgramasHandler = std::function<bool(const QString& tipoMime)>;
    static void setProgramasHandler(ProgramasHandler handler);
};

ClsSistema& gSistema();
void resetSistema();
