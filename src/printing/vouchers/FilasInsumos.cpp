/*
 * Writes the printed rows of a voucher's items, pending order lines, other concepts, VAT totals,
 * headings, lots and dispatches into Aux_MV_Cpte. Most rows are built as column and value pairs:
 * paresClave starts the list, agrega adds to it and insertaPares sends it; headings, separators,
 * lots and dispatches go as statements of their own. Source rows are read one at a time and each
 * is built inside a tramo. The methods share seccion_, which must be set before the heading is
 * written, loteLinea_ for the line in hand, listaLotes_ for the voucher and ivas_ for VAT.
 * InsertaFilasIva needs the items and the concepts done first, and the concepts look for their
 * rate among those already in ivas_.
 */
#include "printing/vouchers/ArmadoComprobantes.h"

namespace impresion::armado {

// ---------------------------------------------------------------- rows from pairs

void Armado::paresClave(const QString& tipo)
{
    // A row has to begin here: without the clear, the columns of the row before would go into this
    // one. The type is kept so that insertaPares passes alta the same type the row carries.
    pares_.clear();
    tipoPares_ = tipo;
    agrega(QStringLiteral("Usuario"), comillas(clave_));
    agrega(QStringLiteral("TC"), comillas(tc_));
    agrega(QStringLiteral("IdComprobante"), comillas(idc_));
    // Goes in without quotes here, while InsertaFilaDespacho compares it between quotes, so it
    // must be text that SQL accepts both ways, as a number is.
    agrega(QStringLiteral("IdComplemento"), complemento_);
    agrega(QStringLiteral("Tipo"), comillas(tipo));
}

// Columns 10 to 15, the same for item rows and pending order rows. It adds to the list paresClave
// began, so it comes after that call and with `rs` on a row. Columna12 passes through TextoAMoneda
// and is written as an amount; the others take the field's text.
void Armado::columnasUnidad(const ado::Recordset& rs)
{
    agrega(QStringLiteral("Columna10"), comillas(campo(rs, "PorcDto")));
    agrega(QStringLiteral("Columna11"), comillas(campo(rs, "Impuestos")));
    agrega(QStringLiteral("Columna12"), comillas(gUtiles().TextoAMoneda(rs("ControladoPor").Value()).toString()));
    agrega(QStringLiteral("Columna13"), comillas(campo(rs, "CantidadUD")));
    agrega(QStringLiteral("Columna14"), comillas(campo(rs, "IdUnidadBase")));
    agrega(QStringLiteral("Columna15"), comillas(campo(rs, "Equiv_UDBase")));
}

// Turns the pairs gathered since paresClave into one INSERT and returns what alta answers. It does
// not clear the list itself; the next paresClave does.
bool Armado::insertaPares()
{
    QString sql = QStringLiteral("INSERT INTO AUX_MV_CPTE ");
    ArmaValoresInsert(sql, pares_, true);
    return alta(sql, tipoPares_);
}

// ---------------------------------------------------------------- items

void Armado::InsertaFilasInsumos()
{
    // A voucher with a task id gets no item rows, and leaves here before listaLotes_ and seccion_
    // are touched. InsertaOtrosConceptos stops on the same condition.
    if (!idTarea_.isEmpty())
        return;
    // The lines below append to this list and it is written once at the end, so lots left from an
    // earlier call would be printed again.
    listaLotes_.clear();
    ado::Recordset rs = lee(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS ") + condicion_ + QStringLiteral(" ORDER BY ID"));
    // The heading depends on there being a first line: a voucher without items gets neither
    // heading nor rows. Types PR and OT are headed as materials to be used, the rest as materials
    // used.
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
        // The body may run again for the same line after a failure, so it sets its locals and
        // loteLinea_ afresh, and the move to the next row stays outside it.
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
            // VAT for the totals per rate, taken from the stored total and not from the price with
            // VAT added below: a total of 200 at 10.5 gives 2100 / 100 = 21.
            const vb::Currency ivaLinea = total * alicuotaLinea / vb::Currency(100);
            if (!robaIva)
                robaIva = esSi(Cfg(QStringLiteral("RobaIvaProforma")));
            // Rule A needs the setting, a pro-forma type, CondicionIva "1" and a rate above zero.
            // Importe equal to importe_s_iva means the price does not include VAT yet; without
            // that test VAT would be added twice.
            bool conIva = *robaIva
                          && gUtiles().EstaEnLista(tcLinea.toUpper(), QStringList{"FP", "NCFP", "NDFP"})
                          && campo(rs, "CondicionIva").trimmed() == QLatin1String("1") && importe == sinIva && alicuota > 0;
            // Rule B is tried when rule A does not apply and does not look at the setting. The
            // letter is the last character of IdComprobante, in either case.
            if (!conIva)
                conIva = gUtiles().EstaEnLista(tcLinea.toUpper(), QStringList{"FC", "NC"})
                         && campo(rs, "IdComprobante").right(1).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                         && importe == sinIva && alicuota > 0;
            // With neither rule the texts come from the fields' own values, without passing
            // through Currency.
            QString precio = vb::CStr(gUtiles().SinNulo(rs("Importe").Value()));
            QString totalTexto = vb::CStr(gUtiles().SinNulo(rs("Total").Value()));
            if (conIva) {
                // The rate as a fraction: 21 becomes 0.21, so a price of 100 is printed as 121.
                // Currency keeps four decimals, enough for 10.5 as 0.105.
                const vb::Currency tasa = vb::Currency::fromDouble(alicuota) / vb::Currency::fromDouble(100);
                precio = (importe + importe * tasa).toString();
                totalTexto = (total + total * tasa).toString();
            }

            // Lots.
            QString nroLote = campo(rs, "Nro_Lote");
            const QString nroSerie = campo(rs, "Nro_Serie");
            // From here two texts are kept: `lotes` goes to the voucher's list of lots, and
            // loteLinea_ is the line's own, which the dispatch methods extend. For an NC the list
            // takes the Nro_Lote field instead, while loteLinea_ keeps this result.
            QString lotes = Cuenta_Series_Lotes(nroLote, nroSerie);
            loteLinea_ = lotes;
            if (tc_.compare(QLatin1String("NC"), Qt::CaseInsensitive) == 0)
                lotes = gUtiles().QuitaCaracteres(campo(rs, "Nro_Lote"), QStringLiteral("|"), QString(QChar(0xFF)));
            if (lotes.trimmed().size() > 50)
                lotes = gUtiles().AjustaAncho(lotes.trimmed(), 50);
            // A blank result falls back to the Nro_Lote field as it stands, without the dispatch
            // data being added before the row is written.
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
            // The width of 50 applies to the column alone; loteLinea_ keeps its whole text, which
            // InsertaFilaDespacho searches by.
            agrega(QStringLiteral("Columna8"), comillas(gUtiles().AjustaAncho(loteLinea_.trimmed(), 50)));
            agrega(QStringLiteral("Columna9"),
                   comillas(gUtiles().TextoParaImpresion(gUtiles().QuitaCaracteres(nroSerie, QStringLiteral("|")))));
            columnasUnidad(rs);
            agrega(QStringLiteral("CANTIDAD_ORIGEN"), numeroSql(rs("CANTIDAD_ORIGEN").Value()));
            // Columns 16 and 17 change meaning with this setting: Ud_Pr (a Null stays NULL) and
            // Importe_Ud when it is on, the description and the VAT rate when it is off.
            // PiedePagina is filled in the second case only.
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

            // A lone separator bar is no lot. Clearing it here, after the item row has gone, keeps
            // it from being looked up as a dispatch.
            if (loteLinea_.trimmed() == QLatin1String("|"))
                loteLinea_.clear();
            if (!loteLinea_.trimmed().isEmpty())
                tramo([&] { InsertaFilaDespacho(); });
            // Each line adds a space and its lot, even when the lot is blank: "A1", a blank and
            // "B2" end as "A1  B2" with two spaces, once the ends are trimmed below.
            listaLotes_ += QLatin1Char(' ') + lotes.trimmed();
            // Last, so that a line built again after a failure counts once.
            if (discriminaIva())
                sumaIva(alicuotaLinea, total, ivaLinea);
        });
        rs.MoveNext();
    }
    cierra(rs);
    listaLotes_ = listaLotes_.trimmed();
    // When no line had a lot the trimmed list is empty and no 'ZZ' row is written.
    if (!listaLotes_.isEmpty())
        InsertaFilaLotes();
}

