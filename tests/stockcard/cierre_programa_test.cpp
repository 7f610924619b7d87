// The program closed, or sent SIGTERM, while "Exportar Excel" writes rows,
// and closed at moments it cannot answer (F9 waiting for another program's
// lock, the end of an export being written): the stock card program runs as a
// process of its own (the program's real start and end), driven from inside
// as a user drives it (tests/support/programas/FichaGuiada.cpp). Closing asks
// whether to cancel the export or wait for it; either way the program ends
// normally, from its event loop, and no unfinished workbook is ever left: not
// under its name, not beside it.
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include "db/sqlite/DemoGenerator.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/FichaEnPantalla.h"
#include "support/db/Bloqueo.h"

#include <algorithm>
#include <csignal>

namespace {

#ifdef KELO_FICHA_GUIADA

class CierreProgramaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbschema::DemoOptions o;
        o.dataFolder = datos_.path();
        o.size = QStringLiteral("15000");
        o.until = QDate(2025, 6, 30);
        dbschema::generateDemo(o);
        // The article with the most movements.
        const QStringList a = testsupport::filasDe(
            datos_.file(QStringLiteral("demo/DEMO.db")),
            QStringLiteral("SELECT IDARTICULO, COUNT(*) FROM MV_STOCK GROUP BY IDARTICULO ORDER BY 2 DESC LIMIT 1"));
        articulo_ = a.value(0).section(QLatin1Char('|'), 0, 0).trimmed();
        movimientos_ = a.value(0).section(QLatin1Char('|'), 1).toLongLong();
    }

    struct Corrida {
        QProcess::ExitStatus estado = QProcess::NormalExit;
        int codigo = -1;
        QStringList registro;     // what the program saw, in order
        QStringList documentos;   // the files of the documents folder, hidden ones too
    };

    // Runs the program with the script; `mientras` runs once the program has
    // written the line `marca` ("exportando": it is exporting).
    Corrida corre(const QString& guion, const std::function<void(QProcess&)>& mientras = {},
                  const QString& marca = QStringLiteral("exportando"))
    {
        const QString registro = casa_.file(QStringLiteral("registro.txt"));
        QProcess p;
        QProcessEnvironment e = testsupport::EntornoDePrograma(app_.path(), datos_.path(), casa_.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KELO_GUION"), guion);
        e.insert(QStringLiteral("KELO_GUION_REGISTRO"), registro);
        e.insert(QStringLiteral("KELO_GUION_SENAL"), senal());
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(KELO_FICHA_GUIADA),
                {QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                 + articulo_ + QLatin1Char(';')});
        EXPECT_TRUE(p.waitForStarted(10000));
        if (mientras) {
            QDeadlineTimer plazo(60000);
            while (!testsupport::readFile(registro).contains((marca + QLatin1Char('\n')).toUtf8()) && !plazo.hasExpired()
                   && p.state() == QProcess::Running)
                QThread::msleep(20);
            mientras(p);
        }
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "the program did not end";
            p.kill();
            p.waitForFinished(5000);
        }
        Corrida c;
        c.estado = p.exitStatus();
        c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.registro = QString::fromUtf8(testsupport::readFile(registro)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile::remove(registro);
        c.documentos = QDir(casa_.file(QStringLiteral("Documents"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
        return c;
    }

    // Rows of the first sheet of a workbook, read back by the spreadsheet library.
    static int filasDelLibro(const QString& ruta)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, openpyxl; print(openpyxl.load_workbook(sys.argv[1]).worksheets[0].max_row)"),
                 ruta});
        p.waitForFinished(120000);
        return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toInt() : -1;
    }

    // The file the test makes to let the program go on (KELO_GUION_SENAL).
    QString senal() { return casa_.file(QStringLiteral("senal")); }

    testsupport::ScratchDir datos_;
    testsupport::ScratchDir app_;
    testsupport::ScratchDir casa_;
    QString articulo_;
    long long movimientos_ = 0;
};

// The question, its line breaks written " / ".
const QString kPregunta = QStringLiteral("caja [Aviso al operador] La exportación a Excel está en curso. / "
                                         "¿Cancelarla y cerrar el programa? /  / "
                                         "Sí: se cancela y el programa se cierra. / "
                                         "No: el programa se cierra cuando termine. / "
                                         "Cancelar: el programa sigue abierto.");

TEST_F(CierreProgramaTest, ClosedWhileExportingItCancelsOrWaitsAndEndsFromItsEventLoop)
{
    ASSERT_GT(movimientos_, 150);
    // Cancelled: the program ends at once, and nothing of the workbook is left.
    {
        const Corrida c = corre(QStringLiteral("cierra-si"));
        EXPECT_EQ(c.estado, QProcess::NormalExit);
        EXPECT_EQ(c.codigo, 0);
        EXPECT_EQ(c.registro, QStringList({QStringLiteral("exportando"), kPregunta}))
            << c.registro.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(c.documentos.isEmpty()) << c.documentos.join(QLatin1Char(' ')).toStdString();
    }
    // Waited for: the whole workbook is written and shown, then the program ends.
    {
        const Corrida c = corre(QStringLiteral("cierra-no"));
        EXPECT_EQ(c.estado, QProcess::NormalExit);
        EXPECT_EQ(c.codigo, 0);
        ASSERT_EQ(c.documentos.size(), 1) << c.documentos.join(QLatin1Char(' ')).toStdString();
        const QString libro = casa_.file(QStringLiteral("Documents/") + c.documentos.first());
        EXPECT_TRUE(c.documentos.first().startsWith(QLatin1String("Planilla ")));
        EXPECT_EQ(c.registro.value(0), QStringLiteral("exportando"));
        EXPECT_EQ(c.registro.value(1), kPregunta);
        EXPECT_EQ(c.registro.last(), QStringLiteral("abierto ") + libro);
        // Its header row and every row of the list.
        EXPECT_GT(filasDelLibro(libro), 150);
        QFile::remove(libro);
    }
    // Asked, and the user goes on: the export ends, the program stays; its
    // close later ends it without a question.
    {
        const Corrida c = corre(QStringLiteral("cierra-cancelar"));
        EXPECT_EQ(c.estado, QProcess::NormalExit);
        EXPECT_EQ(c.codigo, 0);
        ASSERT_EQ(c.documentos.size(), 1) << c.documentos.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(c.registro, QStringList({QStringLiteral("exportando"), kPregunta,
                                           QStringLiteral("abierto ") + casa_.file(QStringLiteral("Documents/") + c.documentos.first())}))
            << c.registro.join(QLatin1Char('|')).toStdString();
        QFile::remove(casa_.file(QStringLiteral("Documents/") + c.documentos.first()));
    }
}

