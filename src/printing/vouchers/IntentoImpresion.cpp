#include "printing/vouchers/IntentoImpresion.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "data/DB_Dll.h"
#include "platform/vb/App.h"
#include "printing/vouchers/VigiaCierre.h"

namespace impresion {

namespace {

std::atomic<int> gIntentosLectura{5};

IntentoImpresion*& enCurso()
{
    static IntentoImpresion* i = nullptr;
    return i;
}

} // namespace

const QString IntentoImpresion::kTextoReemplazadas
    = QStringLiteral("Otros programas de este equipo reemplazan una y otra vez los datos de impresión con los de sus "
                     "comprobantes, y los de este no se pudieron leer antes de que cambiaran.\r\n"
                     "Reintentar = volver a intentarlo\r\nCancelar = no imprimir");

IntentoImpresion::IntentoImpresion(const QString& clave)
    : clave_(clave), turno_(clave), anterior_(enCurso()), vigia_(std::make_unique<VigiaCierre>()), lectura_(clave)
{
    enCurso() = this;
}

IntentoImpresion::~IntentoImpresion()
{
    restaura();
}

void IntentoImpresion::setIntentosLectura(int n)
{
    gIntentosLectura = n;
}

void IntentoImpresion::restaura()
{
    retira();
    if (enCurso() == this)
        enCurso() = anterior_;
    lectura_.termina();
    turno_.suelta();
    if (anulada_)
        gDB().gCnn.setWaitForLocks(true);
}

IntentoImpresion* IntentoImpresion::actual()
{
    return enCurso();
}

bool IntentoImpresion::anuladaActual()
{
    return enCurso() && enCurso()->anulada();
}

void IntentoImpresion::anula()
{
    anulada_ = true;
    lectura_.termina();
    turno_.suelta();
    gDB().gCnn.setWaitForLocks(false);
}

bool IntentoImpresion::cierrePedido() const
{
    return vigia_->pedido();
}

int IntentoImpresion::muestra(const QString& text, int style, const QString& title)
{
    // Straight to the handler: the prompt layer has done its part for this box.
    return HandlerEncima::msgBox(text, style, title);
}

namespace {

// A wait that a request to close ends, while it lives.
class EnEspera {
public:
    explicit EnEspera(int& esperas) : esperas_(esperas) { ++esperas_; }
    ~EnEspera() { --esperas_; }
    EnEspera(const EnEspera&) = delete;
    EnEspera& operator=(const EnEspera&) = delete;

private:
    int& esperas_;
};

} // namespace

bool IntentoImpresion::pausa(int ms)
{
    const EnEspera espera(esperas_);
    const QDeadlineTimer plazo(ms);
    do {
        vb::DoEvents();
        if (cierrePedido())
            return false;
        QThread::msleep(std::clamp<qint64>(plazo.remainingTime(), 0, 10));
    } while (!plazo.hasExpired());
    return !cierrePedido();
}

bool IntentoImpresion::tomaTurno()
{
    if (anulada_)
        return false;
    if (turno_.tomado())
        return true;
    TurnoEquipo::Espera espera;
    // The question of the wait is this print's own box, shown as any other.
    espera.caja = [this](const QString& t, int s, const QString& ti) {
        return debajo([&] { return prompt::MsgBox(t, s, ti); });
    };
    // A close asked meanwhile ends the wait: the print is given up, without a box.
    espera.pausa = [this] {
        vb::DoEvents();
        return !cierrePedido();
    };
    const EnEspera esperando(esperas_);
    if (turno_.toma(espera) != Turno::Abandonado)
        return true;   // held, or no turn here: the print goes on without it
    anula();
    return false;
}

void IntentoImpresion::terminaLectura()
{
    lectura_.termina();
    turno_.suelta();
}

bool IntentoImpresion::antesDeLeer()
{
    if (!tomaTurno())
        return false;
    if (!marca_)
        return true;   // no rows of this print to check (none built)
    for (;;) {
        for (int vez = 0; vez < gIntentosLectura.load(); ++vez) {
            if (vez > 0) {
                // Another program replaced the rows: built again, after a
                // short pause of its own (two programs doing the same do not
                // keep meeting), the window system's events let through.
                if (!pausa(QRandomGenerator::global()->bounded(20, 150))) {
                    anula();   // the program was asked to close: given up, without a box
                    return false;
                }
                if (!rearma_ || !rearma_() || anulada_)
                    return false;
                if (!pausa(0)) {
                    anula();
                    return false;
                }
            }
            switch (lectura_.abre(*marca_)) {
            case TransaccionLectura::Propias:
                return true;   // the report reads now, inside this transaction
            case TransaccionLectura::SinConexion:
                return false;   // told by the data-access object
            case TransaccionLectura::Reemplazadas:
                break;
            }
        }
        // Other programs of the workstation keep replacing the rows: the user
        // decides (a close asked meanwhile gives the print up, without a box).
        if (cierrePedido()) {
            anula();
            return false;
        }
        if (prompt::MsgBox(kTextoReemplazadas, prompt::vbRetryCancel + prompt::vbExclamation, TurnoEquipo::kTitulo)
                != prompt::vbRetry
            || !tomaTurno())
            return false;
    }
}

int IntentoImpresion::msgBox(const QString& text, int style, const QString& title)
{
    if (anulada_)
        return prompt::RespuestaQueAbandona(style);
    lectura_.termina();
    const bool tenia = turno_.tomado();
    turno_.suelta();
    const int respuesta = muestra(text, style, title);
    if (respuesta == prompt::vbIgnore && omitida_.isEmpty())
        omitida_ = text;
    if (prompt::Abandona(style, respuesta)) {
        anula();
        return respuesta;
    }
    if (tenia && !tomaTurno())
        return prompt::RespuestaQueAbandona(style);
    return respuesta;
}

QString IntentoImpresion::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    if (anulada_) {
        if (ok)
            *ok = false;
        return QString();
    }
    lectura_.termina();
    const bool tenia = turno_.tomado();
    turno_.suelta();
    const QString respuesta = HandlerEncima::inputBox(text, title, defaultText, ok);
    if (tenia)
        tomaTurno();
    return respuesta;
}

void IntentoImpresion::endProgram(int exitCode)
{
    restaura();
    prompt::EndProgram(exitCode);
}

} // namespace impresion
