// The height a list view takes for a number of rows of its font: its titles
// (measured as the style measures a section, as a list that has none yet
// would show them), the rows, the horizontal scroll bar under them and its
// frame. Windows that lay themselves out in pixels keep a list that many
// rows high.
#pragma once

class QTreeView;

namespace ui {

int AltoLista(const QTreeView* lista, int filas);

} // namespace ui
