/*
 * Prints three fixed vouchers under a shop's rule on the embedded road and on the server's road,
 * and checks that both leave the same boxes and rows. A run starts from a fresh copy of a template
 * shop, puts in rows of an earlier print and of another workstation, applies the rule's statements
 * and then prints with scripted answers to the boxes. The constructor does this first without a
 * rule and keeps the results, against which the later prints are measured. The connection and the
 * program's globals are shared, so runs go one after another and the shop is reopened for each.
 */
#include "DosCaminos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <optional>

#include "ComoServidor.h"
#include "data/DB_Dll.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/receipts/ReciboPagoCobranza.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "startup/config/ModGlobal.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace generador {

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

// Compared with the end of the box's text, so it must match the print's own wording letter for
// letter. With another wording, a print that named the table and still wrote its rows would not be
// caught as such.
const QString kFrase = QStringLiteral("Una regla de la tabla %1 cambió o no guardó renglones de esta impresión.");
// More boxes than this in one print: asked without end.
constexpr int kMaxCajas = 12;

// What tells a row from the others when its other columns may not be the
// build's (a step the user went on without).
const QStringList kIdentidadCpte{"TC", "USUARIO", "TIPO", "IDCOMPROBANTE", "IDCOMPLEMENTO"};
const QStringList kIdentidadQr{"Usuario", "TC", "IdComprobante"};

// The id is cut by position into four characters of branch, eight of number and the letter:
// 000100001234A gives 0001, 00001234 and A. An id of another length would print another voucher.
struct Documento {
    const char* que;
    QString tc, id;
    bool recibo = false;
};
// The position here is the `documento` that comprueba takes and the index into the results kept
// without a rule, so the order matters to callers. The vouchers must exist in the shop that
// creaTienda makes.
const Documento kDocumentos[] = {
    {"factura de un item", QStringLiteral("FC"), QStringLiteral("000100001234A")},
    {"factura de dos items", QStringLiteral("FC"), QStringLiteral("000100001235A")},
    {"recibo", QStringLiteral("CB"), QStringLiteral("000100000010X"), true},
};

// Reintentar holds for the first question of a print alone; later ones are answered as Ignorar
// would, so a rule that refuses again cannot keep the retry going.
enum class Respuesta { Ignorar, Anular, Reintentar };
const char* nombre(Respuesta r)
{
    return r == Respuesta::Ignorar ? "Ignorar" : r == Respuesta::Anular ? "Anular" : "Reintentar";
}

// Rows, each as its values (text; NULL; bytes as their length and digest).
using Filas = QList<QStringList>;

// The default comparison takes in each member, the order and text of the boxes included, so a
// field added here also becomes something on which the two roads must agree.
struct Resultado {
    bool escrito = false;
    QStringList cajas;          // style|text
    int preguntas = 0;          // boxes that were not a notice
    bool sinFin = false;        // more boxes than kMaxCajas
    int enTransaccion = 0;      // boxes shown while a transaction was open
    bool abierta = false;       // a transaction left open
    QString temporales;         // temporary tables left
    Filas filas, imagenes;      // the key's
    Filas todas, todasImagenes; // every workstation's
    bool operator==(const Resultado&) const = default;
};

// One row to a line, indented to stand under the headings of the message that texto(Resultado)
// builds.
QString texto(const Filas& f)
{
    QStringList s;
    for (const QStringList& fila : f)
        s << fila.join(QLatin1Char('|'));
    return s.join(QStringLiteral("\n      "));
}

// Boxes and rows go in by one arg call with several values, which does not search the inserted
// text again: a %4 inside a box's text stays as it is.
QString texto(const Resultado& r)
{
    return QStringLiteral("%1, %2 cajas\n    cajas: %3\n    renglones: %4\n    imagenes: %5")
        .arg(r.escrito ? QStringLiteral("escrito") : QStringLiteral("no escrito"))
        .arg(r.cajas.size())
        .arg(r.cajas.join(QStringLiteral("\n           ")), texto(r.filas), texto(r.imagenes));
}

