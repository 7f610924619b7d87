/*
 * Lets the user tick and reorder a list of columns in a modal dialog, and hands the choice back as
 * delimited strings. A showing through muestra first rebuilds the list from the gCampos strings,
 * then runs the dialog or the function installed in its place. Applying writes gCamposSel,
 * gOrdinalSel and gCamposOrden from the list, in the form the next load reads; cancelling leaves
 * them as they were. The last entry loaded is a key column kept out of the list: the user can't
 * untick or move it, and applying appends it again.
 */
#include "grid/FrmCampos.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "platform/prompt/Prompt.h"
#include "platform/vb/Screen.h"
#include "platform/vb/Strings.h"
#include "ui/Estilo.h"

namespace {

FrmCampos::Mostrar& mostrar()
{
    // One holder for all dialogs, built on first use; while it is empty, muestra runs exec.
    static FrmCampos::Mostrar m;
    return m;
}

QRect twips(int x, int y, int w, int h)
{
    return QRect(vb::twipsToPixels(x), vb::twipsToPixels(y), vb::twipsToPixels(w), vb::twipsToPixels(h));
}

// An entry without its brackets and outer blanks.
QString limpia(QString s)
{
    // Brackets go wherever they stand, then the blanks: " [Fecha]" gives "Fecha". CmdAplica_Click
    // puts one pair back around each text.
    s.remove(QLatin1Char('['));
    s.remove(QLatin1Char(']'));
    return vb::Trim(s);
}

} // namespace

void FrmCampos::setMostrar(Mostrar m) { mostrar() = std::move(m); }

