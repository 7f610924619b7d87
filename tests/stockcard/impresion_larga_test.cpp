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
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <list>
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
#include "platform/report/VistaPrevia.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/config/PictureBox.h"
#include "support/CuentaPinturas.h"
#include "support/db/BarridoFallas.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"
#include "support/PantallaX.h"
#include "support/RellenoDeBarra.h"
#include "support/TestSupport.h"

#ifdef KELO_FICHASTOCK

namespace {

constexpr int kLineas = 6000;
const QString kPregunta = QStringLiteral("La impresión del comprobante está en curso.\r\n¿Cerrar el programa cuando termine?");
// Its words once the print is over, and while its preview is up.
const QString kTerminada = QStringLiteral("La impresión del comprobante terminó.\r\n¿Cerrar el programa?");
const QString kEnLaVista =
    QStringLiteral("El comprobante está en la vista previa.\r\n¿Cerrar el programa al cerrar la vista previa?");

// How much of the progress bar is filled, in percent of its width.
const auto relleno = testsupport::RellenoDeBarra;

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
        int pausa = 0;              // the print's pause it came in, where counted
    };
    explicit AlPreguntar(const PictureBox& barra, const QString& carpetaPdf) : barra_(barra), carpetaPdf_(carpetaPdf)
    {
        reloj.start();
    }
    QList<Momento> momentos;
    QElapsedTimer reloj;
    const int* pausa = nullptr;   // the print's pauses, where the test counts them

    prompt::Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, prompt::AlResponder r) override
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
        m.pausa = pausa ? *pausa : 0;
        momentos << m;
        return HandlerEncima::msgBoxSinEspera(text, style, title, std::move(r));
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
        int pausaActual = 0;
        alPreguntar.pausa = &pausaActual;
        qint64 tecla = -1;             // when the user asked, on alPreguntar.reloj
        int pausaDeLaTecla = 0;
        int pausasBajoLaPregunta = 0;  // passes of the events with the question up
        int llenoAlResponder = -1;
        bool finAntesDelPdf = false;
        imprime([&](int pausa) {
            pausaActual = pausa;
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
            // Answered meanwhile once the question has been up for a few
            // passes and the bar has moved on under it (in the sanitizer's
            // build, on a busy machine, a few passes may move it less than
            // a percent). The print lets the events through at each whole
            // percent of its layout and of its file, whatever the machine's
            // speed, so the passes a question asked in a phase finds are
            // counted by the work the print has left: a percent or more
            // each, at least five before the end.
            if (!c.alFinal && llenoAlResponder < 0 && pausasBajoLaPregunta >= 3
                && relleno(*f.Picture1) > alPreguntar.momentos.value(0).lleno) {
                llenoAlResponder = relleno(*f.Picture1);
                EXPECT_EQ(sp.textoAbierta(), kPregunta);
                sp.responde(c.respuesta);
                finAntesDelPdf = !sp.shown().isEmpty() && sp.shown().last().kind == prompt::ScriptedPrompt::Kind::EndFromLoop;
            }
        });
        ASSERT_GE(tecla, 0) << "the print never was " << nombre(c.fase);
        ASSERT_EQ(alPreguntar.momentos.size(), 1);
        const AlPreguntar::Momento& m = alPreguntar.momentos.first();
        EXPECT_EQ(m.texto, kPregunta);
        EXPECT_TRUE(m.imprimiendo);
        // At once: where the key came, or, queued, in the print's next
        // passes of the events (whatever the machine's speed).
        if (c.enCola)
            EXPECT_LE(m.pausa - pausaDeLaTecla, 2) << m.ms - tecla << " ms";
        else
            EXPECT_TRUE(c.fase != Fase::EnTransaccion || m.enTransaccion);
        EXPECT_EQ(m.pdfs, 0);
        // The print went on under it, to its whole PDF; the bar with it
        // (passes counted by the work done, as above).
        EXPECT_GE(pausasBajoLaPregunta, 3) << pausaDeLaTecla;
        EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf()), 1);
        EXPECT_FALSE(finAntesDelPdf);
        if (!c.alFinal)
            EXPECT_GT(llenoAlResponder, m.lleno);
        EXPECT_FALSE(f.Motor().EnCurso());
        if (c.alFinal) {
            // Over, the question still up, saying so: the card waits for its answer.
            EXPECT_EQ(sp.abiertas(), 1);
            EXPECT_EQ(sp.textoAbierta(), kTerminada);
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
// pressed Esc and walked away finds the voucher printed, and the question
// saying so). "&No" then takes the box away and leaves the card free; "&Sí"
// ends the program at once.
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
        QString textoAlVerla;
        imprime([&](int pausa) {
            if (pausa == 2)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (!caja && (caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))) {
                pdfsAlVerla = pdfs().size();
                textoAlVerla = caja->text();
            }
        });
        ASSERT_FALSE(caja.isNull());
        EXPECT_EQ(pdfsAlVerla, 0);
        EXPECT_EQ(textoAlVerla, kPregunta);
        EXPECT_TRUE(caja->isVisible());
        EXPECT_EQ(caja->text(), kTerminada);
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

