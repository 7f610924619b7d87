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
//       "ficha" and closed;
//   consulta: only the query: F9 as above, every message box answered as
//       with inicio (the start's too); the rows the card lists before F9
//       are noted ("antes N"), and once F9 is over its rows ("filas N"),
//       (consulta-dos: F9 again once the first is over, its rows noted too),
//       and the card is closed; at the program's
//       end (when it ends from its event loop) the most address space it
//       took is noted ("pico <KB>", the system's VmPeak). Where
//       KELO_GUION_SENAL names a file, the line "listo" is written once the
//       card is on screen, and F9 waits for that file;
//   sin-memoria: once the card is on screen, a transaction of the card's
//       connection changes the stock of every article and the memory runs out
//       (std::bad_alloc out of an event's handler); as each message box is
//       shown, whether another program could write the shop then is noted
//       ("tienda libre" or "tienda ocupada");
//   sin-memoria-hilo: the same, the memory running out on a thread of the
//       program's (std::bad_alloc out of it) while the window's thread
//       goes on with its events;
//   sin-memoria-hilo-esperado: the same, the window's thread waiting for
//       that thread to end;
//   sin-ventana: the memory runs out as the program starts, before it shows
//       any window (std::bad_alloc out of its start);
//   excepcion, excepcion-hilo: once the card is on screen, an exception
//       nothing catches (std::runtime_error, its words quoting a password)
//       leaves an event's handler, or a thread of the program's.
// Or, as "<moment> <way>", the user closes the window at a moment the program
// cannot answer, the way a window system hands it over (queued for the
// program, from another thread when the program is busy):
//   bloqueo: the card's article is typed again and F9 pressed while another
//       program holds the shop: the line "listo" is written once the article
//       is typed, and F9 waits for the file KELO_GUION_SENAL (the test takes
//       the lock, then makes it); the request comes during the lock wait;
//   final: the request comes once the export's rows are all written (as its
//       notice window closes), and waits while the workbook is written;
//       nothing on this machine opens workbooks, so the export then tells
//       where it saved it;
//   cierre: the window's close box; esc: the key Esc.
// There every question is answered "&Sí".
// Or, as "comprobante <way> <asked> <answered> <answer>", the voucher of the
// card's last movement is printed ("Ver Comprobante": to the preview, or to
// a PDF where KELO_REPORTES_PDF says), and the user closes the window (<way>:
// esc, cierre) when the print is in the phase <asked> and answers the
// question (<answer>: si, no, or cruz: the box's own close box, which the box
// has no answer for, and No once the print's preview is up or the print is
// over) when it is in the phase <answered>: preparando (its data built and
// read, the bar reads "Preparando el comprobante..."), armado (its report
// laid out, the bar's first half), salida (written: to the PDF, or into the
// preview's pages, the bar's second half), vista (its preview up, the
// question over it), or final (the print over). The preview, when it comes,
// is closed with its close box a moment later, once no question is up. The
// record notes "pide <phase>", "responde <phase>" (or "responde tarde
// <phase>" where the phase went by before the answer could be given; "cruz
// <phase>" for the close box), "vista <pages>", "sobre la vista" (or "bajo la
// vista") where the question is up as the preview shows, "dice <words>" each
// time the question's words change while it is up, "vista cerrada",
// "terminada" once the print is over, "libre" when the card runs commands
// again (then it is closed, idle), and "fin" where the program ended by
// itself.
// Every message box is answered (the question as above, any other with its
// first button; the one on top first) and its title and text appended to the
// file KELO_GUION_REGISTRO as it is shown ("caja [title] text"), with the lines "exportando"
// (rows being written) and "abierto <file>" (the workbook handed to the
// desktop). With cierra-cancelar the window is closed again once the workbook
// is shown. The program's end is the real one.
// KELO_GUION_SISTEMA names a folder where the files that say the process's
// memory group are laid out as the system's, read in their place
// (vb::limites::pruebas::usaRaizDelSistema).
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QPointer>
#include <memory>

#include "app/Arranque.h"
#include "data/DB_Dll.h"
#include "platform/report/VistaPrevia.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/LimitesMemoria.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "support/RellenoDeBarra.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/ProgramaFicha.h"
#include "ui/Dll_Display.h"
#include "ui/Lbf_CtrlDisplay.h"

#include <cstdlib>
#include <new>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

