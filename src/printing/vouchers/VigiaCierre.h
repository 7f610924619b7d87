// Sees the requests to close the program that reach it while a print is
// under way: the close box of one of the windows it had when the print
// began, and Esc typed in one of them (the stock card takes both as its
// close, and ends once its work is over), or the program's end asked for
// meanwhile. Windows the print opens (its preview) do not count. It only
// looks: every event goes on to its window.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace impresion {

class VigiaCierre : public QObject {
public:
    VigiaCierre();
    ~VigiaCierre() override;
    VigiaCierre(const VigiaCierre&) = delete;
    VigiaCierre& operator=(const VigiaCierre&) = delete;

    // Whether the program was asked to close since it was made.
    bool pedido() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Whether `o` is one of the windows (or, `dentro`, inside one of them).
    bool esDeLasVentanas(QObject* o, bool dentro) const;

    QList<QPointer<QWidget>> ventanas_;
    bool pedido_ = false;
    bool finYaPedido_;   // the program's end was asked for before the print
};

} // namespace impresion
