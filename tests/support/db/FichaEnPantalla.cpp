/*
 * Drives and reads the stock card of a running program from outside, through screen captures,
 * clicks and keys, and prepares the folders and environment such a program starts with. The card's
 * parts are found by colour: the warehouse panel by its first yellow row, the top buttons by where
 * they differ from the window's background. FichaEnPantalla must come first, since it waits for
 * the panel that VerComprobante measures its click from.
 */
#include "support/db/FichaEnPantalla.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "db/sqlite/DemoGenerator.h"

#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace testsupport {

namespace {

bool esAmarillo(QRgb c)
{
    // Pure yellow (255, 255, 0) passes; white fails on its blue.
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
}

} // namespace

PantallaX::Ventana FichaEnPantalla(const PantallaX& x, const QProcess& p)
{
    const auto v = x.EsperaVentana(kTituloFicha);
    EXPECT_TRUE(v) << "the card did not open: " << x.Salida(p).toStdString();
    if (!v)
        return {};
    // The window can be there before its contents are painted, so its title alone does not show
    // that the card is ready.
    EXPECT_TRUE(PantallaX::Espera([&] { return ArribaDelPanel(x, *v) > 0; })) << "the warehouse panel was not painted";
    return *v;
}

int ArribaDelPanel(const PantallaX& x, const PantallaX::Ventana& v)
{
    // One column of pixels, 30 to the right of the window's left edge, is enough to find the
    // panel. With the window's top at 100, a first yellow pixel in row 240 gives 340.
    const QImage columna = x.Captura(QRect(v.lugar.x() + 30, v.lugar.y(), 1, v.lugar.height()));
    for (int y = 0; y < columna.height(); ++y)
        if (esAmarillo(columna.pixel(0, y)))
            return v.lugar.y() + y;
    return 0;
}

QList<QRect> BotonesDeArriba(const PantallaX& x, const PantallaX::Ventana& v)
{
    const QImage img = x.Captura(v.lugar);
    const int ancho = img.width();
    // The window's background shows in its right margin, row by row.
    const auto fondo = [&](int cx, int y) { return img.pixel(cx, y) == img.pixel(ancho - 3, y); };
    // The rows of the rightmost button (a column inside it).
    int arriba = 0;
    // Column ancho - 14 is taken to cross the rightmost button, so its first run of rows unlike
    // the background gives the height used for the whole row of buttons.
    while (arriba < img.height() && fondo(ancho - 14, arriba))
        ++arriba;
    int abajo = arriba;
    while (abajo < img.height() && !fondo(ancho - 14, abajo))
        ++abajo;
    QList<QRect> hallados;
    // A run of 10 rows or fewer is not taken for a button, and the empty list tells the caller
    // that the row was not found.
    if (abajo - arriba <= 10)
        return hallados;
    // A column is a gap only when all the button rows show background there; a single differing
    // pixel makes it part of a button.
    const auto hueco = [&](int cx) {
        for (int y = arriba; y < abajo; ++y)
            if (!fondo(cx, y))
                return false;
        return true;
    };
    int cx = ancho - 4;
    while (cx >= 0 && hallados.size() < 5) {
        while (cx >= 0 && hueco(cx))
            --cx;
        const int derecha = cx;
        while (cx >= 0 && !hueco(cx))
            --cx;
        // cx now stands one column left of the button: for columns 80 to 119, derecha is 119 and
        // cx 79, so the left edge is 80 and the width 40. A run that reaches the window's left
        // edge leaves cx at -1 and is dropped.
        if (derecha >= 0 && cx >= 0)
            hallados << QRect(v.lugar.x() + cx + 1, v.lugar.y() + arriba, derecha - cx, abajo - arriba);
    }
    return hallados;
}

