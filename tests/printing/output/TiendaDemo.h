// The small demo shop for the tests of several programs printing at once,
// each a process of its own, and what a program of the suite is on it.
//
//   TiendaDemo: the shop made once by the test (its programs use it).
//   EnLaTienda: this process as one program of the suite on that shop, with
//     a workstation key: the shared data-access object open on it, the shipped
//     forms in the program's folder and the report printer writing PDFs; all
//     of it undone at its end. `esDe` reads a PDF back and checks that it is
//     the voucher's own (its number, amount and items or concept).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "platform/report/ClsReporte.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

// Every one of `cuantos` programs marks `marca` in `carpeta` and waits for
// the others (at most half a minute).
void TodosEn(const QString& carpeta, const QString& marca, int hijo, int cuantos);

// The small demo shop of a test, in a scratch folder: its data folder.
class TiendaDemo {
public:
    TiendaDemo();
    QString datos() const { return dir_.file(QStringLiteral("data")); }
    QString base() const { return dir_.file(QStringLiteral("data/demo/DEMO.db")); }
    // The shop's first invoice with items made `lineas` items long
    // (AlargaComprobante, TablaImpresion.h): its key.
    QString facturaLarga(int lineas) const;

private:
    testsupport::ScratchDir dir_;
};

class EnLaTienda {
public:
    EnLaTienda(const QString& datos, const QString& clave);
    ~EnLaTienda();
    EnLaTienda(const EnLaTienda&) = delete;
    EnLaTienda& operator=(const EnLaTienda&) = delete;

    QVariant valor(const QString& sql) const { return testsupport::valorDe(base, sql); }
    // The voucher of type FC (with items) or CB (with entries) in place n of the shop's.
    QString comprobante(const QString& tipo, int n) const;
    // Whether a PDF is the voucher's, read back: its number, its amount and
    // (an invoice) its items, (a receipt) its concept.
    void esDe(const QString& pdf, const QString& tipo, const QString& id) const;

    // The report printer of the suite, which may run something when a print
    // begins (its rows held for its read) and once its output is done
    // (another program's print or write, say).
    class ReporteContado : public report::ClsReporte {
    public:
        void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                      const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                      const QString& S1, const QString& S2, const QString& S3) override;
        std::function<void()> antes, despues;
    };

    const QString base;
    ReporteContado* rep = nullptr;

private:
    testsupport::EnvScope datadir_, sinTemp_;
    testsupport::ScratchDir pdfs_;
    QStringList copiados_;
};