// To the preview (no KELO_REPORTES_PDF), the question up when the preview
// comes: the preview stands over the card, painted whole before it is shown,
// and the question stands over the preview (its window is the preview's,
// for Qt and for the window manager), saying where the voucher is. It is
// answered there, by a key typed into the preview (the window system may
// give the preview the focus as it maps it) or into the box: No leaves the
// preview up and the card free once it is closed; Sí ends the program once
// the preview is closed. The user's own output from the preview (Guardar
// PDF...) lets no events through under its painter. The program's own boxes
// (no script).
TEST_F(ImpresionLargaTest, AQuestionUpWhenThePreviewComesStandsOverItAndIsAnsweredThere)
{
    pdf_.reset();
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("KELO_REPORTES_PDF"));
    class SinOtras : public prompt::HandlerEncima {
    public:
        QStringList otras;
        int fines = 0;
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
        SCOPED_TRACE(si ? "Return on the box: yes" : "N typed into the preview: no");
        QFile::remove(dir_.file(QStringLiteral("desde-la-vista.pdf")));
        FrmTarsel& f = *f_;
        auto sinOtras = std::make_unique<SinOtras>();
        QPointer<QMessageBox> caja;
        int pausas = 0;
        QWidget* sobre = nullptr;
        bool cajaSobreLaVista = false;
        QString texto;
        int paginas = 0;
        int pausasAlGuardar = -1;
        bool respondida = false, vistaArriba = false;
        int finesConLaVista = -1;
        report::VistaPreviaReporte::setAlMostrar([&](report::VistaPreviaReporte& v) {
            sobre = v.parentWidget();
            cajaSobreLaVista = caja && caja->isVisible() && caja->windowHandle()->transientParent() == v.windowHandle();
            texto = caja ? caja->text() : QString();
            paginas = v.paginas();
            const int antes = pausas;
            EXPECT_TRUE(v.guardaPdf(dir_.file(QStringLiteral("desde-la-vista.pdf"))));
            pausasAlGuardar = pausas - antes;
            if (!caja)
                return;
            QTest::keyClick(si ? caja->windowHandle() : v.windowHandle(), si ? Qt::Key_Return : Qt::Key_N);
            // A button's letter presses it as a click does (shown pressed a moment).
            respondida = QTest::qWaitFor([&] { return !caja || !caja->isVisible(); }, 2000);
            vistaArriba = v.isVisible();
            finesConLaVista = sinOtras->fines;
        });
        imprime([&](int pausa) {
            pausas = pausa;
            if (pausa == 2)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (!caja)
                caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        });
        report::VistaPreviaReporte::setAlMostrar({});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(caja.isNull());
        EXPECT_TRUE(cajaSobreLaVista);
        EXPECT_EQ(texto, kEnLaVista);
        EXPECT_TRUE(respondida);
        EXPECT_TRUE(vistaArriba);
        EXPECT_EQ(finesConLaVista, 0);
        EXPECT_EQ(sinOtras->fines, si ? 1 : 0);
        EXPECT_EQ(sobre, &f);
        EXPECT_GE(paginas, kLineas / 80);
        EXPECT_EQ(pausasAlGuardar, 0);
        EXPECT_EQ(testsupport::PdfsEnteros(dir_.path()), 1);
        EXPECT_EQ(pdfs(), QStringList());
        EXPECT_EQ(sinOtras->otras, QStringList());
        sinOtras.reset();
        if (si) {
            nuevaFicha();
            ASSERT_NO_FATAL_FAILURE(conFacturaElegida(*f_));
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        } else {
            EXPECT_FALSE(f.Ocupada());
            QApplication::setActiveWindow(&f);   // given back by the window manager once the preview is gone
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        }
    }
    prompt::setHandler(previo);
}

