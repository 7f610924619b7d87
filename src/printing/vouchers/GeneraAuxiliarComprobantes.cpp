/*
 * Fills the auxiliary print tables Aux_MV_Cpte and AUX_MV_CPTEQR with the rows of the selected
 * vouchers, marked with the print key of the station. GeneraAuxiliarComprobantes() runs arma()
 * through ArmaEnTransaccion(); arma() turns its arguments into one WHERE clause, opens the
 * vouchers, clears or keeps the station's earlier rows, and then takes each voucher through the
 * same sequence of sections. valoresComprobante() must come first for each voucher, because the
 * sections share the key, condition, currency and authorisation it leaves in the members. The
 * inserts come before the closing updates, which change rows already in the table. Statements go
 * through wrappers such as lectura(), sentencia(), escribe() and alta(), while escritas_ keeps
 * account of what was written.
 */
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"

#include "printing/vouchers/ArmadoComprobantes.h"

namespace impresion::armado {

QString q(const QString& s)
{
    return textosql::ComillasSql(s);
}

// Gives a complete SQL literal, quotes included. Code that calls q() directly has to write the
// surrounding quotes itself, so the two must not be combined on one value.
QString comillas(const QString& s)
{
    return QLatin1Char('\'') + q(s) + QLatin1Char('\'');
}

// Ignores case but not spaces: " si" is not a yes. Callers whose setting may carry blanks trim it
// first.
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

// Accepts a date-time, a date (taken at midnight) or text. Text is tried in the storage form first
// and day first only when that fails, so the order decides how an ambiguous text is read. The
// result can be invalid when neither form fits; callers that need a real date must check it.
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

// Turns the first entry of the connection's error collection into a VbError. The collection
// belongs to the connection and not to one statement, so it must be cleared before the statement
// being checked, as ejecutaDirecto() does; otherwise an older entry would be reported as its
// failure.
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

void ejecutaDirecto(const QString& sql)
{
    gDB().gCnn.errors().Clear();
    gDB().EjecutaConsultaSQL(sql);
    verificaErrores();
}

// Read recordsets are forward-only, so they are walked once from start to end. With escritura the
// cursor is dynamic with optimistic locking, which guarda() and guardaAhora() need for editing or
// adding rows.
ado::Recordset abreDirecto(const QString& sql, bool escritura)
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

// Rebuilds the list from parsed integers, so nothing but numbers and commas reaches the SQL. Parts
// that are not whole numbers are dropped: "12, x,007" gives "12,7". When no part is left the
// result is NULL, and ID IN(NULL) matches no row while remaining valid SQL.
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

// Takes keys with or without their own quotes and gives each back quoted once: 'A1', B2 becomes
// 'A1','B2'. The outer quotes are removed before comillas() so that they are not treated as part
// of the key. The split is on every comma, so a key cannot contain one.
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

// Reduces the text to a whole number, so the result can stand unquoted in a SQL condition whatever
// the text held. A fraction is cut off, not rounded.
QString numeroInicial(const QString& s)
{
    return QString::number(static_cast<qlonglong>(textosql::Val(s)));
}

void registraFunciones()
{
    // Registration happens once per process however many prints are made, also when several
    // threads arrive together. The exchange rate query in GeneraImagenesQR() depends on this
    // function being registered.
    static std::once_flag una;
    std::call_once(una, [] {
        // The date part of a date-time, in the storage form at midnight.
        ado::registerScalarFunction(QStringLiteral("FN_SOLO_FECHA"), 1, [](const QVariantList& a) -> QVariant {
            const QDateTime d = fechaDe(a.value(0));
            // A value that is no date becomes Null, which equals nothing in a WHERE, so such rows
            // drop out of the comparison instead of matching a wrong day.
            if (!d.isValid())
                return QVariant();
            return ado::tsql::dates::storage(QDateTime(d.date(), QTime(0, 0)));
        }, QStringLiteral("DATETIME"));
    });
}

// Removes all the station's rows from the print table, not just those of the vouchers about to be
// built. The statement runs through ejecutaDirecto() and not sentencia(), so the step count, the
// notice to a build made apart and the error handling are done here by hand. The hold is checked
// both before and after the delete.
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

// For reads a section cannot do without. When lectura() reports failure it throws SinFilas, so the
// caller's remaining statements do not run and it never works on a recordset that was not opened.
// The caller closes what it receives.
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

// Runs the field assignments and the Update as one unit. If either fails, a pending edit is
// cancelled so that the recordset is not left in the middle of a change. It does no counting or
// error reporting of its own, which makes it usable inside a sentencia() already running; guarda()
// is the form for use outside one.
void guardaAhora(ado::Recordset& rs, const std::function<void()>& llena)
{
    try {
        llena();
        rs.Update();
    } catch (const vb::VbError& e) {
        if (rs.EditMode() != ado::adEditNone)
            rs.CancelUpdate();
        // A row that is no longer there when the update arrives is passed over quietly, so
        // guarda() does not treat it as a failure. Any other error goes on to the caller.
        if (e.number() != ado::rowNotFound().Number)
            throw;
    }
}

// The counterpart of borraFilasDelEquipo() when the caller asks to keep the earlier rows: they are
// read with a hold and recorded as kept, so that the final check of escritas_ takes them into
// account.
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
            // The error of the first attempt is put to CompruebaTransaccion() before the second
            // read is tried, so the fallback is reached only if that call returns normally.
            impresion::CompruebaTransaccion(e);
            m = impresion::LeeMarca(clave_, impresion::Lectura::RetieneSinIndice);
        }
        // The rows kept, recorded as the build's.
        escritas_.conservadas();
    });
    // Without a successful read nothing is known about the rows kept, and the record is told so
    // instead of being left as if there were none.
    if (!leidas)
        escritas_.filasInciertas();
}

