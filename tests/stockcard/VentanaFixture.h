// The stock card on screen (offscreen), driven as a user drives it: keys
// typed into whatever holds the focus, fields reached by their focus.
#pragma once

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "FichaFixture.h"
#include "stockcard/FrmTarsel.h"
#include "support/db/Bloqueo.h"

// Types text key by key into whatever widget holds the focus, as a user does.
inline void teclea(const QString& texto)
{
    for (QChar c : texto) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, c.toLatin1());
    }
}

inline void tecla(Qt::Key k)
{
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k);
}

// A click at the centre of a header section of a list, where a user clicks it.
inline void clicEnTitulo(QTreeView* lista, int columna)
{
    QHeaderView* h = lista->header();
    const QPoint centro(h->sectionViewportPosition(columna) + h->sectionSize(columna) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, centro);
}

// The texts a list shows in one of its columns, top to bottom.
inline QStringList columna(QTreeView* lista, int c)
{
    QStringList t;
    for (int r = 0; r < lista->model()->rowCount(); ++r)
        t << lista->model()->index(r, c).data().toString();
    return t;
}

// Another program holding the whole shop (a database file) while this lives:
// the card's reads wait 200 ms for it and are told in their boxes, whose
// texts are kept; each is answered "Anular", after `alVerla` (what the user
// does while that box is up, given the boxes seen so far) has run.
class TiendaTomada {
public:
    explicit TiendaTomada(const QString& archivo, std::function<void(const QStringList& cajas)> alVerla = {})
        : otro_(archivo, testsupport::BloqueoAjeno::Exclusivo),
          usuario_([this, alVerla](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
              cajas << caja.texto;
              if (alVerla)
                  alVerla(cajas);
              return int(prompt::vbAbort);
          })
    {
    }
    bool activa() const { return otro_.activo(); }
    QStringList cajas;

private:
    testsupport::EsperaDeBloqueo espera_{200};
    testsupport::BloqueoAjeno otro_;
    testsupport::UsuarioAnteLaCaja usuario_;
};

class VentanaTest : public FichaTest {
protected:
    void TearDown() override
    {
        f_.reset();
        FichaTest::TearDown();
    }
    // A new stock card on screen, the active window.
    void nuevaFicha()
    {
        f_ = std::make_unique<FrmTarsel>();
        f_->show();
        QApplication::setActiveWindow(f_.get());
        QApplication::processEvents();
    }
    // The article field holding a code the form has validated (its labels shown).
    void conArticulo(const QString& codigo)
    {
        f_->txtfields[0]->setText(codigo);
        f_->ValidarCampo(f_->txtfields[0]);
    }
    void enfoca(int i)
    {
        f_->txtfields[i]->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), f_->txtfields[i]);
    }
    std::unique_ptr<FrmTarsel> f_;
};