// A voucher of 32,000 lines: its print lets the events through in each of
// its phases (while its data are prepared, inside the transactions that
// build, mark and read them, as its report is laid out and as its file is
// written), and writes one whole PDF. How long it goes at most without
// letting them through, long statements included (one copies every line at
// once), is measured by the benchmark bench_vouchers_long (its target: half
// a second, so that a key or a close queued at any moment is asked about
// within that). The address sanitizer's build prints a third of the lines:
// there each step takes several times as long.
TEST_F(ImpresionLargaTest, TheLongPrintLetsTheEventsThroughInEveryPhase)
{
    const int kTodas = testsupport::conSanitizador() ? 32000 / 3 : 32000;
    ejecutaKelo({QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, ITEM, IDARTICULO, "
                                "DESCRIPCION, IDUNIDAD, CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL) WITH RECURSIVE "
                                "n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) SELECT 'FC', "
                                "'000200000123B', 0, i, '%3', 'Linea ' || i, 'UN', 1, 10, 10, 21, 10 FROM n")
                     .arg(kLineas + 1)
                     .arg(kTodas)
                     .arg(cod("7", 25))});
    FrmTarsel& f = *f_;
    QSet<QString> fases;   // the phases the print let the events through in
    imprime([&](int) {
        const int lleno = relleno(*f.Picture1);
        const ado::Engine* e = gDB().gCnn.engine();
        fases << (lleno == 0 ? (e && e->inTransaction() ? QStringLiteral("inside a transaction")
                                                        : QStringLiteral("preparing"))
                             : lleno < 50 ? QStringLiteral("laying out") : QStringLiteral("writing"));
    });
    QStringList rotos;
    EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf(), &rotos), 1) << rotos.join(' ').toStdString();
    EXPECT_EQ(pdfs().size(), 1);
    EXPECT_EQ(fases, QSet<QString>({QStringLiteral("preparing"), QStringLiteral("inside a transaction"),
                                    QStringLiteral("laying out"), QStringLiteral("writing")}))
        << QStringList(fases.values()).join(QLatin1String(", ")).toStdString();
}

#ifdef KELO_FICHA_GUIADA

namespace {

// The question's box as the guided program notes it, and its words as they
// change while it is up: over the print's preview, and once the print is over.
const QString kCajaPregunta = QStringLiteral("caja [Aviso al operador] La impresión del comprobante está en curso. / "
                                             "¿Cerrar el programa cuando termine?");
const QString kDiceVista =
    QStringLiteral("dice El comprobante está en la vista previa. / ¿Cerrar el programa al cerrar la vista previa?");
const QString kDiceTerminada = QStringLiteral("dice La impresión del comprobante terminó. / ¿Cerrar el programa?");

// The stock card program itself (tests/support/programas/FichaGuiada.cpp, the
// real program's start, windows, boxes and end, driven from inside), on the
// small demo shop whose one invoice (the last movement of its article) is
// made as long as a cell asks: "Ver Comprobante", to the preview or to a PDF
// (KELO_REPORTES_PDF), Esc or the close box at one phase of the print, the
// question answered at another (Sí, No, or the box's own close box). Every
// cell a process of its own on a copy of the shop, a few at once.
class ImpresionGuiadaTest : public ::testing::Test {
public:
    struct Celda;

protected:
    static void SetUpTestSuite()
    {
        modelo_ = new testsupport::ScratchDir;
        app_ = new testsupport::ScratchDir;
        testsupport::TiendaYFormularios(modelo_->path(), QStringLiteral(KELO_FICHASTOCK), app_->path());
        const QString tienda = modelo_->file(QStringLiteral("demo/DEMO.db"));
        articulo_ = testsupport::ArticuloConFactura(tienda);
        factura_ = testsupport::filasDe(tienda, QStringLiteral("SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TC = 'FC' AND "
                                                               "ANULADO = 0 AND TRIM(IDARTICULO) = %1 ORDER BY FECHA DESC LIMIT 1")
                                                    .arg(testsupport::literalSql(articulo_)))
                       .value(0)
                       .trimmed();
        columnas_ = testsupport::filasDe(tienda, QStringLiteral("SELECT name FROM pragma_table_info('V_MV_CPTEINSUMOS') "
                                                                "WHERE name <> 'ID'"))
                        .join(QLatin1String(", "));
    }
    static void TearDownTestSuite()
    {
        tiendas_.clear();
        delete modelo_;
        delete app_;
        modelo_ = app_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(articulo_.isEmpty());
        ASSERT_FALSE(factura_.isEmpty());
    }

public:
    struct Celda {
        QString como;        // esc, cierre: how the close is asked
        QString pide;        // the phase it is asked in
        QString responde;    // the phase it is answered in
        QString respuesta;   // si, no, cruz
        bool vista;          // to the preview, else to a PDF
        int lineas;
        QString nombre() const
        {
            return QStringLiteral("%1 %2 lines, %3 at %4, %5 at %6")
                .arg(vista ? QStringLiteral("preview") : QStringLiteral("PDF"))
                .arg(lineas)
                .arg(como, pide, respuesta, responde);
        }
    };

protected:
    struct Corrida {
        Celda celda;
        std::unique_ptr<testsupport::ScratchDir> casa;
        std::unique_ptr<QProcess> p;
        QDeadlineTimer plazo;
        QStringList registro;
    };

