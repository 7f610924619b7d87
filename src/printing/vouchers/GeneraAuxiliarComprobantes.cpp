#include "printing/vouchers/GeneraAuxiliarComprobantes.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/ScriptTransaccional.h"
#include "data/TextoSql.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "printing/vouchers/FiscalQr.h"
#include "printing/vouchers/FmtNroAS400.h"
#include "printing/vouchers/LetrasImporte.h"
#include "printing/vouchers/SeriesLotes.h"
#include "printing/vouchers/TextosImpresion.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "printing/vouchers/RenglonesEscritos.h"
#include "startup/config/Archivos.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"
#include "startup/config/ModGlobal.h"

namespace {

const QString kRutina = QStringLiteral("GeneraAuxiliarComprobantes");

// Apostrophes doubled: a value placed between apostrophes in a statement.
QString q(const QString& s)
{
    return textosql::ComillasSql(s);
}

QString comillas(const QString& s)
{
    return QLatin1Char('\'') + q(s) + QLatin1Char('\'');
}

bool esSi(const QString& v)
{
    return v.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool igual(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString texto(const QVariant& v)
{
    return gUtiles().SinNuloTexto(v);
}

QString campo(const ado::Recordset& rs, const char* nombre)
{
    return texto(rs(QString::fromLatin1(nombre)).Value());
}

QString moneda(const QString& valor)
{
    return FmtMoneda(valor, kDecimalesConfigurados, false, 0);
}

QString numeroSql(const QVariant& v)
{
    return gDB().SQLValue(v, QStringLiteral("@")).toString();
}

// The date of a stored value (a date-time, or the storage / day-first text).
QDateTime fechaDe(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    QDateTime d = ado::tsql::dates::parseStorage(s);
    return d.isValid() ? d : ado::tsql::dates::parseDayFirst(s);
}

// The provider's first error left on the main connection, thrown.
void verificaErrores()
{
    ado::Errors& errs = gDB().gCnn.errors();
    if (errs.Count() == 0)
        return;
    const ado::Error& e = errs.Item(0);
    vb::ErrInfo info;
    info.Number = e.Number;
    info.Description = e.Description;
    info.SQLState = e.SQLState;
    info.NativeError = e.NativeError;
    throw vb::VbError(info);
}

// One statement through the data-access object; its provider error, thrown.
void ejecutaDirecto(const QString& sql)
{
    gDB().gCnn.errors().Clear();
    gDB().EjecutaConsultaSQL(sql);
    verificaErrores();
}

// Reads go straight to the connection, so that a failure reaches the
// builder's own trap (and is reported once) instead of the data-access
// object's box; the tables read here have no synonyms to rewrite.
ado::Recordset abreDirecto(const QString& sql, bool escritura = false)
{
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    gDB().gCnn.errors().Clear();
    rs.Open(sql, gDB().gCnn, escritura ? ado::adOpenDynamic : ado::adOpenForwardOnly,
            escritura ? ado::adLockOptimistic : ado::adLockReadOnly, -1);
    return rs;
}

void cierra(ado::Recordset& rs)
{
    gDB().CierraRecordset(rs);
}

using impresion::RondaArmado;

// A row added or changed through an updatable recordset, saved. A save the
// server finds no row for is not a failure of the build: the server's count
// is not the build's (a rule of the table passed over the row, or a view's
// trigger wrote it and counted nothing); the build's own count of the rows
// it wrote, checked at its end, tells a row the table did not keep.
void guardaAhora(ado::Recordset& rs, const std::function<void()>& llena);

// A read the user chose to go on without: the part that needed its rows ends.
struct SinFilas {};

// "1,2,3" with every element a whole number; elements that are not are left out.
QString listaDeIds(const QString& lista)
{
    QStringList ids;
    for (const QString& parte : lista.split(QLatin1Char(','))) {
        bool ok = false;
        const qlonglong n = parte.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(n);
    }
    return ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(','));
}

// "'k1','k2'" rebuilt from the caller's list of quoted keys.
QString listaDeClaves(const QString& lista)
{
    QStringList claves;
    for (QString parte : lista.split(QLatin1Char(','))) {
        parte = parte.trimmed();
        if (parte.size() >= 2 && parte.startsWith(QLatin1Char('\'')) && parte.endsWith(QLatin1Char('\'')))
            parte = parte.mid(1, parte.size() - 2);
        claves << comillas(parte);
    }
    return claves.join(QLatin1Char(','));
}

// The whole number a text begins with, as plain digits ("0" when none).
QString numeroInicial(const QString& s)
{
    return QString::number(static_cast<qlonglong>(textosql::Val(s)));
}

void registraFunciones()
{
    static std::once_flag una;
    std::call_once(una, [] {
        // The date part of a date-time, in the storage form at midnight.
        ado::registerScalarFunction(QStringLiteral("FN_SOLO_FECHA"), 1, [](const QVariantList& a) -> QVariant {
            const QDateTime d = fechaDe(a.value(0));
            if (!d.isValid())
                return QVariant();
            return ado::tsql::dates::storage(QDateTime(d.date(), QTime(0, 0)));
        }, QStringLiteral("DATETIME"));
    });
}

// Removes the QR picture files of a build on every way out.
struct ArchivosTemporales {
    QStringList archivos;
    ~ArchivosTemporales()
    {
        for (const QString& a : archivos)
            QFile::remove(a);
    }
};

class Armado {
public:
    // ronda: the steps the user chose to go on without in an earlier build
    // of this call, and the boxes kept meanwhile.
    Armado(QString& TC, const QString& IdTarea, short LineasTitulo, const RondaArmado& ronda)
        : TC_(TC), idTarea_(IdTarea), lineasTitulo_(LineasTitulo), ignorados_(ronda.ignorados),
          retencion_(ronda.retencion)
    {
    }

    void arma(const QString& Sucursal, const QString& Numero, const QString& Letra, const QString& Complemento,
              const QString& SucursalHasta, const QString& NumeroHasta, const QString& LetraHasta,
              const QString& ComplementoHasta, const QString& ListaIds, const QString& ListaComprobantes,
              bool NoBorrar);

private:
    // ---- the error trap ----
    // Each statement and each part is a step of the trap, counted in the
    // build's order. A step the user chose to go on without in an earlier
    // build of this call is passed over (a statement is not run; a part runs
    // and, when it fails again, ends there, what it wrote staying). A text
    // too long for its column (8152) is passed over without a box. Any other
    // failure ends the build (Interrumpido, TransaccionPerdida), and so does a
    // box kept meanwhile (HayCajaRetenida).
    //
    // One statement that writes (a single statement, or a recordset's row
    // saved; a failed statement changes nothing, as the server undoes a
    // statement that fails inside a transaction and the transaction goes
    // on), or one that reads: false when the build goes on without it.
    template <class F>
    bool sentencia(F&& f) { return intenta(std::forward<F>(f)); }
    template <class F>
    bool lectura(F&& f) { return intenta(std::forward<F>(f)); }
    template <class F>
    bool intenta(F&& f);
    // A part of the build (a step of a voucher, a line of a loop): false when
    // it ended early (a read it went on without: SinFilas).
    template <class F>
    bool tramo(F&& f);
    // Statements of the build.
    bool escribe(const QString& sql) { return sentencia([&] { ejecutaDirecto(sql); }); }
    // A statement that inserts one row of AUX_MV_CPTE, recorded as the build's.
    bool alta(const QString& sql)
    {
        return escritas_.alta([&] { return escribe(sql); });
    }
    // The workstation's rows of earlier prints deleted, and none of them
    // left (impresion::CompruebaBorradoDelEquipo): a step the build cannot
    // go without (a voucher never holds another print's lines), so its
    // failure ends the build with no step to go on without: Ignore leaves
    // with nothing written, as Abort does (impresion::Interrumpido).
    void borraFilasDelEquipo();
    // The workstation's rows held for the rest of the transaction, as a
    // print holds them before its report reads (MarcaImpresion.h), by a build
    // that keeps them and adds its own: every other build begins by deleting
    // them, which waits for a print that holds them; this one would add rows
    // to the key under a print reading it. Now it waits, as the delete does,
    // and a print begun after it waits for its end.
    void retieneFilas();
    ado::Recordset lee(const QString& sql, bool escritura = false);
    // A row added or changed through an updatable recordset and saved
    // (guardaAhora), one statement of the build: true when it was.
    bool guarda(ado::Recordset& rs, const std::function<void()>& llena);
    // The text of one column of the first row whose trimmed search column
    // equals the trimmed value, as the data-access object's table lookup
    // reads it; "" without a row (or when the user went on without the read).
    QString dato(const QString& tabla, const QString& valor, const QString& devuelto, const QString& columna,
                 const QString& condicion = QString());
    // That first row, handed to `usa`; false without one.
    bool primeraFila(const QString& tabla, const QString& valor, const QString& columna, const QString& condicion,
                     const std::function<void(ado::Recordset&)>& usa);
    // The supplier's code of an article of the voucher's items (CodigoArtProveedor
    // of the first row of V_MA_ARTICULOS whose trimmed code is the article's,
    // as `dato` looks it up); "" without one.
    QString codigoProveedor(const QString& articulo);

    // ---- per voucher ----
    void valoresComprobante();
    void InsertaEncabezado();
    void GeneraImagenesQR();
    void InsertaFilasTareas();
    void InsertaDiarios();
    void InsertaFilasInsumos();
    void InsertaPendientesNP();
    void InsertaOtrosConceptos();
    void InsertaFilasIva();
    void InsertaPieDePagina();
    void ActualizaImporteEnLetras();
    void ActualizaEncabezado();
    void ActualizaFormaDePago();
    // ---- shared rows ----
    void InsertaTituloSeccion();
    void InsertaFilaSeparadora();
    void InsertaFilaLotes();
    void CompletaLoteDespacho();
    void InsertaFilaDespacho();
    // ---- helpers ----
    void observacionEnFila(const QString& cabeza, const QString& columna, const QString& texto);
    void agrega(const QString& c, const QString& v) { pares_.append(CampoValor{c, v}); }
    void paresClave(const QString& tipo);
    // Columna10 to Columna15 of an item line: discount, taxes, dispatch authority and unit data.
    void columnasUnidad(const ado::Recordset& rs);
    // IDARTICULO of an item row: the line's article, trimmed, which the split
    // printing of orders selects each printer's rows by.
    void agregaArticulo(const ado::Recordset& rs)
    {
        agrega(QStringLiteral("IDARTICULO"), comillas(campo(rs, "IdArticulo").trimmed()));
    }
    bool insertaPares();
    QString condicionFilas() const;
    // "'print key','type','key','complement'": the key values of a row statement.
    QString valoresClave() const;
    // The first observation of the kind the condition's tail selects; false when none.
    bool primeraObservacion(const QString& cola, QString& texto);
    // ID of the last 'TA' row of the task just written.
    qint32 ultimaFilaTarea(const QString& tarea);
    void seccionTareas();
    QString posicionLogo(const QString& tc);
    // ---- VAT per rate of a voucher of letter A ----
    // Whether the voucher shows its VAT apart (letter A): its item lines and
    // other concepts then add their net amount and VAT to the line of their rate.
    bool discriminaIva() const { return letra_.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0; }
    void sumaIva(vb::Currency alicuota, vb::Currency neto, vb::Currency iva);
    // The rate of an other concept, which stores its amount with and without VAT.
    vb::Currency alicuotaConcepto(vb::Currency neto, vb::Currency iva) const;

    QString& TC_;
    QString tc_;              // the stored type of the current voucher
    QString tipoPedido_;      // the stored type asked for
    QString idTarea_;
    short lineasTitulo_;
    const QSet<int>& ignorados_;
    const impresion::Retencion& retencion_;
    int paso_ = 0;   // steps of the trap so far
    QString clave_;           // the workstation key (ClaveImpresion)
    QString claveSql_;        // the same, trimmed, apostrophes doubled
    bool entregadoMostrador_ = false;
    bool noImportesOT_ = false;
    QString logo_;
    ado::Recordset cptes_;
    QVector<CampoValor> pares_;
    ArchivosTemporales temporales_;
    // The rows this build wrote, checked at its end against what the shop's
    // tables hold (a build made apart: its copy checks them).
    impresion::RenglonesEscritos escritas_;

    // values of the current voucher
    QString pv_, nro_, letra_, idc_, complemento_, condicion_, cae_, moneda_, enLetras_;
    bool esFce_ = false;
    bool caea_ = false;
    QString seccion_;
    QString listaLotes_, loteLinea_;
    // The supplier's codes of the current voucher's articles, read at the first
    // item that asks: by the article's code, trimmed and in upper case.
    std::optional<QHash<QString, QString>> proveedores_;
    struct Iva {
        vb::Currency neto, iva;
    };
    std::map<vb::Currency, Iva> ivas_;   // by rate, ascending
};

// ---------------------------------------------------------------- error trap

template <class F>
bool Armado::intenta(F&& f)
{
    retencion_.comprueba();
    const int paso = ++paso_;
    if (ignorados_.contains(paso))
        return false;
    // Built apart, the rows a statement writes are noted with its step: a
    // row the shop refuses when they are copied in is asked of this step.
    if (impresion::ArmadoAparte* aparte = impresion::ArmadoAparte::actual())
        aparte->enPaso(paso);
    try {
        f();
    } catch (const vb::VbError& e) {
        impresion::CompruebaTransaccion(e);
        // A text too long for its column is passed over without a box, as
        // the data-access object clears it outside a transaction.
        if (e.info().NativeError != 8152)
            impresion::TerminaArmado(e, paso);
        return false;
    }
    retencion_.comprueba();
    return true;
}

template <class F>
bool Armado::tramo(F&& f)
{
    retencion_.comprueba();
    const int paso = ++paso_;
    try {
        f();
    } catch (const SinFilas&) {
        return false;
    } catch (const vb::VbError& e) {
        if (ignorados_.contains(paso) || e.info().NativeError == 8152)
            return false;
        impresion::TerminaArmado(e, paso);
    }
    retencion_.comprueba();
    return true;
}

void Armado::borraFilasDelEquipo()
{
    retencion_.comprueba();
    const int paso = ++paso_;   // counted as every statement is
    if (impresion::ArmadoAparte* aparte = impresion::ArmadoAparte::actual())
        aparte->enPaso(paso);
    try {
        ejecutaDirecto(QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = '") + claveSql_ + QStringLiteral("' "));
        // A rule of the shop's table may pass over rows without an error.
        impresion::CompruebaBorradoDelEquipo(clave_.trimmed());
    } catch (const vb::VbError& e) {
        impresion::CompruebaTransaccion(e);
        impresion::TerminaArmado(e, 0);
    }
    retencion_.comprueba();
}

ado::Recordset Armado::lee(const QString& sql, bool escritura)
{
    ado::Recordset rs;
    if (!lectura([&] { rs = abreDirecto(sql, escritura); }))
        throw SinFilas{};
    return rs;
}

bool Armado::guarda(ado::Recordset& rs, const std::function<void()>& llena)
{
    return sentencia([&] { guardaAhora(rs, llena); });
}

void guardaAhora(ado::Recordset& rs, const std::function<void()>& llena)
{
    try {
        llena();
        rs.Update();
    } catch (const vb::VbError& e) {
        if (rs.EditMode() != ado::adEditNone)
            rs.CancelUpdate();
        if (e.number() != ado::rowNotFound().Number)
            throw;
    }
}

void Armado::retieneFilas()
{
    const bool leidas = lectura([&] {
        impresion::MarcaFilas m;
        try {
            m = impresion::LeeMarca(clave_, impresion::Lectura::Retiene);
        } catch (const vb::VbError& e) {
            // A server without the print table's index: the hold without
            // seeking, as the print's own read falls back to it.
            if (!impresion::SinIndiceParaBuscar(e))
                throw;
            impresion::CompruebaTransaccion(e);
            m = impresion::LeeMarca(clave_, impresion::Lectura::RetieneSinIndice);
        }
        // The rows kept, recorded as the build's.
        escritas_.conservadas();
    });
    if (!leidas)
        escritas_.filasInciertas();
}

bool Armado::primeraFila(const QString& tabla, const QString& valor, const QString& columna, const QString& condicion,
                         const std::function<void(ado::Recordset&)>& usa)
{
    const QString y = condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ");
    bool hay = false;
    lectura([&] {
        ado::Recordset rs = abreDirecto(QStringLiteral("SELECT TOP 1 * FROM ") + tabla
                                        + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + columna
                                        + QStringLiteral(")) =") + comillas(valor.trimmed()) + QStringLiteral(" ") + y
                                        + condicion);
        hay = !rs.Bof();
        if (hay)
            usa(rs);
        cierra(rs);
    });
    return hay;
}

QString Armado::dato(const QString& tabla, const QString& valor, const QString& devuelto, const QString& columna,
                     const QString& condicion)
{
    QString r = QLatin1String("");
    primeraFila(tabla, valor, columna, condicion,
                [&](ado::Recordset& rs) { r = textosql::TextoDe(gUtiles().SinNulo(rs(devuelto).Value())); });
    return r;
}

QString Armado::codigoProveedor(const QString& articulo)
{
    // One read for all the voucher's articles: a lookup per item could not
    // use the article table's index (the codes are compared trimmed) and read
    // the whole table once per item. The comparison is the lookup's: trimmed
    // codes, regardless of case.
    if (!proveedores_) {
        proveedores_.emplace();
        lectura([&] {
            ado::Recordset rs = abreDirecto(
                QStringLiteral("SELECT UPPER(LTRIM(RTRIM(A.idarticulo))) AS ARTICULO, A.CodigoArtProveedor FROM V_MA_ARTICULOS A "
                               "with(nolock) WHERE UPPER(LTRIM(RTRIM(A.idarticulo))) IN (SELECT UPPER(LTRIM(RTRIM(I.IdArticulo))) "
                               "FROM V_MV_CPTEINSUMOS I with(nolock) ")
                + condicion_ + QStringLiteral(")"));
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString k = campo(rs, "ARTICULO");
                if (!proveedores_->contains(k))
                    proveedores_->insert(k, textosql::TextoDe(gUtiles().SinNulo(rs(QStringLiteral("CodigoArtProveedor")).Value())));
            }
            cierra(rs);
        });
    }
    return proveedores_->value(articulo.trimmed().toUpper(), QStringLiteral(""));
}

QString Armado::posicionLogo(const QString& tc)
{
    const auto regla = [](const char* clave) {
        if (!esSi(Cfg(QString::fromLatin1(clave)).trimmed()))
            return QStringLiteral("NO");
        return esSi(Cfg(QStringLiteral("FORMULARIOS_LOGO_IZQUIERDA")).trimmed()) ? QStringLiteral("IZ")
                                                                                   : QStringLiteral("CE");
    };
    const QString t = tc.trimmed();
    if (gUtiles().EstaEnLista(t.toUpper(), QStringList{"FC", "NC", "ND", "FCE"}))
        return regla("PrintLogo_FC_NC_ND");
    if (gUtiles().EstaEnLista(t.toUpper(), QStringList{"FP", "NCFP", "NDFP"}))
        return regla("PrintLogo_Proforma");
    return regla("PrintLogo_Otros");
}

void Armado::arma(const QString& Sucursal, const QString& Numero, const QString& Letra, const QString& Complemento,
                  const QString& SucursalHasta, const QString& NumeroHasta, const QString& LetraHasta,
                  const QString& ComplementoHasta, const QString& ListaIds, const QString& ListaComprobantes,
                  bool NoBorrar)
{
    clave_ = ClaveImpresion();
    claveSql_ = q(clave_.trimmed());
    escritas_.setClave(clave_);
    // Built apart, the rows go into the twins: the copy records those it writes.
    escritas_.setAparte(impresion::ArmadoAparte::actual() != nullptr);
    entregadoMostrador_ = esSi(Cfg(QStringLiteral("entregado_mostrador")));
    noImportesOT_ = esSi(Cfg(QStringLiteral("NoMostrarImportesEnOT")));

    const bool todo = TC_.trimmed().compare(QLatin1String("todo"), Qt::CaseInsensitive) == 0;
    const QString ids = listaDeIds(ListaIds);
    logo_ = QStringLiteral("NO");
    if (todo) {
        QString t;
        lectura([&] {
            ado::Recordset rs = abreDirecto(QStringLiteral("select * from v_mv_cpte WHERE ID IN(") + ids + QStringLiteral(")"));
            if (!rs.Eof())
                t = campo(rs, "TC").trimmed().toUpper();
            cierra(rs);
        });
        if (gUtiles().EstaEnLista(t, QStringList{"FC", "NC", "ND", "FCE", "FP", "NCFP", "NDFP"}))
            logo_ = posicionLogo(t);
    } else {
        logo_ = posicionLogo(TC_);
    }
    TC_ = gUtiles().FormatoCodigo(TC_, 4);
    tipoPedido_ = TC_;

    QString condicion;
    if (!ListaComprobantes.isEmpty()) {
        condicion = QStringLiteral(" WHERE TC = '") + q(TC_) + QStringLiteral("'") + QStringLiteral(" AND IdComprobante IN ( ")
                    + listaDeClaves(ListaComprobantes) + QStringLiteral(")");
    } else if (!ListaIds.trimmed().isEmpty()) {
        if (todo) {
            condicion = QStringLiteral(" WHERE ID IN(") + ids + QStringLiteral(")");
        } else {
            TC_ = dato(QStringLiteral("v_mv_cpte"), ListaIds.trimmed(), QStringLiteral("tc"), QStringLiteral("id"));
            tipoPedido_ = TC_;
            condicion = QStringLiteral(" WHERE TC = '") + q(TC_) + QStringLiteral("'") + QStringLiteral(" AND ID IN(") + ids
                        + QStringLiteral(")");
        }
    } else {
        const QString primero = (Sucursal + Numero + Letra).trimmed();
        const QString ultimo = (SucursalHasta + NumeroHasta + LetraHasta).trimmed();
        QString hasta;
        if (!primero.isEmpty() && ultimo.isEmpty())
            hasta = QStringLiteral(" AND (IDCOMPROBANTE <= '") + q(primero) + QStringLiteral("' AND IDCOMPLEMENTO <= ")
                    + numeroInicial(Complemento) + QStringLiteral(") ");
        else if (!ultimo.isEmpty())
            hasta = QStringLiteral(" AND IDCOMPROBANTE <= '") + q(ultimo) + QStringLiteral("' AND IDCOMPLEMENTO <= ")
                    + numeroInicial(ComplementoHasta);
        // The complement goes in as written when it is a whole number.
        bool entero = false;
        Complemento.trimmed().toLongLong(&entero);
        condicion = QStringLiteral(" WHERE TC = '") + q(TC_) + QStringLiteral("' AND (IDCOMPROBANTE >= '") + q(primero)
                    + QStringLiteral("' AND IDCOMPLEMENTO >= ") + (entero ? Complemento : numeroInicial(Complemento))
                    + QStringLiteral(") ") + hasta;
    }

    const bool hay = lectura([&] { cptes_ = abreDirecto(QStringLiteral("SELECT * FROM V_MV_CPTE ") + condicion); });
    if (!NoBorrar)
        borraFilasDelEquipo();
    else
        retieneFilas();

    while (hay && !cptes_.Eof()) {
        // Vouchers selected by identifier alone print under their own type.
        tramo([&] { tc_ = todo ? gUtiles().FormatoCodigo(campo(cptes_, "TC"), 4) : tipoPedido_; });
        tramo([&] { valoresComprobante(); });
        tramo([&] { InsertaEncabezado(); });
        tramo([&] { GeneraImagenesQR(); });
        tramo([&] { InsertaFilasTareas(); });
        tramo([&] { InsertaFilasInsumos(); });
        tramo([&] {
            if (tc_.compare(QLatin1String("RM"), Qt::CaseInsensitive) == 0 && esSi(Cfg(QStringLiteral("RETAIL"))))
                InsertaPendientesNP();
        });
        tramo([&] { InsertaOtrosConceptos(); });
        tramo([&] { InsertaFilasIva(); });
        tramo([&] { InsertaPieDePagina(); });
        tramo([&] { ActualizaImporteEnLetras(); });
        tramo([&] { ActualizaEncabezado(); });
        tramo([&] { ActualizaFormaDePago(); });
        cptes_.MoveNext();
    }
    if (hay)
        cierra(cptes_);
    gCamposValores().clear();
    // The rows the shop's tables hold are those written (a rule of the
    // table may pass over a row, take it away or add one without an error).
    // A build made apart has its copy checked in the shop.
    if (!impresion::ArmadoAparte::actual())
        lectura([&] { escritas_.comprueba(); });
}

// ---------------------------------------------------------------- values

void Armado::valoresComprobante()
{
    // Nothing of the previous voucher carries over.
    cae_.clear();
    enLetras_.clear();
    ivas_.clear();
    const QString id = campo(cptes_, "IdComprobante").trimmed();
    pv_ = id.mid(0, 4);
    nro_ = id.mid(4, 8);
    letra_ = id.mid(12, 1);
    idc_ = pv_ + nro_ + letra_;
    complemento_ = numeroInicial(campo(cptes_, "IdComplemento"));
    condicion_ = QStringLiteral(" WHERE TC = '") + q(tc_) + QStringLiteral("' AND IDCOMPROBANTE = '") + q(idc_.trimmed())
                 + QStringLiteral("' AND IDCOMPLEMENTO = ") + complemento_;

    // The authorisation of an electronic voucher, whatever its type (credit
    // invoices and their notes as well): its code, and whether it is a CAEA
    // (a code the authority gave in advance for a period) rather than a CAE.
    caea_ = false;
    primeraFila(QStringLiteral("V_MV_CPTE_ELECTRONICOS"), id, QStringLiteral("IDCOMPROBANTE"),
                QStringLiteral(" TC='") + q(tc_) + QStringLiteral("' AND IDCOMPROBANTE='") + q(id) + QStringLiteral("'"),
                [&](ado::Recordset& rs) {
                    cae_ = textosql::TextoDe(gUtiles().SinNulo(rs(QStringLiteral("CAE")).Value()));
                    caea_ = rs.fields().contains(QStringLiteral("EMISIONTIPO"))
                            && igual(campo(rs, "EMISIONTIPO").trimmed(), "CAEA");
                });
    static const QList<int> fce{201, 202, 203, 206, 207, 208, 211, 212, 213};
    esFce_ = fce.contains(int(textosql::Val(campo(cptes_, "CodCpteAfip"))));
    moneda_ = campo(cptes_, "Moneda");
    if (moneda_.trimmed().isEmpty())
        moneda_ = QStringLiteral("1");

    const QVariant importe = cptes_("Importe").Value();
    if (gUtiles().TextoAMoneda(moneda_) > vb::Currency::fromDouble(1)) {
        const QString nombre = dato(QStringLiteral("ta_monedas"), gUtiles().FormatoCodigo(moneda_, 4),
                                      QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
        if (!importe.isNull())
            enLetras_ = ImporteEnLetras(vb::CStr(importe), 0, nombre, QStringLiteral("Centavos"));
    } else {
        enLetras_ = ImporteEnLetras(texto(importe), 0, QStringLiteral("Pesos"), QStringLiteral("Centavos"));
    }
}

QString Armado::condicionFilas() const
{
    return QStringLiteral(" WHERE USUARIO = '") + claveSql_ + QStringLiteral("' AND TC = '") + q(tc_)
           + QStringLiteral("' AND IDCOMPROBANTE = '") + q(idc_) + QStringLiteral("' AND IDCOMPLEMENTO = ") + complemento_;
}

QString Armado::valoresClave() const
{
    return QLatin1Char('\'') + q(clave_) + QStringLiteral("','") + q(tc_) + QStringLiteral("','") + q(idc_) + QStringLiteral("','")
           + complemento_;
}

bool Armado::primeraObservacion(const QString& cola, QString& texto)
{
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ ") + condicion_ + cola);
    const bool hay = !rs.Eof();
    if (hay)
        texto = campo(rs, "Observacion");
    cierra(rs);
    return hay;
}

// ---------------------------------------------------------------- header and footer

void Armado::observacionEnFila(const QString& cabeza, const QString& columna, const QString& textoObs)
{
    if (!ContieneComilla(textoObs)) {
        alta(cabeza + textoObs + QStringLiteral("')"));
        return;
    }
    // A text with apostrophes reaches the row through the recordset, unchanged.
    if (!alta(cabeza + QStringLiteral("')")))
        return;
    // The row just written, found again by its identity; when that fails the
    // row keeps an empty text.
    sentencia([&] {
        ado::Recordset id = abreDirecto(QStringLiteral("SELECT @@IDENTITY AS ID FROM AUX_MV_CPTE"));
        if (id.Eof()) {
            cierra(id);
            return;
        }
        const qint32 nro = qint32(id("ID").Value().toLongLong());
        cierra(id);
        ado::Recordset fila = abreDirecto(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE ID=") + QString::number(nro), true);
        if (!fila.Eof())
            guardaAhora(fila, [&] { fila(columna).setValue(textoObs); });
        cierra(fila);
    });
}

void Armado::InsertaEncabezado()
{
    if (!idTarea_.isEmpty())
        return;
    QString obs;
    const bool hay = primeraObservacion(QStringLiteral(" AND Tipo_Obs = 'EN' "), obs);
    const QString cabeza = QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,IdComplemento,Tipo,Encabezado ) VALUES (")
                           + valoresClave() + QStringLiteral("','','");
    if (!hay)
        alta(cabeza + QStringLiteral(".')"));
    else
        observacionEnFila(cabeza, QStringLiteral("Encabezado"), obs);
}

void Armado::InsertaPieDePagina()
{
    if (!idTarea_.isEmpty())
        return;
    QString obs;
    if (!primeraObservacion(QStringLiteral(" AND (Tipo_Obs = 'PP')"), obs))
        return;
    observacionEnFila(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,IdComplemento,Tipo,PieDePagina) VALUES (")
                          + valoresClave() + QStringLiteral("','','"),
                      QStringLiteral("PieDePagina"), obs);
}

void Armado::ActualizaImporteEnLetras()
{
    escribe(QStringLiteral("UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' ") + q(enLetras_) + QStringLiteral("' WHERE USUARIO = '")
              + claveSql_ + QStringLiteral("' AND TC = '") + q(gUtiles().FormatoCodigo(tc_, 4))
              + QStringLiteral("' AND IDCOMPROBANTE = '") + q(idc_) + QStringLiteral("' AND IDCOMPLEMENTO = ") + complemento_);
}

void Armado::ActualizaEncabezado()
{
    if (!idTarea_.isEmpty())
        return;
    QString obs;
    if (!primeraObservacion(QStringLiteral(" AND Tipo_Obs = 'EN' "), obs)) {
        escribe(QStringLiteral("UPDATE Aux_MV_Cpte SET Encabezado='.'") + condicionFilas());
        return;
    }
    if (!ContieneComilla(obs)) {
        escribe(QStringLiteral("UPDATE Aux_MV_Cpte SET Encabezado='") + obs + QStringLiteral("'") + condicionFilas());
        return;
    }
    ado::Recordset filas = lee(QStringLiteral("SELECT * FROM AUX_MV_CPTE") + condicionFilas(), true);
    while (!filas.Eof()) {
        guarda(filas, [&] { filas(QStringLiteral("Encabezado")).setValue(obs); });
        filas.MoveNext();
    }
    cierra(filas);
}

void Armado::ActualizaFormaDePago()
{
    const QString unidad = campo(cptes_, "UNegocio");
    if (unidad.isEmpty())
        return;
    const QString forma = gUtiles().AjustaAncho(CfgAux(QStringLiteral("FormaDePago_UN_") + unidad.trimmed(), QString()).trimmed(), 250);
    if (forma.isEmpty())
        return;
    escribe(QStringLiteral("UPDATE Aux_MV_Cpte SET FormaDePago=") + comillas(forma) + condicionFilas());
}

// ---------------------------------------------------------------- fiscal QR and logos

void Armado::GeneraImagenesQR()
{
    FiscalQr componente;
    const QString archivo = componente.crearArchivo();
    temporales_.archivos << archivo;
    const QDateTime fecha = fechaDe(cptes_("Fecha").Value());

    QString monedaQr = moneda_.trimmed();
    if (monedaQr.isEmpty() || monedaQr == QLatin1String("0"))
        monedaQr = QStringLiteral("1");
    QVariant cotizacion = 1;
    QString nombreMoneda = QStringLiteral("PES");
    if (monedaQr != QLatin1String("1")) {
        nombreMoneda = QStringLiteral("DOL");
        // The day written day first, the date part alone: the same day on every server.
        const QString d = fecha.date().toString(QStringLiteral("dd/MM/yyyy"));
        lectura([&] {
            ado::Recordset rs = abreDirecto(
                QStringLiteral("SELECT top 1 * FROM TA_COTIZACION WITH(NOLOCK) WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '") + d
                + QStringLiteral("' AND ID = (SELECT MAX(ID) AS ELID FROM TA_COTIZACION WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '")
                + d + QStringLiteral("' )"));
            if (!rs.Eof()) {
                const QString columna = QStringLiteral("MONEDA") + monedaQr;
                if (rs.fields().contains(columna)) {
                    const QVariant v = rs(columna).Value();
                    if (!v.isNull())
                        cotizacion = FmtNroFijo(vb::CStr(v), 13, 6);
                }
            }
            cierra(rs);
        });
    }

    QString cuit = Cfg(QStringLiteral("CUIT"));
    cuit = gUtiles().QuitaCaracteres(cuit, QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("/"));
    const int codigo = int(textosql::Val(campo(cptes_, "CodCpteAfip")));
    const QVariantList valores{
        1,
        fecha.date().toString(QStringLiteral("yyyy-MM-dd")),
        cuit,
        int(textosql::Val(pv_)),
        codigo > 0 ? codigo : CodigoCpteAfip(tc_, letra_, esFce_),
        int(textosql::Val(nro_)),
        FmtNroFijo(vb::CStr(gUtiles().SinNulo(cptes_("Importe").Value())), 13, 2),
        nombreMoneda,
        cotizacion,
        CodigoDocAfip(campo(cptes_, "documentotipo")),
        gUtiles().QuitaCaracteres(campo(cptes_, "DOCUMENTONUMERO"), QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("/")),
        // The kind of authorisation code: "E" for a CAE, "A" for a CAEA.
        caea_ ? QStringLiteral("A") : QStringLiteral("E"),
        cae_,
    };
    const QString imagen = componente.GenerarImagen(valores);

    QString afip = QStringLiteral("AFIP.PNG");
    QString inicio = Cfg(QStringLiteral("cfgFechaInicioeFacARCA")).trimmed();
    if (inicio.isEmpty()) {
        inicio = QStringLiteral("01/12/2024");
        GrabaDfg(QStringLiteral("cfgFechaInicioeFacARCA"), inicio, QString(), false, kGrupoDatos, true, false);
    }
    // Day first whatever the regional settings; a text that is no date chooses the new logo.
    const QDate desde = ado::tsql::dates::parseAny(inicio).date();
    if (!desde.isValid() || QDateTime(desde, QTime(0, 0)) <= fecha)
        afip = QStringLiteral("ARCA.PNG");
    const QString rutaAfip = vb::resolveFile(vb::App::Path(), afip);

    QString rutaLogo = ModGlobal::RutaAbsoluta(Cfg(QStringLiteral("RutaImagenes")) + QStringLiteral("logo.jpg"));
    if (!PuedeAbrirArchivo(rutaLogo))
        rutaLogo.clear();

    if (escribe(QStringLiteral("DELETE AUX_MV_CPTEQR WHERE TC = '") + q(tc_) + QStringLiteral("' AND IDCOMPROBANTE = '")
                + q(idc_) + QStringLiteral("'"))) {
        escritas_.imagenesBorradas(tc_, idc_);
        if (impresion::ArmadoAparte* aparte = impresion::ArmadoAparte::actual())
            aparte->imagenesBorradas(tc_, idc_);
    } else {
        escritas_.imagenesInciertas(tc_, idc_);
    }
    ado::Recordset rs = lee(QStringLiteral("SELECT TOP 0 * FROM AUX_MV_CPTEQR"), true);
    const bool guardada = guarda(rs, [&] {
        rs.AddNew();
        rs(QStringLiteral("Usuario")).setValue(clave_);
        rs(QStringLiteral("TC")).setValue(tc_);
        rs(QStringLiteral("IdComprobante")).setValue(idc_);
        rs(QStringLiteral("muestra_logo")).setValue(logo_);
        // Without a picture (a voucher with no authorisation code) neither the
        // QR nor the authority's logo is stored: both stay Null.
        QVariant qr, img;
        if (!imagen.trimmed().isEmpty()) {
            QByteArray bytes;
            CargaArchivoEnCampo(bytes, archivo);
            qr = bytes;
            bytes.clear();
            CargaArchivoEnCampoPorPartes(bytes, rutaAfip);
            img = bytes;
        }
        rs(QStringLiteral("QR_AFIP")).setValue(qr);
        rs(QStringLiteral("IMG_AFIP")).setValue(img);
        if (!rutaLogo.isEmpty() && logo_.trimmed().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0) {
            QByteArray logo;
            CargaArchivoEnCampoPorPartes(logo, rutaLogo);
            rs(QStringLiteral("LOGO_EMPRESA")).setValue(logo);
        }
        if (rutaLogo.isEmpty())
            rs(QStringLiteral("muestra_logo")).setValue(QStringLiteral("NO"));
    });
    if (guardada)
        escritas_.imagenes(tc_, idc_);
    cierra(rs);
    QFile::remove(archivo);
}

// ---------------------------------------------------------------- rows from pairs

void Armado::paresClave(const QString& tipo)
{
    pares_.clear();
    agrega(QStringLiteral("Usuario"), comillas(clave_));
    agrega(QStringLiteral("TC"), comillas(tc_));
    agrega(QStringLiteral("IdComprobante"), comillas(idc_));
    agrega(QStringLiteral("IdComplemento"), complemento_);
    agrega(QStringLiteral("Tipo"), comillas(tipo));
}

void Armado::columnasUnidad(const ado::Recordset& rs)
{
    agrega(QStringLiteral("Columna10"), comillas(campo(rs, "PorcDto")));
    agrega(QStringLiteral("Columna11"), comillas(campo(rs, "Impuestos")));
    agrega(QStringLiteral("Columna12"), comillas(gUtiles().TextoAMoneda(rs("ControladoPor").Value()).toString()));
    agrega(QStringLiteral("Columna13"), comillas(campo(rs, "CantidadUD")));
    agrega(QStringLiteral("Columna14"), comillas(campo(rs, "IdUnidadBase")));
    agrega(QStringLiteral("Columna15"), comillas(campo(rs, "Equiv_UDBase")));
}

bool Armado::insertaPares()
{
    QString sql = QStringLiteral("INSERT INTO AUX_MV_CPTE ");
    ArmaValoresInsert(sql, pares_, true);
    return alta(sql);
}

// ---------------------------------------------------------------- tasks

void Armado::seccionTareas()
{
    const QString t = tc_.trimmed();
    seccion_ = igual(t, "PR") || igual(t, "OT") ? QStringLiteral("Detalles de Tareas a Realizar")
                                                : QStringLiteral("Detalles de Tareas Realizadas");
    InsertaTituloSeccion();
}

qint32 Armado::ultimaFilaTarea(const QString& tarea)
{
    ado::Recordset mx = lee(QStringLiteral("SELECT MAX(ID) as id FROM AUX_MV_CPTE WHERE TC='") + q(tc_) + QStringLiteral("' AND IDCOMPROBANTE='")
                             + q(idc_) + QStringLiteral("' AND USUARIO='") + q(clave_) + QStringLiteral("' AND TIPO='TA' AND COLUMNA1='")
                             + q(tarea) + QStringLiteral("'"));
    const qint32 id = mx.Eof() ? 0 : qint32(mx("id").Value().toLongLong());
    cierra(mx);
    return id;
}

void Armado::InsertaFilasTareas()
{
    const QString sql = QStringLiteral("SELECT * FROM V_MV_CPTETAREAS  ") + condicion_
                        + (idTarea_.isEmpty() ? QStringLiteral(" ORDER BY ID ")
                                              : QStringLiteral(" and idtarea = '") + q(idTarea_) + QStringLiteral("' ORDER BY ID "));
    ado::Recordset rs = lee(sql);
    if (rs.Eof()) {
        cierra(rs);
        InsertaDiarios();
        return;
    }
    seccionTareas();
    const bool sinHoras = tc_.compare(QLatin1String("OT"), Qt::CaseInsensitive) == 0 && noImportesOT_;
    while (!rs.Eof()) {
        tramo([&] {
            const QString tarea = campo(rs, "IDTAREA").trimmed();
            paresClave(QStringLiteral("TA"));
            agrega(QStringLiteral("Columna1"), comillas(tarea));
            agrega(QStringLiteral("Columna2"), comillas(campo(rs, "Descripcion").trimmed()));
            agrega(QStringLiteral("Columna3"), QStringLiteral("' '"));
            agrega(QStringLiteral("Columna4"),
                   comillas(sinHoras ? QStringLiteral("      ") : FmtHoras(gUtiles().SinNulo(rs("Horas").Value()))));
            agrega(QStringLiteral("Columna5"), comillas(moneda(campo(rs, "ValorHora"))));
            agrega(QStringLiteral("Columna6"), comillas(moneda(campo(rs, "Total"))));
            agrega(QStringLiteral("Columna7"), comillas(moneda(campo(rs, "valorHora_S_Iva"))));
            // A refused row has no rich-text row either.
            if (!insertaPares())
                return;

            const QVariant adicional = rs(QStringLiteral("descripcionadicional")).Value();
            const QString a = adicional.toString().trimmed();
            if (!a.contains(QLatin1String("{\\rtf1\\ansi"), Qt::CaseInsensitive)
                && !a.contains(QLatin1String("{\\rtf1\\fbidis"), Qt::CaseInsensitive))
                return;
            const qint32 id = ultimaFilaTarea(tarea);
            ado::Recordset fila = lee(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE id = ") + QString::number(id), true);
            if (!fila.Eof()) {
                escritas_.alta([&] { return guarda(fila, [&] {
                    QString rico = adicional.toString();
                    fila.AddNew();
                    fila(QStringLiteral("Usuario")).setValue(clave_);
                    fila(QStringLiteral("TC")).setValue(tc_);
                    fila(QStringLiteral("IdComprobante")).setValue(idc_);
                    fila(QStringLiteral("IdComplemento")).setValue(complemento_.toInt());
                    fila(QStringLiteral("Tipo")).setValue(QStringLiteral("TA"));
                    fila(QStringLiteral("Columna1")).setValue(tarea);
                    fila(QStringLiteral("Columna2")).setValue(QuitaEscapesAcentos(rico));
                    fila(QStringLiteral("Columna3")).setValue(QString(QLatin1String("")));
                    for (const char* c : {"Columna4", "Columna5", "Columna6", "Columna7"})
                        fila(QString::fromLatin1(c)).setValue(QStringLiteral("0"));
                }); });
            }
            cierra(fila);
        });
        rs.MoveNext();
    }
    cierra(rs);
}

void Armado::InsertaDiarios()
{
    if (idTarea_.isEmpty())
        return;
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_DIARIOS ") + condicion_ + QStringLiteral(" and idtarea = '")
                             + q(idTarea_) + QStringLiteral("' ORDER BY ID "));
    seccionTareas();
    const bool sinHoras = tc_.compare(QLatin1String("OT"), Qt::CaseInsensitive) == 0 && noImportesOT_;
    const QString crlf = QStringLiteral("\r\n");
    while (!rs.Eof()) {
        tramo([&] {
            const QString tarea = campo(rs, "IDTAREA").trimmed();
            const QString desc = campo(rs, "Descripcion").trimmed();
            const QString obs = campo(rs, "Observaciones");
            bool completar = false;
            QString columna2 = comillas(desc);
            if (!gUtiles().TextoParaImpresion(obs.trimmed()).isEmpty()) {
                // An observation with apostrophes is written into the row afterwards, unchanged.
                completar = ContieneComilla(obs);
                columna2 = comillas(QStringLiteral("{\\rtf1\\ansi ") + desc + crlf + QStringLiteral(" ") + (completar ? QString() : obs));
            }
            paresClave(QStringLiteral("TA"));
            agrega(QStringLiteral("Columna1"), comillas(tarea));
            agrega(QStringLiteral("Columna2"), columna2);
            agrega(QStringLiteral("Columna3"), QStringLiteral("' '"));
            agrega(QStringLiteral("Columna4"),
                   comillas(sinHoras ? QStringLiteral("      ") : FmtHoras(gUtiles().SinNulo(rs("Minutos").Value()))));
            for (const char* c : {"Columna5", "Columna6", "Columna7"})
                agrega(QString::fromLatin1(c), QStringLiteral("'0'"));
            if (!insertaPares() || !completar)
                return;
            const qint32 id = ultimaFilaTarea(tarea);
            ado::Recordset fila = lee(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE id = ") + QString::number(id), true);
            if (!fila.Eof())
                guarda(fila, [&] {
                    fila(QStringLiteral("COLUMNA2")).setValue(QStringLiteral("{\\rtf1\\ansi ") + desc + crlf + QStringLiteral(" ") + obs);
                });
            cierra(fila);
        });
        rs.MoveNext();
    }
    cierra(rs);
}

// ---------------------------------------------------------------- items

void Armado::InsertaFilasInsumos()
{
    if (!idTarea_.isEmpty())
        return;
    listaLotes_.clear();
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS ") + condicion_ + QStringLiteral(" ORDER BY ID"));
    if (!rs.Eof()) {
        const QString t = tc_.trimmed();
        seccion_ = igual(t, "PR") || igual(t, "OT") ? QStringLiteral("Insumos - Materiales a Utilizar - Productos")
                                                    : QStringLiteral("Insumos - Materiales Utilizados - Productos");
        InsertaTituloSeccion();
    }
    const bool maderera = gGlobal().gMaderera;
    proveedores_.reset();
    // The pro-forma VAT rule is read once for the voucher's lines: it cannot
    // change while they are built, and a read per line took a sixth of a
    // long invoice's time.
    std::optional<bool> robaIva;
    while (!rs.Eof()) {
        tramo([&] {
            // Description, with the delivered marker. The quantity is written
            // in the regional form, as the quantity column's text ("1,641" for
            // 1.641 kg): a reader takes "1.641" for one thousand six hundred
            // and forty-one.
            const vb::Currency entregado = gUtiles().TextoAMoneda(gUtiles().SinNulo(rs("EntregadoMOstrador").Value()));
            QString descripcion = campo(rs, "Descripcion").trimmed();
            if (entregadoMostrador_ && entregado > vb::Currency())
                descripcion += QStringLiteral(" *** ENTREGADO : ") + entregado.toString() + QStringLiteral(" ***");
            descripcion = gUtiles().QuitaCaracteres(descripcion, QStringLiteral("'"));

            // Prices, with VAT added for pro-forma (rule A) and letter B invoices (rule B).
            const QString tcLinea = campo(rs, "TC");
            const vb::Currency importe = gUtiles().TextoAMoneda(rs("Importe").Value());
            const vb::Currency sinIva = gUtiles().TextoAMoneda(rs("importe_s_iva").Value());
            const vb::Currency total = gUtiles().TextoAMoneda(rs("Total").Value());
            const double alicuota = gUtiles().SinNuloNumero(rs("AlicIVA").Value());
            const vb::Currency alicuotaLinea = vb::Currency::fromDouble(alicuota);
            const vb::Currency ivaLinea = total * alicuotaLinea / vb::Currency(100);
            if (!robaIva)
                robaIva = esSi(Cfg(QStringLiteral("RobaIvaProforma")));
            bool conIva = *robaIva
                          && gUtiles().EstaEnLista(tcLinea.toUpper(), QStringList{"FP", "NCFP", "NDFP"})
                          && campo(rs, "CondicionIva").trimmed() == QLatin1String("1") && importe == sinIva && alicuota > 0;
            if (!conIva)
                conIva = gUtiles().EstaEnLista(tcLinea.toUpper(), QStringList{"FC", "NC"})
                         && campo(rs, "IdComprobante").right(1).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                         && importe == sinIva && alicuota > 0;
            QString precio = vb::CStr(gUtiles().SinNulo(rs("Importe").Value()));
            QString totalTexto = vb::CStr(gUtiles().SinNulo(rs("Total").Value()));
            if (conIva) {
                const vb::Currency tasa = vb::Currency::fromDouble(alicuota) / vb::Currency::fromDouble(100);
                precio = (importe + importe * tasa).toString();
                totalTexto = (total + total * tasa).toString();
            }

            // Lots.
            QString nroLote = campo(rs, "Nro_Lote");
            const QString nroSerie = campo(rs, "Nro_Serie");
            QString lotes = Cuenta_Series_Lotes(nroLote, nroSerie);
            loteLinea_ = lotes;
            if (tc_.compare(QLatin1String("NC"), Qt::CaseInsensitive) == 0)
                lotes = gUtiles().QuitaCaracteres(campo(rs, "Nro_Lote"), QStringLiteral("|"), QString(QChar(0xFF)));
            if (lotes.trimmed().size() > 50)
                lotes = gUtiles().AjustaAncho(lotes.trimmed(), 50);
            if (!loteLinea_.trimmed().isEmpty())
                tramo([&] { CompletaLoteDespacho(); });
            else
                loteLinea_ = campo(rs, "Nro_Lote");

            paresClave(QStringLiteral("IN"));
            agrega(QStringLiteral("Columna1"), comillas(campo(rs, "IdArticulo").trimmed()));
            agrega(QStringLiteral("Columna2"), comillas(descripcion));
            agrega(QStringLiteral("Columna3"), comillas(campo(rs, "IdUnidad")));
            agrega(QStringLiteral("Columna4"), comillas(campo(rs, "Cantidad")));
            agrega(QStringLiteral("Columna5"), comillas(moneda(precio)));
            agrega(QStringLiteral("Columna6"), comillas(moneda(totalTexto)));
            agrega(QStringLiteral("Columna7"), comillas(moneda(campo(rs, "importe_s_iva"))));
            agrega(QStringLiteral("Columna8"), comillas(gUtiles().AjustaAncho(loteLinea_.trimmed(), 50)));
            agrega(QStringLiteral("Columna9"),
                   comillas(gUtiles().TextoParaImpresion(gUtiles().QuitaCaracteres(nroSerie, QStringLiteral("|")))));
            columnasUnidad(rs);
            agrega(QStringLiteral("CANTIDAD_ORIGEN"), numeroSql(rs("CANTIDAD_ORIGEN").Value()));
            if (maderera) {
                const QVariant ud = rs("Ud_Pr").Value();
                agrega(QStringLiteral("COLUMNA16"), ud.isNull() ? QStringLiteral("NULL") : comillas(ud.toString()));
                agrega(QStringLiteral("COLUMNA17"), numeroSql(rs("Importe_Ud").Value()));
            } else {
                agrega(QStringLiteral("COLUMNA17"), numeroSql(rs("AlicIVA").Value()));
                agrega(QStringLiteral("Columna16"),
                       comillas(gUtiles().AjustaAncho(gUtiles().QuitaCaracteres(campo(rs, "Descripcion").trimmed(), QStringLiteral("'")), 50)));
                agrega(QStringLiteral("PiedePagina"), comillas(codigoProveedor(campo(rs, "IdArticulo")).trimmed()));
            }
            agregaArticulo(rs);
            insertaPares();

            if (loteLinea_.trimmed() == QLatin1String("|"))
                loteLinea_.clear();
            if (!loteLinea_.trimmed().isEmpty())
                tramo([&] { InsertaFilaDespacho(); });
            listaLotes_ += QLatin1Char(' ') + lotes.trimmed();
            // Last, so that a line built again after a failure counts once.
            if (discriminaIva())
                sumaIva(alicuotaLinea, total, ivaLinea);
        });
        rs.MoveNext();
    }
    cierra(rs);
    listaLotes_ = listaLotes_.trimmed();
    if (!listaLotes_.isEmpty())
        InsertaFilaLotes();
}

void Armado::InsertaPendientesNP()
{
    const QVariant origen = cptes_("ComprobanteOrigen").Value();
    if (origen.isNull())
        return;
    if (campo(cptes_, "TcOrigen").compare(QLatin1String("NP"), Qt::CaseInsensitive) != 0)
        return;
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' AND IDCOMPROBANTE ='")
                             + q(origen.toString()) + QStringLiteral("'  ORDER BY ID"));
    if (rs.Eof()) {
        cierra(rs);
        return;
    }
    seccion_ = QStringLiteral("Insumos - Materiales Utilizados - Productos (Sin Preparacion)");
    InsertaTituloSeccion();
    while (!rs.Eof()) {
        tramo([&] {
            ado::Recordset p = lee(QStringLiteral("SELECT TOP 1 * FROM VT_V_MV_Insumos_NPPendiente with(nolock)  WHERE  TC = 'NP' AND IDCOMPROBANTE = '")
                                    + q(campo(rs, "IdComprobante")) + QStringLiteral("' AND IDARTICULO = '") + q(campo(rs, "IdArticulo"))
                                    + QStringLiteral("'"));
            const bool pendiente = !p.Eof();
            cierra(p);
            if (pendiente) {
                paresClave(QStringLiteral("IN"));
                agrega(QStringLiteral("Columna1"), comillas(campo(rs, "IdArticulo").trimmed()));
                agrega(QStringLiteral("Columna2"), comillas(gUtiles().QuitaCaracteres(campo(rs, "Descripcion").trimmed(), QStringLiteral("'"))));
                agrega(QStringLiteral("Columna3"), comillas(campo(rs, "IdUnidad")));
                agrega(QStringLiteral("Columna4"), QStringLiteral("'0'"));
                agrega(QStringLiteral("Columna5"), comillas(moneda(campo(rs, "Importe"))));
                agrega(QStringLiteral("Columna6"), comillas(moneda(campo(rs, "Total"))));
                agrega(QStringLiteral("Columna7"), comillas(moneda(campo(rs, "importe_s_iva"))));
                agrega(QStringLiteral("Columna8"),
                       comillas(gUtiles().TextoParaImpresion(gUtiles().QuitaCaracteres(campo(rs, "Nro_Lote"), QStringLiteral("|"))).trimmed()));
                agrega(QStringLiteral("Columna9"),
                       comillas(gUtiles().TextoParaImpresion(gUtiles().QuitaCaracteres(campo(rs, "Nro_Serie"), QStringLiteral("|")))));
                columnasUnidad(rs);
                agrega(QStringLiteral("CANTIDAD_ORIGEN"), numeroSql(rs("Cantidad").Value()));
                agregaArticulo(rs);
                insertaPares();
            }
        });
        rs.MoveNext();
    }
    cierra(rs);
}

// ---------------------------------------------------------------- other concepts

void Armado::InsertaOtrosConceptos()
{
    if (!idTarea_.isEmpty())
        return;
    const bool ignoraCeros = esSi(Cfg(QStringLiteral("IgnoraImportesCeroEnOC")));
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ ") + condicion_ + QStringLiteral(" AND Tipo_Obs = 'OC' ")
                             + QStringLiteral(" ORDER BY ID"));
    if (rs.Eof()) {
        cierra(rs);
        return;
    }
    seccion_ = QStringLiteral("Otros Conceptos - Observaciones - Comentarios");
    InsertaTituloSeccion();
    const auto importeOC = [&](const QString& valor) {
        if (ignoraCeros && gUtiles().TextoAMoneda(valor) == vb::Currency())
            return QStringLiteral("''");
        return comillas(moneda(valor));
    };
    const auto textoONulo = [](const QVariant& v) {
        if (v.isNull())
            return QStringLiteral("NULL");
        // A date as the regional short date (with its time when it has one).
        const QDateTime d = fechaDe(v);
        return comillas(d.isValid() ? vb::CStr(QVariant(d)) : v.toString());
    };
    while (!rs.Eof()) {
        tramo([&] {
            const QString sinIva = campo(rs, "importe_s_iva");
            // Its VAT line, worked out before the row is written: what fails
            // then fails before it.
            const vb::Currency neto = gUtiles().TextoAMoneda(sinIva);
            const vb::Currency iva = gUtiles().TextoAMoneda(rs("Importe").Value()) - neto;
            const bool sumaLinea = discriminaIva() && (neto != vb::Currency() || iva != vb::Currency());
            const vb::Currency tasa = sumaLinea ? alicuotaConcepto(neto, iva) : vb::Currency();
            const bool letraA = campo(rs, "IdComprobante").right(1).compare(QLatin1String("A"), Qt::CaseInsensitive) == 0;
            paresClave(QStringLiteral("OC"));
            agrega(QStringLiteral("Columna1"), QStringLiteral("''"));
            agrega(QStringLiteral("Columna2"), comillas(gUtiles().QuitaCaracteres(campo(rs, "Observacion").trimmed(), QStringLiteral("'"))));
            agrega(QStringLiteral("Columna3"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna4"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna5"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna6"), importeOC(letraA ? sinIva : campo(rs, "Importe")));
            agrega(QStringLiteral("Columna7"), importeOC(sinIva));
            agrega(QStringLiteral("Columna8"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna12"), textoONulo(rs("fechavj").Value()));
            agrega(QStringLiteral("Columna13"), textoONulo(rs("NroViaje").Value()));
            insertaPares();
            if (sumaLinea)
                sumaIva(tasa, neto, iva);
        });
        rs.MoveNext();
    }
    cierra(rs);
}

// ---------------------------------------------------------------- VAT per rate

void Armado::sumaIva(vb::Currency alicuota, vb::Currency neto, vb::Currency iva)
{
    Iva& linea = ivas_[alicuota];
    linea.neto += neto;
    linea.iva += iva;
}

vb::Currency Armado::alicuotaConcepto(vb::Currency neto, vb::Currency iva) const
{
    if (neto == vb::Currency())
        return vb::Currency();
    // Of the voucher's item rates and the authority's VAT rates, the one
    // whose VAT of the net amount is the stored VAT to the cent (the nearest
    // when several are); else the rate the two amounts make, to two decimals.
    std::vector<vb::Currency> tasas;
    for (const auto& [alicuota, linea] : ivas_)
        tasas.push_back(alicuota);
    for (const double t : {0.0, 2.5, 5.0, 10.5, 21.0, 27.0})
        tasas.push_back(vb::Currency::fromDouble(t));
    const vb::Currency centavo = vb::Currency::fromRaw(100);
    std::optional<vb::Currency> elegida;
    vb::Currency menor;
    for (const vb::Currency& t : tasas) {
        vb::Currency diferencia = neto * t / vb::Currency(100) - iva;
        if (diferencia < vb::Currency())
            diferencia = -diferencia;
        if (diferencia <= centavo && (!elegida || diferencia < menor)) {
            elegida = t;
            menor = diferencia;
        }
    }
    if (elegida)
        return *elegida;
    return vb::Currency::fromDouble(std::round((iva * vb::Currency(100) / neto).toDouble() * 100) / 100);
}

// One 'IV' row per VAT rate of a voucher of letter A, ascending: the rate
// (Columna1, "10,5"), the net amount (Columna6) and the VAT (Columna7) of its
// item lines and other concepts together, as the authority's invoice shows them.
void Armado::InsertaFilasIva()
{
    for (const auto& [alicuota, linea] : ivas_) {
        paresClave(QStringLiteral("IV"));
        agrega(QStringLiteral("Columna1"), comillas(alicuota.toString()));
        agrega(QStringLiteral("Columna6"), comillas(FmtMonedaImporte(linea.neto, kDecimalesConfigurados)));
        agrega(QStringLiteral("Columna7"), comillas(FmtMonedaImporte(linea.iva, kDecimalesConfigurados)));
        insertaPares();
    }
}

// ---------------------------------------------------------------- headings, lots, dispatches

void Armado::InsertaTituloSeccion()
{
    const int n = lineasTitulo_;
    const int m = n / 2;
    int i = 0;
    do {
        if (i == m)
            alta(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario, TC , IdComprobante , IdComplemento , Tipo , Seccion) VALUES (")
                      + valoresClave() + QStringLiteral("','M','") + q(seccion_) + QStringLiteral("')"));
        else
            InsertaFilaSeparadora();
        ++i;
    } while (i < n);
}

void Armado::InsertaFilaSeparadora()
{
    alta(QStringLiteral("INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo) VALUES (") + valoresClave()
              + QStringLiteral("','3')"));
}

void Armado::InsertaFilaLotes()
{
    alta(QStringLiteral("INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) VALUES (") + valoresClave()
              + QStringLiteral("','ZZ','") + q(listaLotes_) + QStringLiteral("')"));
}

void Armado::CompletaLoteDespacho()
{
    ado::Recordset rs = lee(QStringLiteral(" select * from stk_despachos where ltrim(rtrim(NroLote)) = '") + q(loteLinea_.trimmed())
                             + QStringLiteral(" '"));
    if (rs.Eof()) {
        cierra(rs);
        return;
    }
    QString t = loteLinea_.trimmed();
    const QString c = campo(rs, "ControladoPor").trimmed();
    if (!c.isEmpty())
        t = t.trimmed() + QStringLiteral(" /") + c;
    const QString d = campo(rs, "Descripcion").trimmed();
    if (!d.isEmpty())
        t = t.trimmed() + QStringLiteral("/Orig.") + gUtiles().AjustaDescripcion(campo(rs, "Descripcion")).trimmed();
    loteLinea_ = gUtiles().TextoParaImpresion(t);
    cierra(rs);
}

void Armado::InsertaFilaDespacho()
{
    ado::Recordset rs = lee(QStringLiteral(" select * from stk_despachos where ltrim(rtrim(NroLote)) = '") + q(loteLinea_.trimmed())
                             + QStringLiteral(" '"));
    if (rs.Eof()) {
        cierra(rs);
        return;
    }
    QString despacho = loteLinea_;
    const QVariant controlado = rs("ControladoPor").Value();
    // A Null dispatch authority leaves the lot text as it is.
    if (!controlado.isNull())
        despacho = loteLinea_ + QStringLiteral(" - ") + gUtiles().AjustaDescripcion(controlado.toString()).trimmed()
                   + QStringLiteral(" Orig.") + campo(rs, "Descripcion").trimmed();
    despacho = gUtiles().TextoParaImpresion(despacho);
    loteLinea_ = despacho;
    const QString d = q(despacho);
    // Written once per text of the voucher, as the server compares texts: a
    // row is recorded when the statement wrote one.
    escritas_.altaSiFalta([&] { return escribe(QStringLiteral("if not exists(select Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION from Aux_MV_Cpte where Usuario = '")
              + q(clave_) + QStringLiteral("' and TC = '") + q(tc_) + QStringLiteral("' and IdComprobante = '") + q(idc_)
              + QStringLiteral("' and IdComplemento = '") + complemento_ + QStringLiteral("' and Tipo = 'XX' and SECCION = '") + d
              + QStringLiteral("') ")
              + QStringLiteral(" INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) VALUES (") + valoresClave()
              + QStringLiteral("','XX','") + d + QStringLiteral("')")); });
    cierra(rs);
}

} // namespace

QString ClaveImpresion()
{
    const QString clave = gGlobal().gClaveEquipo;
    return clave.isEmpty() ? ClaveEquipoDelSistema() : clave;
}

bool GeneraAuxiliarComprobantes(QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                                const QString& Complemento, short LineasTitulo, const QString& SucursalHasta,
                                const QString& NumeroHasta, const QString& LetraHasta, const QString& ComplementoHasta,
                                const QString& ListaIds, const QString& ListaComprobantes, const QString& IdTarea,
                                bool NoBorrar)
{
    registraFunciones();
    const QString tcPedido = TC;
    impresion::ArmadoAparte aparte(ClaveImpresion());
    return impresion::ArmaEnTransaccion(kRutina, [&](const RondaArmado& ronda) {
        // Nothing of a build that did not go through carries over to the next.
        struct Limpia {
            ~Limpia() { gCamposValores().clear(); }
        } limpia;
        TC = tcPedido;
        Armado armado(TC, IdTarea, LineasTitulo, ronda);
        armado.arma(Sucursal, Numero, Letra, Complemento, SucursalHasta, NumeroHasta, LetraHasta, ComplementoHasta,
                    ListaIds, ListaComprobantes, NoBorrar);
        return true;
    }, &aparte);
}
