// What the grid folder offers:
//
//   ZkDbGrid            the paged database grid user control (ZkDbGrid.h),
//                       its query model and paging SQL (ZkDbGridSql.h)
//   FlexGrid            the flexible grid of the suite's forms (FlexGrid.h)
//   ModExportarExcel    list, grid and query export to .xlsx (export/ModExportarExcel.h)
//   frmDetalleReservas  the reservations / pending deliveries dialog
//   ResultActions       the stock card's actions on its results (ResultActions.h)
#pragma once

#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "grid/ZkDbGrid.h"
#include "grid/ZkDbGridSql.h"
#include "grid/export/ModExportarExcel.h"
#include "grid/frmDetalleReservas.h"
