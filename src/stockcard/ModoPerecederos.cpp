// Modes 7 and 8: the stock of perishable articles split into lots, from the
// lot that expires last down, with expiry and situation; mode 8 lists only
// the expired part.
#include <QDate>
#include <QHash>
#include <optional>

#include "startup/config/Config.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"

using namespace modos;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The expiry date a lot number carries: eight characters read yyyymmdd.
struct Vencimiento {
    bool ochoCaracteres = false;
    QDate fecha;   // invalid when the eight characters are no date
};

Vencimiento LeeVencimiento(const QString& lote)
{
    Vencimiento v;
    if (lote.size() != 8)
        return v;
    v.ochoCaracteres = true;
    bool okA = false, okM = false, okD = false;
    const int anio = lote.left(4).toInt(&okA);
    const int mes = lote.mid(4, 2).toInt(&okM);
    const int dia = lote.mid(6, 2).toInt(&okD);
    bool digitos = true;
    for (const QChar ch : lote)
        digitos = digitos && ch.isDigit();
    if (digitos && okA && okM && okD && QDate::isValid(anio, mes, dia))
        v.fecha = QDate(anio, mes, dia);
    return v;
}

// True when the start of the day `fecha` is before the server's local date
// and time (compared by day and time, without building a local date and time
// for every lot).
bool Vencido(const QDate& fecha, const QDateTime& servidor)
{
    const QDate hoy = servidor.date();
    return fecha < hoy || (fecha == hoy && QTime(0, 0) < servidor.time());
}

// A lot row as the step reads it.
struct Lote {
    double cantidad = 0;   // CANTIDADUD
    QString numero;        // NROLOTE, trimmed
    QString fecha;         // FECHA, trimmed
    QString costo;         // COSTO
    QString proveedor;     // CUENTAPROVEEDOR and NombreProveedor, trimmed, with a blank between
};

Lote LeeLote(const ado::Recordset& lotes)
{
    Lote l;
    l.cantidad = gUtiles().SinNuloNumero(lotes(QStringLiteral("CANTIDADUD")).Value());
    l.numero = Texto(lotes, "NROLOTE").trimmed();
    l.costo = Texto(lotes, "COSTO");
    l.fecha = Texto(lotes, "FECHA").trimmed();
    const QString cuenta = Texto(lotes, "CUENTAPROVEEDOR");
    const QString nombre = Texto(lotes, "NombreProveedor");
    l.proveedor = Junta({QStringView(cuenta).trimmed(), u" ", QStringView(nombre).trimmed()});
    return l;
}

// The lot statement's pieces before and after the condition on the article
// and the warehouse.
QString InicioLotes()
{
    return QStringLiteral("Select * from (")
           + QStringLiteral(" SELECT A.IDARTICULO, A.DESCRIPCION, B.FECHA, SUM( B.CANTIDADUD) AS CANTIDADUD, ") + kCrLf
           + QStringLiteral(" ISNULL(B.NroLote,DBO.FN_FMT_LEERCODIGO(DBO.FN_FECHA_YYYYMMDD( DATEADD (d , "
                            "ISNULL(A.Largo , 1) ,B.FECHA ) ),25)) AS NROLOTE,")
           + kCrLf
           + QStringLiteral(" a.Largo as DiasCaducidad, b.iddeposito, A.IDRUBRO , B.CUENTAPROVEEDOR, A.COSTO, "
                            "c.DESCRIPCION as NombreProveedor ")
           + kCrLf + QStringLiteral("  from V_MA_ARTICULOS  A INNER JOIN V_MV_Stock B")
           + QStringLiteral(" ON A.IDARTICULO = B.IDARTICULO ") + kCrLf
           + QStringLiteral(" left outer join ma_cuentas c on b.CUENTAPROVEEDOR = c.CODIGO") + kCrLf
           + QStringLiteral(" Where a.Perecedero = 1 And B.Cantidad > 0");
}
QString AgrupaLotes()
{
    return QStringLiteral("  GROUP BY A.IDARTICULO, A.DESCRIPCION, B.FECHA,B.NroLote ,a.Largo, b.IdDeposito , "
                          "A.IDRUBRO , b.CUENTAPROVEEDOR, A.COSTO, c.descripcion ")
           + kCrLf;
}

