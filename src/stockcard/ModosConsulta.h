// The steps of the report modes other than the movement card, each one run
// by the query engine (MotorConsulta) with the values it prepared:
//
//   mode 1, 2, 3, 5  ComprobantesArticulo       ListView1
//   mode 6           SaldosArticulos            ListView2 (can be cancelled)
//   mode 7, 8        LotesPerecederos           ListView2
//   mode 9           SaldosPorDeposito          ListView2 (exec pr_crosstab)
//   mode 10          SaldosPorDepositoValorizado ListView2 (exec pr_crosstab)
//   mode 11          StockTalleColor            MSFlexGrid2
//   mode 12          StockTalle                 MSFlexGrid2
//   mode 13          StockValorizadoFecha       ListView2 (exec ZK_RP_SALDOVALORIZADO)
//
// Every statement of a step is one step of the engine's error trap: the
// answer 4 repeats it, 5 goes on with the next one, anything else ends the
// run with what was already listed.
#pragma once

#include <QString>
#include <functional>

#include "platform/vb/StepRunner.h"
#include "stockcard/MotorConsulta.h"

class GrillaResultado;

// What a step shares with the engine for one run.
struct ContextoModo {
    int modo = ModoNinguno;
    // Texts of the fields and the flags of the form.
    const MotorConsulta::Entrada& e;
    // The prepared values (a step may set the rates and TipoComprobante).
    MotorConsulta::Valores& v;
    // The engine's recordset for the step's main result.
    ado::Recordset& Registros;
    ListaResultado& Lista1;
    ListaResultado& Lista2;
    GrillaResultado& Grilla2;
    // The row rhythm after each row of a list (progress, painting, messages).
    std::function<void(ListaResultado&)> filaTerminada = {};
    // The progress bar at 100 % (a cancelled load).
    std::function<void()> progresoCompleto = {};
    // "Reporte básico" ticked: mode 6 gives seven of its columns the width 0.
    bool simplificado = false;
    // The form's cancel flag (button "Cancelar"); may be null.
    bool* CargaCancelada = nullptr;
    // Set by a step that ends the whole run (a cancel, a missing warehouse).
    bool finRun = false;
};

void ComprobantesArticulo(ContextoModo& c, vb::StepRunner& run);
void SaldosArticulos(ContextoModo& c, vb::StepRunner& run);
void LotesPerecederos(ContextoModo& c, vb::StepRunner& run);
void SaldosPorDeposito(ContextoModo& c, vb::StepRunner& run);
void SaldosPorDepositoValorizado(ContextoModo& c, vb::StepRunner& run);
void StockTalleColor(ContextoModo& c, vb::StepRunner& run);
void StockTalle(ContextoModo& c, vb::StepRunner& run);
void StockValorizadoFecha(ContextoModo& c, vb::StepRunner& run);
// The columns of mode 13's list (its rows gone), as its step puts them up.
void ColumnasValorizado(ListaResultado& lista);

// The packages of an article in a warehouse: the sum of Cant_BL of its
// movements there that are not cancelled, as a whole number (0 when none).
long CantidadBultos(const QString& articulo, const QString& deposito);

// The list column (from 0) that holds the warehouse code in the rows a mode
// leaves in ListView2, where a double click takes it for the movement card;
// -1 when the mode's rows carry no warehouse.
int ColumnaDepositoLista2(int modo);

// Colours of the list texts (platform values, blue-green-red).
constexpr qint32 kColorRojo = 0x0000FF;
constexpr qint32 kColorNegro = 0x000000;
// Back colour of the highlighted cells of the size grid.
constexpr qint32 kColorResaltado = 0xF2E1D9;