// Looks up one row by a trimmed comparison and hands it to usa while the recordset is still open,
// so usa must copy what it needs. Only valor is escaped; the table, column and condition enter the
// SQL as given. The condition must not begin with AND, which is added here when it is not blank. A
// false result means no row was found or the read failed before finding one.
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
        // On a recordset just opened, Bof is true only when it has no rows, so this also serves as
        // the test for an empty result.
        hay = !rs.Bof();
        if (hay)
            usa(rs);
        cierra(rs);
    });
    return hay;
}

// One column of the first matching row, as text. When primeraFila() finds nothing, r keeps its
// starting value; the caller cannot tell a missing row from a row whose column converts to that
// same text.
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
                // The codes are compared trimmed and in capitals, so several article rows can
                // share a key. The first one read is kept.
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
        // Two settings decide: the one for the group of types says whether a logo is printed at
        // all, and a common one says where. A "SI" in the first gives IZ when
        // FORMULARIOS_LOGO_IZQUIERDA is also "SI", otherwise CE; anything else in the first gives
        // NO.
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
        // With only a first voucher, the same key and complement close the range, leaving exactly
        // that voucher: 0001, 00001234 and A with complement 0 give IDCOMPROBANTE >= and <=
        // '000100001234A' and IDCOMPLEMENTO >= and <= 0. With a last voucher its own key and
        // complement are the upper limits. With neither, no upper limit is added. Keys are
        // compared as text, so their parts must come with their leading zeros.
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
    // This step does not depend on hay: even when the vouchers could not be read, the station's
    // earlier rows are removed or recorded as kept. Otherwise the rows of a previous print could
    // be taken for those of this one.
    if (!NoBorrar)
        borraFilasDelEquipo();
    else
        retieneFilas();

    // The type is set before valoresComprobante(), which builds condicion_ from it. The Actualiza
    // steps stay last because an UPDATE reaches only rows already inserted; a section added after
    // them would lack the amount in words, the header text and the payment terms.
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
    // The voucher key is cut by position: "000100001234A" gives "0001", "00001234" and "A". A
    // shorter key gives shorter or empty parts without failing, and idc_ is then the parts joined
    // again, at most 13 characters.
    pv_ = id.mid(0, 4);
    nro_ = id.mid(4, 8);
    letra_ = id.mid(12, 1);
    idc_ = pv_ + nro_ + letra_;
    complemento_ = numeroInicial(campo(cptes_, "IdComplemento"));
    // The condition for reading the current voucher's source views. It already contains WHERE, so
    // callers add further terms beginning with AND. The complement stands unquoted, which is valid
    // because numeroInicial() has made it a number. Rows of the print table use condicionFilas()
    // instead, which adds the station.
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
                    // The column is looked for before it is read, since a table without
                    // EMISIONTIPO must still give its CAE; the voucher then counts as not having a
                    // CAEA.
                    caea_ = rs.fields().contains(QStringLiteral("EMISIONTIPO"))
                            && igual(campo(rs, "EMISIONTIPO").trimmed(), "CAEA");
                });
    static const QList<int> fce{201, 202, 203, 206, 207, 208, 211, 212, 213};
    esFce_ = fce.contains(int(textosql::Val(campo(cptes_, "CodCpteAfip"))));
    moneda_ = campo(cptes_, "Moneda");
    if (moneda_.trimmed().isEmpty())
        moneda_ = QStringLiteral("1");

    const QVariant importe = cptes_("Importe").Value();
    // A blank currency was set to "1" above, so it takes the pesos branch. A higher code, such as
    // "2", has its name looked up in ta_monedas and used in the words. In that branch a Null
    // amount leaves the words empty.
    if (gUtiles().TextoAMoneda(moneda_) > vb::Currency::fromDouble(1)) {
        const QString nombre = dato(QStringLiteral("ta_monedas"), gUtiles().FormatoCodigo(moneda_, 4),
                                      QStringLiteral("Descripcion"), QStringLiteral("Codigo"));
        if (!importe.isNull())
            enLetras_ = ImporteEnLetras(vb::CStr(importe), 0, nombre, QStringLiteral("Centavos"));
    } else {
        enLetras_ = ImporteEnLetras(texto(importe), 0, QStringLiteral("Pesos"), QStringLiteral("Centavos"));
    }
}

