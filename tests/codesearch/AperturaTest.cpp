// Opening the box over a code text box: which tags and keys open it, where
// it goes and how big it is.
#include "BusquedaFixture.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>

#include "codesearch/Rt_BusquedaCodigo.h"

namespace {

void abre(BusquedaCodigo* b, QLineEdit* caja, int tecla, const QString& modo = QStringLiteral("0"))
{
    b->Buscar = caja->text();
    MostrarBusquedaCodigo(b, caja, tecla, modo);
}

} // namespace

TEST_F(BusquedaTest, OpensOverTheFieldAndSearchesItsText)
{
    box->hide();
    box->setGConnString(cadena());
    campo->setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    campo->setText(QStringLiteral("acei"));
    campo->setCursorPosition(2);
    abre(box, campo, 'I');
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->pos(), QPoint(100, 79));   // the field's place, 20 twips higher
    EXPECT_EQ(box->size(), QSize(260, 190));  // 3900 twips wide, ten times the field's height
    EXPECT_EQ(box->SelStartInicial(), 2);
    EXPECT_EQ(box->CodigoAnt, QStringLiteral("acei"));
    EXPECT_EQ(box->Tabla(), QStringLiteral("V_TA_RUBROS"));
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("acei"));
    EXPECT_EQ(lineas(), (QStringList{linea("ACEITES", "   1"), linea("ACEITES FINOS", "   2"),
                                     linea("FILTROS DE ACEITE", "  10")}));
    EXPECT_EQ(campo->property("Tag").toString(), QStringLiteral("V_TA_RUBROS"));

    // Shown: another key only refreshes the search; the place stays.
    box->move(5, 5);
    box->conexion().clearStatementLog();
    campo->setText(QStringLiteral("lub"));
    abre(box, campo, 'B');
    EXPECT_EQ(box->pos(), QPoint(5, 5));
    EXPECT_EQ(lineas(), QStringList{linea("LUBRICANTES", "   9")});
    // F5 places and sizes it again.
    abre(box, campo, 116);
    EXPECT_EQ(box->pos(), QPoint(100, 79));
}

TEST_F(BusquedaTest, PlacementFollowsTheChainOfContainers)
{
    box->setGConnString(cadena());
    // A field inside a frame: frame + field.
    auto* marco = new QGroupBox(form.get());
    marco->setGeometry(30, 40, 400, 300);
    auto* enMarco = new QLineEdit(marco);
    enMarco->setGeometry(10, 50, 100, 19);
    enMarco->setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    box->hide();
    abre(box, enMarco, 'A');
    EXPECT_EQ(box->pos(), QPoint(40, 89));
    // Mode "1": the field's own place; any other mode: 0, 0.
    box->hide();
    abre(box, enMarco, 'A', QStringLiteral("1"));
    EXPECT_EQ(box->pos(), QPoint(10, 49));
    box->hide();
    abre(box, enMarco, 'A', QStringLiteral("x"));
    EXPECT_EQ(box->pos(), QPoint(0, 0));

    // Six frames deep: five levels are walked and the fifth drops out as if
    // it were the form.
    QWidget* padre = form.get();
    for (int i = 0; i < 6; ++i) {
        auto* f = new QFrame(padre);
        f->setGeometry(1 + i, 100 * (i + 1), 700, 500);
        padre = f;
    }
    auto* hondo = new QLineEdit(padre);
    hondo->setGeometry(3, 7, 100, 19);
    hondo->setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    box->hide();
    abre(box, hondo, 'A');
    // Levels: frames 6, 5, 4, 3 and 2 (x 6+5+4+3 without the last, y 600+500+400+300).
    EXPECT_EQ(box->pos(), QPoint(6 + 5 + 4 + 3 + 3, 600 + 500 + 400 + 300 + 7 - 1));
}