// What a platform plugin calls to hand the program an event of the window
// system (exported by Qt's GUI library; its header is not installed here).
// Asynchronous delivery queues the event from any thread, as the window
// system's own events wait for the program while it is busy.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                               const QString& text = QString(), bool autorep = false, ushort count = 1);
};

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
    QString boton;
    if (guion == QLatin1String("cierra-si") || guion.contains(QLatin1Char(' ')))
        boton = QStringLiteral("&Sí");
    else if (guion == QLatin1String("cierra-no"))
        boton = QStringLiteral("&No");
    else
        boton = QStringLiteral("Cancelar");
    const QList<QAbstractButton*> botones = caja->buttons();
    QAbstractButton* pulsado = botones.isEmpty() ? nullptr : botones.first();
    for (QAbstractButton* b : botones)
        if (b->text() == boton)
            pulsado = b;
    if (pulsado)
        pulsado->click();
}

// The user's request to close the window, as the window system hands it over.
void pideCierreDelUsuario(QWindow* ventana, bool conEsc)
{
    using Q = QWindowSystemInterface;
    if (!conEsc) {
        Q::handleCloseEvent<Q::AsynchronousDelivery>(ventana);
        return;
    }
    Q::handleKeyEvent<Q::AsynchronousDelivery>(ventana, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
                                               QStringLiteral("\x1b"));
    Q::handleKeyEvent<Q::AsynchronousDelivery>(ventana, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier,
                                               QStringLiteral("\x1b"));
}

// A key typed into the widget that has the focus.
void teclea(int tecla, const QString& texto = QString())
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    QKeyEvent baja(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &baja);
    QKeyEvent alta(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &alta);
}

// Notes each message box as it is shown (a question that does not wait may
// have another box shown over it, answered before it).
class AlMostrarCaja : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* caja = qobject_cast<QMessageBox*>(o);
        if (e->type() == QEvent::Show && caja && caja->isWindow()) {
            anota(QStringLiteral("caja [") + caja->windowTitle() + QStringLiteral("] ")
                  + caja->text().replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
            if (qEnvironmentVariable("KELO_GUION").startsWith(QLatin1String("sin-memoria")))
                anota(tiendaLibre() ? QStringLiteral("tienda libre") : QStringLiteral("tienda ocupada"));
        }
        return false;
    }

private:
    // Whether another program could begin writing the shop now, asked
    // without waiting.
    static bool tiendaLibre()
    {
        sqlite3* db = nullptr;
        const QByteArray archivo = QFile::encodeName(qEnvironmentVariable("KELO_DATADIR") + QStringLiteral("/demo/DEMO.db"));
        bool libre = sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                     && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (libre)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return libre;
    }
};

// Runs `accion` once, when a notice window is hidden.
class AlCerrarCartel : public QObject {
public:
    std::function<void()> accion;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && accion && qobject_cast<Lbf_CtrlDisplay*>(o)) {
            const std::function<void()> a = std::move(accion);
            accion = nullptr;
            a();
        }
        return false;
    }
};

// The print of a voucher, driven as KELO_GUION "comprobante ..." says.
class ImpresionGuiada : public QObject {
public:
    explicit ImpresionGuiada(const QString& guion)
    {
        const QStringList p = guion.split(QLatin1Char(' '));
        conEsc_ = p.value(1) == QLatin1String("esc");
        pide_ = fase(p.value(2));
        responde_ = fase(p.value(3));
        respuesta_ = p.value(4);
    }

