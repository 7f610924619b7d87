// Field validation of the article dialog (CampoValida) and its price
// arithmetic (RecalculaPrecio).
#include "articles/FrmArtAlta.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include "articles/GrabacionArticulo.h"
#include "articles/RegistroArticulo.h"
#include "data/DB_Dll.h"
#include "lookup/ExisteCuenta.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"

namespace {

// Ignores case, so the spellings of one field name used in this code, such as Utl_P1 and UTL_P1,
// count as the same field.
bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Throws a VbError when the text is a number too large for an amount; AvisoNumero relies on that
// to refuse it.
vb::Currency moneda(const QString& t) { return gUtiles().TextoAMoneda(t); }

} // namespace

// The box's DataField property picks the branch. Branches leave their refusal in mError and
// mensaje, and the message box comes once, at the end. The text is read into txt on entry, so a
// branch that rewrites the box still works on what was typed.
void FrmArtAlta::CampoValida(QLineEdit* texto)
{
    mError = false;
    mCodigoHallado = false;
    // Whether the box's value is accepted, however the validation ends: it
    // ran to its end and found nothing wrong.
    bool terminada = false;
    // Runs on each way out, early returns included. It records the box's text as it stands at that
    // moment, not txt, because a branch may have replaced it. A box for which indiceDe gives a
    // negative index is not tracked.
    const auto anota = qScopeGuard([&] {
        if (const int i = indiceDe(texto); i >= 0) {
            if (terminada && !mError)
                mNoAceptado[i].reset();
            else
                mNoAceptado[i] = texto->text();
        }
    });
    QString mensaje;
    const QString txt = texto->text();
    const QString campoDato = texto->property("DataField").toString();
    ClsUtiles& u = gUtiles();
    DB_Dll& db = gDB();

    // A failing step goes to the data-access error service: Retry repeats
    // it, Ignore goes on, anything else leaves without the message box.
    vb::StepRunner run([&](const vb::VbError& e) {
        return db.TratamientoErrores(e, std::nullopt, QStringLiteral("CAMPO_VALIDA"));
    });

    // Unit, brand and category: the code must exist; its description is shown.
    auto codigoTabla = [&](const QString& tabla, const QString& columna, const QString& dataField) {
        // Starts false, so a lookup that fails and is ignored is handled below like a code that
        // was not found.
        bool existe = false;
        run([&] {
            existe = db.ExisteEnTabla(tabla, txt, columna, &rsAuxiliar, 8, QString(), true);
        });
        // An unknown code is not an error here: mError stays false and the cursor is offered the
        // description box, where a new row can be named. Whether the code may be saved is decided
        // in validaCodigos. A found code puts the same text in the label and the box, and
        // validaCodigos compares the two to tell a typed description from a shown one.
        run([&] {
            if (existe) {
                const QString d = u.SinNuloTexto(rsAuxiliar(QStringLiteral("Descripcion")).Value());
                etiqueta(dataField)->setText(d);
                desc(dataField)->setText(d);
                mCodigoHallado = true;
            } else if (enfocaTrasValidar(desc(dataField))) {
                // The description typed there replaces the one shown.
                desc(dataField)->selectAll();
            }
        });
    };
    // A number box holding no number (or a negative cost or price) fails
    // and recalculates nothing.
    const QString avisoNumero = AvisoNumero(campoDato, txt);
    // Has to come before the branches, which convert the same text to an amount and would fail on
    // it. The value still ends up as not accepted, since mError is set even though the validation
    // ran to its end.
    if (!avisoNumero.isEmpty()) {
        mError = true;
        terminada = true;
        prompt::MsgBox(avisoNumero, prompt::vbCritical, QStringLiteral("Aviso al operador..."));
        return;
    }

    // Cost and price: at most 10 characters; a changed value recalculates.
    auto importe = [&](vb::Currency& anterior, const QString& aviso) {
        // The limit counts characters, separators included, on the untrimmed text: 1234567,89 has
        // ten and passes, 12345678,90 has eleven and is refused.
        run([&] {
            if (txt.size() > 10) {
                mensaje = aviso;
                mError = true;
            }
        });
        run([&] {
            // During a save nothing is recalculated and the remembered amount stays as it was, so
            // price and margin are stored as the operator left them.
            if (mGrabando)
                return;
            const vb::Currency v = moneda(txt);
            // The field name sets the direction: a changed cost works out a new price from the
            // margin, a changed price works out a new margin from the cost.
            if (v != anterior)
                RecalculaPrecio(campoDato, false);
            anterior = v;
        });
    };

    if (igual(campoDato, QStringLiteral("Codigo"))) {
        bool encontrado = false;
        run([&] {
            // A blank barcode is not looked up, so encontrado stays false and the article counts
            // as new below.
            if (txt.trimmed().isEmpty())
                return vb::Step::Next;
            encontrado = db.ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), u.FormatoCodigo(txt.trimmed(), 25),
                                          QStringLiteral("codigobarra"), &rsArticulo, 8, QString(), true);
            if (encontrado) {
                AsignarDatos();
                VerRelacion();
                DescripcionesDeEtiquetas();
            } else {
                const QString d = ObtenerDescMaestra(txt);
                // With ChkLimpiar unticked the description is replaced even by an empty one, which
                // clears what an earlier article left there. With it ticked, an empty result keeps
                // the text, clears IdArticulo and tells the operator to complete the description.
                if (!ChkLimpiar->isChecked()) {
                    ponTexto(QStringLiteral("Descripcion"), d);
                } else if (!d.isEmpty()) {
                    ponTexto(QStringLiteral("Descripcion"), d);
                } else {
                    ponTexto(QStringLiteral("IdArticulo"), QString());
                    prompt::MsgBox(QStringLiteral("El producto no existe, complete la descripcion para darlo de alta!"),
                                   prompt::vbInformation, QStringLiteral("Atenciòn"));
                }
            }
            return vb::Step::Next;
        });
        // Set outside the steps, so both flags are updated even when the lookup failed and was
        // ignored. The check of CodigoArtProveedor reads mArticuloExiste later.
        mArticuloNuevo = !encontrado;
        mArticuloExiste = encontrado;
        run([&] { ponBanner(!encontrado); });
        // Downloads only when no picture is shown and the option is ticked. DescargarImagen may
        // ask for a barcode and write the one it used back into this same box.
        run([&] {
            if (PicLogo->pixmap().isNull() && ChkBuscarImagen->isChecked())
                DescargarImagen();
        });
        run([&] { enfocaTrasValidar(campo(QStringLiteral("Precio"))); });
    } else if (igual(campoDato, QStringLiteral("Utl_P1"))) {
        // As cost and price: a margin as it was last seen recalculates
        // nothing (the margin shown is rounded; the price worked out of it
        // again would move by cents).
        run([&] {
            if (mGrabando)
                return;
            const vb::Currency v = moneda(txt);
            if (v != mUtilidadAnterior)
                RecalculaPrecio(campoDato, true);
            mUtilidadAnterior = v;
        });
    } else if (igual(campoDato, QStringLiteral("TasaIVA"))) {
        run([&] {
            // A blank or zero rate is accepted without asking whether it is enabled;
            // RecalculaPrecio then takes the rate from the PIVA setting.
            if (txt.trimmed().isEmpty() || moneda(txt) == vb::Currency())
                return;
            const vb::Currency v = moneda(txt);
            // The range is tested first so that 150 gets the message about limits, while a rate
            // within 0 to 100 that is not set up gets the one about configuration.
            if (v < vb::Currency(0) || v > vb::Currency(100)) {
                mensaje = QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
                mError = true;
            } else if (!EsAlicuotaIva(float(v.toDouble()))) {
                mensaje = QStringLiteral("Alicuota de IVA no habilitada en configuración");
                mError = true;
            }
        });
    } else if (igual(campoDato, QStringLiteral("Costo"))) {
        importe(mCostoAnterior, QStringLiteral("Verifique el campo COSTO, limite 10 caracteres"));
    } else if (igual(campoDato, QStringLiteral("Precio"))) {
        importe(mPrecioAnterior, QStringLiteral("Verifique el campo precio, limite 10 caracteres"));
    } else if (igual(campoDato, QStringLiteral("IdUnidad"))) {
        codigoTabla(QStringLiteral("v_ta_unidad"), QStringLiteral("idunidad"), QStringLiteral("IdUnidad"));
    } else if (igual(campoDato, QStringLiteral("IdTipo"))) {
        codigoTabla(QStringLiteral("v_ta_tipoarticulo"), QStringLiteral("idTipo"), QStringLiteral("idtipo"));
    } else if (igual(campoDato, QStringLiteral("IdRubro"))) {
        codigoTabla(QStringLiteral("v_ta_rubros"), QStringLiteral("idRubro"), QStringLiteral("idRubro"));
        // The category also decides the pesable tick. With a blank code, a failed query or no
        // matching row, the tick stays as it is.
        run([&] {
            if (txt.trimmed().isEmpty())
                return;
            ado::Recordset rs;
            // An open that failed was reported by the data-access object.
            if (!db.AbrirRecordset(QStringLiteral("select * from v_ta_rubros where idrubro = ")
                                       + db.SQLValue(u.FormatoCodigo(txt.trimmed(), 4), QStringLiteral("'")).toString(),
                                   rs)
                || rs.Eof())
                return;
            chk(QStringLiteral("pesable"))->setChecked(u.SinNuloNumero(rs(QStringLiteral("pesable")).Value()) != 0);
        });
    } else if (igual(campoDato, QStringLiteral("CuentaProveedor"))) {
        run([&] {
            if (txt.trimmed().isEmpty())
                return vb::Step::Exit;
            QString codigo = txt;
            bool porOpcional = false;
            ado::Recordset rs;
            if (!ExisteCuenta(codigo, rs, true, porOpcional)) {
                mensaje = QStringLiteral("El Codigo Ingresado es inexistente!!!");
                mError = true;
                return vb::Step::Exit;
            }
            const QString cuenta = u.SinNuloTexto(rs(QStringLiteral("codigo")).Value());
            // The box takes the code from the account's own row, which may differ from what was
            // typed. This happens before the type check, so a refused account also leaves its code
            // in the box.
            texto->setText(cuenta);
            const QString tipo = u.SinNuloTexto(rs(QStringLiteral("TipoVista")).Value());
            if (!igual(tipo, QStringLiteral("PR")) && !igual(tipo, QStringLiteral("CL"))) {
                mensaje = QStringLiteral("El Codigo Ingresado no Corresponde a un Proveedor ");
                mError = true;
                return vb::Step::Exit;
            }
            VerRelacion();
            // Written again so the box ends with the account's code whatever VerRelacion did to
            // it.
            texto->setText(cuenta);
            if (!mValidaAlSalir)
                EnfocaProveedor();
            return vb::Step::Next;
        });
    } else if (igual(campoDato, QStringLiteral("CodigoArtProveedor"))) {
        run([&] {
            if (txt.trimmed().isEmpty())
                return;
            ado::Recordset rs;
            // The parameter texto hides the method of that name, hence this->texto. The notice is
            // skipped for a stored article, whose own row could be the match, and it never sets
            // mError, so the code is accepted either way.
            if (!db.AbrirRecordset(
                    QStringLiteral("select idarticulo from v_ma_articulos where cuentaproveedor= ")
                        + db.SQLValue(this->texto(QStringLiteral("cuentaproveedor")), QStringLiteral("'")).toString()
                        + QStringLiteral(" and codigoartproveedor=")
                        + db.SQLValue(u.FormatoCodigo(txt.trimmed(), 25), QStringLiteral("'")).toString(),
                    rs)
                || rs.Eof() || mArticuloExiste)
                return;
            prompt::MsgBox(QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso, "
                                          "puede continuar"),
                           prompt::vbInformation, QStringLiteral("Atencion"));
        });
    }

    // Leaves terminada false, so the guard records the value as not accepted even if mError was
    // never set.
    if (!run.ok())
        return;
    terminada = true;
    if (mError) {
        prompt::MsgBox(mensaje, prompt::vbCritical, QStringLiteral("Aviso al operador..."));
        mensaje.clear();
    }
}

