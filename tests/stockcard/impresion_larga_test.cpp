// A long voucher (thousands of lines) shown from the card with "Ver
// Comprobante", printed whole to a PDF (KELO_REPORTES_PDF) as the real print
// goes: its print data built, read and laid out, and the file written. While
// it prints the card shows how far it went in its progress bar and stays
// drawn (the print lets the window's events through), yet no other command
// of the card runs inside it; a close asked meanwhile (Esc, the close box) is
// asked about at once, whatever the print holds, in a box that stops nothing:
// the print goes on under it to its end.
#include "VentanaFixture.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/report/ClsReporte.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/config/PictureBox.h"
#include "support/CuentaPinturas.h"
#include "support/db/BarridoFallas.h"
#include "support/db/FichaEnPantalla.h"
#include "support/TestSupport.h"

#ifdef KELO_FICHASTOCK

namespace {

constexpr int kLineas = 6000;
const QString kPregunta = QStringLiteral("La impresión del comprobante está en curso.\r\n¿Cerrar el programa cuando termine?");

// How much of the progress bar is filled, in percent of its width: the
// columns of its top row painted over its background (the caption lies
// lower, in its middle).
int relleno(const PictureBox& barra)
{
    const QImage& img = barra.Imagen();
    if (img.isNull() || img.width() == 0)
        return 0;
    const QRgb fondo = barra.BackColor().rgb();
    int pintadas = 0;
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, 1) & 0xFFFFFF) != (fondo & 0xFFFFFF))
            ++pintadas;
    return pintadas * 100 / img.width();
}

// The phases of a print, as the card lets the events through: its data built
// and read (inside its transactions, for the part of it that holds one), its
// report laid out (the bar's first half), its file written (the second).
enum class Fase { EnTransaccion, Armado, Salida };

const char* nombre(Fase f)
{
    switch (f) {
    case Fase::EnTransaccion: return "inside a transaction";
    case Fase::Armado: return "laying out";
    case Fase::Salida: return "writing";
    }
    return "";
}

// Whether the print, at one of its passes of the events, is in that phase.
bool enFase(Fase f, const PictureBox& barra)
{
    const ado::Engine* e = gDB().gCnn.engine();
    const int lleno = relleno(barra);
    switch (f) {
    case Fase::EnTransaccion: return lleno == 0 && e && e->inTransaction();
    case Fase::Armado: return lleno >= 2 && lleno <= 45;
    case Fase::Salida: return lleno >= 55 && lleno <= 95;
    }
    return false;
}

// The window's questions that do not wait, with what the print held and how
// far it was when each came, and the user's answer given through them.
class AlPreguntar : public prompt::HandlerEncima {
public:
    struct Momento {
        QString texto;
        bool imprimiendo = false;   // a print under way
        bool enTransaccion = false;
        bool conTurno = false;      // the workstation's turn of the print held
        int lleno = 0;              // the progress bar
        int pdfs = 0;
        qint64 ms = 0;              // on reloj
    };
    explicit AlPreguntar(const PictureBox& barra, const QString& carpetaPdf) : barra_(barra), carpetaPdf_(carpetaPdf)
    {
        reloj.start();
    }
    QList<Momento> momentos;
    QElapsedTimer reloj;

    void msgBoxSinEspera(const QString& text, int style, const QString& title, prompt::AlResponder r) override
    {
        Momento m{text};
        auto* intento = impresion::IntentoImpresion::actual();
        m.imprimiendo = intento != nullptr;
        m.conTurno = intento && intento->turno().tomado();
        const ado::Engine* e = gDB().gCnn.engine();
        m.enTransaccion = e && e->inTransaction();
        m.lleno = relleno(barra_);
        m.pdfs = QDir(carpetaPdf_).entryList(QDir::Files).size();
        m.ms = reloj.elapsed();
        momentos << m;
        HandlerEncima::msgBoxSinEspera(text, style, title, std::move(r));
    }

private:
    const PictureBox& barra_;
    QString carpetaPdf_;
};

