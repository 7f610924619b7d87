// The voucher print-data builder's working parts, shared by the files it is
// written in (GeneraAuxiliarComprobantes.cpp: the error trap, the selection,
// the per-voucher values, header, footer, pictures and tasks;
// FilasInsumos.cpp: the rows built from column/value pairs, items, pending
// items, other concepts, VAT per rate, section headings, lots and
// dispatches). Not for use outside the builder.
#pragma once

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
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"

namespace impresion::armado {

// Apostrophes doubled: a value placed between apostrophes in a statement.
QString q(const QString& s);

QString comillas(const QString& s);

bool esSi(const QString& v);

bool igual(const QString& a, const char* b);

QString texto(const QVariant& v);

QString campo(const ado::Recordset& rs, const char* nombre);

QString moneda(const QString& valor);

QString numeroSql(const QVariant& v);

// The date of a stored value (a date-time, or the storage / day-first text).
QDateTime fechaDe(const QVariant& v);

// The provider's first error left on the main connection, thrown.
void verificaErrores();

// One statement through the data-access object; its provider error, thrown.
void ejecutaDirecto(const QString& sql);

// Reads go straight to the connection, so that a failure reaches the
// builder's own trap (and is reported once) instead of the data-access
// object's box; the tables read here have no synonyms to rewrite.
ado::Recordset abreDirecto(const QString& sql, bool escritura = false);

void cierra(ado::Recordset& rs);

using impresion::RondaArmado;

// A row added or changed through an updatable recordset, saved. A save the
// server finds no row for is not a failure of the build: the server's count
// is not the build's (a rule of the table passed over the row, or a view's
// trigger wrote it and counted nothing); the rows the build wrote,
// recognised at its end, tell a row the table did not keep.
void guardaAhora(ado::Recordset& rs, const std::function<void()>& llena);

// A read the user chose to go on without: the part that needed its rows ends.
struct SinFilas {};

// "1,2,3" with every element a whole number; elements that are not are left out.
QString listaDeIds(const QString& lista);

// "'k1','k2'" rebuilt from the caller's list of quoted keys.
QString listaDeClaves(const QString& lista);

// The whole number a text begins with, as plain digits ("0" when none).
QString numeroInicial(const QString& s);

void registraFunciones();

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
    // A statement that inserts one row of AUX_MV_CPTE of type `tipo` under
    // the current voucher's key, recorded as the build's.
    bool alta(const QString& sql, const QString& tipo)
    {
        escritas_.escribeBajo(claveFila(tipo));
        return escritas_.alta([&] { return escribe(sql); });
    }
    // The key columns of a row of type `tipo` of the current voucher, as
    // valoresClave writes them.
    impresion::ClaveFila claveFila(const QString& tipo) const
    {
        return {tc_, idc_, complemento_.toLongLong(), tipo};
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
    QString tipoPares_;   // the type paresClave gave pares_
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

} // namespace impresion::armado