    // The shop with its invoice of `lineas` lines, in a folder of its own
    // (made once a size).
    static QString tiendaDe(int lineas)
    {
        if (auto it = tiendas_.find(lineas); it != tiendas_.end())
            return (*it)->path();
        auto d = std::make_shared<testsupport::ScratchDir>();
        EXPECT_TRUE(testsupport::CopiaTienda(modelo_->path(), d->path()));
        const QString tienda = d->file(QStringLiteral("demo/DEMO.db"));
        const QString donde = QStringLiteral("TC = 'FC' AND IDCOMPROBANTE = %1").arg(testsupport::literalSql(factura_));
        const int tiene = testsupport::valorDe(tienda, QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE ") + donde).toInt();
        // Its first line again, numbered on.
        QStringList copia = columnas_.split(QLatin1String(", "));
        for (QString& c : copia) {
            if (c.compare(QLatin1String("ITEM"), Qt::CaseInsensitive) == 0)
                c = QStringLiteral("ITEM + n.i");
            else if (c.compare(QLatin1String("DESCRIPCION"), Qt::CaseInsensitive) == 0)
                c = QStringLiteral("'Linea ' || n.i");
        }
        testsupport::ejecutaSqlite(
            tienda, {QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (%1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < %2) SELECT %3 FROM n, (SELECT * FROM V_MV_CPTEINSUMOS WHERE %4 "
                                    "ORDER BY ITEM DESC LIMIT 1)")
                         .arg(columnas_)
                         .arg(lineas - tiene)
                         .arg(copia.join(QLatin1String(", ")), donde)});
        EXPECT_EQ(testsupport::valorDe(tienda, QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE ") + donde).toInt(),
                  lineas);
        tiendas_.insert(lineas, d);
        return d->path();
    }

    void arranca(Corrida& c)
    {
        c.casa = std::make_unique<testsupport::ScratchDir>();
        const QString datos = c.casa->file(QStringLiteral("datos"));
        ASSERT_TRUE(testsupport::CopiaTienda(tiendaDe(c.celda.lineas), datos));
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_->path(), datos, c.casa->path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KELO_GUION"), QStringLiteral("comprobante %1 %2 %3 %4")
                                                   .arg(c.celda.como, c.celda.pide, c.celda.responde, c.celda.respuesta));
        e.insert(QStringLiteral("KELO_GUION_REGISTRO"), c.casa->file(QStringLiteral("registro.txt")));
        if (c.celda.vista)
            e.remove(QStringLiteral("KELO_REPORTES_PDF"));
        else
            e.insert(QStringLiteral("KELO_REPORTES_PDF"), c.casa->file(QStringLiteral("pdf")));
        c.p = std::make_unique<QProcess>();
        c.p->setProcessEnvironment(e);
        c.p->setProcessChannelMode(QProcess::MergedChannels);
        c.p->start(QStringLiteral(KELO_FICHA_GUIADA),
                   {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                    + articulo_ + QLatin1Char(';')});
        c.plazo = QDeadlineTimer(std::chrono::seconds(120 + c.celda.lineas / 100) * testsupport::lentitud());
        EXPECT_TRUE(c.p->waitForStarted(10000)) << c.celda.nombre().toStdString();
    }

    // What the cell must show once its program has ended.
    void juzga(Corrida& c)
    {
        const Celda& k = c.celda;
        SCOPED_TRACE(k.nombre().toStdString());
        const QString salida = QString::fromLocal8Bit(c.p->readAll());
        c.registro = QString::fromUtf8(testsupport::readFile(c.casa->file(QStringLiteral("registro.txt"))))
                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString registro = c.registro.join(QLatin1String("\n"));
        // The program ends by itself, never by a signal, and paints on nothing it has let go.
        EXPECT_EQ(c.p->exitStatus(), QProcess::NormalExit) << registro.toStdString() << "\n" << salida.toStdString();
        EXPECT_EQ(c.p->exitCode(), 0) << registro.toStdString() << "\n" << salida.toStdString();
        EXPECT_FALSE(salida.contains(QLatin1String("QPaintDevice"))) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QLatin1String("Sanitizer"))) << salida.toStdString();
        // Asked and answered in the phases of the cell (a phase too short
        // for its answer at this size is a failure of the cell); the
        // voucher whole: its preview, with every page, shown and closed by
        // the user, or its PDF. Sí ends the program once the print is over
        // (its preview closed); No keeps the card, free; the box's close box
        // gives no answer, and the question stays up. A question still up
        // when the preview comes stands over it, saying so, and is answered
        // there (the preview is closed afterwards); one still up once a PDF
        // is written says the print is over, and is answered then.
        const bool cruz = k.respuesta == QLatin1String("cruz");
        const bool alFinal = k.responde == QLatin1String("final") || k.responde == QLatin1String("vista");
        QStringList esperado{QStringLiteral("pide ") + k.pide, kCajaPregunta};
        if (!alFinal)
            esperado << (cruz ? QStringLiteral("cruz ") : QStringLiteral("responde ")) + k.responde;
        if (k.vista) {
            const QString vista = c.registro.value(c.registro.indexOf(QRegularExpression(QStringLiteral("^vista \\d+$"))));
            EXPECT_GE(vista.section(QLatin1Char(' '), 1).toInt(), k.lineas / 80) << registro.toStdString();
            esperado << vista;
            if (cruz || alFinal)
                esperado << QStringLiteral("sobre la vista") << kDiceVista << QStringLiteral("responde vista");
            esperado << QStringLiteral("vista cerrada") << QStringLiteral("terminada");
        } else {
            QStringList rotos;
            EXPECT_EQ(testsupport::PdfsEnteros(c.casa->file(QStringLiteral("pdf")), &rotos), 1) << rotos.join(' ').toStdString();
            esperado << QStringLiteral("terminada");
            if (cruz || alFinal)
                esperado << kDiceTerminada << QStringLiteral("responde final");
        }
        esperado << (k.respuesta == QLatin1String("si") ? QStringLiteral("fin") : QStringLiteral("libre"));
        EXPECT_EQ(c.registro, esperado) << registro.toStdString();
    }