// The rows with only the columns listed (of `columnas`, the columns read).
Filas proyecta(const Filas& f, const QStringList& columnas, const QStringList& quedan)
{
    // Positions are found once and then used for each row. The result keeps the order of
    // `columnas`, not that of `quedan`: with columns A, B, C and C, A to keep, a row 1|2|3 becomes
    // 1|3.
    QList<qsizetype> i;
    for (qsizetype c = 0; c < columnas.size(); ++c)
        if (quedan.contains(columnas.at(c), Qt::CaseInsensitive))
            i << c;
    Filas r;
    for (const QStringList& fila : f) {
        QStringList p;
        for (qsizetype c : i)
            p << fila.at(c);
        r << p;
    }
    return r;
}

// Names are compared without case, as the two print tables spell theirs differently (USUARIO,
// Usuario). Nested in comprueba it takes the identity out of the rule's changed columns first:
// changes to COLUMNA2 and USUARIO leave out COLUMNA2 alone, and USUARIO is still compared.
QStringList menos(const QStringList& columnas, const QStringList& quitar)
{
    QStringList r;
    for (const QString& c : columnas)
        if (!quitar.contains(c, Qt::CaseInsensitive))
            r << c;
    return r;
}

// Whether `parte` is `todo` with some rows left out.
bool subsecuencia(const Filas& parte, const Filas& todo)
{
    qsizetype j = 0;
    for (const QStringList& f : parte) {
        while (j < todo.size() && todo.at(j) != f)
            ++j;
        if (j == todo.size())
            return false;
        ++j;
    }
    return true;
}

} // namespace

// Members are destroyed in reverse order, so the environment scopes end before the scratch folder
// they point to. `enteros` runs parallel to kDocumentos; `anterior` is read again in each run that
// gets that far.
struct DosCaminos::Datos {
    testsupport::ScratchDir dir;
    QString plantilla;
    std::optional<testsupport::EnvScope> datadir, temp;
    QList<Resultado> enteros;
    QStringList sinRegla;
    Filas anterior;