// Limits a statement on the print table to this station's rows of the current voucher. Without the
// USUARIO term an update would also reach the rows another station has prepared for the same
// voucher.
QString Armado::condicionFilas() const
{
    return QStringLiteral(" WHERE USUARIO = '") + claveSql_ + QStringLiteral("' AND TC = '") + q(tc_)
           + QStringLiteral("' AND IDCOMPROBANTE = '") + q(idc_) + QStringLiteral("' AND IDCOMPLEMENTO = ") + complemento_;
}

// The last quote is deliberately left open: the result has the form 'K','T','N','0 and the caller
// continues with ',' to close the complement. InsertaEncabezado() appends ','',' and so closes it,
// gives an empty Tipo and opens the header text. The closing quote and bracket come from whoever
// supplies that text.
QString Armado::valoresClave() const
{
    return QLatin1Char('\'') + q(clave_) + QStringLiteral("','") + q(tc_) + QStringLiteral("','") + q(idc_) + QStringLiteral("','")
           + complemento_;
}

// The ending cola is added to a complete WHERE and so must begin with AND. When there is no row,
// texto is left as it was; callers must go by the returned value and not by the text.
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
    // (Header and footer rows are of no type: '' .)
    if (!ContieneComilla(textoObs)) {
        // The head ends inside an open literal, so the text can be joined on directly only because
        // it was just found to contain no apostrophe.
        alta(cabeza + textoObs + QStringLiteral("')"), QString(QLatin1String("")));
        return;
    }
    // A text with apostrophes reaches the row through the recordset, unchanged.
    if (!alta(cabeza + QStringLiteral("')"), QString(QLatin1String(""))))
        return;
    // The row just written, found again by its identity: the number its
    // insert gave it, where it came back with the insert (a server's last
    // identity is that of any table, an audit trigger's included), else the
    // connection's last identity. When that fails the row keeps an empty text.
    sentencia([&] {
        qint32 nro = qint32(escritas_.ultimaFila());
        if (nro <= 0) {
            ado::Recordset id = abreDirecto(QStringLiteral("SELECT @@IDENTITY AS ID FROM AUX_MV_CPTE"));
            // The identity is selected from the table, so an empty table returns no row at all.
            // There is then nothing to complete and the step ends.
            if (id.Eof()) {
                cierra(id);
                return;
            }
            nro = qint32(id("ID").Value().toLongLong());
            cierra(id);
        }
        ado::Recordset fila = abreDirecto(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE ID=") + QString::number(nro), true);
        // guardaAhora() and not guarda(), because this already runs inside a sentencia(); guarda()
        // would start a second one within it.
        if (!fila.Eof())
            guardaAhora(fila, [&] { fila(columna).setValue(textoObs); });
        cierra(fila);
    });
}

