// The stock card's query engine: one run per "F9 &Ejecutar".
//
// A run prepares its values from the texts of the input fields (exchange
// rates, the hide-amounts flag, codes in their stored form and ready-made SQL
// conditions), shows the result page of the chosen mode and runs that mode's
// step, which reads the stock views through the shared data-access object and
// fills a result list. One error trap covers the whole run: the answer 4
// repeats the failing statement, 5 goes on with the next one, anything else
// ends the run. A result is shown whole or not at all: the step fills lists,
// a panel and a grid of the run's own, which the card's take in one piece
// when the run ends (confirma); a run its trap left shows nothing of its
// work, and the card is as it was before F9.
//
// The engine holds no widget: it fills its lists (table models) and its
// per-warehouse panel rows, and tells the window what to show through the
// Vista callbacks.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "platform/ado/Ado.h"
#include "platform/vb/Currency.h"
#include "platform/vb/StepRunner.h"
#include "stockcard/GrillaResultado.h"
#include "stockcard/ListaResultado.h"

// The report modes (the Index of the option button).
enum ModoConsulta : int {
    ModoNinguno = -1,
    ModoFichaStock = 0,
    ModoNotasPedido = 1,
    ModoPresupuestos = 2,
    ModoOrdenesTrabajo = 3,
    ModoOrdenesCompra = 4,
    ModoOrdenesProduccion = 5,
    ModoSaldos = 6,
    ModoPerecederos = 7,
    ModoPerecederosVencidos = 8,
    ModoSaldosDeposito = 9,
    ModoSaldosDepositoValorizado = 10,
    ModoTalleColor = 11,
    ModoTalle = 12,
    ModoStockValorizado = 13,
};

// Background colours of the panel rows (platform values, blue-green-red).
constexpr qint32 kColorAmarillo = 0x00FFFF;
constexpr qint32 kColorVerde = 0x00FF00;
constexpr qint32 kColorAzul = 0xFF0000;

// One row of the per-warehouse balances panel (MSFlexGrid3): eight cells and
// the background of the row (-1 when not painted).
struct FilaPanel {
    QString celdas[8];
    qint32 fondo = -1;
};

class MotorConsulta {
public:
    // What a run reads from the form.
    struct Entrada {
        int modo = ModoNinguno;
        QString articulo;   // texts of the fields as they stand
        QString deposito;
        QString fecha;
        QString lote;
        QString rubro;
        bool hayTalles = false;
        bool esProveedorCompartido = false;
        bool simplificado = false;   // "Reporte básico" ticked (mode 6)
    };

    // What the engine asks of the window; every member may be left empty.
    struct Vista {
        std::function<void(int pagina)> seleccionaPagina;     // SSTab1.Tab
        std::function<void()> redimensiona;                   // Form_Resize
        std::function<void()> vaciaRubro;                     // the category field emptied
        std::function<void(bool)> muestraVerCpte;             // cmdVerCpte.Visible
        std::function<void(long filas, long total)> filaTerminada;   // progress of a list step
        std::function<void()> panelCambiado;                  // the panel rows changed
        std::function<void()> panelAlPrincipio;               // MSFlexGrid3.TopRow = 0
        std::function<void()> progresoCompleto;               // the progress bar at 100 %
    };

    // The values a run prepares (exposed for the tests; they do not survive
    // the run in any other way).
    struct Valores {
        vb::Currency CotizacionMoneda2, CotizacionMoneda3, CotizacionMoneda4, CotizacionMoneda5;
        bool OcultaImportes = false;
        QString CodigoArticulo;
        QString FiltroArticulo;
        QString FiltroFecha;
        QString FiltroDeposito;
        QString FiltroDepositoCpte;
        QString FiltroDepositoStock;
        QString CodigoDeposito;
        QString FiltroLote;
        QString CodigoRubro;
        QString TipoComprobante;
        long FilasLeidas = 0;
    };

    MotorConsulta();
    ~MotorConsulta();
    MotorConsulta(const MotorConsulta&) = delete;
    MotorConsulta& operator=(const MotorConsulta&) = delete;

    void setVista(Vista vista) { vista_ = std::move(vista); }
    // The form's cancel flag, set by "Cancelar" and read by the balances
    // step (mode 6).
    void setCargaCancelada(bool* flag) { cargaCancelada_ = flag; }

    // One run (CmdBuscar_Click). A call made while a run is filling (a click
    // or F9 let through by the row rhythm) is ignored and answers false.
    bool Ejecuta(const Entrada& entrada);
    bool EnCurso() const { return enCurso_; }
    // The last run was left by its trap: nothing of it was shown.
    bool Dejada() const { return dejada_; }

    // The rows a run of the mode would show are emptied (its list, with the
    // warehouse panel on the card's page; the size grid down to its titles):
    // a run refused before it began leaves no earlier result under the codes
    // just typed. Columns and titles stay.
    void VaciaResultado(int modo);

