// Both programs started on a real X screen of the test's own (Xvfb, with a
// window manager) under a sweep of limits of their address space (prlimit
// --as), from far below what they need up to where their window opens: every
// run opens its window or ends, within seconds, and never waits for ever (a
// thread that could not be made, the session's D-Bus the accessibility
// bridge waits for); every end is one that failed (code 1, never a crash or
// an abort) and says why in Spanish on the error output and in ZKERR.LOG;
// every box shown has its words painted (no window left black where the X
// server's shared memory could not be mapped), and answering it ends the
// program; a limit where the window opened lets it open under every larger
// one.
//
// Below the room the program's libraries need, its start program says so
// (they cannot be mapped). Until a window is shown, Qt's own words (its
// screen plugin that could not be mapped, say) are kept for ZKERR.LOG: the
// error output carries the Spanish sentence alone, the line of a box
// answered ends with the answer's word, and a window that opened leaves none
// of Qt's words in the log (the runtime folder XDG_RUNTIME_DIR is not set).
//
// Skipped where Xvfb, xdotool or openbox is missing, and in the address
// sanitizer's build (it reserves terabytes of address space: no program of
// it starts under a limit).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/vb/Text1252.h"
#include "support/PantallaX.h"
#include "support/TestSupport.h"
#include "support/db/FichaEnPantalla.h"