    // The real program on the screen `x`, to the preview, on a copy (in
    // `casa`) of the shop whose invoice has `lineas` lines.
    static QProcess& arrancaEnPantalla(testsupport::PantallaX& x, const testsupport::ScratchDir& casa, int lineas)
    {
        const QString datos = casa.file(QStringLiteral("datos"));
        EXPECT_TRUE(testsupport::CopiaTienda(tiendaDe(lineas), datos));
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_->path(), datos, casa.path());
        e.remove(QStringLiteral("KELO_REPORTES_PDF"));
        return x.Arranca(QStringLiteral(KELO_FICHASTOCK),
                         {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"
                                         "@IdArticulo=")
                          + articulo_ + QLatin1Char(';')},
                         e);
    }

    // Runs the cells, a few at once, and judges each.
    void corre(const QList<Celda>& celdas)
    {
        const int aLaVez = std::max(1, QThread::idealThreadCount() / (2 * testsupport::lentitud()));
        std::list<Corrida> enCurso;
        qsizetype siguiente = 0;
        while (siguiente < celdas.size() || !enCurso.empty()) {
            while (siguiente < celdas.size() && int(enCurso.size()) < aLaVez) {
                enCurso.push_back(Corrida{celdas.at(siguiente++)});
                arranca(enCurso.back());
            }
            for (auto it = enCurso.begin(); it != enCurso.end();) {
                if (it->p->state() == QProcess::Running && !it->p->waitForFinished(20)) {
                    if (!it->plazo.hasExpired()) {
                        ++it;
                        continue;
                    }
                    ADD_FAILURE() << it->celda.nombre().toStdString() << ": the program did not end";
                    it->p->kill();
                    it->p->waitForFinished(5000);
                }
                juzga(*it);
                it = enCurso.erase(it);
            }
        }
    }

    static testsupport::ScratchDir* modelo_;
    static testsupport::ScratchDir* app_;
    static QString articulo_, factura_, columnas_;
    static QHash<int, std::shared_ptr<testsupport::ScratchDir>> tiendas_;   // a shop for each length of the invoice
};

testsupport::ScratchDir* ImpresionGuiadaTest::modelo_ = nullptr;
testsupport::ScratchDir* ImpresionGuiadaTest::app_ = nullptr;
QString ImpresionGuiadaTest::articulo_, ImpresionGuiadaTest::factura_, ImpresionGuiadaTest::columnas_;
QHash<int, std::shared_ptr<testsupport::ScratchDir>> ImpresionGuiadaTest::tiendas_;

// The cells of one destination: Sí, No and the box's close box in each phase
// of the print: while its data are built, while its report is laid out and
// while it is written (to the PDF, or into the preview's pages); and Sí once
// it is over (over its preview, once that is up). The close is asked while
// the data are built (Esc, or the card's close box, in turn), but for the
// close box's cells, asked in the very phase the box is closed in.
// Sizes: 1,000 lines while the data are built, and after the print; the
// layout and the output (a few tenths of a second at 1,000 lines) at 8,000,
// where the fault showed (to the preview, No while its pages were painted:
// the box went with the preview made over it); the close box while the
// voucher is written at 32,000 (a third of it in the sanitizer's build,
// where each step takes several times as long).
QList<ImpresionGuiadaTest::Celda> celdas(bool vista)
{
    const int grande = testsupport::conSanitizador() ? 32000 / 3 : 32000;
    QList<ImpresionGuiadaTest::Celda> c;
    int vez = 0;
    const auto como = [&] { return vez++ % 2 ? QStringLiteral("cierre") : QStringLiteral("esc"); };
    for (const QString& fase : {QStringLiteral("preparando"), QStringLiteral("armado"), QStringLiteral("salida")}) {
        const int lineas = fase == QLatin1String("preparando") ? 1000 : 8000;
        for (const QString& respuesta : {QStringLiteral("si"), QStringLiteral("no")})
            c << ImpresionGuiadaTest::Celda{como(), QStringLiteral("preparando"), fase, respuesta, vista, lineas};
        c << ImpresionGuiadaTest::Celda{como(), fase, fase, QStringLiteral("cruz"), vista,
                                        fase == QLatin1String("salida") ? grande : lineas};
    }
    c << ImpresionGuiadaTest::Celda{como(), QStringLiteral("preparando"),
                                    vista ? QStringLiteral("vista") : QStringLiteral("final"), QStringLiteral("si"), vista,
                                    1000};
    return c;
}

} // namespace

