// Modes 7 and 8: the stock of perishable articles split into lots, from the
// lot that expires last down, with expiry and situation; mode 8 lists only
// the expired part.
#include <QDate>
#include <QHash>
#include <QVarLengthArray>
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

Vencimiento LeeVencimiento(QStringView lote)
{
    Vencimiento v;
    if (lote.size() != 8)
        return v;
    v.ochoCaracteres = true;
    // Plain ASCII: a date only when all eight are digits.
    int cifras[8];
    bool ascii = true, digitos = true;
    for (int i = 0; i < 8; ++i) {
        const char16_t ch = lote[i].unicode();
        ascii = ascii && ch < 0x80;
        digitos = digitos && ch >= u'0' && ch <= u'9';
        cifras[i] = ch - u'0';
    }
    if (ascii) {
        if (!digitos)
            return v;
        const int anio = cifras[0] * 1000 + cifras[1] * 100 + cifras[2] * 10 + cifras[3];
        const int mes = cifras[4] * 10 + cifras[5];
        const int dia = cifras[6] * 10 + cifras[7];
        if (QDate::isValid(anio, mes, dia))
            v.fecha = QDate(anio, mes, dia);
        return v;
    }
    // Other characters: digits of any script, read as numbers.
    bool okA = false, okM = false, okD = false;
    const int anio = lote.left(4).toInt(&okA);
    const int mes = lote.mid(4, 2).toInt(&okM);
    const int dia = lote.mid(6, 2).toInt(&okD);
    for (const QChar ch : lote)
        digitos = digitos && ch.isDigit();
    if (digitos && okA && okM && okD && QDate::isValid(anio, mes, dia))
        v.fecha = QDate(anio, mes, dia);
    return v;
}

// The server's local date and time, taken apart once.
struct Ahora {
    QDate hoy;
    QTime hora;
};

// True when the start of the day `fecha` is before the server's local date
// and time (compared by day and time, without building a local date and time
// for every lot).
bool Vencido(const QDate& fecha, const Ahora& servidor)
{
    return fecha < servidor.hoy || (fecha == servidor.hoy && QTime(0, 0) < servidor.hora);
}