    // Looked up at each use, since the shop is reopened for each run and may be put behind the
    // server's face; a reference kept from one run would not be the next one's engine.
    static ado::Engine& motor() { return *ado::ConnectionAccess::of(gDB().gCnn).engine; }
    // Values become text so that rows compare and print simply. Bytes become length and digest,
    // which still tells two pictures apart without filling a message, and NULL becomes the word
    // NULL, which the look for temporary tables in imprime counts on.
    static Filas lee(const QString& sql, const QVariantList& valores = {})
    {
        const ado::RowSet r = motor().executeBound(sql, valores).rows;
        Filas filas;
        for (qsizetype i = 0; i < r.rowCount(); ++i) {
            QStringList valores;
            for (qsizetype c = 0; c < r.columns.size(); ++c) {
                const QVariant v = r.cell(i, c);
                if (v.isNull())
                    valores << QStringLiteral("NULL");
                else if (v.typeId() == QMetaType::QByteArray)
                    valores << QStringLiteral("%1 bytes %2")
                                   .arg(v.toByteArray().size())
                                   .arg(QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex()));
                else
                    valores << v.toString();
            }
            filas << valores;
        }
        return filas;
    }

    // The shop as it was made, with an earlier print's row of this
    // workstation and three rows and a picture of another, opened as the
    // shared gDB; on the server's road behind its face.
    bool abre(bool servidor)
    {
        // The shared instances are reset before the file under them is replaced.
        ReiniciaInstanciasDB();
        const QString base = dir.file(QStringLiteral("demo/DEMO.db"));
        QFile::remove(base);
        // QFile::copy does not overwrite, so the last run's shop has to be removed first; a
        // removal that failed shows here as a failed copy.
        if (!QFile::copy(plantilla, base))
            return false;
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = kClave;
        gGlobal().gCantidadDecimales = QStringLiteral("2");
        if (servidor)
            servidortest::PoneComoServidor();
        // Checks that the road meant is the one taken: the build apart must apply on the embedded
        // road and must not on the server's. Otherwise both runs could take one road and agree for
        // nothing.
        return impresion::ArmadoAparte::corresponde() == !servidor;
    }

    // The document printed as the printing road asks for it, each box
    // answered as `respuesta` says.
    static Resultado imprime(const Documento& d, Respuesta respuesta)
    {
        Resultado r;
        {
            // The scripted user writes into `r` while the print runs, so this block has to end
            // before the shop's state is read.
            Usuario usuario([&](const Usuario::Caja& c) {
                r.cajas << QString::number(c.estilo) + QLatin1Char('|') + c.texto;
                // The low three bits of a style name its set of buttons, the higher ones the icon
                // and the like: 18 is 16 + 2, and 18 & 7 gives 2, Abort/Retry/Ignore. A notice is
                // recorded but is not a question.
                const int botones = c.estilo & 7;
                if (botones == prompt::vbOKOnly)
                    return int(prompt::vbOK);
                const bool primera = r.preguntas++ == 0;
                // True from the thirteenth box on, notices counted. From then on questions are
                // answered Abort or Cancel where there is such a button, so that the print can end
                // and the fault be told.
                const bool basta = r.cajas.size() > kMaxCajas;
                r.sinFin = r.sinFin || basta;
                if (botones == prompt::vbAbortRetryIgnore) {
                    if (basta || respuesta == Respuesta::Anular)
                        return int(prompt::vbAbort);
                    return int(respuesta == Respuesta::Reintentar && primera ? prompt::vbRetry : prompt::vbIgnore);
                }
                // This set has no Ignore, so going on without the step is answered as Cancel.
                if (botones == prompt::vbRetryCancel)
                    return int(!basta && respuesta == Respuesta::Reintentar && primera ? prompt::vbRetry : prompt::vbCancel);
                if (botones == prompt::vbYesNo || botones == prompt::vbYesNoCancel)
                    return int(prompt::vbNo);
                return int(prompt::vbCancel);
            });
            // Declared inside the block, so it watches the print alone; its count is taken before
            // it goes out of scope.
            testsupport::CajasEnTransaccion vigia;
            if (d.recibo) {
                QString tc = d.tc, s = d.id.left(4), n = d.id.mid(4, 8), l = d.id.mid(12), cuenta;
                QStringList formulas{QString()};
                // Two copies: the second copy's rows are the first's again.
                std::int32_t copias = 2, items = -1;
                r.escrito = GeneraAuxiliarRecibo_PagoCobranza(tc, s, n, l, cuenta, formulas, copias, items);
            } else {
                r.escrito = GeneraAuxiliarComprobantes(d.tc, d.id.left(4), d.id.mid(4, 8), d.id.mid(12), QStringLiteral("0"), 3);
            }
            r.enTransaccion = vigia.abiertas;
        }
        // Asked before the queries below, so that it tells what the print left and not what the
        // reading did.
        r.abierta = gDB().gCnn.engine()->inTransaction();
        // The underscore is a wildcard in LIKE, so it is escaped to leave out SQLite's own names
        // alone.
        const Filas temporales = lee(QStringLiteral("SELECT group_concat(name) FROM temp.sqlite_master WHERE name NOT LIKE 'sqlite!_%' "
                                                    "ESCAPE '!'"));
        // group_concat over no rows still gives one row, holding NULL, which `lee` turns into the
        // word NULL: that is the answer when no temporary table is left.
        r.temporales = temporales.isEmpty() || temporales.first().first() == QLatin1String("NULL") ? QString()
                                                                                                  : temporales.first().first();
        const QString cpte = kColumnasCpte.join(QStringLiteral(", ")), qr = kColumnasQr.join(QStringLiteral(", "));
        // The `main.` is needed because SQLite looks up a bare name among the temporary tables
        // first: a table left there under the same name would be read in place of the shop's.
        r.filas = lee(QStringLiteral("SELECT %1 FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 ORDER BY ID").arg(cpte), {kClave});
        r.imagenes = lee(QStringLiteral("SELECT %1 FROM main.AUX_MV_CPTEQR WHERE Usuario = ?1 ORDER BY TC, IdComprobante").arg(qr), {kClave});
        // Read for all workstations too, so that a rule which moves rows to or from another one
        // shows as a difference between the roads even when the key's own rows agree.
        r.todas = lee(QStringLiteral("SELECT %1 FROM main.AUX_MV_CPTE ORDER BY ID").arg(cpte));
        r.todasImagenes = lee(QStringLiteral("SELECT %1 FROM main.AUX_MV_CPTEQR ORDER BY Usuario, TC, IdComprobante").arg(qr));
        return r;
    }

    // The document printed on one road under the rule (none: empty); false
    // when the shop did not take the rule.
    bool corre(bool servidor, const Documento& d, const QStringList& regla, Respuesta respuesta, Resultado& r)
    {
        // Each run has its own copy of the shop, so nothing a rule or a print did carries over,
        // not even a rule that was taken halfway.
        if (!abre(servidor))
            return false;
        const QString kUno = QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2) VALUES ");
        const QString clave = testsupport::literalSql(kClave), otro = testsupport::literalSql(kOtro);
        try {
            // These rows go in before the rule, or its triggers and constraints would act on them
            // as well. This one stands for the key's earlier print, which a print that gives up
            // must leave in place.
            motor().executeBound(kUno + QStringLiteral("(%1, 'NC', '000900000001A', 0, 'IN', 'Anterior')").arg(clave), {});
            // The first and third share type and number with vouchers printed here and differ by
            // workstation alone; the second is of another voucher, which some of the drawn rules
            // look for by its number.
            motor().executeBound(kUno + QStringLiteral("(%1, 'FC', '000100001234A', 0, 'IN', 'Ajeno 1'), (%1, 'FC', '000900000002A', "
                                                       "0, 'IN', 'Ajeno 2'), (%1, 'CB', '000100000010X', 0, '1', 'Ajeno 3')")
                                         .arg(otro),
                                 {});
            motor().executeBound(QStringLiteral("INSERT INTO AUX_MV_CPTEQR (Usuario, TC, IdComprobante, muestra_logo) VALUES (%1, 'FC', "
                                                "'000900000002A', 'NO')")
                                     .arg(otro),
                                 {});
            // Read after the rows are in and before the rule, so it holds what a print that writes
            // nothing must leave.
            anterior = lee(QStringLiteral("SELECT %1 FROM main.AUX_MV_CPTE WHERE USUARIO = ?1 ORDER BY ID")
                               .arg(kColumnasCpte.join(QStringLiteral(", "))),
                           {kClave});
            for (const QString& s : regla)
                motor().executeBound(s, {});
        } catch (...) {
            // A statement the shop refuses, such as a unique index over rows that already clash,
            // ends the run before any print.
            return false;
        }
        r = imprime(d, respuesta);
        return true;
    }
};

