// Mode 6: the balance of every article in every warehouse, with packages,
// committed quantities and cost, and a totals row; "Cancelar" stops it.
#include <QStringBuilder>
#include <cmath>
#include <optional>

#include "startup/config/Config.h"
#include "stockcard/Comillas.h"
#include "stockcard/ModosComun.h"
#include "stockcard/ModosConsulta.h"

using namespace modos;

namespace {

// The number a value holds (a number as it is; a text read with its leading
// number); 0 for Null or no number.
double NumeroDe(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return 0;
    switch (valor.typeId()) {
    case QMetaType::QString: {
        // A code of a few digits (the currency's "1", "2") is that number.
        const QString t = valor.toString();
        if (!t.isEmpty() && t.size() <= 9) {
            int n = 0;
            for (const QChar ch : t) {
                if (ch.unicode() < '0' || ch.unicode() > '9')
                    return vb::Val(t.trimmed());
                n = n * 10 + (ch.unicode() - '0');
            }
            return n;
        }
        return vb::Val(t.trimmed());
    }
    case QMetaType::QByteArray:
        return vb::Val(valor.toString().trimmed());
    default:
        return valor.toDouble();
    }
}

} // namespace

namespace {

// The packages statement of an article and a warehouse in their stored forms.
QString SentenciaBultos(const QString& articulo25, const QString& deposito4)
{
    // Built in one allocation: the text is made for every row.
    return QStringView(u"Select sum(Cant_BL) as Cant_BL from v_MV_stock where (anulado = 0 or anulado is null)")
           % QStringView(u" and idarticulo = '") % ComillasSql(articulo25) % QStringView(u"' and IDDeposito = '")
           % ComillasSql(deposito4) % QLatin1Char('\'');
}

// The packages as the routine gives them from the value of the sum: its
// text read back as a whole number.
long BultosDe(const QVariant& suma)
{
    if (suma.isNull())
        return 0;
    // A whole number of at most nine digits, as sums of packages are, is
    // written with its digits alone and reads back as itself.
    switch (suma.typeId()) {
    case QMetaType::Int:
        return long(suma.toInt());
    case QMetaType::LongLong: {
        const qlonglong n = suma.toLongLong();
        if (n > -1000000000LL && n < 1000000000LL)
            return long(n);
        break;
    }
    case QMetaType::Double: {
        const double d = suma.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e9)
            return long(d);
        break;
    }
    default:
        break;
    }
    const ClsUtiles& u = gUtiles();
    return u.TextoAEntero(u.SinNuloTexto(suma));
}

const QString kComprometidoDesde = QStringLiteral(
    "SUM(a.SALDO) as saldo,a.IdDeposito,SUM(ISNULL(b.CANT_BL,0)) as cant_bl FROM VT_V_MV_INSUMOS_SALDOSRM a LEFT "
    "JOIN V_MV_Stock b ON a.TC=b.TC and a.IDCOMPROBANTE=b.IDCOMPROBANTE and a.IDARTICULO=b.IDArticulo WHERE ");

QString SentenciaComprometido(const QString& articulo, const QString& filtro)
{
    return QStringView(u"SELECT ") % kComprometidoDesde % QStringView(u"a.IDARTICULO='")
           % ComillasSql(gUtiles().FormatoCodigo(articulo, 25)) % QStringView(u"' AND a.TC<>'PR' ") % filtro
           % QStringView(u" GROUP BY a.IDArticulo,a.IdDeposito ");
}

// The costs of the list as it shows them (two decimals, grouped, right
// aligned in 12), kept for one run by their value: costs repeat from row to
// row.
class MemoCostos {
public:
    QString operator()(const vb::Currency& costo)
    {
        const auto it = textos_.constFind(costo.raw());
        if (it != textos_.cend())
            return *it;
        const QString texto = FmtMoneda(costo.toString(), 2, true, 12);
        if (textos_.size() < kMaximo)
            textos_.insert(costo.raw(), texto);
        return texto;
    }

private:
    static constexpr qsizetype kMaximo = 1 << 16;
    QHash<qint64, QString> textos_;
};

