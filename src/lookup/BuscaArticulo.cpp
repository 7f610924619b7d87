/*
 * Turns a typed or scanned code into an article row. The code is stripped of a quantity or batch
 * prefix, optionally tried as typed, then read as a scale label, and what remains goes through a
 * chain of queries until one returns a row, with supplier codes as the last resort. The queries
 * share one work recordset and the steps share one StepRunner, whose state decides whether later
 * steps run. Parameters passed by reference are rewritten along the way, so they may have changed
 * even when the result is false. The short overload is a read-only call that drops the extra
 * results.
 */
#include "lookup/BuscaArticulo.h"

#include <cmath>

#include "data/DB_Dll.h"
#include "lookup/ProgramasSuite.h"
#include "lookup/Soporte.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "startup/config/ModGlobal.h"

using lookup::detail::comillas;
using lookup::detail::igual;
using lookup::detail::trim;

namespace {

// These texts end at an open quote; the caller adds the padded code and the closing quote. UDBASE
// is aliased in them because abre reads that column from whatever row it finds.
const QString kPorCodigoComoSeTipeo = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE idarticulo =  '");
const QString kPorBarraComoSeTipeo = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  '");
const QString kPorBarra = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra =  '");
const QString kPorCodigo = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '");
// IDUNIDAD is selected again as the unit that goes with this barcode, falling back to the
// article's own; UDBASE keeps the article's own unit.
const QString kPorDun =
    QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '");
const QString kPorCodigoDespuesDeLista = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '");

// Both %1 marks take the same number: 2 gives UMCB2 and CODIGOBARRA2.
QString porBarraAlternativa(int n)
{
    return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB%1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA%1 = '")
        .arg(n);
}

// Empty text is not a number here; the batch prefix step relies on that to tell "A345" from
// "12A345".
bool esNumerico(const QString& t) { return !t.isEmpty() && vb::IsNumeric(QVariant(t)); }

bool tieneFila(ado::Recordset& rs) { return rs.State() == ado::adStateOpen && !rs.Bof() && !rs.Eof(); }

} // namespace

