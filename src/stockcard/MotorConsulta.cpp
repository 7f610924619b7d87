#include "stockcard/MotorConsulta.h"

#include <QDate>
#include <algorithm>
#include <utility>
#include <cmath>

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionString.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "startup/config/Config.h"
#include "stockcard/AvisoFalla.h"
#include "stockcard/Comillas.h"
#include "grid/BaseGrupo.h"
#include "stockcard/FechaCompleta.h"
#include "stockcard/FechaSql.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"
#include "stockcard/ProcedimientosMotor.h"
#include "platform/ado/sqlite/Collation.h"
#include "stockcard/TalleColor.h"

namespace {

const QString kVistaStock = QStringLiteral("V_MV_STOCK");
const QString kVistaStockTalleColor = QStringLiteral("VT_V_MV_STOCK_CodigoPadre_TalleColor");

using modos::Abre;
using modos::RecorreFilas;
using modos::Texto;

QString Cantidades(const QString& texto)
{
    const QString& dec = gGlobal().gCantidadDecimales;
    if (dec.isEmpty())
        return texto;
    return FmtMoneda(texto, QVariant(dec), false, 0);
}

} // namespace

const int MotorConsulta::kLetrasPanel[5] = {12, 6, 14, 12, 10};

MotorConsulta::MotorConsulta()
{
    // pr_crosstab, ZK_RP_SALDOVALORIZADO and the lot query's functions on
    // the embedded engine.
    registraProcedimientosFicha();
}
MotorConsulta::~MotorConsulta() = default;

