// The stock card of the real program on an X screen of the test's own
// (PantallaX), as a user finds it there: its window, the top of its
// warehouse panel, the buttons of its top row, the boxes over it, and the
// PDFs its prints leave (KELO_REPORTES_PDF).
#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/PantallaX.h"

namespace testsupport {

inline const QRegularExpression kTituloFicha(QStringLiteral("^Consulta Movimientos de Artículos$"));

// The card on screen with its movements (its warehouse panel painted): its
// window; a failure of the test, and an empty window, when it does not come.
PantallaX::Ventana FichaEnPantalla(const PantallaX& x, const QProcess& p);
// The top of the warehouse panel (its first yellow row) on the screen, 0
// while it is not painted.
int ArribaDelPanel(const PantallaX& x, const PantallaX::Ventana& v);
// The buttons of the card's top row, from the right ("X", "Exportar Excel",
// "Ver Comprobante" ...), as the screen shows them: runs of columns that
// differ from the window's background.
QList<QRect> BotonesDeArriba(const PantallaX& x, const PantallaX::Ventana& v);
// An article of the shop (its file) whose last movement is a sale's invoice
// alone at its moment, the first by its number ("" when there is none).
QString ArticuloConFactura(const QString& tienda);
// The card's last movement selected (a click on the movements' last row,
// then End): the point of "Ver Comprobante" on the screen; a null point (and
// a failure of the test) when the top row's buttons are not all there.
QPoint VerComprobante(const PantallaX& x, const PantallaX::Ventana& v);
// The titles of the windows on the screen other than the card (message boxes).
QStringList OtrasVentanas(const PantallaX& x);
// The whole PDFs of a folder (each with its header and its end); the names
// of the others go to `rotos`.
int PdfsEnteros(const QString& carpeta, QStringList* rotos = nullptr);
// Whether the program has ended, waiting for it at most `plazoMs`.
bool Termina(QProcess& p, int plazoMs = 30000);

// The small demo shop (up to today) made in the data folder `datos`, and the
// report forms and logos beside the program `programa` copied into its folder
// `app`, as `make run` puts them: what a test of a real program starts on.
void TiendaYFormularios(const QString& datos, const QString& programa, const QString& app);
// A copy of the data folder `modelo` (every file under it) in `destino`:
// one run's own shop. False (and a failure of the test) when a file could
// not be copied.
bool CopiaTienda(const QString& modelo, const QString& destino);
// The environment of a real program started by a test: this one's, with the
// program's folder `app`, the data folder `datos`, and `casa` as the user's
// home and temporary folder (his configuration under it).
QProcessEnvironment EntornoDePrograma(const QString& app, const QString& datos, const QString& casa);

} // namespace testsupport
