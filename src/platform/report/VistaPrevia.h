// The screen destination of the report printer: a modal window with the
// report's pages, page navigation, zoom, print and save as PDF.
//
// Controls (objectName): the tool bar "BarraVistaPrevia" with the actions
// "CmdPrimera", "CmdAnterior", "CmdSiguiente", "CmdUltima", "CmdAcercar",
// "CmdAlejar", "CmdAncho", "CmdPaginaCompleta", "CmdImprimir",
// "CmdGuardarPdf", "CmdCerrar"; the page label "LblPagina"; the page view
// "VistaPaginas" (QPrintPreviewWidget). The keyboard walks it both ways
// (Tab, Shift+Tab: the pages, then the bar's buttons in order); Esc closes
// it. Print and save failures are shown as messages (prompt), never thrown.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/report/Documento.h"

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace report {

class ClsReporte;

class VistaPreviaReporte : public QDialog {
    Q_OBJECT
public:
    VistaPreviaReporte(const Documento& doc, ClsReporte& reporte, QWidget* parent = nullptr);
    ~VistaPreviaReporte() override;

    // Paints the pages (the window hidden and no other window's child: what
    // the events let through meanwhile cannot take it away, nor reach it),
    // then shows the window modally over the window it was made over, or the
    // active one; over the window under it where that is a message box. When
    // a test hook is installed the hook gets the window shown (modal, as
    // exec shows it) instead and the call returns when it does. The outputs
    // asked from it let no events through.
    void muestra();
    static void setAlMostrar(std::function<void(VistaPreviaReporte&)> hook);

    int paginaActual() const;
    int paginas() const;
    QPrintPreviewWidget* vista() const { return vista_; }
    // What "Guardar como PDF..." does once the file is chosen (in a dialog
    // opened in the user's documents folder, as the export to Excel saves).
    bool guardaPdf(const QString& archivo);
    // The file name "Guardar como PDF..." proposes: the document's name
    // (the voucher's type and number) made safe as a file name, ".pdf".
    QString archivoPropuesto() const;

private:
    void actualizaPagina();
    void imprime();
    void guardaComo();

    const Documento& doc_;
    ClsReporte& reporte_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* vista_ = nullptr;
    QLabel* pagina_ = nullptr;
};

} // namespace report
