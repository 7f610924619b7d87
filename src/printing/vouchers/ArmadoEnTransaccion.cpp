#include "printing/vouchers/ArmadoEnTransaccion.h"

#include <QFile>
#include <algorithm>

#include "data/DB_Dll.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/ado/Engine.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/FormaCopia.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "printing/vouchers/RenglonesEscritos.h"

namespace impresion {

// ---------------------------------------------------------------- kept boxes

Retencion::Retencion(const QList<QPair<CajaRetenida, int>>& contestadas) : contestadas_(contestadas) {}

int Retencion::msgBox(const QString& text, int style, const QString& title)
{
    const CajaRetenida caja{text, style, title};
    for (const auto& c : contestadas_)
        if (c.first == caja)
            return c.second;
    if (!retenida_)
        retenida_ = caja;
    return prompt::RespuestaQueAbandona(style);
}

QString Retencion::inputBox(const QString& text, const QString& title, const QString&, bool* ok)
{
    if (!retenida_)
        retenida_ = CajaRetenida{text, prompt::vbOKOnly, title};
    if (ok)
        *ok = false;
    return QString();
}

void Retencion::comprueba() const
{
    if (retenida_)
        throw HayCajaRetenida{};
}

// ---------------------------------------------------------------- failures

void DeshaceTransaccion()
{
    ado::Connection& cnn = gDB().gCnn;
    try {
        cnn.RollbackTrans();
        return;
    } catch (const vb::VbError&) {
        // the transaction went with the connection, or the session does not answer
    }
    if (cnn.State() == ado::adStateOpen && cnn.engine() && cnn.engine()->inTransaction()) {
        try {
            cnn.Close();
        } catch (const vb::VbError&) {
        }
    }
}

void CompruebaTransaccion(const vb::VbError& e)
{
    const ArmadoAparte* aparte = ArmadoAparte::actual();
    if (aparte && !(gDB().gCnn.engine() && gDB().gCnn.engine()->inTransaction())) {
        if (!aparte->sigue())
            throw TransaccionPerdida{e};
        return;
    }
    const QString prueba = QStringLiteral("kelo_impresion_prueba");
    try {
        gDB().gCnn.SaveTrans(prueba);
        gDB().gCnn.ReleaseTrans(prueba);
    } catch (const vb::VbError&) {
        throw TransaccionPerdida{e};
    }
}

bool EsperaAgotada(const vb::VbError& e)
{
    return e.number() == vb::hresult(0x80040E31);
}

vb::VbError FilasSinBorrar(qlonglong quedan)
{
    return vb::VbError(vb::ErrInfo{ado::err::IntegrityViolation,
                                   QStringLiteral("Esta impresión no pudo borrar renglones de una impresión anterior de este "
                                                  "equipo (%1 en la tabla %2).")
                                       .arg(quedan)
                                       .arg(QStringLiteral("AUX_MV_CPTE")),
                                   QStringLiteral("AUX_MV_CPTE"), QStringLiteral("23000"), 0});
}

vb::VbError RenglonesAlterados(const QString& tabla)
{
    return vb::VbError(vb::ErrInfo{ado::err::IntegrityViolation,
                                   QStringLiteral("Una regla de la tabla ") + tabla
                                       + QStringLiteral(" cambió o no guardó renglones de esta impresión."),
                                   tabla, QStringLiteral("23000"), 0});
}

namespace {

bool sonRenglonesAlterados(const vb::VbError& e)
{
    const vb::ErrInfo& a = e.info();
    const vb::ErrInfo b = RenglonesAlterados(a.Source).info();
    return a.Number == b.Number && a.Description == b.Description && a.Source == b.Source;
}

} // namespace

void CompruebaBorradoDelEquipo(const QString& clave)
{
    const qlonglong quedan = CuentaDe(SentenciaCuentaFilas(clave));
    if (quedan > 0)
        throw FilasSinBorrar(quedan);
}

void TerminaArmado(const vb::VbError& e, int paso)
{
    if (EsperaAgotada(e))
        throw TransaccionPerdida{e};
    if (sonRenglonesAlterados(e))
        throw FilasAlteradas{e};
    throw Interrumpido{e, paso};
}

// ---------------------------------------------------------------- the build

bool ArmaEnTransaccion(const QString& rutina, const std::function<bool(const RondaArmado&)>& arma,
                       ArmadoAparte* aparte)
{
    ado::Connection& cnn = gDB().gCnn;
    // What the user answered in this call: the steps to go on without, the
    // boxes to answer so again.
    QSet<int> ignorados;
    QList<QPair<CajaRetenida, int>> contestadas;
    // The refusals the user chose to go on without (Ignorar): the same
    // refusal met at another step (a rule of the shop that refuses every
    // change of a table meets each step that changes it) is gone on without
    // as well, never asked again in this print. The same refusal is the same
    // error and text, whichever layer reported it (its source differs between
    // a statement's own failure and one a step passed on).
    QList<vb::ErrInfo> omitidas;
    const auto yaOmitida = [&](const vb::VbError& e) {
        return std::any_of(omitidas.cbegin(), omitidas.cend(), [&](const vb::ErrInfo& o) {
            return o.Number == e.info().Number && o.NativeError == e.info().NativeError && o.Description == e.info().Description;
        });
    };
    for (;;) {
        // A build started again after the connection was lost with the last
        // one opens it anew (told by the data-access object when it cannot).
        if (cnn.State() != ado::adStateOpen && !gDB().AsegurarConexion())
            return false;
        std::optional<vb::VbError> falla;
        int paso = 0;   // the step that failed, when the build can go on without it
        bool alteradas = false;   // FilasAlteradas: nothing to answer but that it was read
        std::optional<CajaRetenida> caja;
        {
            Retencion retencion(contestadas);
            bool enTransaccion = false;
            // Leaves the build with nothing of it written: the workstation
            // keeps what it had.
            const auto deshace = [&] {
                if (!enTransaccion)
                    return;
                enTransaccion = false;
                DeshaceTransaccion();
            };
            // Made apart where its road says so (CaminoDeArmado,
            // FormaCopia.h): the temporary tables go on every way out, once
            // the transaction is over.
            ArmadoAparte* apartado = aparte && CaminoDeArmado() == Camino::Aparte ? aparte : nullptr;
            struct Descarta {
                ArmadoAparte* a;
                ~Descarta()
                {
                    if (a)
                        a->descarta();
                }
            } descarta{apartado};
            try {
                // A build asked for from inside another one made apart (events
                // let through meanwhile) would write into the other's rows:
                // it is refused, as a transaction inside another one is.
                if (ArmadoAparte::actual())
                    throw vb::VbError(ado::transactionInProgress(rutina));
                if (apartado) {
                    apartado->prepara();
                } else {
                    cnn.BeginTrans();
                    enTransaccion = true;
                    // On SQL Server the key itself, as a print holds it.
                    RetieneClave(ClaveImpresion());
                }
                const RondaArmado ronda{ignorados, retencion};
                // Inside a print: the mark of the rows this build leaves, read
                // from the shop's table in the build's transaction once they
                // are written (a build made apart, once they are copied in):
                // the rows as the shop's rules left them are the print's.
                IntentoImpresion* intento = IntentoImpresion::actual();
                std::optional<MarcaFilas> marca;
                if (!arma(ronda)) {
                    deshace();
                    retencion.comprueba();
                    return false;
                }
                retencion.comprueba();
                if (apartado) {
                    // What the copy will write is read from the build's own
                    // notes before the shop is held.
                    apartado->planea();
                    cnn.BeginTrans();
                    enTransaccion = true;
                    // A row the shop refuses ends the build at the step
                    // that wrote it (Interrumpido).
                    apartado->escribe();
                }
                if (intento)
                    marca = LeeMarca(ClaveImpresion());
                cnn.CommitTrans();
                enTransaccion = false;
                if (intento)
                    intento->setMarca(*marca);
                return true;
            } catch (const Interrumpido& i) {
                falla = i.error;
                paso = i.paso;
            } catch (const TransaccionPerdida& p) {
                falla = p.error;
            } catch (const FilasAlteradas& f) {
                falla = f.error;
                alteradas = true;
            } catch (const HayCajaRetenida&) {
            } catch (const vb::VbError& e) {
                falla = e;   // the transaction's begin or commit, the mark's read
            } catch (...) {
                // Nothing leaves the build with its transaction open.
                deshace();
                throw;
            }
            deshace();
            caja = retencion.retenida();
        }
        // The transaction is over: the failure (or the first box kept) is
        // shown now, and the answer decides.
        if (caja) {
            const int respuesta = prompt::MsgBox(caja->texto, caja->estilo, caja->titulo);
            if (prompt::Abandona(caja->estilo, respuesta))
                return false;
            if (respuesta != prompt::vbRetry)
                contestadas.append({*caja, respuesta});
            continue;
        }
        if (!falla)
            return false;   // nothing to tell: never a build again without end
        // Building again would meet the same rule of the shop: told, and left.
        if (alteradas) {
            ReportaError(*falla, prompt::vbOKOnly + prompt::vbCritical, rutina);
            return false;
        }
        // A step already passed over that failed again cannot be gone on
        // without: never the same build again without end.
        const bool omitible = paso > 0 && !ignorados.contains(paso);
        if (omitible && yaOmitida(*falla)) {
            ignorados.insert(paso);
            continue;
        }
        const int respuesta = ReportaError(*falla, rutina);
        if (respuesta == vb::StepIgnore && omitible) {
            ignorados.insert(paso);
            omitidas.append(falla->info());
        } else if (respuesta != vb::StepRetry) {
            return false;
        }
    }
}

// ---------------------------------------------------------------- step runner form

PasosArmado::PasosArmado(const RondaArmado& ronda, const QString& rutina, std::initializer_list<long> silenciosos)
    : ronda_(ronda), rutina_(rutina), silenciosos_(silenciosos), run_([this](const vb::VbError& e) { return trampa(e); })
{
}

bool PasosArmado::antes()
{
    if (!run_.active())
        return false;
    ronda_.retencion.comprueba();
    return !ronda_.ignorados.contains(++paso_);
}

int PasosArmado::trampa(const vb::VbError& e)
{
    CompruebaTransaccion(e);
    if (imprescindible_)
        TerminaArmado(e, 0);
    if (silenciosos_.contains(e.number())) {
        // Passed over without a box (a failed statement changes nothing and
        // the transaction goes on), but not lost from view.
        zkerr::Log::DelReporte().Escribe(zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(rutina_),
                                                      zkerr::Mensaje(e.info()), QStringLiteral(" Sin aviso : "),
                                                      QStringLiteral("Ignorar")));
        return vb::StepIgnore;
    }
    TerminaArmado(e, paso_);
}

} // namespace impresion
