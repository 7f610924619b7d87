// The calendar of date fields: month and year lists and a grid of 42 day
// cells, six weeks of seven days with Sunday first. Dates are texts in
// day/month/year order.
#include "codesearch/BusquedaCodigo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/vb/Format.h"
#include "platform/vb/Screen.h"
#include "ui/ControlProperties.h"

namespace {

const char* const kMeses[12] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio",
                                "Julio", "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Day 1 of month `mes` of year `año` as the suite's DateSerial gave it: a
// month outside 1-12 rolls into the neighbouring years, a two-digit year is
// 2000-2029 or 1930-1999.
QDate primeroDelMes(int mes, int año)
{
    if (año >= 0 && año < 30)
        año += 2000;
    else if (año >= 30 && año < 100)
        año += 1900;
    return QDate(año, 1, 1).addMonths(mes - 1);
}

// The width a list needs to show the widest of its entries whole in its
// edit field: the text, the margins of the field's line edit (2 pixels each
// side) and the caret, plus what the style draws beside the field (frame,
// arrow button).
int AnchoParaEntradas(const QComboBox* lista)
{
    const QFontMetrics fm(lista->lineEdit() ? lista->lineEdit()->font() : lista->font());
    int texto = 0;
    for (int i = 0; i < lista->count(); ++i)
        texto = std::max(texto, fm.horizontalAdvance(lista->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(lista);
    opt.editable = lista->isEditable();
    opt.frame = lista->hasFrame();
    opt.rect = QRect(0, 0, std::max(lista->width(), 100), lista->height());
    const QRect campo =
        lista->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, lista);
    const QMargins margenes = lista->lineEdit() ? lista->lineEdit()->textMargins() : QMargins();
    return texto + 5 + margenes.left() + margenes.right() + (opt.rect.width() - campo.width());
}

// A day/month/year text as a date; invalid when it is none.
QDate fechaDeTexto(const QString& t)
{
    try {
        if (vb::IsDate(t))
            return vb::CDate(t).date();
    } catch (const vb::VbError&) {
    }
    return QDate();
}

} // namespace

void BusquedaCodigo::CargarCalendario()
{
    Calendar->show();
    LstBusqueda->hide();
    ajustaMascara();   // the calendar shown whole
    if (CmbMes->count() >= 2)
        AjustaListasCalendario();
    TxtBusqueda->setMaxLength(10);
    ponTexto(Buscar);
    const int largo = TxtBusqueda->text().size();
    TxtBusqueda->setCursorPosition(mSelStartInicial <= largo ? mSelStartInicial : largo);
    if (CmbMes->count() < 2) {
        const QDate hoy = QDate::currentDate();
        CargarMesAño();
        ArmarAlmanaque(hoy.month(), hoy.year());
        Seleccionar(IndCaption(QString::number(hoy.day())));
        CmbMes->setEditText(NombreMes(hoy.month()));
        CmbAño->setEditText(QString::number(hoy.year()));
    }
    const QString b = Buscar.trimmed();
    const QDate f = fechaDeTexto(Buscar);
    if (f.isValid() && b.size() == 10) {
        ArmarAlmanaque(f.month(), f.year());
        ponTexto(QStringLiteral("%1/%2/%3")
                     .arg(f.day(), 2, 10, QLatin1Char('0'))
                     .arg(f.month(), 2, 10, QLatin1Char('0'))
                     .arg(f.year(), 4, 10, QLatin1Char('0')));
        Seleccionar(IndCaption(QString::number(f.day())));
        CmbMes->setEditText(NombreMes(f.month()));
        CmbAño->setEditText(QString::number(f.year()));
    }
    TxtBusqueda->setFocus(Qt::OtherFocusReason);
}

void BusquedaCodigo::CargarMesAño()
{
    const QDate hoy = QDate::currentDate();
    for (int m = 1; m <= 12; ++m)
        CmbMes->addItem(NombreMes(m));
    CmbMes->setEditText(NombreMes(hoy.month()));
    for (int a = 1930; a <= 2049; ++a)
        CmbAño->addItem(QString::number(a));
    CmbAño->setEditText(QString::number(hoy.year()));
    AjustaListasCalendario();
}

void BusquedaCodigo::AjustaListasCalendario()
{
    const auto px = [](double twips) { return vb::twipsToPixels(twips); };
    // The month list grows to the right; the year list keeps its right edge
    // (and grows to the left) while the gap between them allows, and only
    // then moves right and widens the calendar.
    const int anchoMes = std::max(px(1335), AnchoParaEntradas(CmbMes));
    CmbMes->setGeometry(px(120), CmbMes->y(), anchoMes, CmbMes->height());
    const int anchoAño = std::max(px(975), AnchoParaEntradas(CmbAño));
    const int izqAño = std::max(std::min(px(1680), px(1680 + 975) - anchoAño), CmbMes->geometry().right() + 1 + px(60));
    CmbAño->setGeometry(izqAño, CmbAño->y(), anchoAño, CmbAño->height());
    const int anchoCal = std::max(px(2775), CmbAño->geometry().right() + 1 + px(120));
    if (Calendar->width() != anchoCal) {
        Calendar->resize(anchoCal, Calendar->height());
        if (width() < Calendar->geometry().right() + 1)
            resize(Calendar->geometry().right() + 1, height());
    }
}

void BusquedaCodigo::ArmarAlmanaque(int Mes, int año)
{
    const QDate primero = primeroDelMes(Mes, año);
    if (!primero.isValid())
        return;
    const int desplazamiento = primero.dayOfWeek() % 7;   // Sunday = 0
    const int n = CantidadDeDiasDelmes(Mes, año);
    for (int i = 0; i < OptDia.size(); ++i) {
        QRadioButton* celda = OptDia[i];
        QFont f = celda->font();
        f.setBold(true);
        celda->setFont(f);
        if (i < desplazamiento || i > desplazamiento + n - 1) {
            celda->setText(QStringLiteral("."));
            celda->setEnabled(false);
            ui::SetForeColor(celda, ui::RGB(0, 0, 0));
        } else {
            const int d = i - desplazamiento + 1;
            celda->setText(QString::number(d));
            celda->setEnabled(true);
            const int dia = primero.addDays(d - 1).dayOfWeek();
            ui::SetForeColor(celda, dia == 6 || dia == 7 ? ui::RGB(255, 0, 0) : ui::RGB(0, 0, 255));
        }
        mClickDiaActivo = false;
        seleccionaCelda(i, false);
    }
    mClickDiaActivo = true;
}

void BusquedaCodigo::seleccionaCelda(int Index, bool marcada)
{
    QRadioButton* celda = OptDia.value(Index);
    if (!celda)
        return;
    if (marcada) {
        celda->setChecked(true);
    } else if (celda->isChecked()) {
        grupoDias->setExclusive(false);
        celda->setChecked(false);
        grupoDias->setExclusive(true);
    }
}

int BusquedaCodigo::CantidadDeDiasDelmes(int Mes, int año) const
{
    if (Mes == 12)
        return 31;
    const QDate desde = primeroDelMes(Mes, año);
    const QDate hasta = primeroDelMes(Mes + 1, año);
    return int(desde.daysTo(hasta));
}

void BusquedaCodigo::Seleccionar(int DIA)
{
    mClickDiaActivo = false;
    seleccionaCelda(DIA, true);
    mClickDiaActivo = true;
}

int BusquedaCodigo::IndCaption(const QString& Caption) const
{
    for (int i = 0; i < OptDia.size(); ++i)
        if (OptDia[i]->text().compare(Caption, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

QString BusquedaCodigo::NombreMes(int Nromes) const
{
    if (Nromes < 1 || Nromes > 12)
        return QString();
    return QString::fromLatin1(kMeses[Nromes - 1]);
}

int BusquedaCodigo::Nromes(const QString& NombreMes) const
{
    for (int m = 0; m < 12; ++m)
        if (NombreMes.compare(QLatin1String(kMeses[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

// The text a day cell writes: two-digit day, the month number without
// leading zero, the year list's text.
QString BusquedaCodigo::textoDia(int Index) const
{
    QRadioButton* celda = OptDia.value(Index);
    if (!celda)
        return QString();
    const QString dia = celda->text().trimmed();
    const double n = vb::Val(dia);
    return QStringLiteral("%1").arg(qint64(n), 2, 10, QLatin1Char('0')) + QStringLiteral("/")
        + QString::number(Nromes(CmbMes->currentText().trimmed())) + QStringLiteral("/") + CmbAño->currentText().trimmed();
}

void BusquedaCodigo::OptDia_Click(int Index)
{
    if (!mClickDiaActivo)
        return;
    ponTexto(textoDia(Index));
    Seleccionar(IndCaption(OptDia.value(Index) ? OptDia[Index]->text() : QString()));
}

void BusquedaCodigo::OptDia_DblClick(int Index)
{
    ponTexto(textoDia(Index));
    ObtieneCodigo(false);
}

void BusquedaCodigo::OptDia_KeyPress(int Index, int KeyAscii)
{
    if (KeyAscii == 13)
        ObtieneCodigo(false);
}

void BusquedaCodigo::CmbMes_Click() { ArmarAlmanaque(Nromes(CmbMes->currentText()), int(vb::Val(CmbAño->currentText()))); }

void BusquedaCodigo::CmbAño_Click() { CmbMes_Click(); }