    // The result controls the steps fill.
    ListaResultado& Lista1() { return lista1_; }   // ListView1: movements, vouchers
    ListaResultado& Lista2() { return lista2_; }   // ListView2: balance lists
    const QVector<FilaPanel>& Panel() const { return panel_; }
    GrillaResultado& Grilla2() { return grilla2_; }   // MSFlexGrid2: size grids
    // The mode whose rows ListView2 holds (ModoNinguno before any); the
    // drill-down takes the warehouse from its column (ColumnaDepositoLista2).
    int ModoLista2() const { return modoLista2_; }
    // Widths of the panel's first five columns, in letters "X".
    static const int kLetrasPanel[5];

    // The values of the last run.
    const Valores& UltimosValores() const { return v_; }

    // The stock and reserved quantity of a warehouse on the group company's
    // server (the special warehouse). The codes are turned into their stored
    // forms in place.
    void StockDepositoEspecial(QString& articulo, QString& deposito, vb::Currency& stock, vb::Currency& reservado);

private:
    bool Prepara(vb::StepRunner& run);
    // One step per mode.
    void FichaStock(vb::StepRunner& run);                    // 0
    void CargaPanelDepositos(vb::StepRunner& run);           // 0, after the card
    void AgregaDepositoEspecial(vb::StepRunner& run);
    void ComprobantesArticulo(vb::StepRunner& run);          // 1, 2, 3, 5
    void SaldosArticulos(vb::StepRunner& run);               // 6
    void LotesPerecederos(vb::StepRunner& run);              // 7, 8
    void SaldosPorDeposito(vb::StepRunner& run);             // 9
    void SaldosPorDepositoValorizado(vb::StepRunner& run);   // 10
    void StockTalleColor(vb::StepRunner& run);               // 11
    void StockTalle(vb::StepRunner& run);                    // 12
    void StockValorizadoFecha(vb::StepRunner& run);          // 13

    void filaTerminada(ListaResultado& lista);
    // The run's own results made like the card's (their columns, order and
    // settings, no row), before its step fills them.
    void preparaCarga();
    // What the mode's step filled becomes the card's, under the run's trap
    // (a sorted list's order may be refused its memory: then nothing of it
    // is shown, and the card is as it was before F9). The one place a run's rows reach the card. `bien`: the run
    // was not left by its trap.
    void confirma(bool bien);
    // The run's error trap: the card's box (AvisaFallaDeFicha); while the
    // mode's step fills its list, a value that cannot be held as a number
    // (EsValorSinNumero) is left out and its place noted instead.
    vb::StepRunner::Handler trampa();
    // Where the value that could not be held lies (the row being listed).
    QString dondeSinNumero() const;
    // The lists and panel the card shows that this run replaces let go, with
    // their room (and the room the run's own lists keep unused); false when
    // they held no row.
    bool sueltaLoMostrado();
    // The panel's stock per warehouse as the card works it out (see
    // stockPanel_): the card's rows added in.
    void sumaFilasAlPanel();
    void sumaAlPanel(const QString& deposito, const QVariant& cantidad);
    // Runs the step of a mode (ModosConsulta.h) with this run's values.
    template <class Paso>
    void corre(Paso paso, vb::StepRunner& run);
    void pintaFila(int r, qint32 color);
    QString unidadArticulo();
    void avisa(const QString& texto);

    Vista vista_;
    Entrada e_;
    Valores v_;
    ado::Recordset Registros;
    // What the card shows.
    ListaResultado lista1_;
    ListaResultado lista2_;
    QVector<FilaPanel> panel_;
    GrillaResultado grilla2_;
    int modoLista2_ = ModoNinguno;
    // What the running step fills, and which of them it owns (the card's
    // take those once the run ends well).
    ListaResultado carga1_;
    ListaResultado carga2_;
    QVector<FilaPanel> cargaPanel_;
    GrillaResultado cargaGrilla2_;
    int cargaModoLista2_ = ModoNinguno;
    enum Resultado : unsigned { kLista1 = 1, kLista2 = 2, kPanel = 4, kGrilla2 = 8 };
    unsigned propios_ = 0;
    int escala_ = -1;   // the quantities' decimals of the run
    bool* cargaCancelada_ = nullptr;
    bool enCurso_ = false;
    bool dejada_ = false;
    bool finRun_ = false;   // a step ended the whole run
    // The mode's step is filling the run's results.
    bool llenando_ = false;
    // The card's lists were let go for memory refused in this run.
    bool soltado_ = false;
    // The values left out because they are no number the program can hold:
    // the first failure, the places of the first few and how many in all.
    static constexpr qsizetype kLugaresSinNumero = 5;
    std::optional<vb::ErrInfo> sinNumero_;
    QStringList dondeSinNumero_;
    qsizetype cuantosSinNumero_ = 0;
    // The per-warehouse stock of the panel worked out by the movement card:
    // without a from-date the sums of the card's own rows that are not
    // cancelled; with one, those added to what the movements before the date
    // hold, read grouped by warehouse with the opening balance. Summed as the
    // database sums (whole numbers exactly until a fraction comes). Not
    // ready when the card could not work it out: the panel then reads it
    // with its own statement.
    struct StockDeposito {
        QString codigo;          // as the rows hold it
        qint64 entero = 0;
        double real = 0;
        bool aproximado = false; // a fraction (or an overflow) was summed
    };
    QVector<StockDeposito> stockPanel_;
    bool stockPanelListo_ = false;
};