// An article and a warehouse as the statements' conditions compare them:
// without trailing blanks, case ignored.
QString ClaveLotes(const QString& articulo, const QString& deposito)
{
    auto sinBlancos = [](const QString& t) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == QLatin1Char(' '))
            --n;
        return QStringView(t).left(n).toString().toCaseFolded();
    };
    return sinBlancos(articulo) + QChar(0x1F) + sinBlancos(deposito);
}

} // namespace

void LotesPerecederos(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    ListaResultado& lista = c.Lista2;
    ado::Recordset& rs = c.Registros;
    ado::Recordset lotes;
    const bool soloVencidos = c.modo == ModoPerecederosVencidos;
    double contadorLotes = 0;
    // The server's date and time, read once per run at the first lot that
    // needs it (every lot compares with the same one).
    std::optional<QDateTime> ahora;
    auto servidor = [&]() -> const QDateTime& {
        if (!ahora)
            ahora = FechaServidor();
        return *ahora;
    };

    run([&] {
        PoneColumnas(lista, {{"Codigo", 15},     {"Descripcion", 40}, {"UD", 6},          {"Cantidad", 12, kCantidad},
                             {"Costo", 11, kImporte},      {"Dep.", 6},         {"Fh.Entrada", 11}, {"Vencimiento", 11},
                             {"Situacion", 10},  {"Rubro", 12},       {"Proveedor", 25},  {"Stock", 11, kCantidad}});
    });
    run([&] {
        QString sql = QStringLiteral("SELECT * FROM STK_MA_ARTICULOS ") + QStringLiteral("WHERE ");
        if (!c.v.FiltroArticulo.isEmpty())
            sql += c.v.FiltroArticulo + QStringLiteral(" and ");
        sql += QStringLiteral(" perecedero = 1 and ((suspendido=0 or suspendido is null) and (no_controla_stock=0 or "
                              "no_controla_stock is null)) ")
               + c.v.FiltroDepositoStock + QStringLiteral(" ORDER BY IDARTICULO");
        Abre(sql, rs);
    });
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (!run.active() || vacio)
        return;
    auto cantidadTexto = [&](double valor, int ancho) {
        return u.AlineaDerecha(FmtMoneda(Numero(valor), -1, false, 0), ancho);
    };
    // The lots of every article row come from one statement grouped the same
    // way, read before the walk and kept by article and warehouse (in its
    // order: lot number down). When it fails, each article row reads its own
    // lots under the routine's trap.
    QHash<QString, QVector<Lote>> lotesLeidos;
    const DB_Dll& base = gDB();
    QString condicion;
    if (!c.v.CodigoArticulo.isEmpty())
        condicion += QStringLiteral(" AND a.idarticulo = ")
                     + base.SQLValue(u.FormatoCodigo(c.v.CodigoArticulo, 25), QStringLiteral("'")).toString();
    if (!c.v.CodigoDeposito.isEmpty())
        condicion += QStringLiteral(" and b.iddeposito = ")
                     + base.SQLValue(u.FormatoCodigo(c.e.deposito, 4), QStringLiteral("'")).toString();
    const bool agrupados = LeeAgrupado(
        InicioLotes() + condicion + kCrLf + AgrupaLotes() + QStringLiteral(") Z order by idarticulo, iddeposito, NroLote Desc  "),
        [&](const ado::Recordset& r) {
            lotesLeidos[ClaveLotes(Texto(r, "IDARTICULO"), Texto(r, "iddeposito"))].append(LeeLote(r));
        });
    QHash<QString, QString> costos;   // the cost column's text by the cost's
    auto costoTexto = [&](const QString& costo) {
        auto it = costos.constFind(costo);
        if (it == costos.cend())
            it = costos.insert(costo, u.AlineaDerecha(FmtMoneda(costo, -1, false, 0), 12));
        return *it;
    };
    RecorreFilas(run, rs, [&] {
        double acumuladoLotes = 0, cantidadLote = 0;
        std::optional<double> stock;   // Null compares false with everything
        QString articulo, deposito, descripcion, unidad, rubro, stockTexto;
        run([&] {
            articulo = Texto(rs, "IdArticulo");
            deposito = Texto(rs, "Deposito");
            descripcion = Texto(rs, "Descripcion").trimmed();
            unidad = Texto(rs, "IdUnidad").trimmed();
            rubro = Texto(rs, "descRubro").trimmed();
            const QVariant s = rs(QStringLiteral("Stock")).Value();
            stock = s.isNull() ? std::nullopt : std::optional<double>(s.toDouble());
            stockTexto = u.AlineaDerecha(FmtMoneda(Texto(rs, "Stock"), -1, false, 0), 15);
        });
        // One lot row: its place in the allocation of the stock and, when it
        // gets some, its item.
        auto unLote = [&](const Lote& l) {
            contadorLotes += 1;
            const double cantidad = l.cantidad;
            acumuladoLotes += cantidad;
            if (stock && *stock < acumuladoLotes)
                cantidadLote = cantidad - (acumuladoLotes - *stock);
            else
                cantidadLote = cantidad;
            const QString& lote = l.numero;
            const Vencimiento venc = LeeVencimiento(lote);
            if (soloVencidos && !(venc.fecha.isValid() && Vencido(venc.fecha, servidor())))
                return false;
            if (cantidadLote <= 0)
                return false;
            const QString clave = QStringLiteral("A") + QString::number(qint64(contadorLotes));
            ListaResultado::Fila& f = lista.AgregaFila(clave, articulo);
            ListaResultado::SubItem(f, 1, descripcion);
            ListaResultado::SubItem(f, 2, unidad);
            ListaResultado::SubItem(f, 3, cantidadTexto(cantidadLote, 12));
            ListaResultado::SubItem(f, 4, costoTexto(l.costo));
            ListaResultado::SubItem(f, 5, deposito.trimmed());
            ListaResultado::SubItem(f, 6, l.fecha);
            if (venc.ochoCaracteres && venc.fecha.isValid()) {
                ListaResultado::SubItem(f, 7, vb::Format(QVariant(venc.fecha), QStringLiteral("Short Date")));
                const bool caducado = Vencido(venc.fecha, servidor());
                ListaResultado::SubItem(f, 8, caducado ? QStringLiteral("CADUCADO") : QStringLiteral("VALIDO"));
                ListaResultado::Color(f, 8, caducado ? kColorRojo : kColorNegro);
            } else if (venc.ochoCaracteres) {
                ListaResultado::SubItem(f, 7, QString());
                ListaResultado::SubItem(f, 8, QStringLiteral("fh incorrecta"));
                ListaResultado::Color(f, 8, kColorNegro);
            } else {
                ListaResultado::SubItem(f, 7, lote);
                ListaResultado::SubItem(f, 8, QString());
            }
            ListaResultado::SubItem(f, 9, rubro);
            ListaResultado::SubItem(f, 10, l.proveedor);
            ListaResultado::SubItem(f, 11, stockTexto);
            // The lot in which the stock runs out is the last one listed.
            return stock && *stock < acumuladoLotes;
        };
        if (agrupados) {
            const auto leidos = lotesLeidos.constFind(ClaveLotes(articulo, deposito));
            if (leidos != lotesLeidos.cend()) {
                for (const Lote& l : *leidos) {
                    bool corta = false;
                    run([&] { corta = unLote(l); });
                    if (corta || !run.active())
                        break;
                }
            }
        } else {
            run([&] {
                const DB_Dll& db = gDB();
                Abre(InicioLotes() + QStringLiteral(" AND a.idarticulo = ")
                         + db.SQLValue(articulo, QStringLiteral("'")).toString() + QStringLiteral(" and b.iddeposito = ")
                         + db.SQLValue(deposito, QStringLiteral("'")).toString() + kCrLf + AgrupaLotes()
                         + QStringLiteral(") Z order by idarticulo, NroLote Desc  "),
                     lotes);
            });
            bool hayLotes = false;
            run([&] { hayLotes = !Vacio(lotes); });
            if (hayLotes && run.active()) {
                RecorreFilas(run, lotes, [&] {
                    bool corta = false;
                    run([&] { corta = unLote(LeeLote(lotes)); });
                    return !corta;
                });
            }
        }
        run([&] { c.filaTerminada(lista); });
    });
    run([&] { gDB().CierraRecordset(rs); });
}
