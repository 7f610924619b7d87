#include "printing/vouchers/ArmadoAparte.h"

#include <algorithm>
#include <mutex>

#include "data/DB_Dll.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "printing/vouchers/RenglonesEscritos.h"

namespace impresion {

using aparte::crudo;
using aparte::nombre;

namespace {

thread_local ArmadoAparte* tAparte = nullptr;

const QString kFilas = QStringLiteral("AUX_MV_CPTE");
const QString kImagenes = QStringLiteral("AUX_MV_CPTEQR");
// The twins' names once copied, which no statement of the print's names.
const QString kFilasCopiadas = QStringLiteral("kelo_aparte_filas");
const QString kImagenesCopiadas = QStringLiteral("kelo_aparte_imagenes");

// What the build wrote, as the copy writes it into the shop: the rows kept
// from before that it did not delete, by the shop's numbers (the copy
// records the rows it writes), and each voucher's picture rows under the key
// (those whose picture rows the build deleted: the others' are not known).
RenglonesEscritos escritasDelArmado(const QString& clave, const aparte::TablaImpresion& imagenes,
                                    const QList<CopiaAparte::ImagenesBorradas>& borradas)
{
    RenglonesEscritos r(clave);
    QVector<qint64> conservadas;
    const ado::RowSet semilla = crudo(QStringLiteral("SELECT n FROM temp.") + nombre(notas::kSemilla) + QStringLiteral(" ORDER BY n")).rows;
    for (qsizetype i = 0; i < semilla.rowCount(); ++i)
        conservadas.append(semilla.cell(i, 0).toLongLong());
    r.numeros(conservadas);
    for (const CopiaAparte::ImagenesBorradas& b : borradas)
        r.imagenesBorradas(b.tc, b.idComprobante);
    const ado::RowSet escritas = crudo(QStringLiteral("SELECT TC, IdComprobante, QR_AFIP, IMG_AFIP FROM temp.") + imagenes.nombre
                                       + QStringLiteral(" WHERE Usuario = ?1 ORDER BY rowid"),
                                       {clave})
                                     .rows;
    for (qsizetype i = 0; i < escritas.rowCount(); ++i) {
        const QString tc = escritas.cell(i, 0).toString(), idc = escritas.cell(i, 1).toString();
        const bool borradasAntes = std::any_of(borradas.begin(), borradas.end(), [&](const CopiaAparte::ImagenesBorradas& b) {
            return b.tc == tc && b.idComprobante == idc;
        });
        if (borradasAntes)
            r.imagenes(tc, idc, DigestoImagen(escritas.cell(i, 2), escritas.cell(i, 3)));
        else
            r.imagenesInciertas(tc, idc);
    }
    return r;
}

} // namespace

ArmadoAparte::ArmadoAparte(const QString& clave) : clave_(clave.trimmed()) {}

ArmadoAparte::~ArmadoAparte()
{
    descarta();
}

ArmadoAparte* ArmadoAparte::actual()
{
    return tAparte;
}

bool ArmadoAparte::corresponde()
{
    const ado::Engine* e = gDB().gCnn.engine();
    return gDB().gCnn.State() == ado::adStateOpen && e && e->name() == QLatin1String("sqlite");
}

void ArmadoAparte::prepara()
{
    descarta();
    imagenesBorradas_.clear();
    plan_ = PlanCopia();
    paso_ = 0;
    hecho_ = true;
    anterior_ = tAparte;
    tAparte = this;
    static std::once_flag funcion;
    std::call_once(funcion, [] {
        ado::registerScalarFunction(notas::kFuncionPaso, 0, [](const QVariantList&) {
            return QVariant(qlonglong(tAparte ? tAparte->paso() : 0));
        });
    });
    // Lost with the session, the build is lost: nothing opens it again behind the build.
    gDB().gCnn.setSessionWork(true);
    // Whatever an earlier build left behind (no build is under way) goes first.
    quita();
    filas_ = aparte::DeclaraGemela(kFilas);
    imagenes_ = aparte::DeclaraGemela(kImagenes, false);
    const QString t = filas_.nombre;
    // What the build looks up among its rows: a voucher's rows of a kind by
    // their text (the dispatch rows, written once per text), and a task's.
    crudo(QStringLiteral("CREATE INDEX temp.kelo_aparte_clave ON ") + t
          + QStringLiteral(" (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, SECCION)"));
    crudo(QStringLiteral("CREATE INDEX temp.kelo_aparte_tarea ON ") + t + QStringLiteral(" (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA1)"));
    // The workstation's rows, kept from an earlier build or about to be
    // deleted by this one, each with the shop's number.
    const QString cols = filas_.columnas.join(QLatin1Char(','));
    crudo(QStringLiteral("INSERT INTO temp.") + t + QLatin1Char('(') + cols + QStringLiteral(") SELECT ") + cols
              + QStringLiteral(" FROM main.") + t + QStringLiteral(" WHERE USUARIO = ?1 ORDER BY ") + filas_.numero,
          {clave_});
    NotasArmado::Pon(filas_, imagenes_);
}

void ArmadoAparte::planea()
{
    forma_ = FormaDeCopia(filas_, imagenes_);
    plan_ = NotasArmado::Planea(filas_, forma_);
}

void ArmadoAparte::escribe()
{
    // The copy's pages kept in memory until the commit, never written into
    // the shop's file midway (the cache is small for a long voucher): that
    // would take the whole file (no other program could even read it for the
    // rest of the copy), and a copy undone would have to write it back.
    crudo(QStringLiteral("PRAGMA cache_spill = OFF"));
    struct Vuelve {
        ~Vuelve()
        {
            ado::Connection& cnn = gDB().gCnn;
            try {
                if (cnn.State() == ado::adStateOpen && cnn.engine())
                    cnn.engine()->executeBound(QStringLiteral("PRAGMA cache_spill = ON"), {});
            } catch (const vb::VbError&) {
            }
        }
    } vuelve;
    // The shop's table as it is now, held: a rule added while the build ran
    // is met as the build in the shop would meet it.
    const FormaCopia forma = FormaDeCopia(filas_, imagenes_);
    if (forma != forma_) {
        forma_ = forma;
        plan_ = NotasArmado::Planea(filas_, forma_);
    }
    RenglonesEscritos escritas = escritasDelArmado(clave_, imagenes_, imagenesBorradas_);
    CopiaAparte(clave_, filas_, imagenes_, plan_, forma_, imagenesBorradas_, escritas).copia();
    // Nothing may read the twins' rows in place of the shop's from now on:
    // they go out of the print tables' way at once, under names of their own,
    // and are dropped once the shop is let go (descarta; the transaction
    // undone would bring them back under theirs: it drops those too).
    crudo(QStringLiteral("ALTER TABLE temp.") + filas_.nombre + QStringLiteral(" RENAME TO ") + nombre(kFilasCopiadas));
    crudo(QStringLiteral("ALTER TABLE temp.") + imagenes_.nombre + QStringLiteral(" RENAME TO ") + nombre(kImagenesCopiadas));
    escritas.comprueba();
}

void ArmadoAparte::quita()
{
    ado::Connection& cnn = gDB().gCnn;
    if (cnn.State() != ado::adStateOpen || !cnn.engine())
        return;   // the twins went with the session
    // Straight to the engine, whatever a fault plan says: the twins never
    // outlive the build. When even that fails, the session is ended, and
    // they with it (the next read opens it again).
    try {
        for (const QString& tabla : QStringList{kFilas, kImagenes, kFilasCopiadas, kImagenesCopiadas} + notas::Todas())
            cnn.engine()->executeBound(QStringLiteral("DROP TABLE IF EXISTS temp.") + nombre(tabla), {});
    } catch (const vb::VbError&) {
        try {
            cnn.Close();
        } catch (const vb::VbError&) {
        }
    }
}

void ArmadoAparte::descarta()
{
    if (!hecho_)
        return;
    if (tAparte == this)
        tAparte = anterior_;
    hecho_ = false;
    ado::Connection& cnn = gDB().gCnn;
    cnn.setSessionWork(false);
    // A session lost under the build ends here, as its transaction would:
    // the next build opens the connection again.
    if (cnn.TransactionLost() && !(cnn.engine() && cnn.engine()->inTransaction())) {
        try {
            cnn.Close();
        } catch (const vb::VbError&) {
        }
        return;
    }
    quita();
}

void ArmadoAparte::imagenesBorradas(const QString& tc, const QString& idComprobante)
{
    imagenesBorradas_.append({tc, idComprobante, paso_});
}

bool ArmadoAparte::sigue() const
{
    if (!corresponde())
        return false;
    try {
        return crudo(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?1 COLLATE NOCASE"), {kFilas}).rows.rowCount() == 1;
    } catch (const vb::VbError&) {
        return false;
    }
}

} // namespace impresion