// Writes the voucher's header row, with a single dot when there is no 'EN' observation, so that
// the row is attempted either way. A build limited to one task has no header row. The same text is
// put on the voucher's other rows later by ActualizaEncabezado(), once they exist.
void Armado::InsertaEncabezado()
{
    if (!idTarea_.isEmpty())
        return;
    QString obs;
    const bool hay = primeraObservacion(QStringLiteral(" AND Tipo_Obs = 'EN' "), obs);
    const QString cabeza = QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,IdComplemento,Tipo,Encabezado ) VALUES (")
                           + valoresClave() + QStringLiteral("','','");
    if (!hay)
        alta(cabeza + QStringLiteral(".')"), QString(QLatin1String("")));
    else
        observacionEnFila(cabeza, QStringLiteral("Encabezado"), obs);
}

// Unlike the header, the footer has no placeholder: a voucher without a 'PP' observation gets no
// footer row.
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

// Puts the words on all the station's rows of this voucher, so that any of them can supply the
// amount. They are those worked out by valoresComprobante(); when it left them empty, the column
// receives just the leading blank.
void Armado::ActualizaImporteEnLetras()
{
    escribe(QStringLiteral("UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' ") + q(enLetras_) + QStringLiteral("' WHERE USUARIO = '")
              + claveSql_ + QStringLiteral("' AND TC = '") + q(gUtiles().FormatoCodigo(tc_, 4))
              + QStringLiteral("' AND IDCOMPROBANTE = '") + q(idc_) + QStringLiteral("' AND IDCOMPLEMENTO = ") + complemento_);
}

// Repeats the header text on every row of the voucher. Without apostrophes one UPDATE is enough;
// with them the rows are opened for writing and changed one at a time, so the text is stored
// unchanged instead of passing through a SQL literal.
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