// Adds the lines still pending of the NP order the voucher came from. cptes_ must be on the
// voucher's row; one without a source voucher, or whose source is of another type, adds nothing.
// These rows go neither to the VAT totals nor to the list of lots.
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
            // Asks only whether the order has this article pending, so when an article is on two
            // lines of the order both are written or neither is.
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
                // The printed quantity is zero because nothing of the line was prepared; the
                // order's quantity goes in CANTIDAD_ORIGEN below.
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
    // With the setting on, a zero amount is written as an empty text, so the column prints blank
    // and not as a formatted zero.
    const auto importeOC = [&](const QString& valor) {
        if (ignoraCeros && gUtiles().TextoAMoneda(valor) == vb::Currency())
            return QStringLiteral("''");
        return comillas(moneda(valor));
    };
    // A Null is written as the bare word NULL; between quotes it would reach the table as the text
    // 'NULL'.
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
            // The concept has no rate of its own here, so its VAT is the difference of its two
            // amounts: 121 with VAT and 100 without give 21.
            const vb::Currency iva = gUtiles().TextoAMoneda(rs("Importe").Value()) - neto;
            // A plain comment has both amounts at zero and is left out; otherwise it would open a
            // VAT group, and so an 'IV' row, with nothing in it.
            const bool sumaLinea = discriminaIva() && (neto != vb::Currency() || iva != vb::Currency());
            const vb::Currency tasa = sumaLinea ? alicuotaConcepto(neto, iva) : vb::Currency();
            const bool letraA = campo(rs, "IdComprobante").right(1).compare(QLatin1String("A"), Qt::CaseInsensitive) == 0;
            paresClave(QStringLiteral("OC"));
            agrega(QStringLiteral("Columna1"), QStringLiteral("''"));
            agrega(QStringLiteral("Columna2"), comillas(gUtiles().QuitaCaracteres(campo(rs, "Observacion").trimmed(), QStringLiteral("'"))));
            agrega(QStringLiteral("Columna3"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna4"), QStringLiteral("'0'"));
            agrega(QStringLiteral("Columna5"), QStringLiteral("'0'"));
            // Letter A prints the amount without VAT, since its VAT goes in the 'IV' rows; other
            // letters print it with VAT. For 121 and 100, an A shows 100 and a B 121. Columna7 is
            // the net amount for both.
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
    // The first amount of a rate creates its entry and later ones add to it: nets of 100 and 50 at
    // 21 leave one entry with 150 and 31.50. Callers add after the line's row is written, so a
    // line that fails before that adds nothing.
    Iva& linea = ivas_[alicuota];
    linea.neto += neto;
    linea.iva += iva;
}

// Finds the rate a concept's VAT belongs to, so that it joins the items' entry for that rate where
// there is one instead of printing an 'IV' row apart.
vb::Currency Armado::alicuotaConcepto(vb::Currency neto, vb::Currency iva) const
{
    // Without a net amount no rate can be worked out, and the division at the end would be by
    // zero; such VAT is added under rate 0.
    if (neto == vb::Currency())
        return vb::Currency();
    // Of the voucher's item rates and the authority's VAT rates, the one
    // whose VAT of the net amount is the stored VAT to the cent (the nearest
    // when several are); else the rate the two amounts make, to two decimals.
    std::vector<vb::Currency> tasas;
    // The rates already in the voucher go first: a later candidate replaces the chosen one only
    // when strictly nearer, so they win a tie.
    for (const auto& [alicuota, linea] : ivas_)
        tasas.push_back(alicuota);
    for (const double t : {0.0, 2.5, 5.0, 10.5, 21.0, 27.0})
        tasas.push_back(vb::Currency::fromDouble(t));
    // Currency counts in ten-thousandths, so 100 raw units are 0.01.
    const vb::Currency centavo = vb::Currency::fromRaw(100);
    std::optional<vb::Currency> elegida;
    vb::Currency menor;
    for (const vb::Currency& t : tasas) {
        // A net of 333.33 with VAT of 70.00 gives 69.9993 at 21, a difference of 0.0007, so 21 is
        // chosen despite the rounding.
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
    // Reached when no candidate is within a cent: a net of 300 with VAT of 40 gives 13.3333, kept
    // as 13.33.
    return vb::Currency::fromDouble(std::round((iva * vb::Currency(100) / neto).toDouble() * 100) / 100);
}

// One 'IV' row per VAT rate of a voucher of letter A, ascending: the rate
// (Columna1, "10,5"), the net amount (Columna6) and the VAT (Columna7) of its
// item lines and other concepts together, as the authority's invoice shows them.
void Armado::InsertaFilasIva()
{
    // ivas_ must hold this voucher's amounts alone, as the methods here add to it and do not empty
    // it. Left empty, as when discriminaIva() is false, it writes no rows.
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
    // The title goes in the middle of lineasTitulo_ rows and the others are separators: 3 gives
    // separator, title, separator; with 4 the title is third. The loop runs once before testing,
    // so 0 or 1 still writes the title.
    const int n = lineasTitulo_;
    const int m = n / 2;
    int i = 0;
    do {
        // valoresClave() leaves its last value's quote open, so the text joined to it has to begin
        // by closing that quote. The separator, lots and dispatch statements rely on the same.
        if (i == m)
            alta(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario, TC , IdComprobante , IdComplemento , Tipo , Seccion) VALUES (")
                      + valoresClave() + QStringLiteral("','M','") + q(seccion_) + QStringLiteral("')"),
                 QStringLiteral("M"));
        else
            InsertaFilaSeparadora();
        ++i;
    } while (i < n);
}

// A row with the key and type '3' alone; InsertaTituloSeccion uses it to put space around a title.
void Armado::InsertaFilaSeparadora()
{
    alta(QStringLiteral("INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo) VALUES (") + valoresClave()
              + QStringLiteral("','3')"),
         QStringLiteral("3"));
}

// One row of type 'ZZ' carries the lots of all the item lines together in SECCION, so it has to
// follow the last of them.
void Armado::InsertaFilaLotes()
{
    alta(QStringLiteral("INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) VALUES (") + valoresClave()
              + QStringLiteral("','ZZ','") + q(listaLotes_) + QStringLiteral("')"),
         QStringLiteral("ZZ"));
}

// Extends loteLinea_ with the dispatch's data before the item row takes it for Columna8. Lot "A1"
// with ControladoPor "X" and Descripcion "CHINA" becomes "A1 /X/Orig.CHINA"; an empty field leaves
// its part out, and a lot not found stays as it was.
void Armado::CompletaLoteDespacho()
{
    // The space before the closing quote does not affect the match, as SQL Server ignores trailing
    // spaces when it compares with =. The first row returned is the one used.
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

// Writes the line's dispatch as an 'XX' row, after the item row has gone. The form differs from
// CompletaLoteDespacho: "A1 - X Orig.CHINA". The test is for Null, so an empty ControladoPor still
// adds the separators.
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
    // Escaped once and used both in the test and in the INSERT, so the text looked for is exactly
    // the text written.
    const QString d = q(despacho);
    // Written once per text of the voucher, as the server compares texts: a
    // row is recorded when the statement wrote one.
    escritas_.escribeBajo(claveFila(QStringLiteral("XX")));
    // The test and the INSERT travel in one statement that may write nothing, which is why it goes
    // through altaSiFalta and not alta. The columns compared must stay the ones valoresClave()
    // fills, or the same text could be repeated or missed.
    escritas_.altaSiFalta([&] { return escribe(QStringLiteral("if not exists(select Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION from Aux_MV_Cpte where Usuario = '")
              + q(clave_) + QStringLiteral("' and TC = '") + q(tc_) + QStringLiteral("' and IdComprobante = '") + q(idc_)
              + QStringLiteral("' and IdComplemento = '") + complemento_ + QStringLiteral("' and Tipo = 'XX' and SECCION = '") + d
              + QStringLiteral("') ")
              + QStringLiteral(" INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) VALUES (") + valoresClave()
              + QStringLiteral("','XX','") + d + QStringLiteral("')")); });
    cierra(rs);
}

} // namespace impresion::armado