class ImpresionLargaTest : public VentanaTest {
protected:
    void SetUp() override
    {
        VentanaTest::SetUp();
        cargaMovimientos();
        // Invoice FC 000200000123B of article 7's card, of kLineas lines, and
        // its form: the program's own voucher form, beside the program.
        ejecutaKelo({
            "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO, "
            "CUENTA, NOMBRE) VALUES ('FC', '000200000123B', 0, '0002', '00000123', 'B', '2025-01-10 00:00:00', 60000, "
            "'   1', 'C001', 'CONSTRUCTORA DEL CENTRO SRL')",
            QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, DESCRIPCION, "
                           "IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL) WITH RECURSIVE n(i) AS (SELECT 1 "
                           "UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT 'FC', '000200000123B', 0, i, '%2', "
                           "'Linea ' || i, 'UN', 1, 10, 10, 21, 10 FROM n")
                .arg(kLineas)
                .arg(cod("7", 25)),
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NOMBRE', 'DATOS', 'Ferretería Centro SA'), "
            "('CONDIVAEMPRESA', 'DATOS', '1'), ('CALLE', 'DATOS', 'Av. Colón'), ('NUMERO', 'DATOS', '1234')",
            "INSERT OR IGNORE INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('FC', 'FACTURA', 'VENTAS')",
            "INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('FC-B', 'Comprobante')",
            "INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, CantLineas, DestinoDefault) "
            "VALUES ('FC', 'B', NULL, '', '1', '0', 'Pantalla')",
        });
        const QString formulario = QFileInfo(QStringLiteral(KELO_FICHASTOCK)).dir().filePath(QStringLiteral("Comprobante.rpt"));
        ASSERT_TRUE(QFile::copy(formulario, dir_.file(QStringLiteral("Comprobante.rpt")))) << formulario.toStdString();
        app_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", dir_.path());
        pdf_ = std::make_unique<testsupport::EnvScope>("KELO_REPORTES_PDF", carpetaPdf());
        report::setReporte(nullptr);
        abre();
        nuevaFicha();
        ASSERT_NO_FATAL_FAILURE(conFacturaElegida(*f_));
        enfoca(0);
    }
    void TearDown() override
    {
        report::setReporte(nullptr);
        pdf_.reset();
        app_.reset();
        VentanaTest::TearDown();
    }

    QString carpetaPdf() const { return dir_.file(QStringLiteral("pdf")); }
    QStringList pdfs() const { return QDir(carpetaPdf()).entryList(QDir::Files); }

    // "Ver Comprobante" clicked; `enCadaPausa` runs each time the print lets
    // the window's events through (the number of that pause, from 1).
    void imprime(const std::function<void(int pausa)>& enCadaPausa)
    {
        int pausas = 0;
        QTimer reloj;
        reloj.setInterval(0);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (impresion::IntentoImpresion::actual())
                enCadaPausa(++pausas);
        });
        reloj.start();
        f_->cmdVerCpte->click();
        reloj.stop();
    }

    std::unique_ptr<testsupport::EnvScope> app_;
    std::unique_ptr<testsupport::EnvScope> pdf_;
};

} // namespace