// The text comes from a setting named after the voucher's business unit: unit "3" reads
// FormaDePago_UN_3. With no unit or no text configured, the rows are left as they are.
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
    // Noted before any further step can fail, because the removal at the end of the method is
    // reached only when everything before it returns normally.
    temporales_.archivos << archivo;
    const QDateTime fecha = fechaDe(cptes_("Fecha").Value());

    QString monedaQr = moneda_.trimmed();
    // A currency left blank or given as "0" is treated as "1", which needs no exchange rate and
    // keeps the value 1.
    if (monedaQr.isEmpty() || monedaQr == QLatin1String("0"))
        monedaQr = QStringLiteral("1");
    QVariant cotizacion = 1;
    QString nombreMoneda = QStringLiteral("PES");
    if (monedaQr != QLatin1String("1")) {
        nombreMoneda = QStringLiteral("DOL");
        // The day written day first, the date part alone: the same day on every server.
        const QString d = fecha.date().toString(QStringLiteral("dd/MM/yyyy"));
        // Takes the last rate recorded on the voucher's day, that is, the row with the highest ID.
        // With no rate that day, no column for the currency or a Null in it, the exchange rate
        // stays at 1.
        lectura([&] {
            ado::Recordset rs = abreDirecto(
                QStringLiteral("SELECT top 1 * FROM TA_COTIZACION WITH(NOLOCK) WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '") + d
                + QStringLiteral("' AND ID = (SELECT MAX(ID) AS ELID FROM TA_COTIZACION WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '")
                + d + QStringLiteral("' )"));
            if (!rs.Eof()) {
                // The column name is made from the currency code, so "2" reads MONEDA2. A code
                // without a column of its own would fail on access, hence the check that follows.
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
    // The values are positional: GenerarImagen() receives them without names, so an insertion or a
    // change of order shifts the meaning of those after it. The numeric conversion drops leading
    // zeros, "0001" becoming 1 and "00001234" becoming 1234. A stored voucher code is preferred,
    // and one is derived from the type and letter only when it is zero or less.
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
        // The default is saved as well as used, so later prints find the setting filled in and it
        // can be edited there.
        GrabaDfg(QStringLiteral("cfgFechaInicioeFacARCA"), inicio, QString(), false, kGrupoDatos, true, false);
    }
    // Day first whatever the regional settings; a text that is no date chooses the new logo.
    const QDate desde = ado::tsql::dates::parseAny(inicio).date();
    // The start day itself already counts for the new logo: a voucher of that day gets ARCA.PNG
    // and one of the day before gets AFIP.PNG.
    if (!desde.isValid() || QDateTime(desde, QTime(0, 0)) <= fecha)
        afip = QStringLiteral("ARCA.PNG");
    const QString rutaAfip = vb::resolveFile(vb::App::Path(), afip);

    QString rutaLogo = ModGlobal::RutaAbsoluta(Cfg(QStringLiteral("RutaImagenes")) + QStringLiteral("logo.jpg"));
    // A logo that cannot be opened counts as no logo. The empty path is what later keeps the
    // picture out and turns muestra_logo to NO.
    if (!PuedeAbrirArchivo(rutaLogo))
        rutaLogo.clear();

    // Earlier picture rows of this type and voucher are removed before the new one is added,
    // whichever station wrote them, since the condition does not name the user. The outcome is
    // recorded for the final check, and a build made apart is told too; if the delete fails, the
    // pictures are marked as uncertain.
    if (escribe(QStringLiteral("DELETE AUX_MV_CPTEQR WHERE TC = '") + q(tc_) + QStringLiteral("' AND IDCOMPROBANTE = '")
                + q(idc_) + QStringLiteral("'"))) {
        escritas_.imagenesBorradas(tc_, idc_);
        if (impresion::ArmadoAparte* aparte = impresion::ArmadoAparte::actual())
            aparte->imagenesBorradas(tc_, idc_);
    } else {
        escritas_.imagenesInciertas(tc_, idc_);
    }
    // Reads no rows on purpose: the empty recordset supplies just the columns and a place for
    // AddNew().
    ado::Recordset rs = lee(QStringLiteral("SELECT TOP 0 * FROM AUX_MV_CPTEQR"), true);
    QByteArray digesto;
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
        // The digest covers the QR and the authority's logo, not the company's. It is computed
        // from the very values assigned to the fields and handed to escritas_ only after the row
        // has been saved.
        digesto = impresion::DigestoImagen(qr, img);
        if (!rutaLogo.isEmpty() && logo_.trimmed().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0) {
            QByteArray logo;
            CargaArchivoEnCampoPorPartes(logo, rutaLogo);
            rs(QStringLiteral("LOGO_EMPRESA")).setValue(logo);
        }
        // Overrides the value set above: a row that asked for a logo at the left or centre must
        // not do so when no logo file is available.
        if (rutaLogo.isEmpty())
            rs(QStringLiteral("muestra_logo")).setValue(QStringLiteral("NO"));
    });
    if (guardada)
        escritas_.imagenes(tc_, idc_, digesto);
    cierra(rs);
    QFile::remove(archivo);
}

// ---------------------------------------------------------------- tasks

void Armado::seccionTareas()
{
    const QString t = tc_.trimmed();
    // PR and OT announce work still to be done, so they take the heading for tasks to carry out;
    // every other type takes the heading for tasks already done.
    seccion_ = igual(t, "PR") || igual(t, "OT") ? QStringLiteral("Detalles de Tareas a Realizar")
                                                : QStringLiteral("Detalles de Tareas Realizadas");
    InsertaTituloSeccion();
}

