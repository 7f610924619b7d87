// A long voucher (thousands of lines) shown from the card with "Ver
// Comprobante", printed whole to a PDF (KELO_REPORTES_PDF) as the real print
// goes: its print data built, read and laid out, and the file written. While
// it prints the card shows how far it went in its progress bar and stays
// drawn (the print lets the window's events through), yet no other command
// of the card runs inside it; a close asked meanwhile (Esc, the close box) is
// asked about as during a query, once the print holds nothing of the shop.
#include "VentanaFixture.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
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

// The boxes of the window's own questions, with what held the shop when each came.
class AlPreguntar : public prompt::HandlerEncima {
public:
    struct Momento {
        QString texto;
        bool imprimiendo = false;   // a print under way
        bool enTransaccion = false;
        bool conTurno = false;      // the workstation's turn of the print held
    };
    QList<Momento> momentos;

    int msgBox(const QString& text, int style, const QString& title) override
    {
        Momento m{text};
        auto* intento = impresion::IntentoImpresion::actual();
        m.imprimiendo = intento != nullptr;
        m.conTurno = intento && intento->turno().tomado();
        const ado::Engine* e = gDB().gCnn.engine();
        m.enTransaccion = e && e->inTransaction();
        momentos << m;
        return HandlerEncima::msgBox(text, style, title);
    }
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

// Esc (or the close box) while the voucher prints: the question of a query,
// with the print's name, asked while the print goes on but only once it
// holds nothing of the shop (no transaction, not the workstation's turn).
// Yes: the program ends from its event loop once the whole voucher is
// written. No: the print ends and the card stays.
TEST_F(ImpresionLargaTest, EscOrTheCloseBoxDuringTheLongPrintAsksAsDuringAQuery)
{
    struct Caso {
        const char* como;
        int respuesta;
    };
    for (const Caso& c : {Caso{"esc", prompt::vbYes}, Caso{"esc", prompt::vbNo}, Caso{"cierre", prompt::vbYes}}) {
        SCOPED_TRACE(std::string(c.como) + (c.respuesta == prompt::vbYes ? " yes" : " no"));
        for (const QString& p : pdfs())
            QFile::remove(QDir(carpetaPdf()).filePath(p));
        FrmTarsel& f = *f_;
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(kPregunta, c.respuesta, prompt::vbYesNo + prompt::vbQuestion, QStringLiteral("Aviso al operador"));
        if (c.respuesta == prompt::vbYes)
            sp.expectEndFromLoop(0);
        AlPreguntar alPreguntar;
        QStringList antesDeLaPregunta;
        imprime([&](int pausa) {
            if (pausa != 1)
                return;
            if (QLatin1String(c.como) == QLatin1String("esc"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QCoreApplication::postEvent(&f, new QCloseEvent);
            antesDeLaPregunta = pdfs();
        });
        ASSERT_EQ(alPreguntar.momentos.size(), 1);
        const AlPreguntar::Momento& m = alPreguntar.momentos.first();
        EXPECT_EQ(m.texto, kPregunta);
        EXPECT_TRUE(m.imprimiendo);
        EXPECT_FALSE(m.enTransaccion);
        EXPECT_FALSE(m.conTurno);
        EXPECT_TRUE(antesDeLaPregunta.isEmpty());
        EXPECT_EQ(testsupport::PdfsEnteros(carpetaPdf()), 1);
        EXPECT_TRUE(sp.verify());
        EXPECT_FALSE(f.Ocupada());
        if (c.respuesta == prompt::vbYes) {
            // The program ended: the next case on a new one.
            nuevaFicha();
            ASSERT_NO_FATAL_FAILURE(conFacturaElegida(*f_));
            ASSERT_NO_FATAL_FAILURE(enfoca(0));
        }
    }
}

#else

TEST(ImpresionLarga, NeedsTheProgramsForms)
{
    GTEST_SKIP() << "the program (and its report forms beside it) is not built";
}

#endif