// The card paints what it was asked to paint while the print goes on, also
// while the print data's lines are written, and the bar moves as the voucher
// is laid out and written. Every other command the
// user gives then (F9 and its button, F5, "Ver Comprobante" again, "Exportar
// Excel", a balance row's double click, a header click) is not run inside
// the print: no query, no second print, no lookup, no workbook, no sorting.
TEST_F(ImpresionLargaTest, TheBarShowsTheLongPrintAndTheCardStaysDrawn)
{
    FrmTarsel& f = *f_;
    testsupport::CuentaPinturas pintadas(f.ListView1->viewport());
    int listas = 0;
    Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3&) { ++listas; });
    const QString documentos = QDir::home().filePath(QStringLiteral("Documents"));
    const int libros = QDir(documentos).entryList(QDir::Files).size();
    gDB().gCnn.clearStatementLog();

    QList<int> llenos;
    int pausas = 0;
    int pausasEnLasLineas = 0;   // while the print data's lines are written
    int pintadasAlPedir = -1;
    int pintadasEnLaImpresion = 0;
    imprime([&](int pausa) {
        pausas = pausa;
        if (gDB().gCnn.statementLog().value(gDB().gCnn.statementLog().size() - 1).startsWith(
                QStringLiteral("INSERT INTO AUX_MV_CPTE ")))
            ++pausasEnLasLineas;
        const int lleno = relleno(*f.Picture1);
        if (llenos.isEmpty() || llenos.last() != lleno)
            llenos << lleno;
        if (pausa == 1) {
            EXPECT_TRUE(f.Ocupada());
            f.ListView1->viewport()->update();   // as a window moved away from over it asks
            pintadasAlPedir = pintadas.veces;
            f.EjecutaLoTecleado();
            f.CmdBuscar->click();
            f.CmdConsulta_Click();
            f.cmdVerCpte->click();
            f.CmdExpExcel->click();
            f.ListView2_DblClick();
            clicEnTitulo(f.ListView1, 2);
        } else if (pintadasAlPedir >= 0) {
            pintadasEnLaImpresion = pintadas.veces - pintadasAlPedir;
        }
    });
    Lib_ClsCons3::setMostrarLista({});

    EXPECT_GT(pausasEnLasLineas, 1);
    EXPECT_GT(pintadasEnLaImpresion, 0);
    // The bar, from the steps before the layout (a caption alone) through
    // the layout and the file: it only grows.
    ASSERT_GE(llenos.size(), 3) << pausas;
    for (int i = 1; i < llenos.size(); ++i)
        EXPECT_GT(llenos[i], llenos[i - 1]) << i;
    EXPECT_EQ(llenos.first(), 0);
    EXPECT_GE(llenos.last(), 50);

    // One whole PDF of every line, and nothing else ran.
    QStringList rotos;
    EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf(), &rotos), 1) << rotos.join(' ').toStdString();
    EXPECT_EQ(pdfs().size(), 1);
    EXPECT_EQ(listas, 0);
    EXPECT_EQ(QDir(documentos).entryList(QDir::Files).size(), libros);
    EXPECT_FALSE(f.ListView1->property("Sorted").isValid());
    for (const QString& s : log())
        EXPECT_FALSE(s.startsWith(QStringLiteral("SELECT * FROM V_MV_STOCK"))) << s.toStdString();
    EXPECT_FALSE(f.Ocupada());
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