// Returns true when the save may go on. It stops at the first refused code, so the operator deals
// with one message at a time; blank codes are allowed.
bool FrmArtAlta::validaCodigos()
{
    struct Codigo {
        const char* dataField;
        const char* tabla;
        const char* columna;
        const char* aviso;
    };
    static const Codigo codigos[] = {
        {"IdUnidad", "v_ta_unidad", "idunidad",
         "No existe la unidad de medida \"%1\": corrija el código, o escriba al lado la descripción de una nueva para "
         "darla de alta."},
        {"IdRubro", "v_ta_rubros", "idRubro",
         "No existe el rubro \"%1\": corrija el código, o escriba al lado la descripción de uno nuevo para darlo de "
         "alta."},
        {"IdTipo", "v_ta_tipoarticulo", "idTipo",
         "No existe la marca \"%1\": corrija el código, o escriba al lado la descripción de una nueva para darla de "
         "alta."},
    };
    DB_Dll& db = gDB();
    vb::StepRunner run([&](const vb::VbError& e) {
        return db.TratamientoErrores(e, std::nullopt, QStringLiteral("CAMPO_VALIDA"));
    });
    // Whether the save updates a stored article: asked once, where a code needs it.
    std::optional<bool> guardado;
    for (const Codigo& c : codigos) {
        const QString dataField = QString::fromLatin1(c.dataField);
        QLineEdit* caja = campo(dataField);
        const QString codigo = caja ? caja->text().trimmed() : QString();
        if (codigo.isEmpty())
            continue;
        // A description typed beside it (not the one shown for the code
        // found before, nor the label's "..."): the save finds or makes the
        // row it names.
        const QString descripcion = desc(dataField) ? desc(dataField)->text().trimmed() : QString();
        // For a code shown as Kilo, typing Caja beside it skips the check, while kilo differs only
        // in case and the code is still looked up.
        const QString mostrada = etiqueta(dataField) ? etiqueta(dataField)->text().trimmed() : QString();
        if (!descripcion.isEmpty() && descripcion != articulos::kSinDescripcion && !igual(descripcion, mostrada))
            continue;
        // A code unchanged since the article was loaded is not looked up, so an article can still
        // be saved when its old code is no longer in the table.
        const auto cargado = mCodigosCargados.constFind(dataField);
        if (cargado != mCodigosCargados.constEnd() && igual(cargado->trimmed(), codigo))
            continue;
        // Starts true, unlike in CampoValida: a lookup that fails and is ignored does not block
        // the save.
        bool existe = true;
        run([&] {
            ado::Recordset rs;
            existe = db.ExisteEnTabla(QString::fromLatin1(c.tabla), codigo, QString::fromLatin1(c.columna), &rs, 8,
                                      QString(), true);
        });
        if (!run.ok())
            return false;
        if (existe)
            continue;
        // Nothing beside it (the box empty, or the label's "..."): a new
        // article's save makes the code's row with that, as typed. A stored
        // article's update would file it under the code of the description
        // shown, not this one.
        if (descripcion.isEmpty() || descripcion == articulos::kSinDescripcion) {
            if (!guardado)
                run([&] { guardado = articulos::GrabacionArticulo::SeActualizaria(RegistroActual()); });
            if (!run.ok())
                return false;
            // If the question failed and was ignored, the article is taken as stored, the stricter
            // case, and the code is refused.
            if (!guardado.value_or(true))
                continue;
        }
        prompt::MsgBox(QString::fromUtf8(c.aviso).arg(vb::textoAMostrar(codigo)), prompt::vbCritical,
                       QStringLiteral("Aviso al operador..."));
        if (const int i = indiceDe(caja); i >= 0)
            vuelveA(i);
        return false;
    }
    return true;
}

