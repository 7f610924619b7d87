// Runs one report-mode step the way the query engine does, on the fixture
// database of FichaTest: the engine's prepared values from the field texts,
// a fresh list pair and size grid, and an error trap that fails the test and
// leaves the run (unless the test asks for another answer).
#pragma once

#include <functional>

#include "FichaFixture.h"
#include "stockcard/GrillaResultado.h"
#include "stockcard/ModosConsulta.h"

class ModosTest : public FichaTest {
protected:
    struct Corrida {
        MotorConsulta::Entrada e;
        MotorConsulta::Valores v;
        ado::Recordset rs;
        ListaResultado lista1;
        ListaResultado lista2;
        GrillaResultado grilla;
        bool cancelada = false;
        bool simplificado = false;
        long filas = 0;               // rows that went through the row rhythm
        QList<double> porcentajes;    // the progress drawn after each row
        bool progresoCompleto = false;
        bool finRun = false;
        int errores = 0;              // failures that reached the trap's handler
        bool abandonada = false;      // the run was left on a failure
        // Called after each row's rhythm (a click of "Cancelar" lands here).
        std::function<void(long fila)> trasFila;
        // The error trap's answer (default: the test fails and the run is left).
        std::function<int(const vb::VbError&)> trampa;
    };

    // The values the engine prepares from the fields for a run of `modo`.
    static void prepara(Corrida& c, int modo);
    // Runs the step of c.e.modo.
    void corre(Corrida& c);

    // A list's rows as "text|text|..." lines.
    static QStringList filas(const ListaResultado& l);
    static QStringList columnas(const ListaResultado& l);
    static QStringList filas(const GrillaResultado& g);

public:
    // Fixture rows. Codes of digits are stored right-aligned (cod()).
    struct Art {
        QString codigo;
        QString descripcion;
        QString unidad = QStringLiteral("UN");
        QString rubro;               // idRubro
        QString costo = QStringLiteral("NULL");
        QString moneda = QStringLiteral("NULL");
        QString extra;               // more "COLUMN=value" pairs, comma-joined
    };
    static QString articulo(const Art& a);
    // A stock movement (CANTIDAD and CANTIDADUD both `cantidad`).
    static QString movimiento(const QString& articulo, const QString& deposito, const QString& fecha,
                              const QString& cantidad, const QString& extra = QString());
    static QString deposito(const QString& codigo, const QString& descripcion);
};
