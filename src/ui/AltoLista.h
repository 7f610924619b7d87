// The heights of a list's or a grid's rows as the style draws them in the
// view's own font (the one the style engine gave it, which may be the user's
// size while the window keeps its design font): AltoFila for a row of one
// line, AltoLista for a list that many rows high with its titles. Windows
// that lay themselves out in pixels keep a list that many rows high; a grid
// keeps its rows at least a row of one line high.
#pragma once

class QAbstractItemView;
class QFont;
class QTreeView;

namespace ui {

// The height the style needs for an item of one line of `fuente` in `vista`,
// never less than the line itself.
int AltoFila(const QAbstractItemView* vista, const QFont& fuente);

// Its titles (measured as the style measures a section, as a list that has
// none yet would show them), the rows, the horizontal scroll bar under them
// and its frame.
int AltoLista(const QTreeView* lista, int filas);

} // namespace ui