// Returns the text of the first failed check, or an empty string when the value is fine, the box
// is blank or the field is not one of these four.
QString FrmArtAlta::AvisoNumero(const QString& dataField, const QString& texto)
{
    struct Caja {
        const char* dataField;
        const char* nombre;
        bool sinNegativos;
    };
    static const Caja cajas[] = {{"Costo", "COSTO", true},
                                 {"Precio", "precio", true},
                                 {"TasaIVA", "Alicuota de IVA", false},
                                 {"Utl_P1", "Utilidad", false}};
    const QString t = texto.trimmed();
    for (const Caja& c : cajas) {
        if (!igual(dataField, QString::fromLatin1(c.dataField)) || t.isEmpty())
            continue;
        const QString campo = QStringLiteral("Verifique el campo ") + QString::fromLatin1(c.nombre);
        if (!vb::IsNumeric(t))
            return campo + QStringLiteral(", debe ser un numero");
        // A number no amount can hold (the boxes are read as amounts).
        vb::Currency valor;
        try {
            valor = moneda(t);
        } catch (const vb::VbError&) {
            return campo + QStringLiteral(", el numero es demasiado grande");
        }
        // Only cost and price are refused here. A negative rate is caught by the range check in
        // CampoValida, and a negative margin is accepted but changes no price.
        if (c.sinNegativos && valor < vb::Currency())
            return campo + QStringLiteral(", no puede ser negativo");
    }
    return QString();
}