TEST_F(BusquedaTest, WidthAndHeightOfTheBox)
{
    box->setGConnString(cadena());
    struct Caso {
        const char* tag;
        int ancho;
        int alto;
        QSize esperado;
    } casos[] = {
        {"V_TA_RUBROS", 333, 19, QSize(333, 190)},   // wider than 3900 twips: its width
        {"V_TA_RUBROS", 100, 19, QSize(260, 190)},
        {"V_TA_RUBROS", 260, 20, QSize(260, 200)},
        {"FECHA", 80, 19, QSize(185, 233)},          // the calendar decides
    };
    for (const Caso& c : casos) {
        campo->setProperty("Tag", QString::fromLatin1(c.tag));
        campo->resize(c.ancho, c.alto);
        campo->clear();
        box->hide();
        abre(box, campo, 'A');
        EXPECT_EQ(box->size(), c.esperado) << c.tag << " " << c.ancho;
    }
}

// Laid whole beside its field by a host that asks for it: the list (or the
// calendar) under the field where the form holds it, over it where only
// there, clear of what the host keeps clear where another place holds it
// whole, as high as the side with more room allows where neither holds it;
// the text row over the field, the box inside the form across. Form 760 x
// 560 unless said, fields 19 high: a list box 190 high, its text row 16.
TEST_F(BusquedaTest, LaidWholeBesideItsField)
{
    box->setGConnString(cadena());
    struct Caso {
        const char* que;
        const char* tag;
        int altoForma;
        QRect campo;
        QRegion evita;
        bool arriba;
        QRect caja;
    } casos[] = {
        {"room under", "V_TA_RUBROS", 560, QRect(100, 80, 120, 19), {}, false, QRect(100, 79, 260, 190)},
        {"room only over", "V_TA_RUBROS", 560, QRect(100, 460, 120, 19), {}, true, QRect(100, 285, 260, 190)},
        {"at the right edge", "V_TA_RUBROS", 560, QRect(680, 80, 70, 19), {}, false, QRect(500, 79, 260, 190)},
        {"the commands under it", "V_TA_RUBROS", 560, QRect(100, 300, 120, 19), QRegion(0, 400, 760, 40), true,
         QRect(100, 125, 260, 190)},
        {"the commands on both sides", "V_TA_RUBROS", 560, QRect(100, 300, 120, 19),
         QRegion(0, 100, 760, 40) + QRegion(0, 450, 760, 40), false, QRect(100, 299, 260, 190)},
        {"room for neither, more under", "V_TA_RUBROS", 250, QRect(100, 100, 120, 19), {}, false,
         QRect(100, 99, 260, 151)},
        {"room for neither, more over", "V_TA_RUBROS", 250, QRect(100, 150, 120, 19), {}, true,
         QRect(100, 0, 260, 165)},
        {"a date, room only over", "FECHA", 560, QRect(100, 460, 80, 19), {}, true, QRect(100, 475 - 233, 185, 233)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        form->resize(760, c.altoForma);
        campo->setGeometry(c.campo);
        campo->setProperty("Tag", QString::fromLatin1(c.tag));
        campo->clear();
        box->hide();
        box->setListaArriba(false);
        abre(box, campo, 'A');
        UbicaBusquedaEntera(box, campo, c.evita);
        EXPECT_EQ(box->geometry(), c.caja);
        EXPECT_EQ(box->ListaArriba(), c.arriba);
        // The text row over the field, what it shows whole in the box, on the row's other side.
        EXPECT_EQ(box->mapTo(form.get(), box->txtBusqueda()->pos()).y(), c.campo.y() - 1);
        const QWidget* muestra = box->lstBusqueda()->isHidden() ? static_cast<QWidget*>(box->calendario())
                                                                  : box->lstBusqueda();
        EXPECT_TRUE(box->rect().contains(muestra->geometry()));
        if (c.arriba)
            EXPECT_LT(muestra->geometry().bottom(), box->txtBusqueda()->y());
        else
            EXPECT_GT(muestra->y(), box->txtBusqueda()->geometry().bottom());
    }
}

TEST_F(BusquedaTest, TagsAndKeysThatOpenNothing)
{
    box->setGConnString(cadena());
    campo->setText(QStringLiteral("ace"));
    struct Caso {
        const char* tag;
        int tecla;
        bool abre;
    } casos[] = {
        {"zona ", 'A', false},
        {" TA_CODIGOSPOSTALES", 'A', false},
        {"rec", 'A', false},
        {"rec ", 'A', false},  // not excluded (only the first two tags are trimmed), but no rule serves it
        {"V_TA_RUBROS", 38, false},
        {"V_TA_RUBROS", 40, false},
        {"V_TA_RUBROS", 13, false},
        {"V_TA_RUBROS", 9, false},
        {"V_TA_RUBROS", 27, false},
        {"V_TA_RUBROS", 120, true},   // F9
        {"V_TA_RUBROS", 8, true},
        {"V_TA_RUBROS", 46, true},
        {"V_TA_RUBROS", 32, true},
        {"V_TA_RUBROS", 97, true},
        {"V_TA_TPV", 'A', false},     // a table the catalogue does not serve
    };
    for (const Caso& c : casos) {
        box->hide();
        campo->setProperty("Tag", QString::fromLatin1(c.tag));
        abre(box, campo, c.tecla);
        const bool abierta = !box->isHidden();
        EXPECT_EQ(abierta, c.abre) << c.tag << " " << c.tecla;
        EXPECT_EQ(campo->property("Tag").toString(), QString::fromLatin1(c.tag));
    }
}

TEST_F(BusquedaTest, TagVtTaCpteIsSearchedAsVTaCpteAndRestored)
{
    box->setGConnString(cadena());
    campo->setProperty("Tag", QStringLiteral("Vt_TA_Cpte"));
    box->hide();
    abre(box, campo, 'A');
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->Tabla(), QStringLiteral("V_TA_Cpte"));
    EXPECT_EQ(box->txtBusqueda()->property("Tag").toString(), QStringLiteral("V_TA_Cpte"));
    EXPECT_EQ(campo->property("Tag").toString(), QStringLiteral("Vt_TA_Cpte"));
}

