// The paged grid's own spreadsheet export: the module exporter (the rows of
// a query into a new workbook with the title block, styled header, formats,
// shaded rows and sums), with the grid's differences: names compared ignoring
// case, the workstation's date in the title, the grid's cancel button read
// before every cell, the progress in the picture box.
#include "grid/ZkDbGrid.h"

#include <QProgressBar>
#include <QPushButton>

#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/Prompt.h"
#include "startup/config/PictureBox.h"

void ZkDbGrid::ExportarExcelPorRsOSCX(const QString& sql, bool Preview, const QString& ElTitulo,
                                      const QString& ElTitulo1, const QString& ElNombre, PictureBox* PicMsgArg,
                                      short cantHojas, const QString& CamposTotaliza)
{
    PictureBox* caja = PicMsgArg ? PicMsgArg : PicMsg;
    OpcionesExportarRS opciones;
    opciones.nombresSinMayusculas = true;
    opciones.fechaDelEquipo = true;
    opciones.cancelado = [this] { return mCancelar_; };
    opciones.ocultaPicMsg = true;
    prompt::Ignora([&] {
        CmdCancel->show();
        Pbar->hide();
        caja->show();
    });
    QString consulta = sql;
    ExportarExcelPorRS(consulta, Preview, ElTitulo, ElTitulo1, ElNombre, caja, cantHojas, CamposTotaliza, &opciones);
    prompt::Ignora([&] { CmdCancel->hide(); });
}