// A code as the text collation of the database compares it: without its
// trailing blanks, in capitals.
QString ClaveCodigo(const QString& codigo)
{
    qsizetype n = codigo.size();
    while (n > 0 && codigo.at(n - 1) == QLatin1Char(' '))
        --n;
    return codigo.left(n).toUpper();
}

// A key of the memos with its hash kept beside it: the codes are long and
// most of them share their leading blanks, so a probe compares the hashes
// before the texts.
struct Clave {
    QString texto;
    size_t hash = 0;
    Clave() = default;
    explicit Clave(QString t) : texto(std::move(t)), hash(qHash(texto)) {}
    bool operator==(const Clave& o) const { return hash == o.hash && texto == o.texto; }
};
size_t qHash(const Clave& c, size_t seed = 0)
{
    return c.hash ^ seed;
}

// The committed figures of an article in one warehouse, as the list shows them.
struct Comprometido {
    QString deposito;   // trimmed
    QString saldo;
    QString bultos;
};

// The lookups a run without an article typed repeats for every row (the
// packages of each article and warehouse, the committed figures of each
// article), answered from one grouped statement each, read before the walk.
// A statement that fails leaves its memo off, and the rows then run their
// own lookups under the routine's trap, as without memos. The statement log
// shows the two grouped statements, not lookups that were never sent.
class MemosSaldos {
public:
    void Llena(const QString& filtroBultos, const QString& filtroComprometido)
    {
        // Packages by warehouse, then by article: the warehouses are few.
        QString depositoLeido;
        QHash<Clave, long>* delDeposito = nullptr;
        bultosListos_ = lee(QStringLiteral("Select idarticulo, IDDeposito, sum(Cant_BL) as Cant_BL from v_MV_stock "
                                           "where (anulado = 0 or anulado is null)")
                                + filtroBultos + QStringLiteral(" group by idarticulo, IDDeposito"),
                            [&](const ado::Recordset& r) {
                                const QString deposito = r(1).Value().toString();
                                if (!delDeposito || deposito != depositoLeido) {
                                    depositoLeido = deposito;
                                    delDeposito = &bultos_[ClaveCodigo(deposito)];
                                }
                                delDeposito->insert(Clave(ClaveCodigo(r(0).Value().toString())),
                                                    BultosDe(r(2).Value()));
                            });
        comprometidoListo_ = lee(QStringLiteral("SELECT a.IDArticulo, ") + kComprometidoDesde
                                     + QStringLiteral("a.TC<>'PR' ") + filtroComprometido
                                     + QStringLiteral(" GROUP BY a.IDArticulo,a.IdDeposito "),
                                 [&](const ado::Recordset& r) {
                                     const ClsUtiles& u = gUtiles();
                                     comprometido_[Clave(ClaveCodigo(r(0).Value().toString()))].append(
                                         {u.SinNuloTexto(r(2).Value()).trimmed(), u.SinNuloTexto(r(1).Value()).trimmed(),
                                          u.SinNuloTexto(r(3).Value()).trimmed()});
                                 });
    }

    // The packages of the row, when the memo holds them.
    bool Bultos(const QString& articulo, const QString& deposito, long& bultos)
    {
        if (!bultosListos_)
            return false;
        if (!depositoListo_ || deposito != deposito_) {
            // The rows of a warehouse typed all share it.
            deposito_ = deposito;
            depositoListo_ = true;
            const auto it = bultos_.constFind(ClaveCodigo(gUtiles().FormatoCodigo(deposito, 4)));
            delDeposito_ = it == bultos_.cend() ? nullptr : &*it;
        }
        bultos = delDeposito_ ? delDeposito_->value(claveArticulo(articulo), 0) : 0;
        return true;
    }

    // The committed figures of an article, when the memo holds them (null
    // when it has none).
    bool ComprometidoDe(const QString& articulo, const QVector<Comprometido>*& filas)
    {
        if (!comprometidoListo_)
            return false;
        const auto it = comprometido_.constFind(claveArticulo(articulo));
        filas = it == comprometido_.cend() ? nullptr : &*it;
        return true;
    }

private:
    // The key of the article of the row, made once for the rows of an article.
    const Clave& claveArticulo(const QString& articulo)
    {
        if (!articuloListo_ || articulo != articulo_) {
            articulo_ = articulo;
            articuloListo_ = true;
            clave_ = Clave(ClaveCodigo(gUtiles().FormatoCodigo(articulo, 25)));
        }
        return clave_;
    }