// Esc or the close box while the voucher prints, in each of its phases
// (inside a transaction of its data, laying its report out, writing its
// file): the question comes at once, at the pass of the events that brings
// the key (a close queued as the window system queues it: within half a
// second), in a box that does not wait. The print goes on under it to its
// whole PDF; the question stays up until the user answers, and its answer
// acts whenever it comes: Yes ends the program once the print is over (at
// once when it already is), No keeps the card. While it is up the card runs
// no other command.
TEST_F(ImpresionLargaTest, TheLongPrintGoesOnUnderItsQuestion)
{
    struct Caso {
        Fase fase;
        bool esc;            // else the close box
        bool enCola;         // queued for the card, as the window system hands it over
        int respuesta;
        bool alFinal;        // answered once the print is over, else while it goes on
    };
    const QList<Caso> casos{
        {Fase::EnTransaccion, true, false, prompt::vbYes, true},
        {Fase::EnTransaccion, false, false, prompt::vbNo, true},
        {Fase::Armado, false, true, prompt::vbNo, false},
        {Fase::Armado, true, true, prompt::vbYes, true},
        {Fase::Salida, true, false, prompt::vbYes, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(nombre(c.fase)) + (c.esc ? " esc" : " close box") + (c.enCola ? " queued" : "")
                     + (c.respuesta == prompt::vbYes ? " yes" : " no") + (c.alFinal ? " at the end" : " meanwhile"));
        for (const QString& p : pdfs())
            QFile::remove(QDir(carpetaPdf()).filePath(p));
        FrmTarsel& f = *f_;
        prompt::ScriptedPrompt sp;
        sp.expectMsgBoxSinEspera(kPregunta, std::nullopt, prompt::vbYesNo + prompt::vbQuestion,
                                 QStringLiteral("Aviso al operador"));
        if (c.respuesta == prompt::vbYes)
            sp.expectEndFromLoop(0);
        AlPreguntar alPreguntar(*f.Picture1, carpetaPdf());
        qint64 tecla = -1;             // when the user asked, on alPreguntar.reloj
        int pausaDeLaTecla = 0;
        int pausasBajoLaPregunta = 0;  // passes of the events with the question up
        int llenoAlResponder = -1;
        bool finAntesDelPdf = false;
        imprime([&](int pausa) {
            if (tecla < 0 && enFase(c.fase, *f.Picture1)) {
                tecla = alPreguntar.reloj.elapsed();
                pausaDeLaTecla = pausa;
                QWidget* foco = QApplication::focusWidget();
                if (c.esc && c.enCola) {
                    QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                    QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
                } else if (c.esc) {
                    QTest::keyClick(foco, Qt::Key_Escape);
                } else if (c.enCola) {
                    QCoreApplication::postEvent(&f, new QCloseEvent);
                } else {
                    QCloseEvent cierre;
                    QCoreApplication::sendEvent(&f, &cierre);
                }
                return;
            }
            if (sp.abiertas() == 0)
                return;
            ++pausasBajoLaPregunta;
            // Meanwhile the card runs no other command.
            EXPECT_TRUE(f.Ocupada());
            f.CmdBuscar->click();
            if (!c.alFinal && pausasBajoLaPregunta == 3) {
                llenoAlResponder = relleno(*f.Picture1);
                sp.responde(c.respuesta);
                finAntesDelPdf = !sp.shown().isEmpty() && sp.shown().last().kind == prompt::ScriptedPrompt::Kind::EndFromLoop;
            }
        });
        ASSERT_GE(tecla, 0) << "the print never was " << nombre(c.fase);
        ASSERT_EQ(alPreguntar.momentos.size(), 1);
        const AlPreguntar::Momento& m = alPreguntar.momentos.first();
        EXPECT_EQ(m.texto, kPregunta);
        EXPECT_TRUE(m.imprimiendo);
        // At once: where the key came, or, queued, within half a second.
        if (c.enCola)
            EXPECT_LE(m.ms - tecla, 500);
        else
            EXPECT_TRUE(c.fase != Fase::EnTransaccion || m.enTransaccion);
        EXPECT_EQ(m.pdfs, 0);
        // The print went on under it, to its whole PDF; the bar with it.
        EXPECT_GE(pausasBajoLaPregunta, 3) << pausaDeLaTecla;
        EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf()), 1);
        EXPECT_FALSE(finAntesDelPdf);
        if (!c.alFinal)
            EXPECT_GT(llenoAlResponder, m.lleno);
        EXPECT_FALSE(f.Motor().EnCurso());
        if (c.alFinal) {
            // Over, the question still up: the card waits for its answer.
            EXPECT_EQ(sp.abiertas(), 1);
            EXPECT_EQ(sp.pending(), c.respuesta == prompt::vbYes ? 1 : 0);
            EXPECT_TRUE(f.Ocupada());
            sp.responde(c.respuesta);
        }
        EXPECT_EQ(sp.abiertas(), 0);
        EXPECT_TRUE(sp.verify());
        EXPECT_FALSE(f.Ocupada());
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        if (c.respuesta == prompt::vbYes) {
            // The program ended: the next case on a new one.
            nuevaFicha();
            ASSERT_NO_FATAL_FAILURE(conFacturaElegida(*f_));
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        } else {
            // The card goes on: its next command runs.
            f.CmdBuscar->click();
            EXPECT_GT(f.Motor().Lista1().CantidadFilas(), 0);
            ASSERT_NO_FATAL_FAILURE(conFacturaElegida(f));
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        }
    }
}