namespace {

#if defined(KELO_FICHASTOCK) && defined(KELO_ARTICULOS_EXE)

using testsupport::PantallaX;

// What a program says where it cannot open its window, or where its memory
// ran out.
const QStringList kFinales{
    QStringLiteral("La memoria que el sistema permite usar al programa no alcanza para abrir su ventana: el programa "
                   "se cierra sin haber hecho nada. Cierre otros programas o pida que se le permita usar más memoria y "
                   "vuelva a abrirlo."),
    QStringLiteral("El sistema no permite al programa crear los hilos de ejecución que necesita para abrir su ventana "
                   "(no hay memoria suficiente o se llegó al límite de procesos): el programa se cierra sin haber "
                   "hecho nada. Cierre otros programas y vuelva a abrirlo."),
    QStringLiteral("La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y "
                   "no se grabó nada de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos "
                   "datos (un período más corto) y vuelva a abrirlo."),
};

// The limits, in MB: the program's libraries alone take some 90 MB of
// address space, its window some 150 (a step of 5 MB between, where each
// stage of the start falls).
const std::vector<int> kLimites{16, 40, 64, 80, 90, 95, 100, 105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 160, 180, 240};

struct Programa {
    const char* nombre;
    QString ejecutable;
    QStringList argumentos;
    QRegularExpression ventana;
};

// How one run went.
struct Corrida {
    int limite = 0;
    bool ventana = false;    // the program's window opened
    bool termino = false;    // it ended by itself
    QProcess::ExitStatus estado = QProcess::NormalExit;
    int codigo = -1;
    QString salida;          // its output and errors
    QString log;             // ZKERR.LOG
    QStringList cajas;       // the boxes shown, answered with Return
    QStringList sinLetras;   // those whose words were not painted
};

// Whether a box shows its words: mostly light (its background) with dark
// text on it, not a black or an empty rectangle.
bool conLetras(const QImage& caja)
{
    if (caja.isNull())
        return false;
    qsizetype claros = 0;
    qsizetype oscuros = 0;
    for (int y = 0; y < caja.height(); ++y)
        for (int x = 0; x < caja.width(); ++x) {
            const int gris = qGray(caja.pixel(x, y));
            claros += gris > 200;
            oscuros += gris < 80;
        }
    const qsizetype todos = qsizetype(caja.width()) * caja.height();
    return claros * 2 > todos && oscuros > 200;
}

// Runs `programa` on `x` under a limit of `megas` MB until its window
// opens or it ends (its boxes answered with Return as they come).
Corrida corre(PantallaX& x, const Programa& programa, int megas, const QString& modelo)
{
    Corrida c;
    c.limite = megas;
    const testsupport::ScratchDir datos;
    const testsupport::ScratchDir app;
    const testsupport::ScratchDir casa;
    if (!testsupport::CopiaTienda(modelo, datos.path()))
        return c;
    QProcessEnvironment e = testsupport::EntornoDePrograma(app.path(), datos.path(), casa.path());
    e.insert(QStringLiteral("TEMP"), casa.path());   // where ZKERR.LOG goes
    e.remove(QStringLiteral("XDG_RUNTIME_DIR"));      // as under su or ssh: Qt says so as it starts
    QProcess& p = x.Arranca(QStringLiteral("prlimit"),
                            QStringList{QStringLiteral("--as=%1").arg(qint64(megas) << 20), programa.ejecutable}
                                + programa.argumentos,
                            e);
    QList<unsigned long> vistas;
    PantallaX::Espera(
        [&] {
            if (testsupport::Termina(p, 0)) {
                c.termino = true;
                return true;
            }
            for (const PantallaX::Ventana& v : x.Ventanas()) {
                if (programa.ventana.match(v.titulo).hasMatch()) {
                    c.ventana = true;
                    return true;
                }
                if (!v.titulo.contains(QLatin1String("Aviso al operador"), Qt::CaseInsensitive) || vistas.contains(v.id))
                    continue;
                // A box: its words, once it has had a moment to paint them.
                vistas << v.id;
                c.cajas << v.titulo;
                bool pintada = false;
                PantallaX::Espera([&] { return pintada = conLetras(x.Captura(v.lugar)); }, 5000);
                if (!pintada)
                    c.sinLetras << v.titulo;
                x.Enfoca(v);
                x.Teclas({QStringLiteral("Return")});
            }
            return false;
        },
        30000);
    if (c.termino) {
        c.estado = p.exitStatus();
        c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    c.salida = x.Salida(p);
    c.log = vb::fromWindows1252(testsupport::readFile(casa.file(QStringLiteral("ZKERR.LOG"))));
    return c;
}

TEST(ArranqueConPocaMemoria, EachLimitOpensTheWindowOrEndsSayingWhyInSpanishWithinSeconds)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory: no "
                        "program of its build starts under a limit of the address space";
    if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    const testsupport::ScratchDir modelo;
    const testsupport::ScratchDir formularios;
    testsupport::TiendaYFormularios(modelo.path(), QStringLiteral(KELO_FICHASTOCK), formularios.path());
    const QString linea = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;");
    const std::vector<Programa> programas{
        {"fichastock", QStringLiteral(KELO_FICHASTOCK), {linea + QStringLiteral("@IdArticulo=1;")},
         testsupport::kTituloFicha},
        {"KeloArticulos", QStringLiteral(KELO_ARTICULOS_EXE), {linea}, QRegularExpression(QStringLiteral("^Articulos$"))},
    };

    // Every run on a screen of its own, several at once.
    const int porPrograma = int(kLimites.size());
    std::vector<Corrida> corridas(programas.size() * kLimites.size());
    PantallaX::EnVarias({{QSize(1024, 768)}}, int(corridas.size()), [&](PantallaX& x, const PantallaX::Clase&, int vez) {
        corridas[size_t(vez)] = corre(x, programas[size_t(vez / porPrograma)], kLimites[size_t(vez % porPrograma)],
                                      modelo.path());
    });

    for (size_t i = 0; i < programas.size(); ++i) {
        SCOPED_TRACE(programas[i].nombre);
        QStringList resumen;
        bool abrio = false;
        int terminadas = 0;
        for (int j = 0; j < porPrograma; ++j) {
            const Corrida& c = corridas[i * size_t(porPrograma) + size_t(j)];
            SCOPED_TRACE(QStringLiteral("%1 MB: %2").arg(c.limite).arg(c.salida).toStdString());
            resumen << QStringLiteral("%1:%2").arg(c.limite).arg(c.ventana ? QStringLiteral("ventana")
                                                                 : c.termino ? QString::number(c.codigo)
                                                                             : QStringLiteral("colgado"));
            EXPECT_TRUE(c.ventana || c.termino) << "neither a window nor an end within the time";
            EXPECT_EQ(c.sinLetras, QStringList()) << "boxes shown without their words";
            if (c.ventana) {
                // What Qt said before the window (the runtime folder not
                // set) came to nothing: none of it in the log.
                EXPECT_FALSE(c.log.contains(QLatin1String("Aviso de Qt"))) << c.log.toStdString();
                abrio = true;
                continue;
            }
            EXPECT_FALSE(abrio) << "the window opened under a smaller limit: " << resumen.join(QLatin1Char(' ')).toStdString();
            if (!c.termino)
                continue;
            ++terminadas;
            EXPECT_EQ(c.estado, QProcess::NormalExit) << "a crash or an abort";
            if (c.estado != QProcess::NormalExit)
                continue;
            EXPECT_EQ(c.codigo, 1);
            const auto dicho = [&](const QString& texto) {
                qsizetype ultimo = -1;
                for (const QString& f : kFinales)
                    ultimo = std::max(ultimo, texto.lastIndexOf(f));
                return ultimo;
            };
            EXPECT_TRUE(std::any_of(kFinales.cbegin(), kFinales.cend(),
                                    [&](const QString& f) { return c.salida == f + QLatin1Char('\n'); }))
                << "the error output is not the Spanish sentence alone";
            EXPECT_GE(dicho(c.log), 0) << "no line in ZKERR.LOG: " << c.log.toStdString();
            // A box answered (its one button) is logged with the answer's word.
            EXPECT_EQ(c.log.count(QLatin1String(" Respondio : ")), c.cajas.size()) << c.log.toStdString();
            EXPECT_EQ(c.log.count(QLatin1String(" Respondio : Aceptar\r\n")), c.cajas.size()) << c.log.toStdString();
        }
        EXPECT_TRUE(abrio) << resumen.join(QLatin1Char(' ')).toStdString();
        EXPECT_GT(terminadas, 0) << resumen.join(QLatin1Char(' ')).toStdString();
        std::printf("%s: %s\n", programas[i].nombre, qPrintable(resumen.join(QLatin1Char(' '))));
    }
}

#endif

} // namespace