    // One pass of the events.
    void paso()
    {
        FrmTarsel* f = ficha();
        if (f && f->isVisible() && !QApplication::activeWindow() && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(f);
        if (!f)
            return;
        const bool imprimiendo = impresion::IntentoImpresion::actual() != nullptr;
        if (!empezada_) {
            // The card of the article, loaded: its last movement selected,
            // "Ver Comprobante".
            if (!f->isVisible() || f->Motor().EnCurso() || f->Ocupada() || QApplication::activeModalWidget()
                || f->ListView1->model()->rowCount() == 0)
                return;
            empezada_ = true;
            f->ListView1->setCurrentIndex(f->ListView1->model()->index(f->ListView1->model()->rowCount() - 1, 0));
            QTimer::singleShot(0, f->cmdVerCpte, &QPushButton::click);
            return;
        }
        if (imprimiendo)
            enCurso_ = true;
        QMessageBox* caja = pregunta();
        // The preview, once painted and shown (the question, if it is up,
        // over it): closed a moment later with its close box, once no
        // question is up.
        if (auto* v = qobject_cast<report::VistaPreviaReporte*>(QApplication::activeModalWidget());
            v && v->isVisible() && !vistaVista_) {
            vistaVista_ = true;
            vista_ = v;
            anota(QStringLiteral("vista %1").arg(v->paginas()));
            if (caja)
                anota(caja->windowHandle() && caja->windowHandle()->transientParent() == v->windowHandle()
                          ? QStringLiteral("sobre la vista")
                          : QStringLiteral("bajo la vista"));
        }
        if (vistaVista_ && !vistaCerrada_ && vista_ && !caja && !cierreDeLaVista_) {
            cierreDeLaVista_ = true;
            QTimer::singleShot(300, vista_, [v = vista_] {
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(v->windowHandle());
            });
        }
        if (vistaVista_ && !vistaCerrada_ && !(vista_ && vista_->isVisible())) {
            vistaCerrada_ = true;
            anota(QStringLiteral("vista cerrada"));
        }
        if (enCurso_ && !imprimiendo && !terminada_) {
            terminada_ = true;
            anota(QStringLiteral("terminada"));
        }
        // Its words, as they change while it is up.
        if (caja && !palabras_.isEmpty() && caja->text() != palabras_)
            anota(QStringLiteral("dice ") + QString(caja->text()).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
        palabras_ = caja ? caja->text() : QString();
        const int ahora = terminada_ ? kFinal : vistaVista_ ? kVista : faseActual(*f, imprimiendo);
        if (!enCurso_)
            return;
        if (!pedido_ && ahora >= pide_) {
            pedido_ = true;
            anota(QStringLiteral("pide ") + nombre(ahora));
            pideCierreDelUsuario(f->windowHandle(), conEsc_);
            return;
        }
        if (pedido_ && !respondido_ && caja) {
            // The answer at the first pass that finds the box up in its
            // phase, or as soon as may be once that phase went by.
            if (cruzada_ ? ahora < kVista : ahora < responde_)
                return;
            if (respuesta_ == QLatin1String("cruz") && !cruzada_) {
                // The box's own close box: it has no answer for it (its
                // buttons are Sí and No), and it stays up; answered No once
                // the preview is up, or the print is over.
                cruzada_ = true;
                anota(QString::fromLatin1(ahora == responde_ ? "cruz " : "cruz tarde ") + nombre(ahora));
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(caja->windowHandle());
                return;
            }
            respondido_ = true;
            anota(QString::fromLatin1(ahora == responde_ || cruzada_ ? "responde " : "responde tarde ") + nombre(ahora));
            const QString boton = respuesta_ == QLatin1String("si") ? QStringLiteral("&Sí") : QStringLiteral("&No");
            for (QAbstractButton* b : caja->buttons())
                if (b->text() == boton)
                    b->click();
            return;
        }
        // The program's own end hides its windows.
        if (!f->isVisible())
            return;
        if (respondido_ && terminada_ && !f->Ocupada() && !libre_ && !QApplication::activeModalWidget() && !caja) {
            libre_ = true;
            anota(QStringLiteral("libre"));
            QTimer::singleShot(0, f, [f] { f->close(); });
        }
    }

    // The program has ended: what its last passes of the events may not
    // have seen (the end comes from the event loop right after the print,
    // the preview's close), and "fin" where the program ended by itself.
    void alFinal()
    {
        if (vistaVista_ && !vistaCerrada_)
            anota(QStringLiteral("vista cerrada"));
        if (enCurso_ && !terminada_)
            anota(QStringLiteral("terminada"));
        if (!libre_)
            anota(QStringLiteral("fin"));
    }

private:
    enum { kPreparando, kArmado, kSalida, kVista, kFinal };
    static int fase(const QString& n)
    {
        for (int i = kArmado; i <= kFinal; ++i)
            if (n == nombre(i))
                return i;
        return kPreparando;
    }
    static QString nombre(int f)
    {
        static const char* const n[] = {"preparando", "armado", "salida", "vista", "final"};
        return QString::fromLatin1(n[f]);
    }
    // The question about a close, while it is up (over the card, or over
    // the preview).
    static QMessageBox* pregunta()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<QMessageBox*>(w);
                c && c->isVisible() && c->text().contains(QStringLiteral("¿Cerrar el programa")))
                return c;
        return nullptr;
    }
    static int faseActual(FrmTarsel& f, bool imprimiendo)
    {
        if (!imprimiendo)
            return kFinal;
        const int lleno = testsupport::RellenoDeBarra(*f.Picture1);
        return lleno == 0 ? kPreparando : lleno < 50 ? kArmado : kSalida;
    }

