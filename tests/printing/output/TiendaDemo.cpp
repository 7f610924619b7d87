#include "TiendaDemo.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <memory>

#include "ImpresionSalidaFixture.h"
#include "TablaImpresion.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/vb/Format.h"
#include "printing/output/ImpresionComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

namespace {

QString dinero(double v)
{
    return vb::Format(v, QStringLiteral("#,##0.00"));
}

} // namespace

// The files stay in the folder, so each meeting point needs a marca of its own, and each program a
// different hijo: with "listo" and cuantos 3, the wait ends once listo-0, listo-1 and listo-2
// exist. After the deadline the test is marked failed but the caller goes on.
void TodosEn(const QString& carpeta, const QString& marca, int hijo, int cuantos)
{
    testsupport::writeFile(carpeta + QStringLiteral("/%1-%2").arg(marca).arg(hijo), QByteArray());
    QDeadlineTimer plazo(30000);
    while (QDir(carpeta).entryList({marca + QStringLiteral("-*")}, QDir::Files).size() < cuantos) {
        if (plazo.hasExpired()) {
            ADD_FAILURE() << "the other programs never reached " << marca.toStdString();
            return;
        }
        QThread::msleep(2);
    }
}

TiendaDemo::TiendaDemo()
{
    dbschema::DemoOptions o;
    o.dataFolder = datos();
    o.size = QStringLiteral("small");
    o.until = QDate(2024, 12, 31);
    dbschema::generateDemo(o);
}

QString TiendaDemo::facturaLarga(int lineas) const
{
    // MIN gives NULL when no invoice has items; the key is then empty, the size check fails and
    // nothing is lengthened.
    const QString id = testsupport::valorDe(base(), QStringLiteral("SELECT MIN(IDCOMPROBANTE) FROM V_MV_CPTEINSUMOS WHERE TC = 'FC'"))
                           .toString();
    EXPECT_EQ(id.size(), 13);
    if (id.size() == 13)
        AlargaComprobante(base(), QStringLiteral("FC"), id, lineas);
    return id;
}

EnLaTienda::EnLaTienda(const QString& datos, const QString& clave)
    : base(datos + QStringLiteral("/demo/DEMO.db")), datadir_("KELO_DATADIR", datos), sinTemp_("TEMP", QString())
{
    // Reset before opening, so that no connection or global value of an earlier test is carried
    // into this shop.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gClaveEquipo = clave;
    for (const QFileInfo& f : QDir(QStringLiteral(KELO_REPORTS_DIR)).entryInfoList(QDir::Files)) {
        const QString destino = CarpetaAplicacionReportes() + f.fileName();
        QFile::copy(f.filePath(), destino);
        copiados_ << destino;
    }
    // The form of a duplicate, for the shop that prints one.
    copiados_ << CarpetaAplicacionReportes() + QStringLiteral("Duplicado.rpt");
    // Its source is the copy the loop has just made, so this must stay after the loop.
    QFile::copy(CarpetaAplicacionReportes() + QStringLiteral("Comprobante.rpt"), copiados_.last());
    auto r = std::make_unique<ReporteContado>();
    // Taken before the move, which leaves r empty. rep does not own the printer and must not be
    // used once another one is installed.
    rep = r.get();
    rep->setCarpetaPdf(pdfs_.path());
    report::setReporte(std::move(r));
}

EnLaTienda::~EnLaTienda()
{
    report::setReporte(nullptr);
    for (const QString& c : copiados_)
        QFile::remove(c);
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
}

QString EnLaTienda::comprobante(const QString& tipo, int n) const
{
    // n counts from 0, in ID order and without annulled vouchers. Entries hold the key in three
    // columns, so '0001', '00000015' and 'X' are joined to match '000100000015X'.
    return valor(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = '%1' AND ANULADA = 0 AND EXISTS (SELECT "
                                "1 FROM %2) ORDER BY ID LIMIT 1 OFFSET %3")
                     .arg(tipo,
                          tipo == QLatin1String("FC")
                              ? QStringLiteral("V_MV_CPTEINSUMOS I WHERE I.TC = V_MV_CPTE.TC AND I.IDCOMPROBANTE = "
                                               "V_MV_CPTE.IDCOMPROBANTE")
                              : QStringLiteral("MV_ASIENTOS A WHERE A.TC = V_MV_CPTE.TC AND A.SUCURSAL || A.NUMERO || "
                                               "A.LETRA = V_MV_CPTE.IDCOMPROBANTE"))
                     .arg(n))
        .toString();
}

void EnLaTienda::esDe(const QString& pdf, const QString& tipo, const QString& id) const
{
    const QString texto = TextoPdf(pdf);
    const QString nro = id.left(4) + QLatin1Char('-') + id.mid(4, 8);
    const QString donde = QStringLiteral(" WHERE TC = '%1' AND IDCOMPROBANTE = '%2'").arg(tipo, id);
    EXPECT_TRUE(texto.contains(nro)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(dinero(valor(QStringLiteral("SELECT IMPORTE FROM V_MV_CPTE") + donde).toDouble())))
        << texto.toStdString();
    if (tipo == QLatin1String("FC")) {
        // Only the first 20 characters are looked for, so a description cut or wrapped after them
        // still matches.
        for (const QString& d : testsupport::filasDe(base, QStringLiteral("SELECT DESCRIPCION FROM V_MV_CPTEINSUMOS") + donde))
            EXPECT_TRUE(texto.contains(d.left(20))) << d.toStdString() << "\n" << texto.toStdString();
    } else {
        EXPECT_TRUE(texto.contains(QStringLiteral("Concepto: Cobranza s/ CB ") + nro)) << texto.toStdString();
    }
}

void EnLaTienda::ReporteContado::Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                                          const QString& Dsn, const QVariant& F1, const QVariant& F2, const QVariant& F3,
                                          const QVariant& F4, const QVariant& F5, const QString& S1, const QString& S2,
                                          const QString& S3)
{
    // Both hooks run synchronously in the printing call; an unset one is skipped, since calling an
    // empty std::function throws.
    if (antes)
        antes();
    ClsReporte::Imprimir(Reporte, Orden, Seleccion, Dsn, F1, F2, F3, F4, F5, S1, S2, S3);
    if (despues)
        despues();
}