// Amounts agree with the items: 10 + 20 is the 30 of the second invoice, and seven items of 10
// make the 70 of the third. The third is not among the vouchers printed here. The receipt's
// entries name the account EF01, so that account is put in as well.
void creaTienda(const QString& archivo)
{
    dbschema::createDatabase(archivo, dbschema::Kind::Main);
    testsupport::ejecutaSqlite(
        archivo,
        {QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, MedioDePago) VALUES ('EF01', 'Caja Pesos', NULL, 'EF')"),
         QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE) VALUES "
                        "('FC', '000100001234A', 0, '0001', '00001234', 'A', '2024-05-02 00:00:00', 10), ('FC', '000100001235A', "
                        "0, '0001', '00001235', 'A', '2024-05-02 00:00:00', 30)"),
         QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '000100001234A', "
                        "'74123456789012'), ('FC', '000100001235A', '74123456789013')"),
         // An invoice of seven items.
         QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE) VALUES "
                        "('FC', '000100001236A', 0, '0001', '00001236', 'A', '2024-05-02 00:00:00', 70)"),
         QStringLiteral("WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 7) INSERT INTO "
                        "V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, CANTIDAD, IMPORTE, TOTAL) "
                        "SELECT 'FC', '000100001236A', 0, 'A' || value, 'Item ' || value, 1, 10, 10 FROM n"),
         QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, CANTIDAD, "
                        "IMPORTE, TOTAL) VALUES ('FC', '000100001234A', 0, 'A1', 'Item 1', 1, 10, 10), ('FC', '000100001235A', 0, "
                        "'A1', 'Item 1', 1, 10, 10), ('FC', '000100001235A', 0, 'A2', 'Item 2', 2, 10, 20)"),
         QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA, IMPORTE, [DEBE-HABER], MONEDA, COTIZACION) "
                        "VALUES ('CB', '0001', '00000010', 'X', 'EF01', 100, 'D', '   1', 1), ('CB', '0001', '00000010', 'X', "
                        "'EF01', 200, 'D', '   1', 1), ('CB', '0001', '00000010', 'X', 'EF01', 300, 'D', '   1', 1)"),
         QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('cfgFechaInicioeFacARCA', 'DATOS', "
                        "'01/12/2024'), ('CUIT', 'DATOS', '30-71234567-9')")});
}

