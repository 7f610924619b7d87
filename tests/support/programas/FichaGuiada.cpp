// The stock card program, driven from inside as a user would drive it, for
// the tests that need it as a process of its own: once the card of the
// article on the command line is on screen it asks for it from 01/01/2000
// (F9), presses "Exportar Excel", and when the export is writing rows it does
// what KELO_GUION says:
//   cierra-si / cierra-no / cierra-cancelar: closes the window and answers the
//       question with "&Sí", "&No" or "Cancelar";
//   senal: waits there (the test sends a signal);
//   inicio: only the start: every message box is answered ("Cancelar"
//       where it has it, else its first button), any other dialog cancelled
//       and noted "ventana <title>", and the card, once on screen, is noted
//       "ficha" and closed.
// Every message box is answered (the question as above, any other with its
// first button) and its text appended to the file KELO_GUION_REGISTRO, with
// the lines "exportando" (rows being written) and "abierto <file>" (the
// workbook handed to the desktop). With cierra-cancelar the window is closed
// again once the workbook is shown. The program's end is the real one.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "platform/suitelib/ClsSistema.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/ProgramaFicha.h"
#include "ui/Dll_Display.h"
#include "ui/Lbf_CtrlDisplay.h"

namespace {

void anota(const QString& linea)
{
    QFile f(qEnvironmentVariable("KELO_GUION_REGISTRO"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(linea.toUtf8() + "\n");
}

FrmTarsel* ficha()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FrmTarsel*>(w))
            return f;
    return nullptr;
}

// Answers the message box on screen, if there is one.
void responde(const QString& guion)
{
    auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!caja || !caja->isVisible())
        return;
    anota(QStringLiteral("caja ") + caja->text().replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
    QString boton;
    if (guion == QLatin1String("cierra-si"))
        boton = QStringLiteral("&Sí");
    else if (guion == QLatin1String("cierra-no"))
        boton = QStringLiteral("&No");
    else
        boton = QStringLiteral("Cancelar");
    const QList<QAbstractButton*> botones = caja->buttons();
    for (QAbstractButton* b : botones)
        if (b->text() == boton) {
            b->click();
            return;
        }
    if (!botones.isEmpty())
        botones.first()->click();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fichastock"));
    const QString guion = qEnvironmentVariable("KELO_GUION");
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    bool abierto = false;
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        anota(QStringLiteral("abierto ") + p.target);
        abierto = true;
        return true;
    });
    bool otraVez = false;

    enum class Fase { Carga, Consulta, Exporta, Cierra } fase = Fase::Carga;
    QTimer reloj;
    reloj.setInterval(0);   // at every pass of the events, the export's too
    bool fichaCerrada = false;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        FrmTarsel* f = ficha();
        if (guion == QLatin1String("inicio")) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !qobject_cast<QMessageBox*>(modal) && modal->isVisible()) {
                anota(QStringLiteral("ventana ") + modal->windowTitle());
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
                return;
            }
            responde(guion);
            if (f && f->isVisible() && !f->Motor().EnCurso() && !modal && !fichaCerrada) {
                fichaCerrada = true;
                anota(QStringLiteral("ficha"));
                QTimer::singleShot(0, f, [f] { f->close(); });
            }
            return;
        }
        switch (fase) {
        case Fase::Carga:
            // The whole card of the article: from a date before its first movement.
            if (f && f->isVisible() && !f->Motor().EnCurso() && !QApplication::activeModalWidget()) {
                fase = Fase::Consulta;
                f->txtfields[2]->setText(QStringLiteral("01/01/2000"));
                QTimer::singleShot(0, f, [f] { f->CmdBuscar_Click(); });
            }
            break;
        case Fase::Consulta:
            if (f && !f->Motor().EnCurso() && f->ListView1->model()->rowCount() > 0) {
                fase = Fase::Exporta;
                QTimer::singleShot(0, f->CmdExpExcel, &QPushButton::click);
            }
            break;
        case Fase::Exporta: {
            const Lbf_CtrlDisplay* cartel = gCartel().ventana();
            const QString linea = cartel ? cartel->LblCtrol[0]->text() : QString();
            if (linea != QLatin1String("Exportando Datos") && linea != QLatin1String("Exportando a Excel"))
                break;
            fase = Fase::Cierra;
            anota(QStringLiteral("exportando"));
            if (guion == QLatin1String("senal")) {
                for (int i = 0; i < 3000; ++i)
                    QThread::msleep(10);
                anota(QStringLiteral("sin senal"));
                break;
            }
            // The window's close box, from an event of its own (this timer
            // goes on answering the boxes meanwhile).
            QTimer::singleShot(0, f, [f] { f->close(); });
            break;
        }
        case Fase::Cierra:
            responde(guion);
            if (guion == QLatin1String("cierra-cancelar") && abierto && !otraVez && f && !QApplication::activeModalWidget()) {
                otraVez = true;
                QTimer::singleShot(0, f, [f] { f->close(); });
            }
            break;
        }
    });
    reloj.start();
    return EjecutaProgramaFicha();
}