// Closed with its close box or with Esc while it cannot answer: F9 waits for
// the lock another program holds on the shop (the article typed again, so F9
// validates it first), or the last rows of an export are written and the
// workbook after them (and then the export tells that nothing opens it). The
// request is never lost behind the message that comes next: the user is
// asked (Esc as the close box), and the program ends normally once the work
// is over.
TEST_F(CierreProgramaTest, AClosingThatComesWhileTheProgramCannotAnswerIsHonoured)
{
    const QString consulta = QStringLiteral("caja [Aviso al operador] La consulta está en curso. / "
                                            "¿Cerrar el programa cuando termine?");
    const QString exportacion = QStringLiteral("caja [Aviso al operador] La exportación a Excel está en curso. / "
                                               "¿Cerrar el programa cuando termine?");
    auto tiene = [](const QStringList& registro, const QString& texto) {
        return std::any_of(registro.cbegin(), registro.cend(), [&](const QString& l) { return l.contains(texto); });
    };
    for (const char* manera : {"cierre", "esc"}) {
        SCOPED_TRACE(manera);
        // F9 while another program holds the shop: the lock goes once the
        // program has said something. It asks at once, inside the lock's
        // wait (which lets the events through), so the query reads on once
        // the other program let go, and no box of the lock comes.
        {
            const Corrida c = corre(QStringLiteral("bloqueo ") + QString::fromLatin1(manera), [&](QProcess& p) {
                testsupport::BloqueoAjeno otro(datos_.file(QStringLiteral("demo/DEMO.db")), testsupport::BloqueoAjeno::Exclusivo);
                ASSERT_TRUE(otro.activo());
                testsupport::writeFile(senal(), "1");
                const QString registro = casa_.file(QStringLiteral("registro.txt"));
                QDeadlineTimer plazo(60000);
                while (!testsupport::readFile(registro).contains("caja ") && !plazo.hasExpired()
                       && p.state() == QProcess::Running)
                    QThread::msleep(20);
            }, QStringLiteral("listo"));
            QFile::remove(senal());
            const QString todo = c.registro.join(QLatin1Char('|'));
            EXPECT_EQ(c.estado, QProcess::NormalExit) << todo.toStdString();
            EXPECT_EQ(c.codigo, 0);
            EXPECT_FALSE(tiene(c.registro, QString::fromUtf8(testsupport::kDatosEnUso))) << todo.toStdString();
            EXPECT_EQ(c.registro, (QStringList{QStringLiteral("listo"), consulta})) << todo.toStdString();
            EXPECT_TRUE(c.documentos.isEmpty());
        }
        // The export's end: the workbook is written whole, its place told,
        // and the program ends after it.
        {
            const Corrida c = corre(QStringLiteral("final ") + QString::fromLatin1(manera));
            EXPECT_EQ(c.estado, QProcess::NormalExit);
            EXPECT_EQ(c.codigo, 0);
            const QString todo = c.registro.join(QLatin1Char('|'));
            ASSERT_EQ(c.documentos.size(), 1) << c.documentos.join(QLatin1Char(' ')).toStdString();
            const QString libro = casa_.file(QStringLiteral("Documents/") + c.documentos.first());
            EXPECT_EQ(c.registro,
                      QStringList({QStringLiteral("exportando"), exportacion,
                                   QStringLiteral("caja [Exportar a Excel] No hay un programa para abrir planillas en "
                                                  "este equipo. / El libro se guardó en ")
                                       + libro}))
                << todo.toStdString();
            EXPECT_GT(filasDelLibro(libro), 150);
            QFile::remove(libro);
        }
    }
}

TEST_F(CierreProgramaTest, SigtermWhileExportingLeavesNoWorkbook)
{
    const Corrida c = corre(QStringLiteral("senal"), [](QProcess& p) { ::kill(pid_t(p.processId()), SIGTERM); });
    EXPECT_EQ(c.estado, QProcess::CrashExit);   // ended by the signal, as its default
    EXPECT_EQ(c.registro, QStringList{QStringLiteral("exportando")});
    EXPECT_TRUE(c.documentos.isEmpty()) << c.documentos.join(QLatin1Char(' ')).toStdString();
}

#else

TEST(CierrePrograma, NeedsTheDrivenProgram)
{
    GTEST_SKIP() << "the driven stock card program is not built";
}

#endif

} // namespace
