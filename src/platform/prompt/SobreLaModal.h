// A question that does not wait (prompt::MsgBoxSinEspera on the screen) kept
// over the windows the program shows modal while it is up.
#pragma once

#include <QObject>
#include <QList>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace prompt {

// A question that does not wait stays over the windows the program shows
// modal while it is up (the preview of a print that went on under it): such a
// window would stand over the box, block it, and keep it out of the user's
// reach until it closed. As that window shows, before it blocks anything, it
// becomes the box's window: Qt does not block the box, the window manager
// keeps the box over it, and the box is raised over it before it is mapped
// (with no manager a window maps where it stands among the others). It waits
// for the answer as the box's own window does, and what the user gives it
// meanwhile is the box's (the window system may hand it the focus as it maps
// it, before the box takes it back): a key goes to the box, a click or the
// user's close brings the box to the front (a close the program asks for
// closes it). When the box is answered that window is the active one again
// (with no manager nobody else makes it so); when that window goes first the
// box is over its own window again. The prompt layer's own boxes are not
// followed: they are answered first, over the question.
//
// Made for the box as it is shown, and gone with it.
class SobreLaModal : public QObject {
public:
    explicit SobreLaModal(QMessageBox* caja);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The box's own window.
    QWidget* suVentana() const;
    // The window it stands over now among those shown modal after it (the
    // last of them still up: one is let go as it hides); none.
    QWidget* arriba() const;
    // Whether the window, shown now, is one that would stand over the box
    // and block it: modal to the whole program, or to a window under the box.
    bool laTaparia(const QWidget* w) const;
    // Whether the object is one of the windows shown modal after the box that
    // wait for its answer, or in one: the window system's events reach a
    // window first (before Qt gives the focus to a widget clicked), then its
    // widgets.
    bool tapada(const QObject* o) const;
    bool esModal(const QWidget* w) const;
    void alFrente();
    // The box's window, for Qt and for the window manager: the last window
    // shown modal after it that is still up, else its own.
    void ponSobre();

    QMessageBox* caja_;
    QList<QPointer<QWidget>> modales_;   // the windows shown modal after it, in order
};

} // namespace prompt