QString ArticuloConFactura(const QString& tienda)
{
    // The latest date is sought among movements not annulled, but the count at that date takes in
    // annulled ones too, so an annulled row at the same moment also rules the article out.
    return filasDe(tienda,
                   QStringLiteral("SELECT m.IDARTICULO FROM MV_STOCK m WHERE m.TC = 'FC' AND m.ANULADO = 0 AND m.FECHA = "
                                  "(SELECT MAX(FECHA) FROM MV_STOCK x WHERE x.IDARTICULO = m.IDARTICULO AND x.ANULADO = 0) "
                                  "AND (SELECT COUNT(*) FROM MV_STOCK y WHERE y.IDARTICULO = m.IDARTICULO AND y.FECHA = m.FECHA) = 1 "
                                  "ORDER BY m.IDARTICULO LIMIT 1"))
        .value(0)
        .trimmed();
}

QPoint VerComprobante(const PantallaX& x, const PantallaX::Ventana& v)
{
    // Aims 27 pixels above the panel, at the movements' last row. ArribaDelPanel gives 0 while the
    // panel is not painted, which would put the click off the list.
    x.Clic(QPoint(v.lugar.x() + 300, ArribaDelPanel(x, v) - 27));
    x.Teclas({QStringLiteral("End")});
    const QList<QRect> fila = BotonesDeArriba(x, v);
    EXPECT_EQ(fila.size(), 5);
    // The list runs from the right: 0 is "X", 1 "Exportar Excel" and 2 "Ver Comprobante".
    return fila.size() == 5 ? fila.at(2).center() : QPoint();
}

QStringList OtrasVentanas(const PantallaX& x)
{
    QStringList titulos;
    for (const PantallaX::Ventana& v : x.Ventanas())
        if (!kTituloFicha.match(v.titulo).hasMatch())
            titulos << v.titulo;
    return titulos;
}

int PdfsEnteros(const QString& carpeta, QStringList* rotos)
{
    int enteros = 0;
    for (const QString& f : QDir(carpeta).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QByteArray b = readFile(QDir(carpeta).filePath(f));
        // The end is trimmed because a line break may follow the %%EOF mark. A PDF still being
        // written has no such end yet and counts among rotos.
        if (b.startsWith("%PDF-") && b.trimmed().endsWith("%%EOF"))
            ++enteros;
        else if (rotos)
            *rotos << f;
    }
    return enteros;
}

bool Termina(QProcess& p, int plazoMs)
{
    // Its state is known only by asking the process: no event loop runs here.
    return p.state() == QProcess::NotRunning || p.waitForFinished(plazoMs);
}

void TiendaYFormularios(const QString& datos, const QString& programa, const QString& app)
{
    dbschema::DemoOptions o;
    o.dataFolder = datos;
    o.size = QStringLiteral("small");
    o.until = QDate::currentDate();
    dbschema::generateDemo(o);
    const QDir carpeta = QFileInfo(programa).dir();
    for (const QString& f : carpeta.entryList({QStringLiteral("*.rpt"), QStringLiteral("*.RPT"), QStringLiteral("*.PNG")},
                                              QDir::Files))
        QFile::copy(carpeta.filePath(f), QDir(app).filePath(f));
}

bool CopiaTienda(const QString& modelo, const QString& destino)
{
    QDirIterator it(modelo, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origen = it.next();
        // The path under modelo is kept under destino: modelo/tpv1/TPV1.db goes to
        // destino/tpv1/TPV1.db, its folder made first. Only files are walked, so empty folders are
        // not copied.
        const QString copia = destino + QLatin1Char('/') + QDir(modelo).relativeFilePath(origen);
        QDir().mkpath(QFileInfo(copia).path());
        // Fails also when the copy already exists, so destino should be a fresh folder.
        if (!QFile::copy(origen, copia)) {
            ADD_FAILURE() << "cannot copy " << origen.toStdString() << " to " << copia.toStdString();
            return false;
        }
    }
    return true;
}

QProcessEnvironment EntornoDePrograma(const QString& app, const QString& datos, const QString& casa)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KELO_APPDIR"), app);
    e.insert(QStringLiteral("KELO_DATADIR"), datos);
    e.insert(QStringLiteral("HOME"), casa);
    e.insert(QStringLiteral("TMPDIR"), casa);
    // If set, it would take precedence over the .config folder under HOME, and the program would
    // use the configuration of whoever runs the tests.
    e.remove(QStringLiteral("XDG_CONFIG_HOME"));
    return e;
}

} // namespace testsupport