// The template is made once and copied for each run. The folder and the environment must be ready
// before the first run opens the shop.
DosCaminos::DosCaminos() : d_(std::make_unique<Datos>())
{
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    d_->plantilla = d_->dir.file(QStringLiteral("plantilla.db"));
    creaTienda(d_->plantilla);
    QDir().mkpath(d_->dir.file(QStringLiteral("demo")));
    d_->datadir.emplace("KELO_DATADIR", d_->dir.path());
    d_->temp.emplace("TEMP", d_->dir.path());
    for (const Documento& doc : kDocumentos) {
        Resultado interno, servidor;
        if (!d_->corre(false, doc, {}, Respuesta::Ignorar, interno) || !d_->corre(true, doc, {}, Respuesta::Ignorar, servidor)) {
            d_->sinRegla << QStringLiteral("%1: la tienda no se abrió").arg(QLatin1String(doc.que));
        } else {
            if (!(interno == servidor))
                d_->sinRegla << QStringLiteral("%1: los caminos difieren sin regla\n  interno: %2\n  servidor: %3")
                                    .arg(QLatin1String(doc.que), texto(interno), texto(servidor));
            // A print without a rule is a fit measure when it was written, showed no box and left
            // three rows or more; an empty one would make later comparisons pass too easily.
            if (!interno.escrito || !interno.cajas.isEmpty() || interno.filas.size() < 3)
                d_->sinRegla << QStringLiteral("%1: sin regla no se imprime entero: %2").arg(QLatin1String(doc.que), texto(interno));
        }
        // Added even when the shop did not open, so that the positions stay those of kDocumentos.
        d_->enteros << interno;
    }
}

// The connection is dropped here, before `d_` is destroyed after this body and the scratch folder
// goes with it.
DosCaminos::~DosCaminos()
{
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
}

const QStringList& DosCaminos::sinRegla() const
{
    return d_->sinRegla;
}