    bool conEsc_ = false;
    int pide_ = kPreparando, responde_ = kFinal;
    QString respuesta_;
    bool empezada_ = false, enCurso_ = false, terminada_ = false, pedido_ = false, respondido_ = false, libre_ = false,
         cruzada_ = false;
    QPointer<report::VistaPreviaReporte> vista_;
    bool vistaVista_ = false, vistaCerrada_ = false, cierreDeLaVista_ = false;
    QString palabras_;   // the question's words at the last pass
};

// From the QApplication's start: every box is noted as it shows, and the
// boxes of the start before the program's own part (its checks, before any
// window) are answered as the others.
QTimer* antesDeLaFicha = nullptr;

void alHacerseLaAplicacion()
{
    static AlMostrarCaja alMostrarCaja;
    qApp->installEventFilter(&alMostrarCaja);
    antesDeLaFicha = new QTimer(qApp);
    antesDeLaFicha->setInterval(0);
    QObject::connect(antesDeLaFicha, &QTimer::timeout, [] { responde(qEnvironmentVariable("KELO_GUION")); });
    antesDeLaFicha->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(alHacerseLaAplicacion)

// The program once its QApplication is made.
int guiada()
{
    QApplication::setApplicationName(QStringLiteral("fichastock"));
    const QString guion = qEnvironmentVariable("KELO_GUION");
    if (guion == QLatin1String("sin-ventana"))
        throw std::bad_alloc();
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    bool abierto = false;
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        anota(QStringLiteral("abierto ") + p.target);
        abierto = true;
        return true;
    });
    bool otraVez = false;
    // consulta-dos: the query twice, the same F9 again once the first is over.
    const bool dosConsultas = guion == QLatin1String("consulta-dos");
    const bool soloConsulta = guion == QLatin1String("consulta") || dosConsultas;
    bool consultada = false;   // F9 is over
    bool segunda = false;      // the second F9 asked for
    bool listo = false;        // "listo" noted
    const QString momento = guion.section(QLatin1Char(' '), 0, 0);
    const bool conEsc = guion.section(QLatin1Char(' '), 1) == QLatin1String("esc");
    const bool alFinal = momento == QLatin1String("final");
    if (alFinal)
        ClsSistema::setProgramasHandler([](const QString&) { return false; });
    (void)QInputDevice::primaryKeyboard();   // made here, not first in another thread
    std::thread pedido;
    AlCerrarCartel alCerrarCartel;
    antesDeLaFicha->stop();

    enum class Fase { Carga, Consulta, Exporta, Cierra, Tecleado } fase = Fase::Carga;
    QTimer reloj;
    reloj.setInterval(0);   // at every pass of the events, the export's too
    bool fichaCerrada = false;
    std::unique_ptr<ImpresionGuiada> impresion;
    if (guion.startsWith(QLatin1String("comprobante ")))
        impresion = std::make_unique<ImpresionGuiada>(guion);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (impresion) {
            impresion->paso();
            return;
        }
        FrmTarsel* f = ficha();
        // As a desktop does, the card is the active window again (where the
        // user's keys go) once the window that was active has gone (a
        // message box answered, the notice window closed): the offscreen
        // platform leaves none active.
        if (f && f->isVisible() && !QApplication::activeWindow() && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(f);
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
        if (soloConsulta)
            responde(guion);   // in every phase: the card's start runs the article too
        switch (fase) {
        case Fase::Carga:
            if (guion.startsWith(QLatin1String("sin-memoria")) || guion.startsWith(QLatin1String("excepcion"))) {
                if (f && f->isVisible() && !f->Motor().EnCurso() && !QApplication::activeModalWidget()) {
                    // From an event of its own: this timer answers the box meanwhile.
                    fase = Fase::Cierra;
                    QTimer::singleShot(0, f, [guion, &pedido] {
                        const auto falla = [] { throw std::runtime_error("la tarea falló en Server=srv;Pwd=clave;"); };
                        if (guion == QLatin1String("excepcion"))
                            falla();
                        if (guion == QLatin1String("excepcion-hilo")) {
                            pedido = std::thread(falla);
                            return;
                        }
                        gDB().gCnn.BeginTrans();
                        gDB().gCnn.Execute(QStringLiteral("UPDATE STK_STOCK SET STOCK = STOCK + 1"));
                        if (guion == QLatin1String("sin-memoria"))
                            throw std::bad_alloc();
                        pedido = std::thread([] { throw std::bad_alloc(); });
                        if (guion == QLatin1String("sin-memoria-hilo-esperado"))
                            pedido.join();
                    });
                }
                break;
            }
            // The whole card of the article: from a date before its first movement.
            if (f && f->isVisible() && !f->Motor().EnCurso() && !QApplication::activeModalWidget()
                && momento == QLatin1String("bloqueo")) {
                // The article typed again over its code: F9 must validate it.
                fase = Fase::Tecleado;
                QApplication::setActiveWindow(f);
                const QString codigo = f->txtfields[0]->text();
                f->txtfields[0]->setFocus();
                f->txtfields[0]->selectAll();
                for (const QChar c : codigo)
                    teclea(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
                anota(QStringLiteral("listo"));
            } else if (f && f->isVisible() && !f->Motor().EnCurso() && !QApplication::activeModalWidget()) {
                if (soloConsulta && !qEnvironmentVariableIsEmpty("KELO_GUION_SENAL")
                    && !QFile::exists(qEnvironmentVariable("KELO_GUION_SENAL"))) {
                    if (!listo)
                        anota(QStringLiteral("listo"));
                    listo = true;
                    break;
                }
                fase = Fase::Consulta;
                if (soloConsulta)
                    anota(QStringLiteral("antes ") + QString::number(f->ListView1->model()->rowCount()));
                f->txtfields[2]->setText(QStringLiteral("01/01/2000"));
                QTimer::singleShot(0, f, [f, &consultada] {
                    f->CmdBuscar_Click();
                    consultada = true;
                });
            }
            break;
        case Fase::Consulta:
            if (soloConsulta) {
                if (consultada && f && !QApplication::activeModalWidget()) {
                    anota(QStringLiteral("filas ") + QString::number(f->ListView1->model()->rowCount()));
                    if (dosConsultas && !segunda) {
                        segunda = true;
                        consultada = false;
                        QTimer::singleShot(0, f, [f, &consultada] {
                            f->CmdBuscar_Click();
                            consultada = true;
                        });
                        break;
                    }
                    fase = Fase::Cierra;
                    QTimer::singleShot(0, f, [f] { f->close(); });
                }
                break;
            }
            if (f && !f->Motor().EnCurso() && f->ListView1->model()->rowCount() > 0) {
                fase = Fase::Exporta;
                QTimer::singleShot(0, f->CmdExpExcel, &QPushButton::click);
            }
            break;
        case Fase::Tecleado:
            if (!QFile::exists(qEnvironmentVariable("KELO_GUION_SENAL")))
                break;
            // Another program holds the shop: the user presses F9 and, while
            // the program waits, closes it.
            fase = Fase::Cierra;
            pedido = std::thread([ventana = f->windowHandle(), conEsc] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                pideCierreDelUsuario(ventana, conEsc);
            });
            QTimer::singleShot(0, f, [] { teclea(Qt::Key_F9); });
            break;
        case Fase::Exporta: {
            const Lbf_CtrlDisplay* cartel = gCartel().ventana();
            const QString linea = cartel ? cartel->LblCtrol[0]->text() : QString();
            if (linea != QLatin1String("Exportando Datos") && linea != QLatin1String("Exportando a Excel"))
                break;
            if (alFinal) {
                // The rows written, the notice closes: the request comes then.
                fase = Fase::Cierra;
                anota(QStringLiteral("exportando"));
                alCerrarCartel.accion = [f, conEsc] { pideCierreDelUsuario(f->windowHandle(), conEsc); };
                qApp->installEventFilter(&alCerrarCartel);
                break;
            }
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
    const int codigo = EjecutaProgramaFicha();
    if (impresion)
        impresion->alFinal();
    if (pedido.joinable())
        pedido.join();
    if (soloConsulta) {
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly))
            for (const QByteArray& l : estado.readAll().split('\n'))
                if (l.startsWith("VmPeak:"))
                    anota(QStringLiteral("pico ") + QString::fromLatin1(l.mid(7).trimmed().split(' ').value(0)));
    }
    return codigo;
}

int main(int argc, char** argv)
{
    // The memory groups read from a layout of the test's own.
    if (const char* sistema = std::getenv("KELO_GUION_SISTEMA"))
        vb::limites::pruebas::usaRaizDelSistema(sistema);
    // As the program does: memory that runs out ends it in Spanish.
    return arranque::Ejecuta(argc, argv, guiada);
}
