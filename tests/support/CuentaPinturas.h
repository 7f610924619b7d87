// Counts the paint events a widget receives (what it painted while a test
// let the events through).
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

class CuentaPinturas : public QObject {
public:
    explicit CuentaPinturas(QWidget* w) { w->installEventFilter(this); }
    int veces = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++veces;
        return false;
    }
};

} // namespace testsupport