void MotorConsulta::avisa(const QString& texto)
{
    prompt::MsgBox(texto, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atención"));
}

bool MotorConsulta::Ejecuta(const Entrada& entrada)
{
    // A click or F9 handled while a run lets messages through must not start
    // a second run over the same lists.
    if (enCurso_)
        return false;
    enCurso_ = true;
    finRun_ = false;
    e_ = entrada;
    v_ = Valores();
    Registros = ado::Recordset();
    llenando_ = false;
    soltado_ = false;
    sinNumero_.reset();
    dondeSinNumero_.clear();
    cuantosSinNumero_ = 0;

    // The card's box, with its line in ZKERR.LOG; memory refused to the
    // data layer's reads is told there too.
    const DB_Dll::FaltaDeMemoriaDeLaRutina faltaDeMemoria;
    vb::StepRunner run(trampa());
    preparaCarga();
    try {
        if (Prepara(run) && run.active()) {
            llenando_ = true;
            auto pagina = [&](int p) {
                run([&] {
                    if (vista_.seleccionaPagina)
                        vista_.seleccionaPagina(p);
                });
            };
            auto verCpte = [&](bool visible) {
                if (!run.active() || finRun_)
                    return;
                run([&] {
                    if (vista_.muestraVerCpte)
                        vista_.muestraVerCpte(visible);
                });
            };
            switch (e_.modo) {
            case ModoFichaStock:
                if (v_.CodigoArticulo.isEmpty()) {
                    // Without an article the statements of the card cannot be built.
                    avisa(QStringLiteral("Debe ingresar un artículo"));
                    break;
                }
                pagina(0);
                propios_ = kLista1 | kPanel;
                FichaStock(run);
                if (run.active() && !finRun_)
                    CargaPanelDepositos(run);
                if (run.active() && !finRun_)
                    run([&] {
                        if (vista_.panelAlPrincipio)
                            vista_.panelAlPrincipio();
                    });
                verCpte(true);
                break;
            case ModoNotasPedido:
            case ModoPresupuestos:
            case ModoOrdenesTrabajo:
            case ModoOrdenesProduccion:
                pagina(0);
                v_.TipoComprobante = e_.modo == ModoNotasPedido      ? QStringLiteral("NP")
                                     : e_.modo == ModoPresupuestos   ? QStringLiteral("PR")
                                     : e_.modo == ModoOrdenesTrabajo ? QStringLiteral("OT")
                                                                     : QStringLiteral("OP");
                propios_ = kLista1 | kPanel;
                // The page shows this article's vouchers: the warehouse panel
                // under them belonged to an earlier card.
                cargaPanel_.clear();
                ComprobantesArticulo(run);
                verCpte(e_.modo == ModoNotasPedido);
                break;
            case ModoSaldos:
                pagina(1);
                propios_ = kLista2;
                SaldosArticulos(run);
                verCpte(false);
                break;
            case ModoPerecederos:
            case ModoPerecederosVencidos:
                pagina(1);
                propios_ = kLista2;
                LotesPerecederos(run);
                verCpte(false);
                break;
            case ModoSaldosDeposito:
                pagina(1);
                propios_ = kLista2;
                SaldosPorDeposito(run);
                verCpte(false);
                break;
            case ModoSaldosDepositoValorizado:
                pagina(1);
                propios_ = kLista2;
                SaldosPorDepositoValorizado(run);
                verCpte(false);
                break;
            case ModoTalleColor:
                pagina(2);
                propios_ = kGrilla2;
                StockTalleColor(run);
                verCpte(false);
                break;
            case ModoTalle:
                pagina(2);
                propios_ = kGrilla2;
                StockTalle(run);
                verCpte(false);
                break;
            case ModoStockValorizado:
                pagina(1);
                propios_ = kLista2;
                StockValorizadoFecha(run);
                verCpte(false);
                break;
            default:
                // "Ordenes de Compra" (disabled on the form) or no mode: nothing to run.
                break;
            }
        }
    } catch (...) {
        // Nothing of a run ended by the program's end is shown.
        dejada_ = true;
        propios_ = 0;
        preparaCarga();
        Registros = ado::Recordset();
        enCurso_ = false;
        throw;
    }
    // End of the run: what the step filled is shown whole, or nothing of it
    // where the run was left; the recordset is released.
    llenando_ = false;
    confirma(run.ok());
    try {
        if (Registros.State() != ado::adStateClosed)
            Registros.Close();
    } catch (const vb::VbError&) {
    }
    Registros = ado::Recordset();
    enCurso_ = false;
    // The values the list was shown without, told once it is on screen.
    if (sinNumero_ && !dejada_)
        AvisaValoresSinNumero(*sinNumero_, e_.articulo.trimmed(), dondeSinNumero_, cuantosSinNumero_,
                              QStringLiteral("CmdBuscar_Click"));
    return true;
}

vb::StepRunner::Handler MotorConsulta::trampa()
{
    return [this](const vb::VbError& e) {
        // A value of the list that cannot be held as a number leaves its
        // cell, its balance and its totals without it; the rest of the list
        // goes on, and the places are told once the list is shown.
        if (llenando_ && EsValorSinNumero(e)) {
            if (!sinNumero_)
                sinNumero_ = e.info();
            const QString donde = dondeSinNumero();
            if (!donde.isEmpty() && !dondeSinNumero_.contains(donde)) {
                ++cuantosSinNumero_;
                if (dondeSinNumero_.size() < kLugaresSinNumero)
                    dondeSinNumero_ << donde;
            }
            return vb::StepIgnore;
        }
        // Memory refused while the card still shows the list this run
        // replaces: where both cannot be held, the old one goes (the card
        // shows no list until the new one comes whole) and the step is
        // tried again, once, before the refusal is told.
        if (EsFaltaDeMemoria(e) && !e.wasReported() && !soltado_) {
            soltado_ = true;
            if (sueltaLoMostrado())
                return vb::StepRetry;
        }
        // The card's box, with its line in ZKERR.LOG.
        return AvisaFallaDeFicha(e, QStringLiteral("CmdBuscar_Click"));
    };
}

bool MotorConsulta::sueltaLoMostrado()
{
    // Only what this run replaces: the lists of other pages stay.
    bool habia = false;
    for (const auto& [propio, lista] : {std::pair{kLista1, &lista1_}, std::pair{kLista2, &lista2_}}) {
        if (!(propios_ & propio))
            continue;
        habia = habia || lista->CantidadFilas() > 0;
        lista->SueltaFilas(true);
    }
    if (propios_ & kPanel && !panel_.isEmpty()) {
        habia = true;
        panel_ = QVector<FilaPanel>();
        if (vista_.panelCambiado)
            vista_.panelCambiado();
    }
    // Of the run's own lists, the room no row of theirs uses.
    carga1_.SueltaFilas(false);
    carga2_.SueltaFilas(false);
    return habia;
}

QString MotorConsulta::dondeSinNumero() const
{
    // The row being listed: its article where it is not the card's, and its
    // movement or voucher (type, number and date) where the row has them,
    // else its place in the read.
    const ado::Recordset* rs = modos::FilaEnCurso::Recordset();
    if (!rs)
        return QString();
    const auto campo = [rs](const char* nombre) -> QVariant {
        const int c = rs->columnIndex(QString::fromLatin1(nombre));
        if (c < 0)
            return QVariant();
        try {
            return (*rs)(c).Value();
        } catch (const vb::VbError&) {
            return QVariant();
        }
    };
    const auto texto = [&](const char* nombre) {
        const QVariant v = campo(nombre);
        return v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
    };
    QString donde;
    const QString articulo = texto("IdArticulo");
    if (!articulo.isEmpty() && articulo != e_.articulo.trimmed())
        donde = QStringLiteral("artículo ") + articulo + QStringLiteral(", ");
    const QString tc = texto("TC");
    const QString numero = texto("IdComprobante");
    if (!tc.isEmpty() || !numero.isEmpty()) {
        donde += (e_.modo == ModoFichaStock ? QStringLiteral("movimiento ") : QStringLiteral("comprobante ")) + tc
                 + QLatin1Char(' ') + numero;
        const QVariant fecha = campo("Fecha");
        if (fecha.typeId() == QMetaType::QDateTime || fecha.typeId() == QMetaType::QDate)
            donde += QStringLiteral(" del ") + fecha.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        return donde;
    }
    long fila = 0;
    try {
        fila = rs->AbsolutePosition();
    } catch (const vb::VbError&) {
    }
    return donde + QStringLiteral("fila ") + QString::number(fila > 0 ? fila : 0);
}

void MotorConsulta::preparaCarga()
{
    propios_ = 0;
    carga1_.PreparaCarga(lista1_);
    carga2_.PreparaCarga(lista2_);
    cargaPanel_ = panel_;
    cargaGrilla2_ = grilla2_;
    cargaModoLista2_ = modoLista2_;
}

void MotorConsulta::confirma(bool bien)
{
    // The lists take their rows first: the order of a sorted one is the last
    // work that may be refused, told in the run's box.
    vb::StepRunner fin(trampa());
    if (bien && propios_ & kLista1)
        fin([&] { lista1_.Adopta(carga1_); });
    if (bien && propios_ & kLista2)
        fin([&] { lista2_.Adopta(carga2_); });
    bien = bien && fin.ok();
    if (bien && propios_ != 0) {
        if (propios_ & kPanel) {
            panel_.swap(cargaPanel_);
            if (vista_.panelCambiado)
                vista_.panelCambiado();
        }
        if (propios_ & kGrilla2)
            std::swap(grilla2_, cargaGrilla2_);
        if (propios_ & kLista2)
            modoLista2_ = cargaModoLista2_;
        // The lists the step did not fill show their quantities as this
        // run's do.
        for (ListaResultado* lista : {&lista1_, &lista2_}) {
            lista->setOcultaImportes(v_.OcultaImportes);
            lista->setDecimalesCantidad(escala_);
        }
    }
    dejada_ = !bien;
    // What is left of the run's own results is emptied, its room kept.
    propios_ = 0;
    carga1_.LimpiaFilas();
    carga2_.LimpiaFilas();
    cargaPanel_.clear();
}

namespace {

// The modes whose result is the balances list (ListView2).
bool ListaDeSaldos(int modo)
{
    switch (modo) {
    case ModoSaldos:
    case ModoPerecederos:
    case ModoPerecederosVencidos:
    case ModoSaldosDeposito:
    case ModoSaldosDepositoValorizado:
    case ModoStockValorizado:
        return true;
    default:
        return false;
    }
}

} // namespace

void MotorConsulta::VaciaResultado(int modo)
{
    // The mode's page shows its emptied result (not the page of the mode
    // that ran last).
    if (vista_.seleccionaPagina && modo != ModoNinguno && modo != ModoOrdenesCompra)
        vista_.seleccionaPagina(ListaDeSaldos(modo) ? 1 : modo == ModoTalleColor || modo == ModoTalle ? 2 : 0);
    if (modo == ModoStockValorizado) {
        // Its list, with its columns and no row, as its refused run leaves it.
        ColumnasValorizado(lista2_);
        lista2_.Vuelca();
        modoLista2_ = modo;
        return;
    }
    if (ListaDeSaldos(modo)) {
        lista2_.LimpiaFilas();
        return;
    }
    switch (modo) {
    case ModoFichaStock:
    case ModoNotasPedido:
    case ModoPresupuestos:
    case ModoOrdenesTrabajo:
    case ModoOrdenesProduccion:
        lista1_.LimpiaFilas();
        panel_.clear();
        if (vista_.panelCambiado)
            vista_.panelCambiado();
        break;
    case ModoTalleColor:
    case ModoTalle:
        // The titles' row and one empty row, as the grid keeps at least
        // (the titles alone where no memory is left for that one).
        grilla2_.setFilas(grilla2_.FilasFijas());
        try {
            grilla2_.setFilas(grilla2_.FilasFijas() + 1);
        } catch (const vb::VbError&) {
        }
        break;
    default:
        break;
    }
}

bool MotorConsulta::Prepara(vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    // The exchange rates only serve the balances of all articles: that step
    // prepares them.
    run([&] {
        if (vista_.redimensiona)
            vista_.redimensiona();
    });
    run([&] {
        if (UsuarioOcultaImportes(gGlobal().gUsuarioLogeado))
            v_.OcultaImportes = true;
    });
    run([&] {
        // The lists leave out the amounts the user may not see and show
        // quantities with the configured decimals.
        const QString decimales = gGlobal().gCantidadDecimales.trimmed();
        escala_ = decimales.isEmpty() || !vb::IsNumeric(decimales) ? -1 : int(vb::Val(decimales));
        for (ListaResultado* lista : {&carga1_, &carga2_}) {
            lista->setOcultaImportes(v_.OcultaImportes);
            lista->setDecimalesCantidad(escala_);
        }
    });
    run([&] {
        v_.CodigoArticulo.clear();
        v_.FiltroArticulo.clear();
        const QString articulo = e_.articulo.trimmed();
        if (!articulo.isEmpty()) {
            v_.FiltroArticulo = QStringLiteral("   idArticulo = '") + ComillasSql(u.FormatoCodigo(articulo, 25))
                                + QStringLiteral("'");
            v_.CodigoArticulo = articulo;
        }
    });
    bool fechaValida = true;
    // The from-date of modes 0 to 5 is a condition of their statements; the
    // to-date of mode 13 is read by its step, once its (empty) list is up.
    const bool usaFecha = e_.modo >= ModoFichaStock && e_.modo <= ModoOrdenesProduccion;
    run([&] {
        v_.FiltroFecha.clear();
        if (usaFecha && !e_.fecha.trimmed().isEmpty()) {
            QDate fecha;
            if (!FechaCompleta(e_.fecha, fecha)) {
                fechaValida = false;
                return;
            }
            v_.FiltroFecha = QStringLiteral(" and fecha >= '") + FechaSql(fecha) + QStringLiteral("'");
        }
    });
    if (!fechaValida) {
        // A date that is not one would reach the statements as free text.
        avisa(QStringLiteral("La fecha ingresada es incorrecta"));
        return false;
    }
    run([&] {
        if (!e_.deposito.trimmed().isEmpty()) {
            v_.FiltroDeposito = QStringLiteral(" and IdDeposito = '") + ComillasSql(u.FormatoCodigo(e_.deposito, 4))
                                + QStringLiteral("'");
            v_.FiltroDepositoCpte = QStringLiteral(" and v_mv_cpte.IdDeposito = '")
                                    + ComillasSql(u.FormatoCodigo(e_.deposito, 4)) + QStringLiteral("'");
            v_.FiltroDepositoStock = QStringLiteral(" and Deposito = '") + ComillasSql(u.FormatoCodigo(e_.deposito, 4))
                                     + QStringLiteral("'");
            v_.CodigoDeposito = e_.deposito.trimmed();
        }
    });
    run([&] {
        v_.FiltroLote.clear();
        if (!e_.lote.trimmed().isEmpty())
            v_.FiltroLote = QStringLiteral(" and NroLote = '") + ComillasSql(u.FormatoCodigo(e_.lote, 25))
                            + QStringLiteral("' ");
    });
    run([&] {
        if (e_.modo != ModoTalleColor && e_.modo != ModoTalle) {
            if (vista_.vaciaRubro)
                vista_.vaciaRubro();
        } else {
            v_.CodigoRubro = e_.rubro.trimmed();
        }
    });
    return true;
}

void MotorConsulta::filaTerminada(ListaResultado& lista)
{
    ++v_.FilasLeidas;
    const long total = Registros.RecordCount();
    if (vista_.filaTerminada)
        vista_.filaTerminada(v_.FilasLeidas, total);
    if (total > 0 && v_.FilasLeidas % total == 0)
        lista.Vuelca();
}

// ---- mode 0: the movement card -------------------------------------------------

void MotorConsulta::FichaStock(vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    QString vista;
    QString clave;
    vb::Currency saldo;
    stockPanel_.clear();
    stockPanelListo_ = false;
    run([&] { vista = e_.hayTalles ? kVistaStockTalleColor : kVistaStock; });
    run([&] {
        carga1_.LimpiaFilas();
        carga1_.LimpiaColumnas();
    });
    run([&] {
        using D = ListaResultado::Dato;
        static const struct {
            const char* titulo;
            int letras;
            D dato = D::Texto;
        } columnas[] = {
            {"Fecha", 12, D::Fecha}, {"Cpte.", 6},     {"Número", 14},        {"Entradas", 12, D::Cantidad},
            {"Salidas", 12, D::Cantidad}, {"Saldo", 12, D::Cantidad}, {"UD", 10}, {"Importe", 12, D::Numero},
            {"Nro.Lote", 15},     {"Nro.Serie", 12},
            {"Cuenta Prov.", 15}, {"Nombre", 20},   {"UNegocio", 10},      {"Depósito", 10},    {"Motivo", 20},
            {"Dep.Orig/Dest", 15}, {"Cpte Origen", 15}, {"Bl/Pq", 10, D::Cantidad}, {"S", 4},   {"Talle", 20},
            {"Color", 20},
        };
        const int n = e_.hayTalles ? 21 : 18;
        for (int i = 0; i < n; ++i)
            carga1_.AgregaColumna(QString::fromUtf8(columnas[i].titulo), columnas[i].letras, Qt::AlignLeft,
                                  columnas[i].dato);
    });
    run([&] {
        saldo = vb::Currency();
        clave = u.FormatoCodigo(e_.articulo.trimmed(), 25);
    });
    // With a from-date, what lies before it comes in one statement grouped by
    // warehouse: the opening balance (every movement that is not cancelled)
    // and each warehouse's part of the panel (those whose ANULADO is 0).
    bool anteriorLeido = v_.FiltroFecha.isEmpty();
    if (!v_.FiltroFecha.isEmpty()) {
        run([&] {
            Abre(QStringLiteral("SELECT IDDEPOSITO, sum(cantidadud) as cantidad, SUM(CASE WHEN ANULADO = 0 THEN "
                                "CANTIDADUD END) AS STOCK, COUNT(CASE WHEN ANULADO = 0 THEN 1 END) AS MOVIMIENTOS FROM ")
                     + vista + QStringLiteral(" WHERE IDARTICULO = '") + ComillasSql(clave)
                     + QStringLiteral("' and (Anulado=0 or Anulado is null)")
                     + u.ReemplazaCadena(v_.FiltroFecha, QStringLiteral(">="), QStringLiteral("<")) + v_.FiltroDeposito
                     + v_.FiltroLote + QStringLiteral(" GROUP BY IDDEPOSITO"),
                 Registros);
        });
        run([&] {
            // The opening balance as one sum of the database gives it: whole
            // numbers exactly until a fraction comes.
            qint64 entero = 0;
            double real = 0;
            bool aproximado = false;
            stockPanel_.clear();
            for (bool hay = !Registros.Bof(); hay && !Registros.Eof(); Registros.MoveNext()) {
                const QVariant cantidad = Registros(QStringLiteral("cantidad")).Value();
                if (!cantidad.isNull()) {
                    if (cantidad.typeId() == QMetaType::LongLong || cantidad.typeId() == QMetaType::Int) {
                        if (qAddOverflow(entero, cantidad.toLongLong(), &entero))
                            aproximado = true;
                        real += cantidad.toDouble();
                    } else {
                        real += u.SinNuloNumero(cantidad);
                        aproximado = true;
                    }
                }
                if (u.SinNuloNumero(Registros(QStringLiteral("MOVIMIENTOS")).Value()) > 0)
                    sumaAlPanel(u.SinNuloTexto(Registros(QStringLiteral("IdDeposito")).Value()),
                                Registros(QStringLiteral("STOCK")).Value());
            }
            saldo = u.TextoAMoneda(u.SinNuloTexto(aproximado ? QVariant(real) : QVariant(entero)));
            anteriorLeido = true;
        });
        run([&] { gDB().CierraRecordset(Registros); });
    }
    run([&] {
        Abre(QStringLiteral("SELECT * FROM ") + vista + QStringLiteral(" ") + QStringLiteral("WHERE IDARTICULO = '")
                 + ComillasSql(clave) + QStringLiteral("' and (Anulado=0 or Anulado is null)") + v_.FiltroFecha
                 + v_.FiltroDeposito + v_.FiltroLote + QStringLiteral(" ORDER BY FECHA"),
             Registros);
    });
    run([&] {
        // The panel sums the same movements (those not cancelled): it takes
        // them from the card's rows instead of reading them again.
        if (anteriorLeido && Registros.State() == ado::adStateOpen) {
            sumaFilasAlPanel();
            stockPanelListo_ = true;
        }
    });
    bool vacio = false;
    run([&] { vacio = Registros.Bof(); });
    if (!run.active() || vacio)
        return;   // no movement: the list keeps its headers

    // The columns the rows read, found once; values taken where the result
    // keeps them, and what a value turns into (its text, its amount) worked
    // out once per distinct value. Supplier names, reasons and sizes repeat
    // from row to row: each distinct code is looked up once.
    using modos::CampoFila;
    CampoFila fFecha("fecha"), fTC("TC"), fComprobante("IdComprobante"), fCantidad("Cantidad"),
        fDestino("IDDEPOSITO_DESTINO"), fCantidadUD("cantidadud"), fUnidad("IdUnidad"), fUnidadBase("IdUnidadBase"),
        fPrecio("PrecioVenta"), fLote("NroLote"), fSerie("NROSERIE"), fCuenta("CuentaProveedor"),
        fNegocio("UNegocio"), fDeposito("IdDeposito"), fMotivo("idmotivostock"), fTcOrigen("Tc_Origen"),
        fOrigen("IDCOMPROBANTE_ORIGEN"), fBultos("Cant_BL"), fHijo("IdArticuloHijo");
    for (CampoFila* f : {&fFecha, &fTC, &fComprobante, &fCantidad, &fDestino, &fCantidadUD, &fUnidad, &fUnidadBase,
                         &fPrecio, &fLote, &fSerie, &fCuenta, &fNegocio, &fDeposito, &fMotivo, &fTcOrigen, &fOrigen,
                         &fBultos, &fHijo})
        f->Busca(Registros);
    modos::Memo proveedores, motivos;
    MemoTalleColor talles;
    struct TalleColorFila {
        bool partes = false;
        QString sexo, talle, color;
    };
    modos::MemoPorTexto<TalleColorFila> tallesFila;
    modos::MemoPorValor<QString> entradas, salidas, importes;
    modos::MemoPorValor<vb::Currency> unidades;
    const bool conDecimales = !gGlobal().gCantidadDecimales.isEmpty();
    // The configured decimals: a count written in digits is given as the
    // number it is (what the formatting reads it as), once for every row.
    QVariant decimales(gGlobal().gCantidadDecimales);
    {
        const QString& d = gGlobal().gCantidadDecimales;
        bool digitos = !d.isEmpty() && d.size() <= 6;
        for (const QChar ch : d)
            digitos = digitos && ch.unicode() >= '0' && ch.unicode() <= '9';
        if (digitos)
            decimales = QVariant(d.toInt());
    }
    const QString importeOculto = FmtMoneda(QStringLiteral("0"), 2, false, 0);
    auto cantidadUD = [&]() -> vb::Currency {
        ado::CellView v;
        if (fCantidadUD.Mira(Registros, v) && v.kind != ado::CellView::Text)
            return unidades(v, [&] { return u.TextoAMoneda(fCantidadUD.Texto(Registros).toString()); });
        return u.TextoAMoneda(fCantidadUD.Texto(Registros).toString());
    };
    ListaResultado::FilaArmada fila;
    QString texto;
    // A cell whose value is no number the program can hold names it (the
    // failure then goes on to the run's trap, which notes the row).
    const auto nombraSinNumero = [&](int i, const vb::VbError& e) {
        if (EsValorSinNumero(e))
            fila.Pone(i, e.description());
    };
    run([&] { carga1_.ReservaFilas(carga1_.CantidadFilas() + Registros.RecordCount()); });
    RecorreFilas(run, Registros, [&] {
        bool hayFila = false;
        fila.Empieza();
        run([&] {
            fila.Clave(Registros.AbsolutePosition(), u"A");
            fila.Pone(0, fFecha.Texto(Registros));
            hayFila = true;
        });
        run([&] {
            if (!hayFila)
                return;
            fila.Pone(1, fTC.Texto(Registros).trimmed());
            fila.Pone(2, fComprobante.Texto(Registros).trimmed());
        });
        double cantidad = 0;
        bool cantidadLeida = false;
        bool negativa = false;   // of a quantity not read: a negative infinity
        run([&] {
            cantidad = fCantidad.Numero(Registros);
            // A stored infinity is no quantity either: past the largest.
            if (!std::isfinite(cantidad)) {
                negativa = std::signbit(cantidad);
                cantidad = 0;
                throw vb::err::overflow();
            }
            cantidadLeida = true;
        });
        QStringView destino;
        run([&] { destino = fDestino.Texto(Registros).trimmed(); });
        if (!cantidadLeida) {
            // A quantity that is no number the program can hold (left out,
            // told by the trap) is named in its cell, never shown as 0: an
            // entry unless what is stored is a negative infinity.
            run([&] {
                if (!hayFila)
                    return;
                fila.Pone(negativa ? 4 : 3, run.lastError() ? run.lastError()->description()
                                                            : vb::err::overflow().description());
            });
        } else if (cantidad > 0) {
            run([&] {
                ado::CellView v;
                if (!hayFila)
                    return;
                try {
                    if (fCantidad.Mira(Registros, v) && v.kind != ado::CellView::Text)
                        fila.Pone(3, entradas(v, [&] {
                                      return Cantidades(fCantidad.Texto(Registros).toString()).trimmed();
                                  }));
                    else
                        fila.Pone(3, Cantidades(fCantidad.Texto(Registros).toString()).trimmed());
                } catch (const vb::VbError& e) {
                    nombraSinNumero(3, e);
                    throw;
                }
            });
            run([&] { saldo += cantidadUD(); });
            run([&] {
                if (hayFila && !destino.isEmpty())
                    fila.Pone(15, {u"Org. ", destino});
            });
        } else {
            run([&] {
                if (hayFila && !destino.isEmpty())
                    fila.Pone(15, {u"Dest. ", destino});
            });
            run([&] {
                if (!hayFila)
                    return;
                ado::CellView v;
                v.kind = ado::CellView::Double;
                v.d = std::fabs(cantidad);
                try {
                    fila.Pone(4, salidas(v, [&] { return Cantidades(vb::CStr(std::fabs(cantidad))); }));
                } catch (const vb::VbError& e) {
                    nombraSinNumero(4, e);
                    throw;
                }
            });
            run([&] {
                const vb::Currency c = cantidadUD();
                saldo -= c < vb::Currency() ? -c : c;
            });
        }
        run([&] {
            if (!hayFila)
                return;
            if (conDecimales)
                fila.Pone(5, FmtMonedaImporte(saldo, decimales, false, 0));
            else
                fila.Pone(5, saldo.toString());
        });
        run([&] {
            if (!hayFila)
                return;
            const QStringView unidad = fUnidad.Texto(Registros);
            if (fUnidadBase.Texto(Registros).compare(unidad, Qt::CaseInsensitive) != 0) {
                modos::CeldaDeNumero([&](const QString& t) { fila.Pone(6, {fUnidad.Texto(Registros), u" | ", t}); },
                                     [&] {
                                         const vb::Currency c = cantidadUD();
                                         return (c < vb::Currency() ? -c : c).toString();
                                     });
                fila.Negrita(6);
            } else {
                fila.Pone(6, unidad);
            }
        });
        run([&] {
            if (!hayFila)
                return;
            if (v_.OcultaImportes) {
                fila.Pone(7, importeOculto);
                return;
            }
            ado::CellView v;
            try {
                if (fPrecio.Mira(Registros, v) && v.kind != ado::CellView::Text)
                    fila.Pone(7,
                              importes(v, [&] { return FmtMoneda(fPrecio.Texto(Registros).toString(), 2, false, 0); }));
                else
                    fila.Pone(7, FmtMoneda(fPrecio.Texto(Registros).toString(), 2, false, 0));
            } catch (const vb::VbError& e) {
                nombraSinNumero(7, e);
                throw;
            }
        });
        // The supplier's code, read once for its cell and its name.
        QStringView cuenta;
        bool cuentaLeida = false;
        run([&] {
            if (!hayFila)
                return;
            fila.Pone(8, fLote.Texto(Registros));
            fila.Pone(9, fSerie.Texto(Registros));
            cuenta = fCuenta.Texto(Registros);
            cuentaLeida = true;
            fila.Pone(10, cuenta);
        });
        run([&] {
            if (!cuentaLeida)
                cuenta = fCuenta.Texto(Registros);
            texto = proveedores(cuenta, [&] {
                return gDB().DatosTabla(QStringLiteral("ma_cuentas"), cuenta.toString(), QStringLiteral("Descripcion"),
                                        QStringLiteral("Codigo"), 8, QString(), true, false);
            });
            if (hayFila)
                fila.Pone(11, texto);
        });
        run([&] {
            if (!hayFila)
                return;
            fila.Pone(12, fNegocio.Texto(Registros).trimmed());
            fila.Pone(13, fDeposito.Texto(Registros).trimmed());
        });
        run([&] {
            const QStringView motivo = fMotivo.Texto(Registros);
            texto = motivos(motivo, [&] {
                return gDB().DatosTabla(QStringLiteral("v_ta_motivostock"), motivo.toString(), QStringLiteral("Descripcion"),
                                        QStringLiteral("IdMotivoStock"), 8, QString(), true, false);
            });
            if (hayFila)
                fila.Pone(14, {motivo.trimmed(), u" ", texto});
        });
        run([&] {
            if (hayFila)
                fila.Pone(16, {fTcOrigen.Texto(Registros).trimmed(), u" ", fOrigen.Texto(Registros).trimmed()});
        });
        run([&] {
            if (hayFila)
                fila.Pone(17, fBultos.Texto(Registros));
        });
        if (e_.hayTalles) {
            run([&] {
                const QStringView hijo = fHijo.Texto(Registros).trimmed();
                const TalleColorFila* t = tallesFila.busca(hijo);
                if (!t) {
                    TalleColorFila nueva;
                    nueva.partes = CodigosTalleColor(hijo.toString(), nueva.sexo, nueva.talle, nueva.color, &talles);
                    t = &tallesFila.guarda(hijo, std::move(nueva));
                }
                if (!hayFila)
                    return;
                if (t->partes) {
                    fila.Pone(18, t->sexo);
                    fila.Pone(19, t->talle);
                    fila.Pone(20, t->color);
                } else {
                    fila.Pone(18, QStringView());
                }
            });
        }
        // The row goes in as far as it was filled, also when the run is left.
        if (hayFila)
            modos::AgregaFilaArmada(run, carga1_, fila);
        run([&] { filaTerminada(carga1_); });
    });
    run([&] { gDB().CierraRecordset(Registros); });
}

void MotorConsulta::sumaAlPanel(const QString& deposito, const QVariant& cantidad)
{
    StockDeposito* d = nullptr;
    for (StockDeposito& e : stockPanel_)
        if (e.codigo == deposito) {
            d = &e;
            break;
        }
    if (!d) {
        stockPanel_.append(StockDeposito{deposito});
        d = &stockPanel_.last();
    }
    if (cantidad.isNull())
        return;
    if (cantidad.typeId() == QMetaType::LongLong || cantidad.typeId() == QMetaType::Int) {
        const qint64 n = cantidad.toLongLong();
        if (qAddOverflow(d->entero, n, &d->entero))
            d->aproximado = true;
        d->real += double(n);
    } else {
        d->real += gUtiles().SinNuloNumero(cantidad);
        d->aproximado = true;
    }
}

void MotorConsulta::sumaFilasAlPanel()
{
    // One pass over the card's rows (their values where the result keeps
    // them), then back to the first.
    modos::CampoFila fDeposito("IdDeposito"), fAnulado("Anulado"), fCantidadUD("cantidadud");
    fDeposito.Busca(Registros);
    fAnulado.Busca(Registros);
    fCantidadUD.Busca(Registros);
    StockDeposito* ultimo = nullptr;
    for (bool hay = !Registros.Bof(); hay && !Registros.Eof(); Registros.MoveNext()) {
        // ANULADO = 0: a Null is no 0.
        ado::CellView a;
        if (fAnulado.Mira(Registros, a)) {
            if (a.kind == ado::CellView::Null || ((a.kind == ado::CellView::Int || a.kind == ado::CellView::Bool) && a.i != 0)
                || (a.kind == ado::CellView::Double && a.d != 0))
                continue;
            if (a.kind != ado::CellView::Int && a.kind != ado::CellView::Bool && a.kind != ado::CellView::Double
                && gUtiles().SinNuloNumero(fAnulado.Valor(Registros)) != 0)
                continue;
        } else {
            const QVariant v = fAnulado.Valor(Registros);
            if (v.isNull() || gUtiles().SinNuloNumero(v) != 0)
                continue;
        }
        const QStringView deposito = fDeposito.Texto(Registros);
        if (!ultimo || QStringView(ultimo->codigo) != deposito) {
            ultimo = nullptr;
            for (StockDeposito& e : stockPanel_)
                if (QStringView(e.codigo) == deposito) {
                    ultimo = &e;
                    break;
                }
            if (!ultimo) {
                stockPanel_.append(StockDeposito{deposito.toString()});
                ultimo = &stockPanel_.last();
            }
        }
        ado::CellView c;
        if (fCantidadUD.Mira(Registros, c) && (c.kind == ado::CellView::Int || c.kind == ado::CellView::Double
                                               || c.kind == ado::CellView::Null)) {
            if (c.kind == ado::CellView::Int) {
                if (qAddOverflow(ultimo->entero, c.i, &ultimo->entero))
                    ultimo->aproximado = true;
                ultimo->real += double(c.i);
            } else if (c.kind == ado::CellView::Double) {
                ultimo->real += c.d;
                ultimo->aproximado = true;
            }
        } else {
            const QString codigo = ultimo->codigo;
            sumaAlPanel(codigo, fCantidadUD.Valor(Registros));
            ultimo = nullptr;
        }
    }
    if (!Registros.Bof() || !Registros.Eof())
        Registros.MoveFirst();
}

// ---- mode 0: the per-warehouse balances panel -----------------------------------

void MotorConsulta::pintaFila(int r, qint32 color)
{
    if (r >= 0 && r < cargaPanel_.size())
        cargaPanel_[r].fondo = color;
}

QString MotorConsulta::unidadArticulo()
{
    return gDB()
        .DatosTabla(QStringLiteral("V_MA_ARTICULOS"), gUtiles().FormatoCodigo(e_.articulo.trimmed(), 25),
                    QStringLiteral("IDUNIDAD"), QStringLiteral("IDARTICULO"), 8, QString(), true, false)
        .toString();
}

void MotorConsulta::CargaPanelDepositos(vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    QString vista;
    // The article's unit is the same for every row: read once per fill.
    bool unidadLeida = false;
    QString unidad;
    auto laUnidad = [&] {
        if (!unidadLeida) {
            unidad = unidadArticulo();
            unidadLeida = true;
        }
        return unidad;
    };
    auto avisaPanel = [&] {
        if (vista_.panelCambiado)
            vista_.panelCambiado();
    };
    run([&] { vista = e_.hayTalles ? kVistaStockTalleColor : kVistaStock; });
    run([&] {
        cargaPanel_.clear();
        cargaPanel_.resize(1);
        avisaPanel();
    });
    if (stockPanelListo_) {
        // The stock the movement card worked out, by warehouse in the order
        // of the codes' collation.
        QVector<StockDeposito> depositos;
        run([&] {
            depositos = stockPanel_;
            // Codes that the collation takes for one are one warehouse.
            for (int i = 0; i < depositos.size(); ++i)
                for (int j = int(depositos.size()) - 1; j > i; --j)
                    if (ado::tsql::compareCollated(depositos[i].codigo, depositos[j].codigo) == 0) {
                        StockDeposito& d = depositos[i];
                        const StockDeposito& o = depositos[j];
                        if (qAddOverflow(d.entero, o.entero, &d.entero))
                            d.aproximado = true;
                        d.real += o.real;
                        d.aproximado = d.aproximado || o.aproximado;
                        depositos.removeAt(j);
                    }
            std::stable_sort(depositos.begin(), depositos.end(), [](const StockDeposito& a, const StockDeposito& b) {
                return ado::tsql::compareCollated(a.codigo, b.codigo) < 0;
            });
        });
        for (const StockDeposito& d : std::as_const(depositos)) {
            if (!run.active())
                break;
            const int r = int(cargaPanel_.size()) - 1;
            run([&] {
                cargaPanel_[r].celdas[0] = QStringLiteral("DEPOSITO");
                cargaPanel_[r].celdas[1] = d.codigo.trimmed();
                cargaPanel_[r].celdas[2] = QStringLiteral("SALDO");
            });
            run([&] {
                const QVariant stock = d.aproximado ? QVariant(d.real) : QVariant(d.entero);
                cargaPanel_[r].celdas[3] = FmtMoneda(u.SinNuloTexto(stock).trimmed(), -1, false, 0);
            });
            run([&] { cargaPanel_[r].celdas[4] = laUnidad(); });
            run([&] { pintaFila(r, kColorAmarillo); });
            run([&] { cargaPanel_.resize(cargaPanel_.size() + 1); });
        }
        if (!depositos.isEmpty())
            run([&] {
                cargaPanel_.resize(cargaPanel_.size() - 1);
                avisaPanel();
            });
    } else {
        run([&] {
            Abre(QStringLiteral("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM ") + vista + QStringLiteral(" ")
                     + QStringLiteral("WHERE ") + v_.FiltroArticulo + QStringLiteral(" and ")
                     + QStringLiteral(" ANULADO = 0 ") + v_.FiltroDeposito + v_.FiltroLote
                     + QStringLiteral("  GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO"),
                 Registros);
        });
        bool hayFilas = false;
        run([&] { hayFilas = !Registros.Bof(); });
        if (hayFilas) {
            while (run.active()) {
                bool fin = true;
                run([&] { fin = Registros.Eof(); });
                if (fin || !run.active())
                    break;
                const int r = int(cargaPanel_.size()) - 1;
                run([&] {
                    cargaPanel_[r].celdas[0] = QStringLiteral("DEPOSITO");
                    cargaPanel_[r].celdas[1] = Texto(Registros, "IdDeposito").trimmed();
                    cargaPanel_[r].celdas[2] = QStringLiteral("SALDO");
                });
                run([&] { cargaPanel_[r].celdas[3] = FmtMoneda(Texto(Registros, "Stock").trimmed(), -1, false, 0); });
                run([&] { cargaPanel_[r].celdas[4] = laUnidad(); });
                run([&] { pintaFila(r, kColorAmarillo); });
                run([&] {
                    cargaPanel_.resize(cargaPanel_.size() + 1);
                    Registros.MoveNext();
                });
            }
            run([&] {
                cargaPanel_.resize(cargaPanel_.size() - 1);
                avisaPanel();
            });
        }
    }
    if (e_.esProveedorCompartido)
        AgregaDepositoEspecial(run);
    run([&] {
        Abre(QStringLiteral("SELECT SUM(PENDIENTE) AS STOCK FROM VT_V_MV_Insumos_RepartoPendiente ")
                 + QStringLiteral("WHERE ") + v_.FiltroArticulo.trimmed()
                 + QStringLiteral(" and ( TC <> 'CB' and TC <> 'CBCT' and TC <> 'CBFP' and TC <> 'NC' and TC <> "
                                  "'NCFP')    GROUP BY IDARTICULO "),
             Registros);
    });
    bool reparto = false;
    run([&] { reparto = !Registros.Bof(); });
    if (reparto) {
        run([&] {
            cargaPanel_.resize(cargaPanel_.size() + 1);
            FilaPanel& f = cargaPanel_.last();
            f.celdas[0] = QStringLiteral("REPARTO");
            f.celdas[5] = QStringLiteral("PENDIENTE");
            f.celdas[6] = FmtMoneda(Texto(Registros, "Stock").trimmed(), -1, false, 0);
        });
        run([&] { cargaPanel_.last().celdas[4] = laUnidad(); });
        run([&] {
            pintaFila(int(cargaPanel_.size()) - 1, kColorAmarillo);
            avisaPanel();
        });
    }
    (void)u;
}

void MotorConsulta::AgregaDepositoEspecial(vb::StepRunner& run)
{
    int r = -1;
    QString deposito;
    QString articulo;
    vb::Currency stock, reservado;
    run([&] {
        cargaPanel_.resize(cargaPanel_.size() + 1);
        r = int(cargaPanel_.size()) - 1;
        pintaFila(r, kColorVerde);
    });
    run([&] { deposito = Cfg(QStringLiteral("Toma_stockDepositoEspecial"), nullptr, QStringLiteral("DATOS")); });
    run([&] {
        articulo = e_.articulo;
        StockDepositoEspecial(articulo, deposito, stock, reservado);
    });
    run([&] {
        if (r < 0)
            return;
        FilaPanel& f = cargaPanel_[r];
        f.celdas[0] = QStringLiteral("DEPOSITO");
        f.celdas[1] = deposito;
        f.celdas[2] = QStringLiteral("SALDO");
        f.celdas[3] = stock.toString();
        f.celdas[5] = QStringLiteral("PENDIENTE");
        f.celdas[6] = reservado.toString();
    });
    run([&] {
        if (r >= 0)
            cargaPanel_[r].celdas[4] = unidadArticulo();
        if (vista_.panelCambiado)
            vista_.panelCambiado();
    });
}

void MotorConsulta::StockDepositoEspecial(QString& articulo, QString& deposito, vb::Currency& stock,
                                          vb::Currency& reservado)
{
    const ClsUtiles& u = gUtiles();
    articulo = u.FormatoCodigo(articulo, 25);
    deposito = u.FormatoCodigo(deposito, 4);
    stock = vb::Currency();
    reservado = vb::Currency();
    // The group company's database: its name is also its login and its
    // password, as the suite's group servers are set up. The private object
    // keeps them to itself; they are never shown or written anywhere.
    DB_Dll grupo;
    AbreConCampos(grupo, CamposBaseGrupo());
    ado::Recordset rs;
    const QString art = ComillasSql(articulo);
    const QString dep = ComillasSql(deposito);
    if (!grupo.AbrirRecordset(QStringLiteral("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM V_MV_STOCK ")
                                 + QStringLiteral("WHERE IDARTICULO='") + art + QStringLiteral("' and IdDeposito='") + dep
                                 + QStringLiteral("' AND ANULADO = 0 GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(grupo);
    if (!rs.Bof())
        stock = u.TextoAMoneda(FmtMoneda(u.SinNuloTexto(rs(QStringLiteral("Stock")).Value()), -1, false, 0));
    grupo.CierraRecordset(rs);
    const QString cantidad = grupo
                                 .DatosTabla(QStringLiteral("stk_reservas"), articulo, QStringLiteral("Cantidad"),
                                             QStringLiteral("idarticulo"), 8,
                                             QStringLiteral("IDARTICULO='") + art + QStringLiteral("' AND IDDEPOSITO='")
                                                 + dep + QStringLiteral("'"),
                                             true, false)
                                 .toString();
    reservado = u.TextoAMoneda(FmtMoneda(u.TextoAMoneda(cantidad).toString(), -1, false, 0));
}

// ---- the other modes -----------------------------------------------------------
// Their steps are in the Modo*.cpp files (ModosConsulta.h).

template <class Paso>
void MotorConsulta::corre(Paso paso, vb::StepRunner& run)
{
    ContextoModo c{e_.modo, e_, v_, Registros, carga1_, carga2_, cargaGrilla2_};
    c.simplificado = e_.simplificado;
    c.CargaCancelada = cargaCancelada_;
    c.filaTerminada = [this](ListaResultado& lista) { filaTerminada(lista); };
    c.progresoCompleto = [this] {
        if (vista_.progresoCompleto)
            vista_.progresoCompleto();
    };
    if (ListaDeSaldos(e_.modo) && (!e_.deposito.trimmed().isEmpty() || e_.modo != ModoStockValorizado))
        cargaModoLista2_ = e_.modo;
    paso(c, run);
    if (c.finRun)
        finRun_ = true;
}

void MotorConsulta::ComprobantesArticulo(vb::StepRunner& run) { corre(::ComprobantesArticulo, run); }
void MotorConsulta::SaldosArticulos(vb::StepRunner& run) { corre(::SaldosArticulos, run); }
void MotorConsulta::LotesPerecederos(vb::StepRunner& run) { corre(::LotesPerecederos, run); }
void MotorConsulta::SaldosPorDeposito(vb::StepRunner& run) { corre(::SaldosPorDeposito, run); }
void MotorConsulta::SaldosPorDepositoValorizado(vb::StepRunner& run) { corre(::SaldosPorDepositoValorizado, run); }
void MotorConsulta::StockTalleColor(vb::StepRunner& run) { corre(::StockTalleColor, run); }
void MotorConsulta::StockTalle(vb::StepRunner& run) { corre(::StockTalle, run); }
void MotorConsulta::StockValorizadoFecha(vb::StepRunner& run) { corre(::StockValorizadoFecha, run); }
