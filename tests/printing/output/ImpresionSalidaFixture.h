// Fixture of the voucher printing tests: a company database on the embedded
// engine (server "(sqlite)\demo") in a scratch data folder, gDB() open on it,
// workstation key "CAJA1|ANA", a recording report printer installed as
// gReporte(), no installed printers unless a test lists some, the report
// forms written by the tests into the per-process application folder (and
// removed again), and TEMP unset (no cached copies) unless a test sets it.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "data/DB_Dll.h"
#include "platform/report/ClsReporte.h"
#include "support/TestSupport.h"

// The program's report printer writing every print as a PDF file, keeping
// each laid-out document for the tests that look at the page.
class ReporteQueGuarda : public report::ClsReporte {
public:
    void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                  const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                  const QString& S1, const QString& S2, const QString& S3) override;
    std::vector<report::Documento> documentos;
};

// The text of a PDF file as pdftotext -raw reads it.
QString TextoPdf(const QString& archivo);

class SalidaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void sql(const QStringList& sentencias);
    void sql(const QString& s) { sql(QStringList{s}); }
    void cfg(const QString& clave, const QString& valor, const QString& valorAux = QString());
    // An invoice FC `id` (letter X) with two items and another concept, and a
    // receipt CB of the same key collected in cash.
    void facturaYRecibo(const QString& id);
    // The same, with the forms of both (FC-X.rpt, CB-X.rpt).
    void facturaYReciboConFormas(const QString& id);
    // A report form (any content: the recording printer does not read it) in
    // the application folder; returns its path.
    QString forma(const QString& nombre);
    // TA_REPORTES row.
    void reportes(const QString& nombre, const QString& a1, const QString& a2 = QString(), const QString& a3 = QString(),
                  const QString& a4 = QString());
    // TA_CONFIG_IMP_CPTE row; usuario "" means NULL.
    void impresoraCpte(const QString& tc, const QString& letra, const QString& usuario, const QString& impresora,
                       const QString& copias, const QString& destino);

    // ImprimirComprobante with the dispatcher's arguments unless given.
    struct Llamada {
        QString tc, id = QStringLiteral("000100000077X"), reporte;
        QStringList orden{QString()};
        QString seleccion;
        QStringList formulas{QString()};
        short destino = 0, sinFiltro = 0;
        QString fecha, formulario;
        short esContable = 0, unaCopia = 0;
        bool resultado = false;
    };
    Llamada imprime(const QString& tc, const QString& reporte = QString());
    Llamada imprime(Llamada l);

    QString app() const;            // the application folder with its trailing "/"
    QString equipo() const;         // machine|user as the system returns them
    QStringList log() const { return gDB().gCnn.statementLog(); }
    // The report types looked up in TA_REPORTES (general lookups), in order.
    QStringList tiposBuscados() const;
    report::ClsReporteGrabador& rec() { return *rec_; }

    testsupport::ScratchDir dir_;
    QString base_;
    QStringList formas_;
    report::ClsReporteGrabador* rec_ = nullptr;
    std::optional<testsupport::EnvScope> temp_;
    QByteArray datadirAnterior_;
};