TEST_F(BusquedaTest, DateFieldKeepsItsTextAndOpensTheCalendar)
{
    box->setGConnString(cadena());
    campo->setProperty("Tag", QStringLiteral("FECHA"));
    box->CodigoAnt = QStringLiteral("01/01/2024");
    campo->setText(QStringLiteral("05/03/2024"));
    box->hide();
    abre(box, campo, '4');
    EXPECT_FALSE(box->calendario()->isHidden());
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(box->cmbMes()->currentText(), QStringLiteral("Marzo"));
    // The field gets back the box's CodigoAnt, which the opening set to its text.
    EXPECT_EQ(campo->text(), QStringLiteral("05/03/2024"));
}

TEST(CodigoTecla, SuiteKeyCodesOfQtKeys)
{
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        int codigo;
    } casos[] = {
        {Qt::Key_A, Qt::NoModifier, 65}, {Qt::Key_Z, Qt::ShiftModifier, 90}, {Qt::Key_5, Qt::NoModifier, 53},
        {Qt::Key_5, Qt::KeypadModifier, 101}, {Qt::Key_F5, Qt::NoModifier, 116}, {Qt::Key_F9, Qt::NoModifier, 120},
        {Qt::Key_Backspace, Qt::NoModifier, 8}, {Qt::Key_Delete, Qt::NoModifier, 46}, {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_Down, Qt::NoModifier, 40}, {Qt::Key_Return, Qt::NoModifier, 13}, {Qt::Key_Escape, Qt::NoModifier, 27},
    };
    for (const Caso& c : casos) {
        QKeyEvent e(QEvent::KeyRelease, c.tecla, c.mods);
        EXPECT_EQ(CodigoTeclaVB(&e), c.codigo) << c.tecla;
    }
}