// Keeps cost, margin and price in step. The margin is a percentage over cost, and cost is compared
// with the price without IVA, so IVA is added last when going to a price and removed first when
// coming from one.
void FrmArtAlta::RecalculaPrecio(QString campo, bool desdeUtilidad)
{
    using vb::Currency;
    using prompt::Ignora;
    // The margin is a margin of the price, so the field is treated as Precio from here on;
    // desdeUtilidad still sends it down the route from margin to price.
    if (igual(campo, QStringLiteral("UTL_P1")))
        campo = QStringLiteral("Precio");
    Currency C, P, I, U;
    // Each amount is read on its own, so one that cannot be read stays at zero and the others
    // still count.
    Ignora([&] { C = moneda(texto(QStringLiteral("Costo"))); });
    Ignora([&] { P = moneda(texto(QStringLiteral("Precio"))); });
    Ignora([&] { I = moneda(texto(QStringLiteral("TasaIva"))); });
    Ignora([&] {
        if (I == Currency())
            I = moneda(Cfg(QStringLiteral("PIVA"), nullptr, kGrupoDatos));
    });
    auto incluyeIva = [&] {
        QCheckBox* exento = chk(QStringLiteral("Exento"));
        const bool clase2 = campo.size() >= 6 && campo.at(5) == QLatin1Char('2') && mClase2ConIva;
        return !(exento && exento->isChecked()) && (clase2 || mMaestroArticuloConIva);
    };
    auto precioDesdeUtilidad = [&] {
        Ignora([&] { U = moneda(texto(QStringLiteral("UTL_P1"))); });
        // Without a positive margin the price is left alone, so changing the cost of an article
        // with margin 0 does not touch its price.
        if (U <= Currency())
            return;
        // Cost 100 with margin 30 gives 130; with a rate of 21 included, the next step makes it
        // 157.30.
        Ignora([&] { P = C + Currency::fromDouble((U * C).toDouble() / 100.0); });
        Ignora([&] {
            if (incluyeIva())
                P = Currency::fromDouble((I.toDouble() / 100.0 + 1.0) * P.toDouble());
        });
        Ignora([&] { ponTexto(QStringLiteral("Precio"), FmtMoneda(P.toString(), -1)); });
        mPrecioAnterior = P;
    };

    if (desdeUtilidad || igual(campo, QStringLiteral("Costo"))) {
        precioDesdeUtilidad();
    } else if (igual(campo, QStringLiteral("Precio"))) {
        // The reverse trip: 157.30 with a rate of 21 included is 130 without it, and over a cost
        // of 100 that is a margin of 30.
        Ignora([&] {
            if (incluyeIva())
                P = Currency::fromDouble(P.toDouble() / (I.toDouble() / 100.0 + 1.0));
        });
        Ignora([&] { U = Currency::fromDouble((Currency(100) * P).toDouble() / C.toDouble() - 100.0); });
        // Rounded as the box will show it, so the remembered margin equals what CampoValida reads
        // back and leaving the margin box untouched does not move the price.
        Ignora([&] { U = moneda(FmtMoneda(U.toString(), -1)); });
        Ignora([&] {
            // A price at or below cost shows margin 0 instead of a negative one: cost 100 and a
            // price without IVA of 90 would give -10. The remembered margin follows the same rule,
            // to match the box.
            ponTexto(QStringLiteral("UTL_P1"), C >= P ? QStringLiteral("0") : U.toString());
            mUtilidadAnterior = C >= P ? Currency() : U;
        });
    }
}
