// The calendar of date fields.
#include "BusquedaFixture.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "platform/vb/Screen.h"
#include "ui/ControlProperties.h"

namespace {

QStringList rotulos(BusquedaCodigo* b)
{
    QStringList r;
    for (int i = 0; i < 42; ++i)
        r << b->optDia(i)->text();
    return r;
}

int marcada(BusquedaCodigo* b)
{
    for (int i = 0; i < 42; ++i)
        if (b->optDia(i)->isChecked())
            return i;
    return -1;
}

} // namespace

class CalendarioTest : public BusquedaTest {
protected:
    void abreFecha(const QString& buscar = QString())
    {
        box->setGConnString(cadena());
        box->Buscar = buscar;
        ASSERT_TRUE(box->BusquedaDisponible(QStringLiteral("FECHA")));
    }
};

TEST_F(CalendarioTest, MonthGridLayout)
{
    abreFecha();
    struct Caso {
        int mes, año;
        int primera;   // cell of day 1
        int dias;
    } casos[] = {
        {9, 2024, 0, 30},   // begins on a Sunday
        {6, 2024, 6, 30},   // on a Saturday: ends in cell 35
        {3, 2025, 6, 31},   // ends in cell 36
        {2, 2026, 0, 28},   // exactly four rows
        {2, 2024, 4, 29},
        {2, 2000, 2, 29},
        {2, 2023, 3, 28},
        {2, 2100, 1, 28},
        {12, 2024, 0, 31},
    };
    for (const Caso& c : casos) {
        box->ArmarAlmanaque(c.mes, c.año);
        EXPECT_EQ(box->CantidadDeDiasDelmes(c.mes, c.año), c.dias);
        const QStringList r = rotulos(box);
        for (int i = 0; i < 42; ++i) {
            QRadioButton* celda = box->optDia(i);
            const bool dia = i >= c.primera && i < c.primera + c.dias;
            EXPECT_EQ(r[i], dia ? QString::number(i - c.primera + 1) : QStringLiteral(".")) << c.mes << "/" << c.año << " " << i;
            EXPECT_EQ(celda->isEnabled(), dia);
            EXPECT_TRUE(celda->font().bold());
            const ui::OleColor esperado = !dia ? ui::RGB(0, 0, 0)
                : (i % 7 == 0 || i % 7 == 6) ? ui::RGB(255, 0, 0)
                                             : ui::RGB(0, 0, 255);
            EXPECT_EQ(ui::ForeColor(celda), esperado) << i;
        }
        EXPECT_EQ(marcada(box), -1);
    }
}

TEST_F(CalendarioTest, HelpersOfMonthsAndCaptions)
{
    abreFecha();
    EXPECT_EQ(box->NombreMes(1), QStringLiteral("Enero"));
    EXPECT_EQ(box->NombreMes(9), QStringLiteral("Septiembre"));
    EXPECT_EQ(box->NombreMes(13), QString());
    EXPECT_EQ(box->Nromes(QStringLiteral("diciembre")), 12);
    EXPECT_EQ(box->Nromes(QStringLiteral("Dic")), 0);
    box->ArmarAlmanaque(6, 2024);
    EXPECT_EQ(box->IndCaption(QStringLiteral("1")), 6);
    EXPECT_EQ(box->IndCaption(QStringLiteral("31")), 0);
    EXPECT_EQ(box->cmbMes()->count(), 12);
    EXPECT_EQ(box->cmbAño()->count(), 120);
    EXPECT_EQ(box->cmbAño()->itemText(0), QStringLiteral("1930"));
    EXPECT_EQ(box->cmbAño()->itemText(119), QStringLiteral("2049"));
}

TEST_F(CalendarioTest, FirstOpeningShowsTodayThenTheTypedDate)
{
    const QDate hoy = QDate::currentDate();
    abreFecha();
    EXPECT_EQ(box->cmbMes()->currentText(), box->NombreMes(hoy.month()));
    EXPECT_EQ(box->cmbAño()->currentText(), QString::number(hoy.year()));
    EXPECT_EQ(box->optDia(marcada(box))->text(), QString::number(hoy.day()));

    abreFecha(QStringLiteral("05/03/2024"));
    EXPECT_EQ(box->cmbMes()->currentText(), QStringLiteral("Marzo"));
    EXPECT_EQ(box->cmbAño()->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(marcada(box), 9);   // March 2024 begins on a Friday
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("05/03/2024"));
}

