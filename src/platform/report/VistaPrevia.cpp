#include "platform/report/VistaPrevia.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/prompt/Prompt.h"
#include "platform/report/ClsReporte.h"
#include "platform/suitelib/ClsDialogo.h"

namespace report {

namespace {

std::function<void(VistaPreviaReporte&)>& alMostrar()
{
    static std::function<void(VistaPreviaReporte&)> f;
    return f;
}

} // namespace

VistaPreviaReporte::VistaPreviaReporte(const Documento& doc, ClsReporte& reporte, QWidget* parent)
    : QDialog(parent), doc_(doc), reporte_(reporte), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("VistaPreviaReporte"));
    setWindowTitle(QStringLiteral("Vista previa - ") + doc.titulo);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    printer_->setFullPage(true);

    auto* barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("BarraVistaPrevia"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    vista_ = new QPrintPreviewWidget(printer_.get(), this);
    vista_->setObjectName(QStringLiteral("VistaPaginas"));
    pagina_ = new QLabel(this);
    pagina_->setObjectName(QStringLiteral("LblPagina"));
    pagina_->setMargin(6);

    const auto accion = [&](const char* nombre, const QString& texto, const QKeySequence& tecla, auto&& hacer) {
        QAction* a = barra->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty())
            a->setShortcut(tecla);
        connect(a, &QAction::triggered, this, hacer);
        connect(a, &QAction::triggered, this, [this] { actualizaPagina(); });
        return a;
    };
    accion("CmdPrimera", QStringLiteral("Primera"), QKeySequence(Qt::Key_Home), [this] { vista_->setCurrentPage(1); });
    accion("CmdAnterior", QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp),
           [this] { vista_->setCurrentPage(vista_->currentPage() - 1); });
    barra->addWidget(pagina_);
    accion("CmdSiguiente", QStringLiteral("Siguiente"), QKeySequence(Qt::Key_PageDown),
           [this] { vista_->setCurrentPage(vista_->currentPage() + 1); });
    accion("CmdUltima", QStringLiteral("Última"), QKeySequence(Qt::Key_End),
           [this] { vista_->setCurrentPage(vista_->pageCount()); });
    barra->addSeparator();
    accion("CmdAcercar", QStringLiteral("Acercar"), QKeySequence::ZoomIn, [this] { vista_->zoomIn(1.25); });
    accion("CmdAlejar", QStringLiteral("Alejar"), QKeySequence::ZoomOut, [this] { vista_->zoomOut(1.25); });
    accion("CmdAncho", QStringLiteral("Ancho"), QKeySequence(), [this] { vista_->fitToWidth(); });
    accion("CmdPaginaCompleta", QStringLiteral("Página entera"), QKeySequence(), [this] { vista_->fitInView(); });
    barra->addSeparator();
    accion("CmdImprimir", QStringLiteral("Imprimir..."), QKeySequence::Print, [this] { imprime(); });
    accion("CmdGuardarPdf", QStringLiteral("Guardar PDF..."), QKeySequence::Save, [this] { guardaComo(); });
    accion("CmdCerrar", QStringLiteral("Cerrar"), QKeySequence(), [this] { accept(); });

    // The keyboard walks the window both ways: the pages (the view inside the
    // preview widget), then each button of the bar in its order (a bar's
    // buttons take no focus of their own).
    QWidget* paginas = vista_->findChild<QGraphicsView*>();
    if (!paginas)
        paginas = vista_;
    QWidget* antes = paginas;
    for (QAction* a : barra->actions()) {
        QWidget* boton = barra->widgetForAction(a);
        if (!boton || !a->objectName().startsWith(QLatin1String("Cmd")))
            continue;
        boton->setFocusPolicy(Qt::TabFocus);
        setTabOrder(antes, boton);
        antes = boton;
    }
    paginas->setFocus();

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(barra);
    capa->addWidget(vista_, 1);

    connect(vista_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { Imprime(doc_, *p); });
    connect(vista_, &QPrintPreviewWidget::previewChanged, this, [this] { actualizaPagina(); });
    vista_->setViewMode(QPrintPreviewWidget::SinglePageView);
    vista_->fitToWidth();
    resize(980, 760);
}