// To the preview (no KELO_REPORTES_PDF): the answer never ends the program
// under a paint; Sí brings the preview and the program ends when the user
// closes it; No and the box's close box keep the card, free once the preview
// is closed. A question still up when the preview comes stands over it, and
// is answered there.
TEST_F(ImpresionGuiadaTest, EveryAnswerInEveryPhaseOfAPrintToThePreview)
{
    corre(celdas(true));
}

// To a PDF: the same answers in the same phases.
TEST_F(ImpresionGuiadaTest, EveryAnswerInEveryPhaseOfAPrintToAPdf)
{
    corre(celdas(false));
}

#ifdef Q_OS_UNIX

namespace {

using testsupport::PantallaX;

// The card's progress bar on the screen: where the finished query left it
// whole (pure blue), the largest such run of the window's rows.
QRect barraEnPantalla(const PantallaX& x, const PantallaX::Ventana& v)
{
    const QImage img = x.Captura(v.lugar);
    QRect mejor;
    for (int y = 0; y < img.height(); ++y) {
        int desde = -1;
        for (int cx = 0; cx <= img.width(); ++cx) {
            const bool azul = cx < img.width() && (img.pixel(cx, y) & 0xFFFFFF) == 0x0000FF;
            if (azul && desde < 0)
                desde = cx;
            if (!azul && desde >= 0) {
                if (cx - desde > mejor.width())
                    mejor = QRect(v.lugar.x() + desde, v.lugar.y() + y, cx - desde, 1);
                desde = -1;
            }
        }
    }
    return mejor;
}

// How much of the bar is filled now, in percent (its first row).
int llenoEnPantalla(const PantallaX& x, const QRect& barra)
{
    const QImage img = x.Captura(barra);
    int azules = 0;
    for (int cx = 0; cx < img.width(); ++cx)
        if ((img.pixel(cx, 0) & 0xFFFFFF) == 0x0000FF)
            ++azules;
    return img.width() ? azules * 100 / img.width() : 0;
}

// Whether the bar fills to `hasta` percent, waited for as long as the
// program works, however slow the machine's share of the print is (false:
// the program ended or stood idle first; `visto`, where the bar stood last).
bool llegaMientrasAvanza(const PantallaX& x, const QRect& barra, int hasta, const QProcess& p, int& visto)
{
    return PantallaX::EsperaMientrasTrabaje(p, [&] {
        visto = llenoEnPantalla(x, barra);
        return visto >= hasta;
    });
}

// The preview of the program `p`, waited for as long as the program works:
// it comes when the program's work is done, however long the machine takes
// over it; none when the program ended, or stood idle, without it.
std::optional<PantallaX::Ventana> VistaAlTerminar(const PantallaX& x, QProcess& p)
{
    const QRegularExpression titulo(QStringLiteral("^Vista previa"));
    std::optional<PantallaX::Ventana> vista;
    PantallaX::EsperaMientrasTrabaje(p, [&] {
        for (const PantallaX::Ventana& w : x.Ventanas())
            if (titulo.match(w.titulo).hasMatch())
                vista = w;
        return vista.has_value();
    });
    return vista;
}

// "Ver Comprobante" on the card `v` (its progress bar `barra`) for the
// invoice, the list's last row (a whole row of the list clicked, then End);
// once the print has started (the bar reads "Preparando el comprobante..."),
// the user closes the card: its close box (`conCierre`), else Esc.
void imprimeYPideCierre(const PantallaX& x, const PantallaX::Ventana& v, const QRect& barra, bool conCierre)
{
    ASSERT_GT(barra.width(), 50) << "no progress bar on the card";
    const QPoint ver = testsupport::VerComprobante(x, v);
    ASSERT_FALSE(ver.isNull());
    x.Clic(QPoint(v.lugar.x() + 300, testsupport::ArribaDelPanel(x, v) - 60));
    x.Teclas({QStringLiteral("End")});
    x.Clic(ver);
    ASSERT_TRUE(PantallaX::Espera([&] { return llenoEnPantalla(x, barra) == 0; })) << "the print did not start";
    if (conCierre) {
        x.Cierra(v);
    } else {
        x.Enfoca(v);
        x.Teclas({QStringLiteral("Escape")});
    }
}

} // namespace