// Finds the task row just inserted by taking the highest ID among this station's rows for the
// voucher and task; when a task appears twice, that is the later row. MAX over no rows gives Null,
// which converts to 0, so callers must still check that the row they open with the result exists.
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
        // With no task rows the diary entries are tried instead. InsertaDiarios() does nothing
        // unless the build is limited to one task.
        InsertaDiarios();
        return;
    }
    seccionTareas();
    const bool sinHoras = tc_.compare(QLatin1String("OT"), Qt::CaseInsensitive) == 0 && noImportesOT_;
    while (!rs.Eof()) {
        // A return inside this block ends the current task only. MoveNext() stands outside it, so
        // the loop still advances and cannot stay on the same row.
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
            // Only an additional description containing one of these rich-text openings gets a
            // second row. Plain text there adds nothing to the print table.
            if (!a.contains(QLatin1String("{\\rtf1\\ansi"), Qt::CaseInsensitive)
                && !a.contains(QLatin1String("{\\rtf1\\fbidis"), Qt::CaseInsensitive))
                return;
            const qint32 id = ultimaFilaTarea(tarea);
            // The row found serves as an open, writable recordset on the print table and as proof
            // that the task's row is there. It is not itself changed: AddNew() puts the rich text
            // in a second row with the same task code.
            ado::Recordset fila = lee(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE id = ") + QString::number(id), true);
            if (!fila.Eof()) {
                // The key under which the row is recorded is set before alta(), because this
                // insert does not go through insertaPares().
                escritas_.escribeBajo(claveFila(QStringLiteral("TA")));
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
                // Only entries with an observation that leaves printable text become rich text;
                // the others keep the plain description.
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
            // The second write is needed only for an observation held back above, and it makes
            // sense only if the row was accepted.
            if (!insertaPares() || !completar)
                return;
            const qint32 id = ultimaFilaTarea(tarea);
            ado::Recordset fila = lee(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE id = ") + QString::number(id), true);
            if (!fila.Eof())
                guarda(fila, [&] {
                    // The whole column is written again, opening and description included, so it
                    // must be composed in the same way as the text used for the insert.
                    fila(QStringLiteral("COLUMNA2")).setValue(QStringLiteral("{\\rtf1\\ansi ") + desc + crlf + QStringLiteral(" ") + obs);
                });
            cierra(fila);
        });
        rs.MoveNext();
    }
    cierra(rs);
}

} // namespace impresion::armado

namespace {

const QString kRutina = QStringLiteral("GeneraAuxiliarComprobantes");

using impresion::RondaArmado;
using impresion::armado::Armado;
using impresion::armado::registraFunciones;

} // namespace

// The key that separates one station's print rows from another's: the configured one if present,
// otherwise the system's. arma() and the build made apart both take it from here and must agree,
// or the rows would be written under one key and handled under another.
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
    // Must come before any query of the build, since the exchange rate lookup calls FN_SOLO_FECHA
    // by name.
    registraFunciones();
    const QString tcPedido = TC;
    // Created outside the function passed to ArmaEnTransaccion(), so it outlives each round and is
    // still there when that call finishes its work with it.
    impresion::ArmadoAparte aparte(ClaveImpresion());
    return impresion::ArmaEnTransaccion(kRutina, [&](const RondaArmado& ronda) {
        // Nothing of a build that did not go through carries over to the next.
        struct Limpia {
            // A destructor, so the shared values are cleared when a round ends in an exception
            // too; the clearing inside arma() is reached only when it runs to its end.
            ~Limpia() { gCamposValores().clear(); }
        } limpia;
        // arma() reformats the type and may replace it with the voucher's own, so each round
        // starts again from the type the caller asked for.
        TC = tcPedido;
        Armado armado(TC, IdTarea, LineasTitulo, ronda);
        armado.arma(Sucursal, Numero, Letra, Complemento, SucursalHasta, NumeroHasta, LetraHasta, ComplementoHasta,
                    ListaIds, ListaComprobantes, NoBorrar);
        return true;
    }, &aparte);
}
