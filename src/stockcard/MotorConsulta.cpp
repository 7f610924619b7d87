#include "stockcard/MotorConsulta.h"

#include <QDate>
#include <cmath>

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionString.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "startup/config/Config.h"
#include "stockcard/Comillas.h"
#include "grid/BaseGrupo.h"
#include "stockcard/FechaSql.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"
#include "stockcard/ProcedimientosMotor.h"
#include "stockcard/TalleColor.h"

namespace {

const QString kVistaStock = QStringLiteral("V_MV_STOCK");
const QString kVistaStockTalleColor = QStringLiteral("VT_V_MV_STOCK_CodigoPadre_TalleColor");

using modos::Abre;
using modos::RecorreFilas;
using modos::Texto;

// A value of a field as the runtime turns a number into text ("" for Null).
QString Numero(const ado::Recordset& rs, const char* campo)
{
    return Texto(rs, campo);
}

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

    vb::StepRunner run([](const vb::VbError& e) { return gUtiles().AvisaError(e); });
    try {
        if (Prepara(run) && run.active()) {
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
                // The page shows this article's vouchers: the warehouse panel
                // under them belonged to an earlier card.
                panel_.clear();
                ComprobantesArticulo(run);
                verCpte(e_.modo == ModoNotasPedido);
                break;
            case ModoSaldos:
                pagina(1);
                SaldosArticulos(run);
                verCpte(false);
                break;
            case ModoPerecederos:
            case ModoPerecederosVencidos:
                pagina(1);
                LotesPerecederos(run);
                verCpte(false);
                break;
            case ModoSaldosDeposito:
                pagina(1);
                SaldosPorDeposito(run);
                verCpte(false);
                break;
            case ModoSaldosDepositoValorizado:
                pagina(1);
                SaldosPorDepositoValorizado(run);
                verCpte(false);
                break;
            case ModoTalleColor:
                pagina(2);
                StockTalleColor(run);
                verCpte(false);
                break;
            case ModoTalle:
                pagina(2);
                StockTalle(run);
                verCpte(false);
                break;
            case ModoStockValorizado:
                pagina(1);
                StockValorizadoFecha(run);
                verCpte(false);
                break;
            default:
                // "Ordenes de Compra" (disabled on the form) or no mode: nothing to run.
                break;
            }
        }
    } catch (...) {
        lista1_.Vuelca();
        lista2_.Vuelca();
        Registros = ado::Recordset();
        enCurso_ = false;
        throw;
    }
    // End of the run: what was listed is shown; the recordset is released.
    lista1_.Vuelca();
    lista2_.Vuelca();
    try {
        if (Registros.State() != ado::adStateClosed)
            Registros.Close();
    } catch (const vb::VbError&) {
    }
    Registros = ado::Recordset();
    enCurso_ = false;
    return true;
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
        const int escala = decimales.isEmpty() || !vb::IsNumeric(decimales) ? -1 : int(vb::Val(decimales));
        for (ListaResultado* lista : {&lista1_, &lista2_}) {
            lista->setOcultaImportes(v_.OcultaImportes);
            lista->setDecimalesCantidad(escala);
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
    // Only the modes that show the date field read it (the from-date of
    // modes 0 to 5, the to-date of mode 13).
    const bool usaFecha = (e_.modo >= ModoFichaStock && e_.modo <= ModoOrdenesProduccion) || e_.modo == ModoStockValorizado;
    run([&] {
        v_.FiltroFecha.clear();
        if (usaFecha && !e_.fecha.trimmed().isEmpty()) {
            QDate fecha;
            if (!FechaTexto(e_.fecha, fecha)) {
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
    run([&] { vista = e_.hayTalles ? kVistaStockTalleColor : kVistaStock; });
    run([&] {
        lista1_.LimpiaFilas();
        lista1_.LimpiaColumnas();
    });
    run([&] {
        using D = ListaResultado::Dato;
        static const struct {
            const char* titulo;
            int letras;
            D dato = D::Texto;
        } columnas[] = {
            {"Fecha", 12},        {"Cpte.", 6},     {"Número", 14},        {"Entradas", 12, D::Cantidad},
            {"Salidas", 12, D::Cantidad}, {"Saldo", 12, D::Cantidad}, {"UD", 10}, {"Importe", 12, D::Numero},
            {"Nro.Lote", 15},     {"Nro.Serie", 12},
            {"Cuenta Prov.", 15}, {"Nombre", 20},   {"UNegocio", 10},      {"Depósito", 10},    {"Motivo", 20},
            {"Dep.Orig/Dest", 15}, {"Cpte Origen", 15}, {"Bl/Pq", 10, D::Cantidad}, {"S", 4},   {"Talle", 20},
            {"Color", 20},
        };
        const int n = e_.hayTalles ? 21 : 18;
        for (int i = 0; i < n; ++i)
            lista1_.AgregaColumna(QString::fromUtf8(columnas[i].titulo), columnas[i].letras, Qt::AlignLeft,
                                  columnas[i].dato);
    });
    run([&] {
        saldo = vb::Currency();
        clave = u.FormatoCodigo(e_.articulo.trimmed(), 25);
    });
    if (!v_.FiltroFecha.isEmpty()) {
        run([&] {
            Abre(QStringLiteral("SELECT sum(cantidadud) as cantidad FROM ") + vista
                     + QStringLiteral(" WHERE IDARTICULO = '") + ComillasSql(clave)
                     + QStringLiteral("' and (Anulado=0 or Anulado is null)")
                     + u.ReemplazaCadena(v_.FiltroFecha, QStringLiteral(">="), QStringLiteral("<")) + v_.FiltroDeposito
                     + v_.FiltroLote,
                 Registros);
        });
        run([&] {
            if (!Registros.Bof())
                saldo = u.TextoAMoneda(u.SinNulo(Registros(QStringLiteral("cantidad"))));
        });
        run([&] { gDB().CierraRecordset(Registros); });
    }
    run([&] {
        Abre(QStringLiteral("SELECT * FROM ") + vista + QStringLiteral(" ") + QStringLiteral("WHERE IDARTICULO = '")
                 + ComillasSql(clave) + QStringLiteral("' and (Anulado=0 or Anulado is null)") + v_.FiltroFecha
                 + v_.FiltroDeposito + v_.FiltroLote + QStringLiteral(" ORDER BY FECHA"),
             Registros);
    });
    bool vacio = false;
    run([&] { vacio = Registros.Bof(); });
    if (!run.active() || vacio)
        return;   // no movement: the list keeps its headers
    // Supplier names, reasons and sizes repeat from row to row.
    modos::Memo proveedores, motivos;
    MemoTalleColor talles;
    RecorreFilas(run, Registros, [&] {
        ListaResultado::Fila* fila = nullptr;
        auto sub = [&](int i, const QString& texto) {
            if (fila)
                ListaResultado::SubItem(*fila, i, texto);
        };
        run([&] {
            const long pos = Registros.AbsolutePosition();
            fila = &lista1_.AgregaFila(QString::number(pos) + QStringLiteral("A"),
                                       vb::CStr(u.SinNulo(Registros(QStringLiteral("fecha")))));
        });
        run([&] {
            sub(1, Texto(Registros, "TC").trimmed());
            sub(2, Texto(Registros, "IdComprobante").trimmed());
        });
        double cantidad = 0;
        run([&] { cantidad = u.SinNuloNumero(Registros(QStringLiteral("Cantidad")).Value()); });
        QString destino;
        run([&] { destino = Texto(Registros, "IDDEPOSITO_DESTINO").trimmed(); });
        if (cantidad > 0) {
            run([&] { sub(3, Cantidades(Numero(Registros, "Cantidad")).trimmed()); });
            run([&] { saldo += u.TextoAMoneda(Numero(Registros, "cantidadud")); });
            run([&] {
                if (!destino.isEmpty())
                    sub(15, QStringLiteral("Org. ") + destino);
            });
        } else {
            run([&] {
                if (!destino.isEmpty())
                    sub(15, QStringLiteral("Dest. ") + destino);
            });
            run([&] { sub(4, Cantidades(vb::CStr(std::fabs(cantidad)))); });
            run([&] {
                vb::Currency c = u.TextoAMoneda(Numero(Registros, "cantidadud"));
                saldo -= c < vb::Currency() ? -c : c;
            });
        }
        run([&] { sub(5, Cantidades(saldo.toString())); });
        run([&] {
            const QString unidad = Texto(Registros, "IdUnidad");
            if (QString::compare(Texto(Registros, "IdUnidadBase"), unidad, Qt::CaseInsensitive) != 0) {
                vb::Currency c = u.TextoAMoneda(Numero(Registros, "cantidadud"));
                sub(6, unidad + QStringLiteral(" | ") + (c < vb::Currency() ? -c : c).toString());
                if (fila)
                    ListaResultado::Negrita(*fila, 6);
            } else {
                sub(6, unidad);
            }
        });
        run([&] {
            sub(7, FmtMoneda(v_.OcultaImportes ? QStringLiteral("0") : Numero(Registros, "PrecioVenta"), 2, false, 0));
        });
        run([&] {
            sub(8, Texto(Registros, "NroLote"));
            sub(9, Texto(Registros, "NROSERIE"));
            sub(10, Texto(Registros, "CuentaProveedor"));
        });
        run([&] {
            const QString cuenta = Texto(Registros, "CuentaProveedor");
            sub(11, proveedores(cuenta, [&] {
                return gDB().DatosTabla(QStringLiteral("ma_cuentas"), cuenta, QStringLiteral("Descripcion"),
                                        QStringLiteral("Codigo"), 8, QString(), true, false);
            }));
        });
        run([&] {
            sub(12, Texto(Registros, "UNegocio").trimmed());
            sub(13, Texto(Registros, "IdDeposito").trimmed());
        });
        run([&] {
            const QString motivo = Texto(Registros, "idmotivostock");
            sub(14, motivo.trimmed() + QStringLiteral(" ") + motivos(motivo, [&] {
                        return gDB().DatosTabla(QStringLiteral("v_ta_motivostock"), motivo,
                                                QStringLiteral("Descripcion"), QStringLiteral("IdMotivoStock"), 8,
                                                QString(), true, false);
                    }));
        });
        run([&] {
            sub(16, Texto(Registros, "Tc_Origen").trimmed() + QStringLiteral(" ")
                        + Texto(Registros, "IDCOMPROBANTE_ORIGEN").trimmed());
        });
        run([&] { sub(17, Numero(Registros, "Cant_BL")); });
        if (e_.hayTalles) {
            run([&] {
                QString sexo, talle, color;
                if (CodigosTalleColor(Texto(Registros, "IdArticuloHijo").trimmed(), sexo, talle, color, &talles)) {
                    sub(18, sexo);
                    sub(19, talle);
                    sub(20, color);
                } else {
                    sub(18, QString());
                }
            });
        }
        run([&] { filaTerminada(lista1_); });
    });
    run([&] { gDB().CierraRecordset(Registros); });
}

// ---- mode 0: the per-warehouse balances panel -----------------------------------

void MotorConsulta::pintaFila(int r, qint32 color)
{
    if (r >= 0 && r < panel_.size())
        panel_[r].fondo = color;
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
        panel_.clear();
        panel_.resize(1);
        avisaPanel();
    });
    run([&] {
        Abre(QStringLiteral("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM ") + vista + QStringLiteral(" ")
                 + QStringLiteral("WHERE ") + v_.FiltroArticulo + QStringLiteral(" and ") + QStringLiteral(" ANULADO = 0 ")
                 + v_.FiltroDeposito + v_.FiltroLote + QStringLiteral("  GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO"),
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
            const int r = int(panel_.size()) - 1;
            run([&] {
                panel_[r].celdas[0] = QStringLiteral("DEPOSITO");
                panel_[r].celdas[1] = Texto(Registros, "IdDeposito").trimmed();
                panel_[r].celdas[2] = QStringLiteral("SALDO");
            });
            run([&] { panel_[r].celdas[3] = FmtMoneda(Texto(Registros, "Stock").trimmed(), -1, false, 0); });
            run([&] { panel_[r].celdas[4] = laUnidad(); });
            run([&] { pintaFila(r, kColorAmarillo); });
            run([&] {
                panel_.resize(panel_.size() + 1);
                Registros.MoveNext();
            });
        }
        run([&] {
            panel_.resize(panel_.size() - 1);
            avisaPanel();
        });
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
            panel_.resize(panel_.size() + 1);
            FilaPanel& f = panel_.last();
            f.celdas[0] = QStringLiteral("REPARTO");
            f.celdas[5] = QStringLiteral("PENDIENTE");
            f.celdas[6] = FmtMoneda(Texto(Registros, "Stock").trimmed(), -1, false, 0);
        });
        run([&] { panel_.last().celdas[4] = laUnidad(); });
        run([&] {
            pintaFila(int(panel_.size()) - 1, kColorAmarillo);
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
        panel_.resize(panel_.size() + 1);
        r = int(panel_.size()) - 1;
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
        FilaPanel& f = panel_[r];
        f.celdas[0] = QStringLiteral("DEPOSITO");
        f.celdas[1] = deposito;
        f.celdas[2] = QStringLiteral("SALDO");
        f.celdas[3] = stock.toString();
        f.celdas[5] = QStringLiteral("PENDIENTE");
        f.celdas[6] = reservado.toString();
    });
    run([&] {
        if (r >= 0)
            panel_[r].celdas[4] = unidadArticulo();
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
    ContextoModo c{e_.modo, e_, v_, Registros, lista1_, lista2_, grilla2_};
    c.simplificado = e_.simplificado;
    c.CargaCancelada = cargaCancelada_;
    c.filaTerminada = [this](ListaResultado& lista) { filaTerminada(lista); };
    c.progresoCompleto = [this] {
        if (vista_.progresoCompleto)
            vista_.progresoCompleto();
    };
    switch (e_.modo) {
    case ModoSaldos:
    case ModoPerecederos:
    case ModoPerecederosVencidos:
    case ModoSaldosDeposito:
    case ModoSaldosDepositoValorizado:
    case ModoStockValorizado:
        if (!e_.deposito.trimmed().isEmpty() || e_.modo != ModoStockValorizado)
            modoLista2_ = e_.modo;
        break;
    default:
        break;
    }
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