// The real program (fichastock) on an X screen of its own with a window
// manager, a voucher of 8,000 lines to the preview, as the fault was found:
// Esc (or the card's close box) while the bar reads "Preparando el
// comprobante...", the question answered from the keyboard while the
// preview's pages are painted (the bar's second half). No: the preview
// comes, and once the user closes it the card is free (Esc then ends the
// program). Sí: the preview comes, and the program ends when the user
// closes it.
TEST_F(ImpresionGuiadaTest, OnTheScreenTheAnswerWhileThePreviewIsPaintedBringsThePreview)
{
    if (const QString falta = PantallaX::Falta(); !falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    for (const bool si : {false, true}) {
        SCOPED_TRACE(si ? "yes" : "no");
        testsupport::ScratchDir casa;
        PantallaX x(QSize(1024, 768));
        ASSERT_TRUE(x.Activa()) << x.PorQueNo().toStdString();
        QProcess& p = arrancaEnPantalla(x, casa, 8000);
        const PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        const QRect barra = barraEnPantalla(x, v);
        ASSERT_NO_FATAL_FAILURE(imprimeYPideCierre(x, v, barra, si));
        const auto caja = x.EsperaVentana(QRegularExpression(QStringLiteral("^Aviso al operador$")));
        ASSERT_TRUE(caja) << x.Salida(p).toStdString();
        const int llenoAlPreguntar = llenoEnPantalla(x, barra);
        EXPECT_LT(llenoAlPreguntar, 50);
        // The preview's pages being painted: the bar's second half.
        int visto = 0;
        ASSERT_TRUE(llegaMientrasAvanza(x, barra, 55, p, visto)) << "the bar stood at " << visto << "%: "
                                                                 << x.Salida(p).toStdString();
        x.Enfoca(*caja);
        x.Teclas({si ? QStringLiteral("s") : QStringLiteral("n")});
        const auto vista = VistaAlTerminar(x, p);
        ASSERT_TRUE(vista) << "no preview: " << x.Salida(p).toStdString();
        EXPECT_EQ(p.state(), QProcess::Running);
        // Nothing but the card and the preview: the question was answered.
        QStringList otras = testsupport::OtrasVentanas(x);
        otras.removeAll(vista->titulo);
        EXPECT_EQ(otras, QStringList());
        x.Cierra(*vista);
        if (si) {
            // The print is over once the preview is closed: the program ends.
            ASSERT_TRUE(testsupport::Termina(p, 30000 * PantallaX::Lentitud())) << otras.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_FALSE(testsupport::Termina(p, 1500)) << x.Salida(p).toStdString();
            ASSERT_TRUE(PantallaX::Espera([&] {
                return testsupport::OtrasVentanas(x).isEmpty() || p.state() != QProcess::Running;
            }));
            x.Enfoca(v);
            x.Teclas({QStringLiteral("Escape")});
            ASSERT_TRUE(testsupport::Termina(p, 30000 * PantallaX::Lentitud())) << testsupport::OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
        }
        const QString salida = x.Salida(p);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << salida.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QLatin1String("QPaintDevice"))) << salida.toStdString();
    }
}

namespace {

// Where a window is among the windows on the screen, bottom to top (-1: not
// there).
int pisoDe(const QList<PantallaX::Ventana>& ventanas, unsigned long id)
{
    for (int i = 0; i < ventanas.size(); ++i)
        if (ventanas[i].id == id)
            return i;
    return -1;
}

} // namespace