// An empty list has two meanings, nothing broken or the rule not taken, and `tomada` tells them
// apart. When a run fails, what was gathered so far is dropped.
QStringList DosCaminos::comprueba(const Regla& regla, bool* tomada, int documento)
{
    QStringList mal;
    if (tomada)
        *tomada = true;
    // Columns the build itself sets that a rule may keep it from setting
    // without a word (an UPDATE passed over): only the rows' identity is known.
    bool cambiosOmitidos = false;
    // The forms are one flat list, so a BEFORE UPDATE of one part and a RAISE(IGNORE) of another
    // also count. That errs towards the looser comparison below.
    for (const QString& f : regla.formas)
        if (f.startsWith(QLatin1String("BEFORE UPDATE")))
            cambiosOmitidos = cambiosOmitidos || regla.tiene(QStringLiteral("RAISE(IGNORE)"));
    // The columns a rule sets in place print as the table holds them; the
    // key columns the print selects a row by are the row's own, whatever
    // the rule sets: a row moved is not the print's.
    const QStringList columnasCpte = menos(kColumnasCpte, menos(regla.cambiaCpte, kIdentidadCpte)),
                      columnasQr = menos(kColumnasQr, menos(regla.cambiaQr, kIdentidadQr));

    for (qsizetype k = 0; k < qsizetype(std::size(kDocumentos)); ++k) {
        if (documento >= 0 && k != documento)
            continue;
        const Documento& doc = kDocumentos[k];
        const Resultado& entero = d_->enteros.at(k);
        for (const Respuesta respuesta : {Respuesta::Ignorar, Respuesta::Anular, Respuesta::Reintentar}) {
            Resultado interno, servidor;
            if (!d_->corre(false, doc, regla.pone, respuesta, interno) || !d_->corre(true, doc, regla.pone, respuesta, servidor)) {
                if (tomada)
                    *tomada = false;
                return {};
            }
            const QString donde = QStringLiteral("%1, %2: ").arg(QLatin1String(doc.que), QLatin1String(nombre(respuesta)));
            // The whole results are compared, the other workstations' rows included, though the
            // message shows the key's rows alone.
            if (!(interno == servidor))
                mal << donde + QStringLiteral("los caminos difieren\n  interno: %1\n  servidor: %2").arg(texto(interno), texto(servidor));
            for (const auto& [camino, r] : {std::pair<const char*, const Resultado&>{"interno", interno}, {"servidor", servidor}}) {
                const QString en = donde + QLatin1String(camino) + QStringLiteral(": ");
                if (r.sinFin)
                    mal << en + QStringLiteral("pregunta sin fin: ") + r.cajas.last();
                if (r.enTransaccion > 0)
                    mal << en + QStringLiteral("una caja con la transaccion abierta");
                if (r.abierta)
                    mal << en + QStringLiteral("queda una transaccion abierta");
                if (!r.temporales.isEmpty())
                    mal << en + QStringLiteral("quedan tablas temporales: ") + r.temporales;
                const bool dicho = std::any_of(r.cajas.begin(), r.cajas.end(), [](const QString& c) {
                    return c.endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTE"))) || c.endsWith(kFrase.arg(QStringLiteral("AUX_MV_CPTEQR")));
                });
                const bool anulado = respuesta == Respuesta::Anular && r.preguntas > 0;
                // A print that named the table, or was aborted at a question, must have written
                // nothing: the key's rows are again the earlier print's and it has no picture.
                if (dicho || anulado) {
                    if (r.escrito || r.filas != d_->anterior || !r.imagenes.isEmpty())
                        mal << en + (dicho ? QStringLiteral("dicho pero escrito: ") : QStringLiteral("anulado pero escrito: ")) + texto(r);
                    continue;
                }
                if (!r.escrito)
                    continue;
                // With no question asked, the rows must equal the print's without the rule, but
                // for the columns the rule sets. After a question, or when updates may be passed
                // over, columns may differ and rows be missing: of two items, the first alone
                // passes, while a row with a foreign identity does not.
                if (r.preguntas == 0 && !cambiosOmitidos) {
                    if (proyecta(r.filas, kColumnasCpte, columnasCpte) != proyecta(entero.filas, kColumnasCpte, columnasCpte)
                        || proyecta(r.imagenes, kColumnasQr, columnasQr) != proyecta(entero.imagenes, kColumnasQr, columnasQr))
                        mal << en + QStringLiteral("impreso sin aviso con otros renglones que los de la impresion: ") + texto(r);
                } else if (!subsecuencia(proyecta(r.filas, kColumnasCpte, kIdentidadCpte), proyecta(entero.filas, kColumnasCpte, kIdentidadCpte))
                           || !subsecuencia(proyecta(r.imagenes, kColumnasQr, kIdentidadQr),
                                            proyecta(entero.imagenes, kColumnasQr, kIdentidadQr))) {
                    mal << en + QStringLiteral("impreso con renglones que no son de la impresion: ") + texto(r);
                }
            }
            // A print that asked nothing is the same whatever the answer.
            if (respuesta == Respuesta::Ignorar && interno.preguntas == 0 && servidor.preguntas == 0)
                break;
        }
    }
    return mal;
}

} // namespace generador