    template <class Fila>
    static bool lee(const QString& sql, Fila&& fila)
    {
        return LeeAgrupado(sql, std::forward<Fila>(fila));
    }

    bool bultosListos_ = false, comprometidoListo_ = false;
    QHash<QString, QHash<Clave, long>> bultos_;   // by warehouse key, then article key
    QHash<Clave, QVector<Comprometido>> comprometido_;
    // The last warehouse and article asked for, and what they gave.
    QString deposito_, articulo_;
    bool depositoListo_ = false, articuloListo_ = false;
    const QHash<Clave, long>* delDeposito_ = nullptr;
    Clave clave_;
};

} // namespace

long CantidadBultos(const QString& articulo, const QString& deposito)
{
    // No trap of its own: failures go to the caller's.
    const ClsUtiles& u = gUtiles();
    ado::Recordset rs;
    Abre(SentenciaBultos(u.FormatoCodigo(articulo, 25), u.FormatoCodigo(deposito, 4)), rs);
    long bultos = 0;
    if (!Vacio(rs))
        bultos = BultosDe(rs(QStringLiteral("Cant_BL")).Value());
    gDB().CierraRecordset(rs);
    return bultos;
}

void SaldosArticulos(ContextoModo& c, vb::StepRunner& run)
{
    const ClsUtiles& u = gUtiles();
    ListaResultado& lista = c.Lista2;
    ado::Recordset& rs = c.Registros;
    const ModGlobal& g = gGlobal();
    vb::Currency totalCosto, costoTotalFila, cotizacionFila;
    QString vista;

    // A cancel pressed while no load ran belongs to no load.
    if (c.CargaCancelada)
        *c.CargaCancelada = false;
    // The rates of currencies 2 to 5 at the server's date and time.
    run([&] {
        vb::Currency* tasas[] = {&c.v.CotizacionMoneda2, &c.v.CotizacionMoneda3, &c.v.CotizacionMoneda4,
                                 &c.v.CotizacionMoneda5};
        for (int m = 2; m <= 5; ++m)
            *tasas[m - 2] = Cotizacion(QString::number(m), vb::CStr(QVariant(FechaServidor())));
    });
    run([&] {
        vista = c.e.hayTalles ? QStringLiteral("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor")
                              : QStringLiteral("STK_MA_ARTICULOS");
    });
    run([&] {
        lista.LimpiaFilas();
        lista.LimpiaColumnas();
        static const struct {
            const char* titulo;
            int letras;
            bool basico;   // width 0 in the basic report
            Dato dato;
        } columnas[] = {{"Codigo", 15, false, Dato::Texto},
                        {"Descripcion", 60, false, Dato::Texto},
                        {"UD", 6, true, Dato::Texto},
                        {"Cantidad", 12, false, kCantidad},
                        {"Bl/Pq", 12, false, kCantidad},
                        {"Dep.", 6, true, Dato::Texto},
                        {"Rubro", 15, true, Dato::Texto},
                        {"Costo", 12, true, kImporte},
                        {"Comprometido", 12, true, kCantidad},
                        {"Bl/Pq Compr.", 12, true, kCantidad},
                        {"Costo Total", 16, true, kImporte}};
        for (const auto& col : columnas)
            lista.AgregaColumna(QString::fromUtf8(col.titulo), col.basico && c.simplificado ? 0 : col.letras,
                                Qt::AlignLeft, col.dato);
    });
    run([&] {
        QString sql = QStringLiteral("select * from (SELECT  a.*, b.COEFICIENTE , b.IDUNIDAD_EQUIV    FROM ") + vista
                      + QStringLiteral(" a left outer join  S_TA_EQUIV  b on a.IDARTICULO = b.IDARTICULO and a.IDUNIDAD "
                                       "= b.IDUNIDAD_EQUIV    and B.idunidad = '")
                      + ComillasSql(g.gUnidadMedidaBL) + QStringLiteral("') as x") + QStringLiteral("  WHERE ");
        if (!c.v.FiltroArticulo.isEmpty())
            sql += c.v.FiltroArticulo + QStringLiteral(" and ");
        sql += QStringLiteral("((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is "
                              "null)) ")
               + c.v.FiltroDepositoStock + QStringLiteral(" ORDER BY IDARTICULO");
        Abre(sql, rs);
    });
    bool vacio = true;
    run([&] { vacio = Vacio(rs); });
    if (!run.active() || vacio)
        return;   // no article: the headers only, no totals row
    const QString filtroComprometido =
        u.ReemplazaCadena(c.v.FiltroDepositoStock, QStringLiteral("deposito"), QStringLiteral("a.iddeposito"));
    MemosSaldos memos;
    MemoCostos textoCosto;
    if (c.v.FiltroArticulo.isEmpty())
        memos.Llena(u.ReemplazaCadena(c.v.FiltroDepositoStock, QStringLiteral("deposito"), QStringLiteral("IDDeposito")),
                    filtroComprometido);
    // Quantities as text, written once per value (they repeat from row to row).
    MemoPorValor<QString> textosNumero;
    auto numeros = [&](double valor) {
        ado::CellView v;
        v.kind = ado::CellView::Double;
        v.d = valor;
        return textosNumero(v, [&] { return Numero(valor); });
    };
    // The columns the rows read, found once.
    CampoFila fArticulo("IdArticulo"), fDeposito("Deposito"), fStock("Stock"), fCoeficiente("Coeficiente"),
        fUnidad("IdUnidad"), fDescripcion("Descripcion"), fRubro("descRubro"), fCosto("Costo"), fMoneda("Moneda");
    for (CampoFila* f : {&fArticulo, &fDeposito, &fStock, &fCoeficiente, &fUnidad, &fDescripcion, &fRubro, &fCosto, &fMoneda})
        f->Busca(rs);
    ado::Recordset comprometido;
    const QVector<Comprometido>* comprometidoMemo = nullptr;
    bool enMemo = false;   // the article's figures come from the memo
    QString articuloComprometido;   // the article whose figures `comprometido` holds
    bool cancelada = false;
    RecorreFilas(run, rs, [&] {
        double stockFila = 0, bultosFila = 0, coeficienteFila = 0;
        QString articulo, deposito, clave;
        ListaResultado::Fila* fila = nullptr;
        auto sub = [&](int i, const QString& texto) {
            if (fila)
                ListaResultado::SubItem(*fila, i, texto);
        };
        run([&] {
            articulo = fArticulo.Cadena(rs);
            deposito = fDeposito.Cadena(rs);
            stockFila = fStock.Numero(rs);
        });
        run([&] {
            long bultos = 0;
            if (!memos.Bultos(articulo, deposito, bultos))
                bultos = CantidadBultos(articulo, deposito);
            bultosFila = double(bultos);
        });
        // The coefficient as the number it is (a fraction keeps its decimals).
        run([&] { coeficienteFila = NumeroDe(fCoeficiente.Valor(rs)); });
        run([&] {
            if (fUnidad.Texto(rs).compare(g.gUnidadMedidaKG, Qt::CaseInsensitive) != 0
                && coeficienteFila > 0 && bultosFila * coeficienteFila < stockFila)
                bultosFila = stockFila / coeficienteFila;
        });
        run([&] {
            clave = QStringLiteral("A") + QString::number(rs.AbsolutePosition());
            fila = &lista.AgregaFila(clave, articulo);
        });
        run([&] {
            sub(1, fDescripcion.Texto(rs).trimmed().toString());
            sub(2, fUnidad.Texto(rs).trimmed().toString());
        });
        // A stock that is no number the program can hold is named in its
        // cell; the row's other cells are filled all the same.
        run([&] { CeldaDeNumero([&](const QString& t) { sub(3, t); }, [&] { return numeros(stockFila).trimmed(); }); });
        run([&] {
            const QVariant stock = fStock.Valor(rs);
            if (fila)
                ListaResultado::Color(*fila, 3, !stock.isNull() && stock.toDouble() < 0 ? kColorRojo : kColorNegro);
        });
        run([&] { CeldaDeNumero([&](const QString& t) { sub(4, t); }, [&] { return Numero(bultosFila); }); });
        run([&] {
            sub(5, deposito.trimmed());
            sub(6, fRubro.Texto(rs).trimmed().toString());
        });
        vb::Currency costoFila;
        std::optional<vb::VbError> costoSinNumero;
        run([&] {
            try {
                CeldaDeNumero([&](const QString& t) { sub(7, t); }, [&] {
                    const QVariant costo = fCosto.Valor(rs);
                    const vb::Currency costoMoneda = u.TextoAMoneda(u.SinNuloTexto(costo));
                    const int moneda = int(NumeroDe(fMoneda.Valor(rs)));
                    if (moneda > 1) {
                        // A currency without a rate of its own is valued at 0, never
                        // at the rate of another row.
                        switch (moneda) {
                        case 2: cotizacionFila = c.v.CotizacionMoneda2; break;
                        case 3: cotizacionFila = c.v.CotizacionMoneda3; break;
                        case 4: cotizacionFila = c.v.CotizacionMoneda4; break;
                        case 5: cotizacionFila = c.v.CotizacionMoneda5; break;
                        default: cotizacionFila = vb::Currency(); break;
                        }
                        costoFila = costoMoneda * cotizacionFila;
                    } else {
                        costoFila = costoMoneda;
                    }
                    return textoCosto(costoFila);
                });
            } catch (const vb::VbError& e) {
                if (EsValorSinNumero(e))
                    costoSinNumero = e;
                throw;
            }
        });
        run([&] {
            // The statement gives every warehouse of the article, and the rows
            // come by article: the rows of one article share it.
            if (articuloComprometido == articulo && (enMemo || comprometido.State() == ado::adStateOpen))
                return;
            articuloComprometido.clear();
            enMemo = memos.ComprometidoDe(articulo, comprometidoMemo);
            if (!enMemo)
                Abre(SentenciaComprometido(articulo, filtroComprometido), comprometido);
            articuloComprometido = articulo;
        });
        run([&] {
            // The figures of the row's own warehouse (the statement gives one
            // row per warehouse of the article).
            QString saldo = QStringLiteral("0"), bultos = QStringLiteral("0");
            if (enMemo) {
                for (const Comprometido& f : comprometidoMemo ? *comprometidoMemo : QVector<Comprometido>()) {
                    if (QString::compare(f.deposito, deposito.trimmed(), Qt::CaseInsensitive) == 0) {
                        saldo = f.saldo;
                        bultos = f.bultos;
                        break;
                    }
                }
            } else if (!Vacio(comprometido)) {
                comprometido.MoveFirst();
                while (!comprometido.Eof()) {
                    if (QString::compare(Texto(comprometido, "IdDeposito").trimmed(), deposito.trimmed(),
                                         Qt::CaseInsensitive) == 0) {
                        saldo = Texto(comprometido, "saldo").trimmed();
                        bultos = Texto(comprometido, "cant_bl").trimmed();
                        break;
                    }
                    comprometido.MoveNext();
                }
            }
            sub(8, saldo);
            sub(9, bultos);
        });
        run([&] {
            CeldaDeNumero([&](const QString& t) { sub(10, t); }, [&] {
                // A cost that is no number leaves none for the row either.
                if (costoSinNumero)
                    throw *costoSinNumero;
                costoTotalFila = u.TextoAMoneda(fStock.Cadena(rs)) * costoFila;
                if (costoTotalFila < vb::Currency())
                    costoTotalFila = vb::Currency();
                return FmtMonedaImporte(costoTotalFila, 2, true, 15);
            });
            totalCosto += costoTotalFila;
        });
        run([&] { c.filaTerminada(lista); });
        if (c.CargaCancelada && *c.CargaCancelada) {
            // The load stops here: no totals row, and the whole run ends.
            *c.CargaCancelada = false;
            if (c.progresoCompleto)
                c.progresoCompleto();
            run([&] { gDB().CierraRecordset(rs); });
            c.finRun = true;
            cancelada = true;
            return false;
        }
        return true;
    });
    if (cancelada || !run.active())
        return;
    // The totals row holds the total cost only: none for a user who may not see amounts.
    if (!c.v.OcultaImportes)
        run([&] {
        AgregaFilaDeTotales(lista, rs.RecordCount(), {{10, FmtMoneda(totalCosto.toString(), 2, true, 15)}});
    });
    run([&] { gDB().CierraRecordset(rs); });
}