TEST_F(CalendarioTest, TypedDatesMoveTheCalendar)
{
    abreFecha(QStringLiteral("05/03/2024"));
    limpiaLog();
    QLineEdit* txt = box->txtBusqueda();
    // A short date leaves the month shown.
    txt->setText(QStringLiteral("5/3/2024"));
    EXPECT_EQ(box->cmbMes()->currentText(), QStringLiteral("Marzo"));
    txt->setText(QStringLiteral("17/08/2023"));
    EXPECT_EQ(box->cmbMes()->currentText(), QStringLiteral("Agosto"));
    EXPECT_EQ(box->cmbAño()->currentText(), QStringLiteral("2023"));
    EXPECT_EQ(box->optDia(marcada(box))->text(), QStringLiteral("17"));
    // A year outside the list is still laid out.
    txt->setText(QStringLiteral("01/02/2100"));
    EXPECT_EQ(box->cmbAño()->currentText(), QStringLiteral("2100"));
    EXPECT_EQ(rotulos(box).mid(0, 2), (QStringList{".", "1"}));
    EXPECT_TRUE(log().isEmpty());   // the calendar runs no query
}

TEST_F(CalendarioTest, ClickingAndChoosingADay)
{
    abreFecha(QStringLiteral("01/03/2024"));
    // Day 5 of March 2024 is cell 9.
    QTest::mouseClick(box->optDia(9), Qt::LeftButton);
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("05/3/2024"));
    EXPECT_EQ(marcada(box), 9);
    EXPECT_TRUE(elegidos.isEmpty());

    // Double-click hands the text to the host and hides the calendar.
    box->OptDia_DblClick(25);
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("21/3/2024")});
    EXPECT_TRUE(box->calendario()->isHidden());

    // Enter on a day cell chooses what the text holds.
    abreFecha(QStringLiteral("21/11/2024"));
    QTest::mouseClick(box->optDia(box->IndCaption(QStringLiteral("21"))), Qt::LeftButton);
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("21/11/2024"));
    QTest::keyClick(box->optDia(box->IndCaption(QStringLiteral("21"))), Qt::Key_Return);
    EXPECT_EQ(elegidos.last(), QStringLiteral("21/11/2024"));
}

TEST_F(CalendarioTest, MonthAndYearLists)
{
    abreFecha(QStringLiteral("05/03/2024"));
    QComboBox* mes = box->cmbMes();
    mes->setCurrentIndex(1);
    emit mes->activated(1);   // "Febrero" chosen from the list
    EXPECT_EQ(rotulos(box).mid(4, 2), (QStringList{"1", "2"}));   // February 2024 begins on a Thursday
    EXPECT_EQ(marcada(box), -1);
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("05/03/2024"));

    // A month typed over the list rebuilds nothing; a click reads it as it stands.
    mes->setEditText(QStringLiteral("Mayo"));
    EXPECT_EQ(rotulos(box).mid(4, 2), (QStringList{"1", "2"}));
    QTest::mouseClick(box->optDia(box->IndCaption(QStringLiteral("3"))), Qt::LeftButton);
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("03/5/2024"));

    box->cmbAño()->setCurrentIndex(box->cmbAño()->findText(QStringLiteral("2026")));
    box->cmbMes()->setCurrentIndex(1);
    emit box->cmbAño()->activated(0);
    EXPECT_EQ(rotulos(box).mid(0, 1), QStringList{"1"});   // February 2026 begins on a Sunday
}

// Every month name fits the month list in the list's own font ("Septiembre"
// was shown as "eptiembre"), also in a larger font; the year list stays
// beside it and both lists stay inside the calendar and the box.
TEST_F(CalendarioTest, EveryMonthNameFitsItsList)
{
    const auto campoDeTexto = [](QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    };
    for (double puntos : {0.0, 12.0, 16.0}) {
        SCOPED_TRACE(puntos);
        if (puntos > 0) {
            QFont f = box->font();
            f.setPointSizeF(puntos);
            box->setFont(f);
        }
        abreFecha(QStringLiteral("05/09/2024"));
        QComboBox* mes = box->cmbMes();
        QComboBox* año = box->cmbAño();
        ASSERT_EQ(mes->count(), 12);
        EXPECT_EQ(mes->currentText(), QStringLiteral("Septiembre"));
        // The text of the edit field: its line edit keeps 2 pixels each side and the caret.
        const QFontMetrics fm(mes->lineEdit()->font());
        const int campo = campoDeTexto(mes).width();
        for (int m = 0; m < mes->count(); ++m)
            EXPECT_GE(campo, fm.horizontalAdvance(mes->itemText(m)) + 5) << mes->itemText(m).toStdString();
        const QFontMetrics fa(año->lineEdit()->font());
        EXPECT_GE(campoDeTexto(año).width(), fa.horizontalAdvance(QStringLiteral("2049")) + 5);
        EXPECT_GT(año->geometry().left(), mes->geometry().right());
        EXPECT_LE(año->geometry().right(), box->calendario()->width());
        EXPECT_LE(box->calendario()->geometry().right(), box->width());
        // The layout's own places where there is room: the lists never shrink below them.
        EXPECT_EQ(mes->geometry().left(), vb::twipsToPixels(120));
        EXPECT_GE(mes->width(), vb::twipsToPixels(1335));
        EXPECT_GE(año->width(), vb::twipsToPixels(975));
    }
}
