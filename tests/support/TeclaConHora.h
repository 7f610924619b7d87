// A key as the window system hands it to a window after a stretch that let
// no events through: posted to the window with the time it was pressed at
// (the window system's clock), its release a millisecond later.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWindow>

namespace testsupport {

inline void PulsaConHora(QWindow* w, Qt::Key tecla, const QString& texto, quint64 hora, bool repetida = false,
                         bool conSuelta = true)
{
    auto* pulsa = new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto, repetida);
    pulsa->setTimestamp(hora);
    QCoreApplication::postEvent(w, pulsa);
    if (!conSuelta)
        return;
    auto* suelta = new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto, repetida);
    suelta->setTimestamp(hora + 1);
    QCoreApplication::postEvent(w, suelta);
}

} // namespace testsupport
