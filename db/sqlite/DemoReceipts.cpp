// Receipts and payments of the demo shop: receipts (CB) that collect the
// sales invoices of a client and payments (PG, OPG) that settle purchase
// invoices of a supplier, each with its applications, its accounting entries
// (the client's or supplier's line and several means of payment: cash in
// pesos and dollars, third-party and own cheques, cards, transfers,
// retentions) and its header; plus the chart of accounts, banks and
// retention accounts they use.
#include "db/sqlite/DemoGenerator.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>
#include <QVector>
#include <cmath>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/vb/VbError.h"

namespace dbschema::demo {

namespace {

// A prepared statement with positional values.
class Sentencia {
public:
    // If the prepare fails, st_ stays null, so nothing is left to finalize when exec throws out of
    // the constructor and the destructor does not run.
    Sentencia(sqlite3* db, const QString& sql) : db_(db)
    {
        const QByteArray t = sql.toUtf8();
        if (sqlite3_prepare_v2(db, t.constData(), -1, &st_, nullptr) != SQLITE_OK)
            exec(db, sql);   // reports the engine's message
    }
    ~Sentencia() { sqlite3_finalize(st_); }
    // The object owns st_, so a copy would finalize the same statement twice.
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    // Binds the values by position, first value to the first placeholder, and steps once. Bindings
    // are not cleared between runs, so a shorter list would silently reuse values of the previous
    // row: pass exactly one value per placeholder.
    void run(const QVariantList& valores)
    {
        // The statement is still in its finished state from the previous run, and SQLite refuses
        // new bindings until it is reset.
        sqlite3_reset(st_);
        for (int i = 0; i < valores.size(); ++i) {
            const QVariant& v = valores.at(i);
            // An empty QVariant() becomes NULL. In Qt 6 a QVariant that holds a null QString is
            // not itself null, so such a value goes down the text branch and is stored as an empty
            // string.
            if (v.isNull())
                sqlite3_bind_null(st_, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st_, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool)
                sqlite3_bind_int(st_, i + 1, v.toInt());
            else {
                const QByteArray t = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes at once. It is needed because t is
                // destroyed at the end of this branch, before the step below reads the binding.
                sqlite3_bind_text(st_, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            }
        }
        // Anything but SQLITE_DONE throws, including a returned row, so this method suits INSERT
        // and UPDATE but not SELECT.
        if (sqlite3_step(st_) != SQLITE_DONE)
            throw vb::VbError(vb::hresult(0x80004005), QString::fromUtf8(sqlite3_errmsg(db_)), QStringLiteral("dbschema"));
    }

    // Rows of a query, each as its column texts.
    static QVector<QStringList> rows(sqlite3* db, const char* sql)
    {
        // The whole result is collected and the statement finalized before returning, so callers
        // can write to the same tables while they walk the rows.
        QVector<QStringList> r;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            r << row;
        }
        sqlite3_finalize(st);
        return r;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Rounds to cents, halves away from zero: 1000 / 3 gives 333.33.
double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Pads with leading zeros, so zeros(7, 8) gives "00000007". A number longer than the width is not
// cut.
QString zeros(long long n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Accounts of the means of payment: code, description, MedioDePago, TipoVista.
struct Cuenta {
    const char* codigo;
    const char* descripcion;
    const char* medio;
    const char* vista;
};
// The codes are repeated as literals in the tax settings and in the entry lines written below, so
// a code changed here must change there too. An empty medio or vista is stored as NULL.
const Cuenta kCuentas[] = {
    {"1.1.01", "CAJA PESOS", "EF", ""},
    {"1.1.02", "CAJA DOLARES", "EF", ""},
    {"1.1.03", "VALORES A DEPOSITAR", "CH", ""},
    {"1.1.04", "BANCO NACION CTA. CTE.", "DB", "BC"},
    {"1.1.05", "BANCO GALICIA CHEQUES PROPIOS", "CH", "BC"},
    {"1.1.06", "TARJETA VISA A COBRAR", "TJ", ""},
    {"1.1.07", "DEBITO AUTOMATICO", "DC", ""},
    {"1.1.10", "RETENCIONES DE IVA SUFRIDAS", "RI", ""},
    {"1.1.11", "RETENCIONES DE GANANCIAS SUFRIDAS", "RG", ""},
    {"1.1.12", "RETENCIONES DE INGRESOS BRUTOS SUFRIDAS", "RB", ""},
    {"1.1.13", "RETENCIONES SUSS SUFRIDAS", "RO", ""},
    {"2.1.10", "RETENCIONES DE GANANCIAS A DEPOSITAR", "RG", ""},
    {"5.1.01", "DESCUENTOS OTORGADOS", "", ""},
};

struct Documento {
    // Filled by position from query rows: type, key, account, name, date, and then the amount. The
    // key is cut by fixed positions everywhere: 4 characters of branch, 8 of number, the rest is
    // the letter.
    QString tc, clave, cuenta, nombre, fecha;
    double importe = 0;
};

// Groups of up to `porGrupo` documents of the same account, in voucher order.
QVector<QVector<Documento>> agrupa(const QVector<QStringList>& filas, int porGrupo, int maximo)
{
    // The map sorts by account code, so orden separately remembers the order in which accounts
    // first appear. The groups follow that order.
    QMap<QString, QVector<Documento>> porCuenta;
    QStringList orden;
    for (const QStringList& f : filas) {
        Documento d{f[0], f[1], f[2], f[3], f[4], f[5].toDouble()};
        if (!porCuenta.contains(d.cuenta))
            orden << d.cuenta;
        porCuenta[d.cuenta] << d;
    }
    QVector<QVector<Documento>> grupos;
    // Each round takes the next porGrupo documents of every account, so the groups spread over
    // many accounts before one gets a second group. With groups of 2, an account with 5 documents
    // yields 2, 2 and 1 in rounds 0 to 2. At most four rounds run, so the result can stay below
    // maximo.
    for (int ronda = 0; grupos.size() < maximo && ronda < 4; ++ronda)
        for (const QString& c : orden) {
            const QVector<Documento>& docs = porCuenta[c];
            const int desde = ronda * porGrupo;
            // An account that has run out of documents is skipped while the others go on. The
            // second test stops additions in the middle of a round once maximo is reached.
            if (desde >= docs.size() || grupos.size() >= maximo)
                continue;
            grupos << docs.mid(desde, std::min(porGrupo, int(docs.size()) - desde));
        }
    return grupos;
}

class Escritor {
public:
    // Prepares the three inserts once for reuse on every voucher. The header insert fixes the
    // complement, business unit, currency and rate as literals, so its value list has 15 entries
    // for 19 columns.
    Escritor(sqlite3* db)
        : cabecera_(db, QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, "
                                       "FECHA, CUENTA, NOMBRE, UNEGOCIO, IMPORTE, IDMONEDA, COTIZACION, RetGan_Importe, "
                                       "RetIVA_importe, RETIBR_Importe, ImpDescuento1, retsuss_importe, USUARIO) "
                                       "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, '   1', ?, '   1', 1, ?, ?, ?, ?, ?, ?)")),
          aplicacion_(db, QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, FECHA, "
                                         "CUENTA, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, "
                                         "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          asiento_(db, QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], "
                                      "MES_OPERATIVO, PERIODO, CUENTA, IMPORTE, [DEBE-HABER], DETALLE, MEDIODEPAGO, MONEDA, "
                                      "COTIZACION, CHPROPIO, NROCOMPROBANTEBANCARIO, TJ_OBSERVACIONES, IDBANCO, VENCIMIENTO, "
                                      "TJ_NROCUPON, TJ_NROSOCIO, TJ_CUOTAS, CABIMPORTE, FECHASUBDIARIO) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
    {
    }

    // One entry line; `extra` names the cheque and card columns it carries.
    struct Linea {
        Linea(const QString& c, double i, const QString& d, const QString& m, const QString& mon = QStringLiteral("   1"),
              double cot = 1, const QVariantMap& e = {})
            : cuenta(c), importe(i), dh(d), medio(m), moneda(mon), cotizacion(cot), extra(e)
        {
        }
        QString cuenta;
        // Positive, with the side given by dh ("D" or "H"). It is in pesos even for a dollar line,
        // where moneda and cotizacion only tell how it was paid.
        double importe = 0;
        QString dh, medio;
        QString moneda;
        double cotizacion = 1;
        // Keys read when writing: CHPROPIO, NRO, OBS, BANCO, VTO, CUPON, SOCIO, CUOTAS. A missing
        // key is stored as NULL, and a misspelt one is ignored without an error.
        QVariantMap extra;
    };

    // Writes the header first and then the rest through aplicacionesYAsientos. montos runs
    // parallel to aplicados, and the caller must see to it that the D and H lines balance, since
    // nothing here checks it.
    void voucher(const QString& tc, const QString& clave, const QString& fecha, const Documento& titular, double total,
                 const QVector<Documento>& aplicados, const QVector<double>& montos, const QVector<Linea>& lineas,
                 double retIva, double retGan)
    {
        // "000300000007X" splits into "0003", "00000007" and "X".
        const QString s = clave.left(4), n = clave.mid(4, 8), l = clave.mid(12);
        // The statement takes the income-tax retention before the VAT one, the reverse of this
        // method's parameter order.
        cabecera_.run({tc, clave, s, n, l, fecha, titular.cuenta, titular.nombre, total, retGan, retIva, 0.0, 0.0, 0.0,
                       QStringLiteral("ANA")});
        aplicacionesYAsientos(tc, clave, fecha, total, aplicados, montos, lineas);
    }

    // What a receipt or payment applies and the entries it made, for a
    // voucher whose header is already written.
    void aplicacionesYAsientos(const QString& tc, const QString& clave, const QString& fecha, double total,
                               const QVector<Documento>& aplicados, const QVector<double>& montos,
                               const QVector<Linea>& lineas)
    {
        const QString s = clave.left(4), n = clave.mid(4, 8), l = clave.mid(12);
        for (int i = 0; i < aplicados.size(); ++i) {
            const Documento& d = aplicados[i];
            // The leading columns and the _PRINT pair identify the receipt or payment, while the
            // _ORIGEN columns identify the document it settles. montos[i] is the part applied,
            // which may be less than the document's amount.
            aplicacion_.run({tc, clave, s, n, l, fecha, d.cuenta, montos[i], tc, clave, d.tc, d.clave, d.clave.left(4),
                             d.clave.mid(4, 8), d.clave.mid(12)});
        }
        const QDate dia = QDate::fromString(fecha.left(10), QStringLiteral("yyyy-MM-dd"));
        // Raised once per voucher, so all its lines share one entry number. The numbering starts
        // at 1 and runs on through everything this object writes.
        ++asientos_;
        bool primera = true;
        for (const Linea& x : lineas) {
            auto e = [&](const char* k) { return x.extra.value(QLatin1String(k)); };
            // The 25 values must keep the column order of the insert. Only the first line carries
            // the description, while each line repeats the voucher total in CABIMPORTE and the
            // date in FECHASUBDIARIO.
            asiento_.run({tc, s, n, l, fecha, asientos_, dia.month(), QString::number(dia.year()), x.cuenta, x.importe,
                          x.dh, primera ? QVariant(detalle(tc, aplicados)) : QVariant(), x.medio, x.moneda, x.cotizacion,
                          e("CHPROPIO"), e("NRO"), e("OBS"), e("BANCO"), e("VTO"), e("CUPON"), e("SOCIO"), e("CUOTAS"),
                          total, fecha});
            primera = false;
        }
    }

private:
    // The concept a cashier writes: the documents by type and number as the
    // paper shows them ("Cobranza s/ FC 0001-00001737 A").
    static QString detalle(const QString& tc, const QVector<Documento>& aplicados)
    {
        QStringList docs;
        for (const Documento& d : aplicados)
            docs << d.tc + QLatin1Char(' ') + d.clave.left(4) + QLatin1Char('-') + d.clave.mid(4, 8) + QLatin1Char(' ')
                        + d.clave.mid(12);
        // Anything that is not a CB is worded as a payment, which covers both PG and OPG.
        return (tc == QLatin1String("CB") ? QStringLiteral("Cobranza s/ ") : QStringLiteral("Pago s/ ")) + docs.join(", ");
    }

    Sentencia cabecera_, aplicacion_, asiento_;
    int asientos_ = 0;
};

// Moves a stored date on by the given days and sets the time to 11:30, whatever it was:
// "2024-03-30 09:15:00" with 3 gives "2024-04-02 11:30:00". The input needs its time part, because
// the first 19 characters are parsed as date and time.
QString diaSiguiente(const QString& fecha, int dias)
{
    const QDateTime f = QDateTime::fromString(fecha.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return f.addDays(dias).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 11:30:00");
}

} // namespace

// Must run after the vouchers are written, since it reads the sales and purchase invoices and the
// counter receipts from the database. It sets up the accounts first, then writes invoice receipts,
// entries for counter receipts, and payments, all in one transaction.
void writeReceipts(sqlite3* main, DemoContext& ctx)
{
    exec(main, QStringLiteral("BEGIN"));
    {
        Sentencia cuenta(main, QStringLiteral("UPDATE MA_CUENTAS SET MedioDePago = ?, TipoVista = ? WHERE Codigo = ?"));
        Sentencia nueva(main, QStringLiteral("INSERT OR IGNORE INTO MA_CUENTAS (Codigo, Descripcion) VALUES (?, ?)"));
        for (const Cuenta& c : kCuentas) {
            // The insert comes before the update so that the row exists. An account already in the
            // chart keeps its description and still gets its means of payment and view.
            nueva.run({QString::fromLatin1(c.codigo), QString::fromLatin1(c.descripcion)});
            cuenta.run({*c.medio ? QVariant(QString::fromLatin1(c.medio)) : QVariant(),
                        *c.vista ? QVariant(QString::fromLatin1(c.vista)) : QVariant(), QString::fromLatin1(c.codigo)});
        }
        // The CB_ columns name the accounts for receipts and the PG_ columns those for payments,
        // which is why income-tax retention is 1.1.11 in one and 2.1.10 in the other. Banks 007
        // and 011 are the ones the cheques and transfers below refer to. Banks and voucher types
        // already present are left as they are.
        exec(main, QStringLiteral(
                       "INSERT INTO TA_CUENTASIVA (CB_RETIVA, CB_RETIB, CB_RETGAN, CB_DESCUENTO, PG_RETIVA, PG_RETIB, "
                       "PG_RETGAN, PG_DESCUENTO, CFI_RETPERC, CFI_RETIBTOS, CFI_RETIGAN) VALUES ('1.1.10', '1.1.12', "
                       "'1.1.11', '5.1.01', '', '', '2.1.10', '', '1.1.10', '1.1.12', '1.1.11');"
                       "INSERT OR IGNORE INTO V_TA_BANCOS (IDBANCO, DESCRIPCION) VALUES ('007', 'BANCO DE GALICIA'), "
                       "('011', 'BANCO DE LA NACION ARGENTINA'), ('017', 'BBVA'), ('072', 'SANTANDER');"
                       "INSERT OR IGNORE INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('FC', 'FACTURA', "
                       "'VENTAS'), ('FCE', 'FACTURA DE CREDITO ELECTRONICA', 'VENTAS'), ('CB', 'RECIBO', 'VENTAS'), "
                       "('FCC', 'FACTURA DE COMPRA', 'COMPRAS'), ('PG', 'PAGO', 'COMPRAS'), ('OPG', 'ORDEN DE PAGO', "
                       "'COMPRAS');"
                       "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('IncluirCuitLibrador', 'DATOS', 'SI'), "
                       "('CobranzasItems', 'DATOS', '12'), ('CTA_RET_OTRA_1.1.13', 'DATOS', 'SU'), "
                       "('CuentaDesCuentosOtorgados', 'DATOS', '5.1.01');"));

        // Only "small" lowers the limits, to 12 receipts and 6 payments. Every other size, however
        // large, stops at 60 and 30.
        const bool chico = ctx.options.size.compare(QStringLiteral("small"), Qt::CaseInsensitive) == 0;
        // One writer serves all three loops below, which keeps the entry numbers unique across
        // them.
        Escritor w(main);
        using Linea = Escritor::Linea;

        // Receipts: one to two invoices of a client each; every fifth pays only part.
        const auto ventas = agrupa(
            Sentencia::rows(main, "SELECT TC, IDCOMPROBANTE, CUENTA, COALESCE(NOMBRE, ''), FECHA, IMPORTE FROM V_MV_CPTE "
                                  "WHERE TC IN ('FC', 'FCE') AND ANULADA = 0 AND COALESCE(CUENTA, '') <> '' "
                                  "AND IMPORTE > 0 ORDER BY ID"),
            2, chico ? 12 : 60);
        int numero = 0;
        for (const QVector<Documento>& docs : ventas) {
            ++numero;
            QVector<double> montos;
            double total = 0;
            for (const Documento& d : docs) {
                // A partial receipt applies 60 % of each invoice: 600.00 of 1000.00. The total is
                // the sum of the applied parts, not of the invoices.
                montos << (numero % 5 == 0 ? round2(d.importe * 0.6) : d.importe);
                total += montos.last();
            }
            const QString clave = QStringLiteral("0003") + zeros(numero, 8) + QStringLiteral("X");
            // One to six days after the last invoice of the group.
            const QString fecha = diaSiguiente(docs.last().fecha, 1 + numero % 6);
            // The client's account takes the whole total on the H side. The case chosen below must
            // add D lines that sum to the same total.
            QVector<Linea> lineas{{docs.first().cuenta, total, QStringLiteral("H"), QString()}};
            double retIva = 0, retGan = 0;
            const double tercio = round2(total / 3);
            switch (numero % 5) {
            case 0:
                // numero % 5 == 0 is also the test for partial receipts, so those are the ones
                // paid wholly in cash.
                lineas << Linea{QStringLiteral("1.1.01"), total, QStringLiteral("D"), QStringLiteral("EF")};
                break;
            case 1:
                // A total of 1000 splits into a cheque of 666.67 and 333.33 in cash. Receipts 1,
                // 6, 11 and so on land here, alternately odd and even, so the two banks take
                // turns. The cheque falls due 30 days after the receipt.
                lineas << Linea{QStringLiteral("1.1.03"), total - tercio, QStringLiteral("D"), QStringLiteral("CH"), "   1", 1,
                                {{"NRO", QStringLiteral("ch%1").arg(40000 + numero)},
                                 {"OBS", QStringLiteral("20-%1-3").arg(20000000 + numero * 7919)},
                                 {"BANCO", numero % 2 ? QStringLiteral("011") : QStringLiteral("007")},
                                 {"VTO", diaSiguiente(fecha, 30)},
                                 {"CHPROPIO", 0}}}
                       << Linea{QStringLiteral("1.1.01"), tercio, QStringLiteral("D"), QStringLiteral("EF")};
                break;
            case 2:
                // Receipt 2 gets coupon "c902", member "45090002" and 3 instalments. The
                // instalments range from 1 to 6.
                lineas << Linea{QStringLiteral("1.1.06"), total, QStringLiteral("D"), QStringLiteral("TJ"), "   1", 1,
                                {{"CUPON", QStringLiteral("c%1").arg(900 + numero)},
                                 {"SOCIO", QStringLiteral("4509%1").arg(numero, 4, 10, QLatin1Char('0'))},
                                 {"CUOTAS", 1 + numero % 6}}};
                break;
            case 3:
                // For a total of 1000 the retentions are 30 and 20, leaving 950 in cash. Cash is
                // found by subtraction so that rounding cannot unbalance the entry, and the same
                // two amounts go into the header.
                retIva = round2(total * 0.03);
                retGan = round2(total * 0.02);
                lineas << Linea{QStringLiteral("1.1.10"), retIva, QStringLiteral("D"), QStringLiteral("RI")}
                       << Linea{QStringLiteral("1.1.11"), retGan, QStringLiteral("D"), QStringLiteral("RG")}
                       << Linea{QStringLiteral("1.1.01"), round2(total - retIva - retGan), QStringLiteral("D"),
                                QStringLiteral("EF")};
                break;
            case 4: {
                const double cotizacion = 1000;
                // Whole dollars only: a total of 10000 gives a third of 3333.33, hence 3 dollars
                // entered as 3000 pesos, and the other 7000 goes to 1.1.07. When the third is
                // below 1000 the dollar line is zero and 1.1.07 takes everything.
                const double dolares = std::floor(tercio / cotizacion);
                lineas << Linea{QStringLiteral("1.1.02"), dolares * cotizacion, QStringLiteral("D"), QStringLiteral("EF"),
                                QStringLiteral("   2"), cotizacion}
                       << Linea{QStringLiteral("1.1.07"), round2(total - dolares * cotizacion), QStringLiteral("D"),
                                QStringLiteral("DC")};
                break;
            }
            }
            // Any document of the group could supply the account, since agrupa never mixes
            // accounts.
            w.voucher(QStringLiteral("CB"), clave, fecha, docs.first(), total, docs, montos, lineas, retIva, retGan);
            ++ctx.summary.vouchers;
        }

        // The receipts of the counter (CB with items, on the stock card) settle
        // themselves: cash, card or a cheque for their amount. The vouchers
        // with items are read once (a lookup per receipt made the large shop
        // quadratic).
        const auto mostrador = Sentencia::rows(
            main, "SELECT TC, IDCOMPROBANTE, COALESCE(CUENTA, ''), COALESCE(NOMBRE, ''), FECHA, IMPORTE FROM V_MV_CPTE c "
                  "WHERE TC = 'CB' AND (TC, IDCOMPROBANTE, IdComplemento) IN (SELECT TC, IDCOMPROBANTE, IdComplemento "
                  "FROM V_MV_CPTEINSUMOS WHERE TC = 'CB') ORDER BY ID");
        // Here the counter only varies the means of payment and the card data, because these
        // receipts already have their own keys.
        numero = 0;
        for (const QStringList& f : mostrador) {
            ++numero;
            const Documento d{f[0], f[1], f[2], f[3], f[4], f[5].toDouble()};
            QVector<Linea> lineas{{d.cuenta, d.importe, QStringLiteral("H"), QString()}};
            // The first of every three is paid by card and the other two in cash. Coupons start at
            // c5001, apart from the c9xx range of the invoice receipts.
            if (numero % 3 == 1)
                lineas << Linea{QStringLiteral("1.1.06"), d.importe, QStringLiteral("D"), QStringLiteral("TJ"), "   1", 1,
                                {{"CUPON", QStringLiteral("c%1").arg(5000 + numero)},
                                 {"SOCIO", QStringLiteral("4509%1").arg(numero, 4, 10, QLatin1Char('0'))},
                                 {"CUOTAS", 1}}};
            else
                lineas << Linea{QStringLiteral("1.1.01"), d.importe, QStringLiteral("D"), QStringLiteral("EF")};
            // The header already exists, so only the application and entries are added, and the
            // voucher count stays as it is. The receipt is passed as its own applied document, so
            // origin and receipt are the same key.
            w.aplicacionesYAsientos(d.tc, d.clave, d.fecha, d.importe, {d}, {d.importe}, lineas);
        }

        // Payments: up to three purchase invoices of a supplier each, paid with an own cheque and a transfer,
        // or in cash with an income-tax retention.
        const auto compras = agrupa(
            Sentencia::rows(main, "SELECT TC, IDCOMPROBANTE, CUENTA, COALESCE(NOMBRE, ''), FECHA, IMPORTE FROM C_MV_CPTE "
                                  "WHERE TC = 'FCC' AND ANULADA = 0 AND IMPORTE > 0 ORDER BY ID"),
            3, chico ? 6 : 30);
        numero = 0;
        for (const QVector<Documento>& docs : compras) {
            ++numero;
            // Both types draw on one counter, so OPG takes numbers 1, 3, 5 and PG takes 2, 4, 6.
            const QString tc = numero % 2 ? QStringLiteral("OPG") : QStringLiteral("PG");
            QVector<double> montos;
            double total = 0;
            for (const Documento& d : docs) {
                montos << d.importe;
                total += d.importe;
            }
            const QString clave = QStringLiteral("0003") + zeros(numero, 8) + QStringLiteral("X");
            const QString fecha = diaSiguiente(docs.last().fecha, 10 + numero % 5);
            // The sides are the reverse of a receipt: the supplier's account goes to D and the
            // means of payment to H.
            QVector<Linea> lineas{{docs.first().cuenta, total, QStringLiteral("D"), QString()}};
            double retGan = 0;
            // Every third payment withholds 2 %: of 1000, 20 goes to 2.1.10 and 980 is paid in
            // cash.
            if (numero % 3 == 0) {
                retGan = round2(total * 0.02);
                lineas << Linea{QStringLiteral("2.1.10"), retGan, QStringLiteral("H"), QStringLiteral("RG")}
                       << Linea{QStringLiteral("1.1.01"), round2(total - retGan), QStringLiteral("H"), QStringLiteral("EF")};
            } else {
                // The transfer takes what the rounded half leaves, so an odd cent is not lost or
                // counted twice.
                const double mitad = round2(total / 2);
                // CHPROPIO is 1 for the shop's own cheque, against 0 for the client cheques in the
                // receipts. It falls due 15 days after the payment.
                lineas << Linea{QStringLiteral("1.1.05"), mitad, QStringLiteral("H"), QStringLiteral("CH"), "   1", 1,
                                {{"NRO", QStringLiteral("%1").arg(7700 + numero)},
                                 {"BANCO", QStringLiteral("007")},
                                 {"VTO", diaSiguiente(fecha, 15)},
                                 {"CHPROPIO", 1}}}
                       << Linea{QStringLiteral("1.1.04"), round2(total - mitad), QStringLiteral("H"), QStringLiteral("DB"),
                                "   1", 1, {{"NRO", QStringLiteral("TRF%1").arg(31000 + numero)}, {"BANCO", QStringLiteral("011")}}};
            }
            w.voucher(tc, clave, fecha, docs.first(), total, docs, montos, lineas, 0, retGan);
            ++ctx.summary.vouchers;
        }
    }
    // The block above has closed by now, so its prepared statements are finalized before the
    // transaction ends.
    exec(main, QStringLiteral("COMMIT"));
}

} // namespace dbschema::demo