// The columns of a lot row the step reads, found once per result.
struct CamposLote {
    CampoFila cantidad{"CANTIDADUD"}, numero{"NROLOTE"}, costo{"COSTO"}, fecha{"FECHA"}, cuenta{"CUENTAPROVEEDOR"},
        nombre{"NombreProveedor"};
    void Busca(const ado::Recordset& r)
    {
        for (CampoFila* f : {&cantidad, &numero, &costo, &fecha, &cuenta, &nombre})
            f->Busca(r);
    }
};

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
QString ClaveLotes(QStringView articulo, QStringView deposito)
{
    auto sinBlancos = [](QStringView t) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == QLatin1Char(' '))
            --n;
        return t.left(n);
    };
    const QStringView a = sinBlancos(articulo);
    const QStringView d = sinBlancos(deposito);
    // Plain ASCII (nearly every code) folded here; other texts by Qt.
    QString clave(a.size() + 1 + d.size(), Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(clave.data());
    for (const QStringView parte : {a, QStringView(u"\x1f"), d})
        for (const QChar ch : parte) {
            const char16_t c = ch.unicode();
            if (c >= 0x80)
                return a.toString().toCaseFolded() + QChar(0x1F) + d.toString().toCaseFolded();
            *p++ = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
    return clave;
}

// The lots of every article row, read in one statement grouped the same way
// as each row's and ordered by article, warehouse and lot number down: the
// result stays open and each article and warehouse keeps where its lots lie
// in it (the runs of rows whose article and warehouse compare equal; equal
// ones that do not lie together keep every run, in the result's order).
class LotesAgrupados {
public:
    struct Tramo {
        long desde = 0;   // 1-based position of its first row
        long filas = 0;
    };
    using Tramos = QVarLengthArray<Tramo, 1>;

    bool Abre(const QString& sql)
    {
        if (!AbreAgrupado(sql, rs_))
            return false;
        try {
            indexa();
        } catch (const vb::VbError&) {
            rs_.Close();
            tramos_.clear();
            return false;
        }
        return true;
    }
    ado::Recordset& Registros() { return rs_; }
    // The runs of an article row's lots; null when it has none.
    const Tramos* De(QStringView articulo, QStringView deposito) const
    {
        const auto it = tramos_.constFind(ClaveLotes(articulo, deposito));
        return it == tramos_.cend() ? nullptr : &*it;
    }

private:
    void indexa()
    {
        CampoFila fArticulo("IDARTICULO"), fDeposito("iddeposito");
        fArticulo.Busca(rs_);
        fDeposito.Busca(rs_);
        QString articulo, deposito, clave;
        Tramo tramo;
        long posicion = 0;
        auto cierra = [&] {
            if (tramo.filas > 0)
                tramos_[clave].append(tramo);
        };
        while (!rs_.Eof()) {
            ++posicion;
            const QStringView a = fArticulo.Texto(rs_);
            const QStringView d = fDeposito.Texto(rs_);
            // The same spelling as the row before is the same run; another
            // one is when its key is the same.
            if (tramo.filas == 0 || a != articulo || d != deposito) {
                QString k = ClaveLotes(a, d);
                if (tramo.filas == 0 || k != clave) {
                    cierra();
                    clave = std::move(k);
                    tramo = Tramo{posicion, 0};
                }
                articulo = a.toString();
                deposito = d.toString();
            }
            ++tramo.filas;
            rs_.MoveNext();
        }
        cierra();
    }

    ado::Recordset rs_;
    QHash<QString, Tramos> tramos_;
};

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
    std::optional<Ahora> ahora;
    auto servidor = [&]() -> const Ahora& {
        if (!ahora) {
            const QDateTime t = FechaServidor();
            ahora = Ahora{t.date(), t.time()};
        }
        return *ahora;
    };

    run([&] {
        PoneColumnas(lista, {{"Codigo", 15},     {"Descripcion", 40}, {"UD", 6},          {"Cantidad", 12, kCantidad},
                             {"Costo", 11, kImporte},      {"Dep.", 6},         {"Fh.Entrada", 11, kFecha}, {"Vencimiento", 11, kFecha},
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
    // The lots of every article row from one statement; when it fails, each
    // article row reads its own lots under the routine's trap.
    const DB_Dll& base = gDB();
    QString condicion;
    if (!c.v.CodigoArticulo.isEmpty())
        condicion += QStringLiteral(" AND a.idarticulo = ")
                     + base.SQLValue(u.FormatoCodigo(c.v.CodigoArticulo, 25), QStringLiteral("'")).toString();
    if (!c.v.CodigoDeposito.isEmpty())
        condicion += QStringLiteral(" and b.iddeposito = ")
                     + base.SQLValue(u.FormatoCodigo(c.e.deposito, 4), QStringLiteral("'")).toString();
    LotesAgrupados agrupados;
    const bool hayAgrupados = agrupados.Abre(InicioLotes() + condicion + kCrLf + AgrupaLotes()
                                             + QStringLiteral(") Z order by idarticulo, iddeposito, NroLote Desc  "));
    CamposLote campos;
    if (hayAgrupados)
        campos.Busca(agrupados.Registros());

    // Texts made once per value in the run: the quantities, costs and
    // stocks as the columns show them, the expiry dates.
    const QVariant decimales(-1);
    auto alineado = [&](const QString& texto, int ancho) {
        return u.AlineaDerecha(FmtMoneda(texto, decimales, false, 0), ancho);
    };
    MemoPorValor<QString> cantidades, costos, stocks;
    QHash<QString, QString> textosCosto, textosStock;   // of values read as text
    QHash<qint64, QString> vencimientos;
    auto porValor = [&](CampoFila& campo, const ado::Recordset& r, MemoPorValor<QString>& memo,
                        QHash<QString, QString>& textos, int ancho) -> QString {
        ado::CellView v;
        if (campo.Mira(r, v) && v.kind != ado::CellView::Text)
            return memo(v, [&] { return alineado(campo.Cadena(r), ancho); });
        const QString t = campo.Cadena(r);
        auto it = textos.constFind(t);
        if (it == textos.cend())
            it = textos.insert(t, alineado(t, ancho));
        return *it;
    };

    CampoFila fArticulo("IdArticulo"), fDeposito("Deposito"), fDescripcion("Descripcion"), fUnidad("IdUnidad"),
        fRubro("descRubro"), fStock("Stock");
    run([&] {
        for (CampoFila* f : {&fArticulo, &fDeposito, &fDescripcion, &fUnidad, &fRubro, &fStock})
            f->Busca(rs);
    });
    ListaResultado::FilaArmada fila;
    RecorreFilas(run, rs, [&] {
        double acumuladoLotes = 0, cantidadLote = 0;
        std::optional<double> stock;   // Null compares false with everything
        QStringView articulo, deposito, descripcion, unidad, rubro;
        QString stockTexto;
        run([&] {
            articulo = fArticulo.Texto(rs);
            deposito = fDeposito.Texto(rs);
            descripcion = fDescripcion.Texto(rs).trimmed();
            unidad = fUnidad.Texto(rs).trimmed();
            rubro = fRubro.Texto(rs).trimmed();
            ado::CellView v;
            if (fStock.Mira(rs, v) && (v.kind == ado::CellView::Null || v.kind == ado::CellView::Int
                                       || v.kind == ado::CellView::Double)) {
                if (v.kind == ado::CellView::Null)
                    stock.reset();
                else
                    stock = v.kind == ado::CellView::Int ? double(v.i) : v.d;
            } else {
                const QVariant s = fStock.Valor(rs);
                stock = s.isNull() ? std::nullopt : std::optional<double>(s.toDouble());
            }
            stockTexto = porValor(fStock, rs, stocks, textosStock, 15);
        });
        // The lot row where `r` stands: its place in the allocation of the
        // stock and, when it gets some, its item, assembled in `fila` and
        // added by a step of its own (agregaLote), so that a row refused its
        // memory is added again on Retry without counting its lot twice.
        bool loteArmado = false;
        auto agregaLote = [&] {
            if (loteArmado)
                modos::AgregaFilaArmada(run, lista, fila);
            loteArmado = false;
        };
        auto unLote = [&](const ado::Recordset& r) {
            contadorLotes += 1;
            const double cantidad = campos.cantidad.Numero(r);
            acumuladoLotes += cantidad;
            if (stock && *stock < acumuladoLotes)
                cantidadLote = cantidad - (acumuladoLotes - *stock);
            else
                cantidadLote = cantidad;
            Vencimiento venc;
            QStringView lote;
            if (soloVencidos) {
                lote = campos.numero.Texto(r).trimmed();
                venc = LeeVencimiento(lote);
                if (!(venc.fecha.isValid() && Vencido(venc.fecha, servidor())))
                    return false;
            }
            if (cantidadLote <= 0)
                return false;
            if (!soloVencidos) {
                lote = campos.numero.Texto(r).trimmed();
                venc = LeeVencimiento(lote);
            }
            fila.Empieza();
            fila.Clave(u"A", qint64(contadorLotes));   // the row read as the n-th lot
            fila.Pone(0, articulo);
            fila.Pone(1, descripcion);
            fila.Pone(2, unidad);
            ado::CellView v;
            v.kind = ado::CellView::Double;
            v.d = cantidadLote;
            fila.Pone(3, cantidades(v, [&] { return alineado(Numero(cantidadLote), 12); }));
            fila.Pone(4, porValor(campos.costo, r, costos, textosCosto, 12));
            fila.Pone(5, deposito.trimmed());
            fila.Pone(6, campos.fecha.Texto(r).trimmed());
            if (venc.ochoCaracteres && venc.fecha.isValid()) {
                auto t = vencimientos.constFind(venc.fecha.toJulianDay());
                if (t == vencimientos.cend())
                    t = vencimientos.insert(venc.fecha.toJulianDay(),
                                            vb::Format(QVariant(venc.fecha), QStringLiteral("Short Date")));
                fila.Pone(7, *t);
                const bool caducado = Vencido(venc.fecha, servidor());
                fila.Pone(8, caducado ? u"CADUCADO" : u"VALIDO");
                fila.Color(8, caducado ? kColorRojo : kColorNegro);
            } else if (venc.ochoCaracteres) {
                fila.Pone(7, QStringView());
                fila.Pone(8, u"fh incorrecta");
                fila.Color(8, kColorNegro);
            } else {
                fila.Pone(7, lote);
                fila.Pone(8, QStringView());
            }
            fila.Pone(9, rubro);
            fila.Pone(10, {campos.cuenta.Texto(r).trimmed(), u" ", campos.nombre.Texto(r).trimmed()});
            fila.Pone(11, stockTexto);
            loteArmado = true;
            // The lot in which the stock runs out is the last one listed.
            return stock && *stock < acumuladoLotes;
        };
        if (hayAgrupados) {
            ado::Recordset& r = agrupados.Registros();
            if (const LotesAgrupados::Tramos* tramos = agrupados.De(articulo, deposito)) {
                bool corta = false;
                for (const LotesAgrupados::Tramo& t : *tramos) {
                    // Its rows one after the other: the next row is the one
                    // after the row the result stands on (0: not known).
                    long en = 0;
                    for (long i = 0; i < t.filas && !corta && run.active(); ++i) {
                        run([&] {
                            const long destino = t.desde + i;
                            const bool siguiente = en != 0 && en + 1 == destino;
                            en = 0;
                            if (siguiente)
                                r.MoveNext();
                            else
                                r.setAbsolutePosition(destino);
                            en = destino;
                            corta = unLote(r);
                        });
                        agregaLote();
                    }
                    if (corta || !run.active())
                        break;
                }
            }
        } else {
            run([&] {
                const DB_Dll& db = gDB();
                Abre(InicioLotes() + QStringLiteral(" AND a.idarticulo = ")
                         + db.SQLValue(articulo.toString(), QStringLiteral("'")).toString()
                         + QStringLiteral(" and b.iddeposito = ")
                         + db.SQLValue(deposito.toString(), QStringLiteral("'")).toString() + kCrLf + AgrupaLotes()
                         + QStringLiteral(") Z order by idarticulo, NroLote Desc  "),
                     lotes);
                campos.Busca(lotes);
            });
            bool hayLotes = false;
            run([&] { hayLotes = !Vacio(lotes); });
            if (hayLotes && run.active()) {
                RecorreFilas(run, lotes, [&] {
                    bool corta = false;
                    run([&] { corta = unLote(lotes); });
                    agregaLote();
                    return !corta;
                });
            }
        }
        run([&] { c.filaTerminada(lista); });
    });
    run([&] { gDB().CierraRecordset(rs); });
}