// Returns true only when a row was found and the business unit check did not refuse it.
// LecturaFallida separates a query that could not be opened from a code that does not exist, as
// both return false. LRCS receives the work recordset when the steps succeeded, with or without a
// row.
bool BuscaArticulo(QString& Codigo, ado::Recordset& LRCS, bool SoloLectura, bool& BuscaSinInterpretar,
                   QString& Descripcion, const QString& CuentaProveedor, QString& UdBase,
                   const QString& ListaProveedor, double& Cantidad, vb::Currency& Importe, QString& Lote,
                   const QString& TC, short& ModoUNegocio, bool* LecturaFallida)
{
    if (LecturaFallida)
        *LecturaFallida = false;
    // 1. Blank input: no query, nothing changes.
    if (trim(Codigo).isEmpty())
        return false;

    ClsUtiles& u = gUtiles();
    const ModGlobal& g = gGlobal();
    vb::StepRunner run([](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("ExisteArticulo")); });

    bool encontrado = false;
    // True while the code may still be a scale label. A quantity prefix, a match as typed or a
    // shape that does not fit clears it, and the last step corrects the quantity only if it is
    // still set.
    bool balanza = true;
    double signo = 1;
    double divisor = 1;
    QString formato;
    ado::Recordset rs = LRCS;
    // In these programs the quantity and batch prefixes are left as part of the code.
    const bool enArticulos = programas::EsProgramaActual(programas::ProgramasArticulos());

    // The opener: every query on the one work recordset.
    const auto abre = [&](const QString& sentencia) {
        // Stays false unless the query opened and has a row, so callers can chain calls and stop
        // at the first true. UdBase is refreshed with each row found.
        bool fila = false;
        run([&] {
            if (!gDB().AbrirRecordset(sentencia, rs, nullptr,
                                      SoloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic,
                                      SoloLectura ? ado::adLockReadOnly : ado::adLockOptimistic, -1, true)) {
                // Told in its box: the lookup ends here, without another message.
                if (LecturaFallida)
                    *LecturaFallida = true;
                throw LecturaInformada(gDB());
            }
            fila = tieneFila(rs);
            if (fila)
                UdBase = u.SinNuloTexto(rs(QStringLiteral("UdBase")).Value());
        });
        return fila;
    };
    // Evaluated at each call, so a query always uses Codigo as the earlier steps left it.
    const auto relleno = [&]() { return comillas(u.FormatoCodigo(Codigo, 25)); };
    // Replaces what was typed with the article's own code. Valid only right after abre returned
    // true, since it reads the current row.
    const auto tomaCodigo = [&]() {
        run([&] { Codigo = u.SinNuloTexto(rs(QStringLiteral("IdArticulo")).Value()); });
    };
    // Positions count from 1: on "2012340012509", digitos(8, 5) reads "01250" and gives 1250.
    const auto digitos = [&](int desde, int largo) {
        return u.TextoAMoneda(Codigo.mid(desde - 1, largo)).toDouble();
    };

    run([&] {
        // 2. Divisor of the scale amounts (a value outside 0 to 4 divides by 1).
        const double d = vb::Val(g.gDecimalesBalanza);
        if (d >= 0 && d <= 4 && d == std::floor(d))
            divisor = std::pow(10.0, d);
        // 3. Reset.
        UdBase.clear();
        // 4. Short codes are never searched as typed.
        if (Codigo.size() <= 3)
            BuscaSinInterpretar = false;
    });

    run([&] {
        // 5. Quantity prefix "3*code".
        const int asterisco = Codigo.indexOf(QLatin1Char('*'));
        if (asterisco >= 0 && Codigo.size() >= 3 && !enArticulos) {
            // "3*779" gives quantity 3 and code "779". With a quantity of 0 the code keeps its
            // asterisk, which later rules it out as a scale label.
            Cantidad = u.TextoAMoneda(Codigo.left(asterisco)).toDouble();
            if (Cantidad != 0) {
                Codigo = trim(Codigo.mid(asterisco + 1));
                balanza = false;
            }
        }
    });

    run([&] {
        // 6. Batch prefix "12A345".
        if (!g.gAsignacionAutomaticaDeLoteING && !g.gAsignacionAutomaticaDeLoteINGOP)
            return;
        // Position of the first A counted from 1, or 0 when there is none; mid(p) therefore starts
        // just after the letter.
        const int p = Codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive) + 1;
        if (Codigo.size() < 3 || p < 1)
            return;
        const QString antes = Codigo.left(p - 1);
        const QString despues = Codigo.mid(p);
        // "12A345" gives batch "12" and code "345". "A345" has nothing before the letter, so the
        // batch is cleared and the code is "345". "AB12" stays as it is, because "B12" is not a
        // number.
        if (esNumerico(antes)) {
            if (esNumerico(despues) && !enArticulos) {
                Lote = trim(antes);
                Codigo = trim(despues);
            }
        } else if (p == 1 && esNumerico(despues) && !enArticulos) {
            Lote.clear();
            Codigo = trim(despues);
        }
    });

    // 8. As typed.
    bool hecho = false;
    // The barcode query runs only if the code query found no row. A match here skips both the
    // scale reading and the chain.
    if (run.active() && BuscaSinInterpretar) {
        if (abre(kPorCodigoComoSeTipeo + relleno() + QLatin1Char('\'')) || abre(kPorBarraComoSeTipeo + relleno() + QLatin1Char('\''))) {
            encontrado = true;
            balanza = false;
            tomaCodigo();
            hecho = true;
        }
    }

    if (run.active() && !hecho) {
        run([&] {
            // 9. Could it be a scale barcode?
            if (Codigo.size() > 12 && Codigo.startsWith(QLatin1String("77")))
                balanza = false;
            // A hyphen counts only from the second character on, because a leading one marks a
            // negative label.
            if (Codigo.contains(QLatin1Char('.')) || Codigo.contains(QLatin1Char('/')) || Codigo.contains(QLatin1Char('$'))
                || Codigo.contains(QLatin1Char('*')) || Codigo.indexOf(QLatin1Char('-'), 1) >= 1)
                balanza = false;
            if (!balanza)
                return;
            const QString t = trim(Codigo);
            const bool num = esNumerico(Codigo);
            // Accepted shapes are 13 digits starting with 2, 0 or 7, the same with a minus sign
            // before a 2 (14 characters), a minus sign before a 0 in 13 characters, and any text
            // of 12 characters.
            const bool candidato = (Codigo.size() == 13 && Codigo.startsWith(QLatin1Char('2')) && num)
                || (Codigo.size() == 14 && Codigo.startsWith(QLatin1String("-2")) && num)
                || (t.size() == 12 && t.startsWith(QLatin1Char('0')) && num)
                || (t.size() == 13 && t.startsWith(QLatin1String("-0")) && num)
                || (t.size() == 13 && t.startsWith(QLatin1Char('0')) && num)
                || (t.size() == 13 && t.startsWith(QLatin1Char('7')) && num) || t.size() == 12;
            if (!candidato) {
                balanza = false;
                return;
            }
            // Position, from 1, where the layouts start counting: 2 skips a leading digit and 1 is
            // for labels of 12 characters. "-2012340012509" loses its sign and leaves o at 2 and
            // signo at -1; "-012345001250" becomes 12 characters with o at 1. The tests depend on
            // the length, so their order matters once the sign has been removed.
            int o = 2;
            if (trim(Codigo).size() == 13 && trim(Codigo).startsWith(QLatin1Char('-'))) {
                Codigo = trim(Codigo).mid(1);
                o = 1;
                signo = -1;
            }
            if (trim(Codigo).size() == 13 && trim(Codigo).startsWith(QLatin1Char('0'))) {
                o = 2;
                signo = 1;
            }
            if (trim(Codigo).size() == 14 && trim(Codigo).startsWith(QLatin1Char('-'))) {
                Codigo = trim(Codigo).mid(1);
                o = 2;
                signo = -1;
            }
            if (Codigo.size() == 12)
                o = 1;
            // Without a configured layout the label is not split, and the chain searches it whole.
            if (g.gFormatoBalanza.isEmpty())
                return;

            // 10. The scale layouts.
            formato = g.gFormatoBalanza.toUpper();
            const int largo = Codigo.size();
            const auto importe = [&](double v) { Importe = vb::Currency::fromDouble(v); };
            QString codigo;
            // In "2012340012509" o is 2: the code is "01234" and the six digits from position 7,
            // "001250", give 12.50 with a divisor of 100. The quantity is 1, or -1 for a negative
            // label.
            if (formato == QLatin1String("2CCCCCTTTTTT0")) {
                codigo = Codigo.mid(o - 1, 5);
                Cantidad = signo;
                importe(digitos(o + 5, 6) / divisor * signo);
            } else if (formato == QLatin1String("0CCCCCPPPPPP")) {
                codigo = Codigo.mid(o - 1, 5);
                // The P layouts divide by a fixed 1000, not by the divisor: "0012340012509" gives
                // code "01234" and quantity 1.25. The last step may multiply it back.
                Cantidad = digitos(o + 5, 6) / 1000 * signo;
            } else if (formato == QLatin1String("0CCCCCTTTTT")) {
                codigo = Codigo.mid(o, 5);
                Cantidad = signo;
                importe(digitos(o + 6, 5) / divisor * signo);
            } else if (formato == QLatin1String("CCCCCTTTTTT")) {
                codigo = Codigo.mid(o - 1, 5);
                Cantidad = signo;
                // A label of 12 characters has o at 1 and six amount digits from position 6; a
                // longer one has five, from position 8.
                importe((largo == 12 ? digitos(o + 5, 6) : digitos(o + 6, 5)) / divisor * signo);
            } else if (formato == QLatin1String("CCCC0TTTTTT")) {
                codigo = Codigo.mid(o - 1, 4);
                Cantidad = signo;
            } else if (formato == QLatin1String("CCCCCCTTTTT")) {
                codigo = Codigo.mid(o - 1, 6);
                Cantidad = signo;
                importe(digitos(o + 6, 5) / divisor);
            } else if (formato == QLatin1String("CCCCC0PPPPP")) {
                codigo = Codigo.mid(o - 1, 4);
            } else if (formato == QLatin1String("CCCCC0QQQQQ")) {
                codigo = Codigo.mid(o - 1, 5);
            } else if (formato == QLatin1String("CCCCCCPPPPP")) {
                codigo = Codigo.mid(o - 1, 6);
                Cantidad = digitos(o + 6, 5) / 1000 * signo;
            } else if (formato == QLatin1String("CCCCCTTTTT")) {
                codigo = Codigo.mid(o, 5);
                Cantidad = signo;
                importe(digitos(o + 6, 5) / divisor);
            } else if (formato == QLatin1String("CCCCTTTTT")) {
                codigo = Codigo.mid(o + 1, 4);
                Cantidad = signo;
                importe(digitos(o + 6, 5) / divisor);
            } else if (formato == QLatin1String("CCCCCCQQQQQ")) {
                // The sign goes to the quantity; the code keeps no sign.
                codigo = vb::CStr(QVariant(vb::Val(Codigo.mid(o - 1, 6))));
                // The Q layouts use the configured divisor where the P ones use 1000: "01250"
                // gives 12.5 with two decimals.
                Cantidad = digitos(o + 6, 5) / divisor * signo;
            } else if (formato == QLatin1String("00CCCCPPPPP")) {
                codigo = Codigo.mid(o + 1, 4);
                Cantidad = digitos(o + 6, 5) / 1000 * signo;
            } else if (formato == QLatin1String("00CCCCQQQQQ")) {
                codigo = Codigo.mid(o + 1, 4);
                Cantidad = digitos(o + 6, 5) / divisor * signo;
            } else if (formato == QLatin1String("0CCCCCPPPPP")) {
                codigo = Codigo.mid(o, 5);
                Cantidad = digitos(o + 6, 5) / 1000 * signo;
            } else if (formato == QLatin1String("0CCCCCQQQQQ")) {
                codigo = Codigo.mid(o, 5);
                Cantidad = digitos(o + 6, 5) / divisor * signo;
            } else if (formato == QLatin1String("7CCCPPPPPP")) {
                codigo = Codigo.mid(o, 3);
                Cantidad = digitos(o + 6, 5) / 1000 * signo;
            } else if (formato == QLatin1String("CCCCCPPPPPP")) {
                codigo = Codigo.mid(o, 5);
                Cantidad = digitos(o + 6, 5) / 1000 * signo;
            } else {
                formato.clear();   // a name not in the table changes nothing
                return;
            }
            // Reached only with a known layout. From here on relleno pads the short code taken
            // from the label, not the whole label.
            Codigo = codigo;
        });

        // 11. The search chain.
        QStringList cadena;
        // The first query with a row wins, so the order sets which field takes precedence when a
        // text matches several. With BuscaSinInterpretar the chain opens with the barcode, and the
        // closing kPorCodigo is then its only search by article code, which matters when the code
        // was cut from a label.
        cadena << (BuscaSinInterpretar ? kPorBarraComoSeTipeo : kPorCodigo) << kPorBarra << kPorDun;
        for (int n = 1; n <= 4; ++n)
            cadena << porBarraAlternativa(n);
        cadena << kPorCodigo;
        for (const QString& q : cadena) {
            if (!run.active())
                break;
            if (abre(q + relleno() + QLatin1Char('\''))) {
                encontrado = true;
                tomaCodigo();
                break;
            }
        }

        // 12. Supplier codes.
        if (run.active() && !encontrado && !trim(CuentaProveedor).isEmpty()) {
            const QString cuenta = comillas(trim(CuentaProveedor));
            bool fila = false;
            bool porLista = false;
            // The supplier's list only translates the supplier's code into an article code, so a
            // second query opens the article itself. When the list has a row, the search by
            // CodigoArtProveedor below is skipped, even if that article is not found.
            if (!trim(ListaProveedor).isEmpty()) {
                porLista = abre(QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '")
                                + relleno() + QStringLiteral("' and IDLISTA = '")
                                + comillas(u.FormatoCodigo(trim(ListaProveedor), 4))
                                + QStringLiteral("' AND TIPOLISTA = 'C'"));
                if (porLista) {
                    run([&] { Codigo = u.SinNuloTexto(rs(QStringLiteral("IDARTICULO")).Value()); });
                    fila = abre(kPorCodigoDespuesDeLista + relleno() + QLatin1Char('\''));
                }
            }
            if (!porLista)
                fila = abre(QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '")
                            + relleno() + QStringLiteral("' and CuentaProveedor = '") + cuenta + QLatin1Char('\''));
            if (fila) {
                encontrado = true;
                tomaCodigo();
            } else if (run.active() && Codigo.contains(QLatin1Char('.'))) {
                // Second attempt for codes with a dot, comparing the trimmed text without the
                // 25-character formatting.
                if (abre(QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '")
                         + comillas(trim(Codigo)) + QStringLiteral("' and CuentaProveedor = '") + cuenta
                         + QLatin1Char('\''))) {
                    encontrado = true;
                    tomaCodigo();
                }
            }
        }
    }

    // On this exit LRCS is not assigned, though Codigo and the other parameters may already have
    // changed.
    if (!run.ok())
        return false;

    // 13. Closing steps.
    LRCS = rs;
    run([&] {
        // A Null description reads as empty.
        if (tieneFila(rs))
            Descripcion = u.SinNuloTexto(rs(QStringLiteral("Descripcion")).Value());
    });
    run([&] {
        // The check applies only in the sales programs and not to the three TC values below; an
        // article whose idTipo equals the current business unit passes.
        if (!encontrado || !g.gRazonSocialPorUneg || !programas::EsProgramaActual(programas::ProgramasVentas()))
            return;
        if (igual(TC, QStringLiteral("FP")) || igual(TC, QStringLiteral("NCFP")) || igual(TC, QStringLiteral("NP")))
            return;
        const QString tipo = trim(u.SinNuloTexto(rs(QStringLiteral("idTipo")).Value()));
        if (igual(tipo, trim(g.gUNegocio)))
            return;
        // Mode 0 tells the user and refuses the article, although Codigo and LRCS already hold it.
        // Mode 1 accepts it and becomes 2, which tells the caller that the units differ. Other
        // values accept it unchanged.
        if (ModoUNegocio == 0) {
            prompt::MsgBox(QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
                           prompt::vbOKOnly);
            encontrado = false;
        } else if (ModoUNegocio == 1) {
            ModoUNegocio = 2;
        }
    });
    run([&] {
        // When the article's unit is not the configured kilogram unit, the quantity is not a
        // weight. Two of the P layouts then undo their division, so 1.25 goes back to 1250, and
        // one Q layout drops its digits and counts 1 or -1.
        if (!balanza || igual(trim(UdBase), trim(g.gUnidadMedidaKG)))
            return;
        if (formato == QLatin1String("0CCCCCPPPPPP") || formato == QLatin1String("0CCCCCPPPPP"))
            Cantidad *= 1000;
        else if (formato == QLatin1String("0CCCCCQQQQQ"))
            Cantidad = signo;
    });
    if (!run.ok())
        return false;
    return encontrado;
}

// The empty supplier account skips the supplier search, and mode 0 with an empty TC means an
// article of another business unit is refused in the sales programs. Prefixes and labels are still
// interpreted: "3*779" looks up "779" and the 3 is lost.
bool BuscaArticulo(QString& Codigo, ado::Recordset& LRCS, bool* LecturaFallida)
{
    bool sinInterpretar = false;
    QString descripcion;
    QString udBase;
    double cantidad = 0;
    vb::Currency importe;
    QString lote;
    short modo = 0;
    return BuscaArticulo(Codigo, LRCS, true, sinInterpretar, descripcion, QString(), udBase, QString(), cantidad,
                         importe, lote, QString(), modo, LecturaFallida);
}