VistaPreviaReporte::~VistaPreviaReporte() = default;

void VistaPreviaReporte::setAlMostrar(std::function<void(VistaPreviaReporte&)> hook)
{
    alMostrar() = std::move(hook);
}

namespace {

// The window a preview stands over, from the one it was made over (else the
// active one): where that is a message box (or any window that goes when it
// is closed: a question that does not wait, answered meanwhile), the window
// under it, never the box.
QWidget* ventanaQueQueda(QWidget* w)
{
    while (w && (qobject_cast<QMessageBox*>(w) || w->testAttribute(Qt::WA_DeleteOnClose)))
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

} // namespace

void VistaPreviaReporte::muestra()
{
    // The pages are painted first, the window hidden and no other window's
    // child: a long report lets the events through as it is painted
    // (AvanceReporte), and nothing they bring can take the window, its
    // printer or its pages away under the painter (an answered box it had
    // been made over went with them), nor reach the window (a key, a close)
    // before it is on the screen. It stands over its window once painted.
    const QPointer<QWidget> sobre = ventanaQueQueda(parentWidget() ? parentWidget() : QApplication::activeWindow());
    setParent(nullptr, windowFlags());
    vista_->updatePreview();
    setParent(sobre ? sobre.data() : ventanaQueQueda(QApplication::activeWindow()), windowFlags());
    // The user's own outputs from it (Imprimir..., Guardar PDF...) let no
    // events through under their painter: nothing else runs while the
    // window is up, and a second one would start inside the first.
    const AvanceReporte sinPausas(nullptr);
    if (alMostrar()) {
        setWindowModality(Qt::ApplicationModal);   // as exec shows it
        show();
        alMostrar()(*this);
        close();
        return;
    }
    exec();
}

int VistaPreviaReporte::paginaActual() const { return vista_->currentPage(); }
int VistaPreviaReporte::paginas() const { return vista_->pageCount(); }

void VistaPreviaReporte::actualizaPagina()
{
    pagina_->setText(QStringLiteral("Página %1 de %2").arg(vista_->currentPage()).arg(vista_->pageCount()));
}

QString VistaPreviaReporte::archivoPropuesto() const
{
    const QString nombre = NombreDeArchivo(doc_.nombreDocumento());
    return (nombre.isEmpty() ? QStringLiteral("reporte") : nombre) + QStringLiteral(".pdf");
}

bool VistaPreviaReporte::guardaPdf(const QString& archivo)
{
    QString error;
    if (GuardaPdf(doc_, archivo, &error))
        return true;
    prompt::MsgBox(error, prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
    return false;
}

namespace {

// Where "Guardar como PDF..." opens: the user's documents folder (made if it
// is missing), also where he may not write (the save there is refused, saying
// why: a place of its own choosing would hide where his documents are); his
// home folder when there is none.
QString carpetaDeDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && (QFileInfo(documentos).isDir() || QDir().mkpath(documentos)))
        return QDir::cleanPath(documentos);
    return QDir::homePath();
}

} // namespace

void VistaPreviaReporte::guardaComo()
{
    const QString archivo = ClsDialogo::EligeArchivo(this, QStringLiteral("Guardar como PDF"),
                                                     QDir(carpetaDeDocumentos()).filePath(archivoPropuesto()),
                                                     QStringLiteral("Documentos PDF (*.pdf)"), nullptr, true,
                                                     QStringLiteral("pdf"));
    if (!archivo.isEmpty())
        guardaPdf(archivo);
}

void VistaPreviaReporte::imprime()
{
    QPrinter printer(QPrinter::HighResolution);
    const QString nombre = reporte_.NombreImpresora().trimmed();
    if (!nombre.isEmpty() && !QPrinterInfo::printerInfo(nombre).isNull())
        printer.setPrinterName(nombre);
    printer.setFullPage(true);
    printer.setDocName(NombreDeArchivo(doc_.nombreDocumento()));
    QPrintDialog dialogo(&printer, this);
    dialogo.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialogo.exec() == QDialog::Accepted)
        Imprime(doc_, printer);
}

} // namespace report
