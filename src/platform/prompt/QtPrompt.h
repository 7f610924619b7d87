// The Qt implementation of the prompts: what the program shows on screen.
#pragma once

#include "platform/prompt/LugarX11.h"
#include "platform/prompt/Prompt.h"

#include <QDialog>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QMessageBox;

namespace prompt {

// The input box: the prompt text at the top left, "Aceptar" and "Cancelar"
// on the right, the text box below.
class InputBoxDialog : public QDialog {
    Q_OBJECT
public:
    InputBoxDialog(const QString& text, const QString& title, const QString& defaultText, QWidget* parent = nullptr);
    QString value() const;
    QLineEdit* textBox() const { return edit_; }

private:
    QLabel* label_;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Builds the message box for a style (buttons, icon, default and escape
// button, Spanish captions); not shown. Used by the Qt handler and by tests.
QMessageBox* buildMessageBox(const QString& text, int style, const QString& title, QWidget* parent = nullptr);
// The MsgBox answer for a button of a message box built above.
int answerOf(QMessageBox* box, QAbstractButton* clicked);

// Whether the window is a box the prompt layer shows, which it places itself
// (centred on the window it belongs to, whole on that window's monitor, as
// the X server has the monitors where Qt may know of fewer): whatever fits
// the program's windows on the screen leaves it alone.
bool SeColocaSola(const QWidget* w);

// Where the window stands, with its frame, as the window system has it: read
// from the X server where the program shows its windows on one, else Qt's
// record of it.
x11::Lugar LugarEnPantalla(const QWidget* w);

// Shows each box over the window it belongs to (the modal dialog, the active
// window, the window last active, the window last shown: the first on the
// screen with a known place), else in the middle of the main monitor, whole
// on the monitor of its window (on an X desktop, see LugarX11.h). Throws
// nothing of its own.
class QtHandler : public Handler {
public:
    int msgBox(const QString& text, int style, const QString& title) override;
    // Window-modal over its window, shown and left: nothing is waited for,
    // not even a window not yet on the screen (the box then goes over the
    // next window that serves, or in the middle of the screen). A window
    // shown modal while it is up comes under it (see SobreLaModal).
    Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
};

} // namespace prompt