// The real program (fichastock) on X screens of its own, under openbox,
// fluxbox, IceWM and no window manager, a voucher of 8,000 lines to the
// preview: Esc (or the card's close box) while the bar reads "Preparando el
// comprobante...", and the question left up until the preview comes. What
// the user gives as the preview appears reaches the question: "n" typed at
// once answers No, the preview stays, and the keyboard walks the preview back
// to its "Cerrar" (Shift+Tab, space), after which the card is free (its Esc
// ends the program); a close of the preview given at once is refused, the
// question stands over the preview (above it on the screen, with the focus),
// and Return answers Sí (its default button): the program ends as the
// preview is closed (its Esc). The preview stands inside the screen's free
// area, also once the card has been minimised and brought back.
TEST_F(ImpresionGuiadaTest, OnTheScreenAQuestionUpWhenThePreviewComesIsAnsweredOverIt)
{
    const QList<PantallaX::Clase> pantallas{{QSize(1024, 768)},
                                           {QSize(1024, 768), PantallaX::Fluxbox},
                                           {QSize(1024, 768), PantallaX::IceWM},
                                           {QSize(1024, 768), PantallaX::SinGestor}};
    for (const PantallaX::Clase& c : pantallas)
        if (const QString falta = PantallaX::Falta(c.gestor); !falta.isEmpty())
            GTEST_SKIP() << falta.toStdString();
    tiendaDe(8000);   // made here, before the screens' threads
    const QRegularExpression tituloCaja(QStringLiteral("^Aviso al operador$"));
    const QRegularExpression tituloVista(QStringLiteral("^Vista previa"));
    PantallaX::EnVarias(pantallas, 2, [&](PantallaX& x, const PantallaX::Clase& clase, int vez) {
        const bool si = vez == 1;
        SCOPED_TRACE(si ? "close of the preview and Return: yes" : "n: no");
        testsupport::ScratchDir casa;
        QProcess& p = arrancaEnPantalla(x, casa, 8000);
        PantallaX::Ventana v = testsupport::FichaEnPantalla(x, p);
        ASSERT_NE(v.id, 0u);
        const auto ahora = [&](const QRegularExpression& titulo) {
            for (const PantallaX::Ventana& w : x.Ventanas())
                if (titulo.match(w.titulo).hasMatch())
                    return std::optional<PantallaX::Ventana>(w);
            return std::optional<PantallaX::Ventana>();
        };
        if (!si && clase.gestor != PantallaX::SinGestor) {
            // The card minimised and brought back.
            x.Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(v.id)});
            x.Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(v.id)});
            ASSERT_TRUE(PantallaX::Espera([&] {
                const auto w = ahora(testsupport::kTituloFicha);
                return w && testsupport::ArribaDelPanel(x, *w) > 0;
            })) << "the card did not come back";
            v = *ahora(testsupport::kTituloFicha);
        }
        const QRect barra = barraEnPantalla(x, v);
        ASSERT_NO_FATAL_FAILURE(imprimeYPideCierre(x, v, barra, si));
        const auto caja = x.EsperaVentana(tituloCaja);
        ASSERT_TRUE(caja) << x.Salida(p).toStdString();
        ASSERT_FALSE(ahora(tituloVista)) << "asked once the preview was up";

        // The preview comes, the question still up: at once, what the user gives.
        const auto vista = VistaAlTerminar(x, p);
        ASSERT_TRUE(vista) << "no preview: " << x.Salida(p).toStdString();
        if (si) {
            x.Cierra(*vista);
            // The question over the preview, with the focus; the preview up.
            EXPECT_TRUE(PantallaX::Espera([&] {
                const QList<PantallaX::Ventana> todas = x.Ventanas();
                return pisoDe(todas, caja->id) > pisoDe(todas, vista->id) && pisoDe(todas, vista->id) >= 0;
            }, 5000)) << "the question is not over the preview";
            EXPECT_TRUE(PantallaX::Espera([&] {
                return x.Xdotool({QStringLiteral("getwindowfocus")}).trimmed() == QString::number(caja->id);
            }, 5000)) << "the question has not the focus";
            x.Teclas({QStringLiteral("Return")});
        } else {
            x.Teclas({QStringLiteral("n")});
        }
        // Answered: the question goes, the preview stays.
        EXPECT_TRUE(PantallaX::Espera([&] { return !ahora(tituloCaja) || p.state() != QProcess::Running; }, 10000))
            << "the question was not answered";
        EXPECT_EQ(p.state(), QProcess::Running);
        EXPECT_TRUE(ahora(tituloVista).has_value()) << "the preview went";
        const QRect libre = x.Libre();
        EXPECT_TRUE(PantallaX::Espera([&] {
            const auto w = ahora(tituloVista);
            return w && libre.contains(w->marco);
        }, 5000)) << "the preview is not inside the free area";
        if (si) {
            x.Teclas({QStringLiteral("Escape")});
            ASSERT_TRUE(testsupport::Termina(p, 30000 * PantallaX::Lentitud()))
                << testsupport::OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
        } else {
            x.Teclas({QStringLiteral("shift+Tab"), QStringLiteral("space")});
            EXPECT_TRUE(PantallaX::Espera([&] { return !ahora(tituloVista); }, 10000)) << "the preview did not close";
            EXPECT_FALSE(testsupport::Termina(p, 500)) << x.Salida(p).toStdString();
            x.Enfoca(v);
            x.Teclas({QStringLiteral("Escape")});
            ASSERT_TRUE(testsupport::Termina(p, 30000 * PantallaX::Lentitud()))
                << testsupport::OtrasVentanas(x).join(QLatin1Char('|')).toStdString();
        }
        const QString salida = x.Salida(p);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << salida.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
    });
}

#endif

#endif

#else

TEST(ImpresionLarga, NeedsTheProgramsForms)
{
    GTEST_SKIP() << "the program (and its report forms beside it) is not built";
}

#endif