// The question on the screen (the program's own box, no script): Esc while
// the voucher prints puts a box up over the card, modal to it alone, and the
// print goes on under it to its PDF with the box still up (a user who
// pressed Esc and walked away finds the voucher printed). "&No" then takes
// the box away and leaves the card free; "&Sí" ends the program at once.
TEST_F(ImpresionLargaTest, OnTheScreenTheQuestionStaysUpWhileThePrintEnds)
{
    // The program's own boxes for the questions that do not wait; any other
    // box fails the test (it would wait for a user), and the end is noted.
    class EnPantalla : public prompt::HandlerEncima {
    public:
        int fines = 0;
        QStringList otras;
        int msgBox(const QString& text, int, const QString&) override
        {
            otras << text;
            return prompt::vbCancel;
        }
        void endProgramFromLoop(int) override { ++fines; }
    };
    prompt::Handler* const previo = prompt::installedHandler();
    prompt::setHandler(nullptr);
    for (const bool si : {false, true}) {
        SCOPED_TRACE(si ? "yes" : "no");
        for (const QString& p : pdfs())
            QFile::remove(QDir(carpetaPdf()).filePath(p));
        FrmTarsel& f = *f_;
        EnPantalla pantalla;
        QPointer<QMessageBox> caja;
        int pdfsAlVerla = -1;
        imprime([&](int pausa) {
            if (pausa == 2)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (!caja && (caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())))
                pdfsAlVerla = pdfs().size();
        });
        ASSERT_FALSE(caja.isNull());
        EXPECT_EQ(pdfsAlVerla, 0);
        EXPECT_TRUE(caja->isVisible());
        EXPECT_EQ(caja->text(), kPregunta);
        EXPECT_EQ(caja->windowTitle(), QStringLiteral("Aviso al operador"));
        EXPECT_EQ(caja->windowModality(), Qt::WindowModal);
        EXPECT_EQ(caja->parentWidget(), &f);
        EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf()), 1);
        EXPECT_TRUE(f.Ocupada());
        EXPECT_EQ(pantalla.fines, 0);
        const QString boton = si ? QStringLiteral("&Sí") : QStringLiteral("&No");
        for (QAbstractButton* b : caja->buttons())
            if (b->text() == boton)
                b->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(caja.isNull());
        EXPECT_EQ(pantalla.fines, si ? 1 : 0);
        EXPECT_EQ(pantalla.otras, QStringList());
        if (!si) {
            EXPECT_FALSE(f.Ocupada());
            QApplication::setActiveWindow(&f);   // given back by the window manager once the box is gone
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        }
    }
    prompt::setHandler(previo);
}

// A voucher of 32,000 lines: in every phase of its print the card lets the
// events through at least every half second (a key or a close queued at any
// moment is asked about within that), also inside the long statements that
// build, mark and read its data (one copies every line at once) and while
// the rows are read back to check them. Measured as the longest stretch
// between two passes of the events of each print: two prints out of three
// must keep to it (a machine busy with other work may stall one of them).
// The address sanitizer's build makes one print of a third of the lines,
// through every phase, and does not time it: there each step takes several
// times as long, and a busy machine stalls a print for seconds.
TEST_F(ImpresionLargaTest, TheLongPrintLetsTheEventsThroughInEveryPhase)
{
    const bool cronometra = !testsupport::conSanitizador();
    const int kTodas = cronometra ? 32000 : 32000 / 3;
    ejecutaKelo({QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, "
                                "DESCRIPCION, IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL) WITH RECURSIVE "
                                "n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) SELECT 'FC', "
                                "'000200000123B', 0, i, '%3', 'Linea ' || i, 'UN', 1, 10, 10, 21, 10 FROM n")
                     .arg(kLineas + 1)
                     .arg(kTodas)
                     .arg(cod("7", 25))});
    FrmTarsel& f = *f_;
    QStringList peores;   // the longest stretch without the events of each print, and where it ended
    int dentro = 0;       // prints that kept to half a second
    while (dentro < 2 && peores.size() - dentro < 2) {
        for (const QString& p : pdfs())
            QFile::remove(QDir(carpetaPdf()).filePath(p));
        QElapsedTimer reloj;
        qint64 ultima = 0;
        qint64 maxima = 0;
        QString donde;
        QSet<QString> fases;
        reloj.start();
        imprime([&](int) {
            const qint64 ahora = reloj.elapsed();
            const int lleno = relleno(*f.Picture1);
            const ado::Engine* e = gDB().gCnn.engine();
            const QString fase = lleno == 0 ? (e && e->inTransaction() ? QStringLiteral("inside a transaction")
                                                                       : QStringLiteral("preparing"))
                                            : lleno < 50 ? QStringLiteral("laying out") : QStringLiteral("writing");
            fases << fase;
            if (ahora - ultima > maxima) {
                maxima = ahora - ultima;
                donde = fase;
            }
            ultima = ahora;
        });
        ASSERT_EQ(testsupport::PdfsEnteros(carpetaPdf()), 1);
        ASSERT_EQ(fases.size(), 4) << QStringList(fases.values()).join(QLatin1String(", ")).toStdString();
        if (!cronometra)
            return;
        peores << QStringLiteral("%1 ms up to a pass %2").arg(maxima).arg(donde);
        if (maxima <= 500)
            ++dentro;
    }
    EXPECT_EQ(dentro, 2) << peores.join(QLatin1String("; ")).toStdString();
}

#else

TEST(ImpresionLarga, NeedsTheProgramsForms)
{
    GTEST_SKIP() << "the program (and its report forms beside it) is not built";
}

#endif