FrmCampos::FrmCampos(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCampos"));
    setWindowTitle(QStringLiteral("Form1"));
    setModal(true);
    setFixedSize(vb::twipsToPixels(3645), vb::twipsToPixels(6420));

    Label1 = new QLabel(QStringLiteral("Seleccionar Columnas"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips(75, 60, 3360, 390));
    Label1->installEventFilter(this);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // At 15 twips to a pixel the frame spans x 213 to 230 and the button 214 to 229, so the box
    // shows a pixel beyond each side. The button is created later and so lies on top.
    Shape1->setGeometry(twips(3225, 0, 210, 210).adjusted(-2, 0, 2, 4));
    Shape1->setFrameShape(QFrame::NoFrame);
    ImgCancelar = new QToolButton(this);
    ImgCancelar->setObjectName(QStringLiteral("ImgCancelar"));
    ImgCancelar->setGeometry(twips(3210, 0, 240, 240));
    ImgCancelar->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ImgCancelar->setAutoRaise(true);
    ImgCancelar->setToolTip(QStringLiteral("Cerrar"));
    ImgCancelar->setCursor(Qt::PointingHandCursor);
    ImgCancelar->installEventFilter(this);
    LstLista = new QListWidget(this);
    LstLista->setObjectName(QStringLiteral("LstLista"));
    LstLista->setGeometry(twips(120, 600, 3375, 5295));
    ImgSube = new QToolButton(this);
    ImgSube->setObjectName(QStringLiteral("ImgSube"));
    ImgSube->setArrowType(Qt::UpArrow);
    ImgSube->setAutoRaise(true);
    ImgSube->setGeometry(twips(90, 5970, 240, 240));
    ImgSube->setCursor(Qt::PointingHandCursor);
    ImgBaja = new QToolButton(this);
    ImgBaja->setObjectName(QStringLiteral("ImgBaja"));
    ImgBaja->setArrowType(Qt::DownArrow);
    ImgBaja->setAutoRaise(true);
    ImgBaja->setGeometry(twips(375, 5970, 240, 240));
    ImgBaja->setCursor(Qt::PointingHandCursor);
    CmdAll = new QPushButton(QStringLiteral("Todos"), this);
    CmdAll->setObjectName(QStringLiteral("CmdAll"));
    CmdAll->setGeometry(twips(720, 5940, 975, 315));
    CmdAplica = new QPushButton(QStringLiteral("Aplicar"), this);
    CmdAplica->setObjectName(QStringLiteral("CmdAplica"));
    CmdAplica->setGeometry(twips(1800, 5940, 1575, 315));
    // The dialog filters its own events too, so eventFilter sees the pointer reach its bare
    // surface.
    installEventFilter(this);
    // Without tracking, moves would arrive only while a mouse button is held.
    setMouseTracking(true);

    connect(CmdAplica, &QPushButton::clicked, this, [this] { CmdAplica_Click(); });
    connect(CmdAll, &QPushButton::clicked, this, [this] { CmdAll_Click(); });
    connect(ImgCancelar, &QToolButton::clicked, this, [this] { ImgCancelar_Click(); });
    connect(ImgSube, &QToolButton::clicked, this, [this] { ImgSube_Click(); });
    connect(ImgBaja, &QToolButton::clicked, this, [this] { ImgBaja_Click(); });
}

void FrmCampos::agrega(const QString& texto, bool marcada, int fila)
{
    auto* item = new QListWidgetItem(texto);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    if (fila < 0)
        LstLista->addItem(item);
    else
        LstLista->insertItem(fila, item);
}

// Every step of the load is skipped when it fails.
void FrmCampos::Form_Load()
{
    using prompt::Ignora;
    // Shared by two steps: what is left of gCamposSel once the ticked columns are taken off, which
    // is the key column after an earlier apply.
    QString cola;
    Ignora([&] {
        Cancelar = false;
        LstLista->clear();
    });
    Ignora([&] {
        if (vb::Trim(gCamposSel).isEmpty())
            return;
        cola = gCamposSel;
        // Each ticked column left one bar in gOrdinalSel. With "[A], [C], [K]" and "1|3|", two
        // entries are added ticked and cola keeps " [K]".
        const int ordinales = gOrdinalSel.count(QLatin1Char('|'));
        for (int i = 0; i < ordinales; ++i) {
            const int coma = cola.indexOf(QLatin1Char(','));
            const QString entrada = coma < 0 ? cola : cola.left(coma);
            cola = coma < 0 ? QString() : cola.mid(coma + 1);
            agrega(limpia(entrada), true);
        }
    });
    Ignora([&] {
        if (!gOrdinalSel.isEmpty() || gCamposSel.isEmpty())
            return;
        // With no ordinals the selection is read as bar-separated: "A|B|" gives A and B, and
        // whatever follows the last bar is dropped.
        const QStringList piezas = gCamposSel.split(QLatin1Char('|'));
        for (int i = 0; i + 1 < piezas.size(); ++i)
            agrega(limpia(piezas[i]), true);
    });
    Ignora([&] {
        QString resto = gCampos;
        while (true) {
            const int b = resto.indexOf(QLatin1Char('|'));
            if (b < 0)
                break;
            const QString e = resto.left(b);
            resto = resto.mid(b + 1);
            // Adds the columns not selected yet, unticked. The key is in gCamposSel as well, so
            // the comparison with cola lets it through; otherwise it would be missing from the
            // list.
            if ((!cola.isNull() && vb::Trim(e) == vb::Trim(cola)) || !gCamposSel.contains(e, Qt::CaseInsensitive))
                agrega(limpia(e), false);
        }
    });
    Ignora([&] {
        if (gCamposCheck.isEmpty())
            return;
        QString c = gCamposCheck;
        c.remove(QLatin1Char('['));
        c.remove(QLatin1Char(']'));
        const QStringList nombres = c.split(QLatin1Char(','));
        // A single name is ignored; from two on, the matching rows are ticked. Ticks already set
        // are never cleared here.
        if (nombres.size() < 2)
            return;
        for (int i = 0; i < LstLista->count(); ++i)
            if (nombres.contains(vb::Trim(LstLista->item(i)->text())))
                LstLista->item(i)->setCheckState(Qt::Checked);
    });
    Ignora([&] {
        if (LstLista->count() == 0)
            return;
        // Must follow all the steps that fill the list, since the key is whichever entry ends up
        // last. takeItem gives up ownership, hence the delete.
        mCampoClave = LstLista->item(LstLista->count() - 1)->text();
        delete LstLista->takeItem(LstLista->count() - 1);
    });
    Ignora([&] { AplicarEstilo(this, true, -1); });
}

void FrmCampos::CmdAplica_Click()
{
    Cancelar = false;
    gCamposSel.clear();
    gOrdinalSel.clear();
    gCamposOrden.clear();
    // With A and C ticked, B not, and key K, this ends as gCamposSel "[A], [C], [K]", gOrdinalSel
    // "1|3|" and gCamposOrden "[A], [B], [C], [K]". Ordinals count from 1 in the order now shown.
    for (int i = 0; i < LstLista->count(); ++i) {
        const QString entrada = QLatin1Char('[') + LstLista->item(i)->text() + QLatin1Char(']');
        if (LstLista->item(i)->checkState() == Qt::Checked) {
            gCamposSel += (gCamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + entrada;
            gOrdinalSel += (gOrdinalSel.isEmpty() ? QString() : QStringLiteral("|")) + QString::number(i + 1);
        }
        gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + entrada;
    }
    const QString clave = QLatin1Char('[') + mCampoClave + QLatin1Char(']');
    // With nothing ticked the selection stays empty, without even the key; gCamposOrden still gets
    // it.
    if (!gCamposSel.isEmpty())
        gCamposSel += QStringLiteral(", ") + clave;
    gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + clave;
    // The closing bar makes the number of bars equal the number of ticked columns, which Form_Load
    // counts.
    if (!gOrdinalSel.isEmpty())
        gOrdinalSel += QLatin1Char('|');
    hide();
    done(QDialog::Accepted);
}

// "Todos" ticks every column and applies.
void FrmCampos::CmdAll_Click()
{
    for (int i = 0; i < LstLista->count(); ++i)
        LstLista->item(i)->setCheckState(Qt::Checked);
    CmdAplica_Click();
}

void FrmCampos::ImgCancelar_Click()
{
    Cancelar = true;
    hide();
    done(QDialog::Rejected);
}

// A moved column keeps its tick.
void FrmCampos::mueve(int desde, int hasta)
{
    // takeItem detaches the item without deleting it, so text and tick travel along. hasta is the
    // index after removal: moving A from 0 to 1 in A, B, C leaves B, C, and the insertion gives B,
    // A, C.
    QListWidgetItem* item = LstLista->takeItem(desde);
    LstLista->insertItem(hasta, item);
    // The moved row stays current, so repeated clicks carry the same column further.
    LstLista->setCurrentRow(hasta);
}

void FrmCampos::ImgSube_Click()
{
    const int fila = LstLista->currentRow();
    if (fila > 0 && LstLista->currentItem() && LstLista->currentItem()->isSelected())
        mueve(fila, fila - 1);
}

void FrmCampos::ImgBaja_Click()
{
    const int fila = LstLista->currentRow();
    // The range checks come first: with no current row (-1) the item is never dereferenced.
    if (fila >= 0 && fila + 1 < LstLista->count() && LstLista->currentItem()->isSelected())
        mueve(fila, fila + 1);
}

QStringList FrmCampos::Entradas() const
{
    QStringList r;
    for (int i = 0; i < LstLista->count(); ++i)
        r << LstLista->item(i)->text();
    return r;
}

// Runs parallel to Entradas: the same index is the same row, and the key column is in neither.
QList<bool> FrmCampos::Marcas() const
{
    QList<bool> r;
    for (int i = 0; i < LstLista->count(); ++i)
        r << (LstLista->item(i)->checkState() == Qt::Checked);
    return r;
}

void FrmCampos::muestra()
{
    // Loading comes first, so an installed function receives the dialog already filled.
    Form_Load();
    if (mostrar())
        mostrar()(*this);
    else
        exec();
}

// The close image's frame is drawn while the pointer is over it.
bool FrmCampos::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the button is not watched: the frame goes when the pointer next enters or moves over
    // the dialog or the label.
    if (e->type() == QEvent::Enter && o == ImgCancelar)
        Shape1->setFrameShape(QFrame::Box);
    else if ((e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) && (o == this || o == Label1))
        Shape1->setFrameShape(QFrame::NoFrame);
    return QDialog::eventFilter(o, e);
}
