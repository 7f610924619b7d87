/*
 * Turns a table name, a searched text and an optional condition into a SELECT, runs it through the
 * shared gConsultas() object and hands back the chosen value. The preparation settles the row
 * limit, the table and the condition, joining in the one from the mask file. The table's family
 * then decides the returned column, the columns listed and the form of the statement, which busca
 * launches. Work is cut into steps given to run, whose error handler answers whether to repeat, go
 * on or leave, so a later step must cope with an earlier one that failed.
 */
#include "lookup/SubConsultaLike.h"

#include <QFile>
#include <QFileInfo>

#include "data/DB_Dll.h"
#include "lookup/ConsultaArticulosStock.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/Soporte.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"

using lookup::detail::comillas;
using lookup::detail::contiene;
using lookup::detail::igual;
using lookup::detail::trim;

// Row limit of the statements built through inicio and of the stock article query. It is read
// again from the configuration in each call of SubConsultaLike, so a value set elsewhere does not
// outlast the next call.
long gTopConsArt = 0;

namespace {

const QString kDatos = QStringLiteral("DATOS");
const QString kAviso = QStringLiteral("Aviso al Operador");

enum class Familia {
    Clientes, Proveedores, Articulos, Contactos, Cuentas, Calles, Localidades, Destinatarios, Email, Tropas,
    Tecnicos, Otra
};

// Compares whole names, ignoring case. V_MV_TROPA_STOCK therefore falls into Otra, not Tropas, and
// so would STK_MA_ARTICULOS if the preparation did not first change it to V_MA_ARTICULOS.
Familia familiaDe(const QString& tabla)
{
    if (igual(tabla, QStringLiteral("VT_CLIENTES")) || igual(tabla, QStringLiteral("VT_CLIENTESvs")))
        return Familia::Clientes;
    if (igual(tabla, QStringLiteral("VT_PROVEEDORES")))
        return Familia::Proveedores;
    if (igual(tabla, QStringLiteral("V_MA_ARTICULOS")))
        return Familia::Articulos;
    if (igual(tabla, QStringLiteral("MA_CONTACTOS")))
        return Familia::Contactos;
    if (igual(tabla, QStringLiteral("MA_CUENTAS")))
        return Familia::Cuentas;
    if (igual(tabla, QStringLiteral("VT_MAPINFO_CALLES")))
        return Familia::Calles;
    if (igual(tabla, QStringLiteral("MAPINFO_LOCALIDADES")))
        return Familia::Localidades;
    if (igual(tabla, QStringLiteral("MA_DESTINATARIOS")))
        return Familia::Destinatarios;
    if (igual(tabla, QStringLiteral("V_MA_EMAIL")))
        return Familia::Email;
    if (igual(tabla, QStringLiteral("V_MV_TROPA")))
        return Familia::Tropas;
    if (igual(tabla, QStringLiteral("V_TA_TECNICOS")))
        return Familia::Tecnicos;
    return Familia::Otra;
}

// Any value other than "SI", in whatever case, counts as no.
bool esSi(const QString& clave) { return igual(Cfg(clave, nullptr, kDatos), QStringLiteral("SI")); }

// The no-fields notice of a family.
void avisoSinCampos(const QString& familia)
{
    prompt::MsgBox(QStringLiteral("No hay seleccionados campos personalizados para la consulta de ") + familia,
                   prompt::vbCritical, kAviso);
}

// The mask condition of the table from the mask file: the first record whose
// table (characters 0 and 255 removed, trimmed) is the table. True when a
// record matched.
bool condicionDeMascara(const QString& archivo, const QString& tabla, QString& condicion)
{
    QFile f;
    // Raised as an error, not returned as false, because false means "no record for this table"
    // and makes the caller append masks.
    if (!vb::AbreArchivoRegular(f, archivo, vb::kTopeConfiguracion)) {
        vb::ErrInfo info;
        info.Number = 53;
        info.Description = QStringLiteral("No se encontró el archivo");
        throw vb::VbError(info);
    }
    ClsUtiles& u = gUtiles();
    const QString cero(QChar(0)), ff(QChar(255));
    while (true) {
        const QByteArray bytes = f.read(RegistroMascaraConsulta::kLargo);
        // A short read is the end of the file or an incomplete last record, and either one ends
        // the search without a match.
        if (bytes.size() < RegistroMascaraConsulta::kLargo)
            return false;
        const RegistroMascaraConsulta r = RegistroMascaraConsulta::deBytes(bytes);
        if (!igual(trim(u.QuitaCaracteres(r.Tabla, cero, ff)), trim(tabla)))
            continue;
        const QString mascara = trim(u.QuitaCaracteres(r.Condicion, cero, ff));
        // The mask's condition goes first: mask "Zona = 3" and caller's "Activo = 1" give "Zona =
        // 3 and Activo = 1". When the mask has none, the caller's stays as it is, and the record
        // still counts as found.
        if (condicion.isEmpty())
            condicion = mascara;
        else if (!mascara.isEmpty())
            condicion = mascara + QStringLiteral(" and ") + condicion;
        return true;
    }
}

} // namespace

// NombreTabla and TextoBuscado are working variables as well as inputs: the table name may be
// swapped during the call and is put back at the end, and the text may be cleared or rewritten.
// The ValorAux results are set by two families, ValorAux1 for Tropas and all three for
// Destinatarios; elsewhere they keep what the caller passed. SoloNoSuspendidos matters for
// articles alone, and then only with a searched text.
void SubConsultaLike(QString& NombreTabla, QString& TextoBuscado, QString& ValorElegido, short Reservado,
                     bool SoloNoSuspendidos, const QString& CondicionExtra, QString& ValorAux1, QString& ValorAux2,
                     QString& ValorAux3)
{
    Q_UNUSED(Reservado);
    vb::StepRunner run([](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("SubConsultaLike")); });
    Lib_ClsCons3& consultas = gConsultas();
    const ModGlobal& g = gGlobal();

    bool imagen = false;
    bool reintentado = false;
    QString condicion, dada;
    run([&] { imagen = esSi(QStringLiteral("ConsultaArticuloConImagen")); });

    // Preparation, repeated once after the troop masks were appended.
    for (bool otraVez = true; otraVez && run.active();) {
        // Cleared at the start of every pass; reintentado makes sure it is set again at most once,
        // so the loop cannot run on when the mask is still not found.
        otraVez = false;
        run([&] {
            gTopConsArt = long(vb::Round(vb::Val(Cfg(QStringLiteral("TopConsArt"), nullptr, kDatos))));
            // A setting that reads as 0 becomes 1000, because "top 0" would list no rows.
            if (gTopConsArt == 0)
                gTopConsArt = 1000;
        });
        run([&] {
            // Starts again from the caller's condition, so a repeated pass does not build on the
            // previous one. dada notes the table name as this pass finds it, before the swap
            // below, for the article statements and for the final restore.
            condicion = CondicionExtra;
            dada = NombreTabla;
            if (igual(NombreTabla, QStringLiteral("STK_MA_ARTICULOS")))
                NombreTabla = QStringLiteral("V_MA_ARTICULOS");
        });
        run([&] {
            // A text equal to one of the two captions is taken as no search at all, so the full
            // list is offered.
            if (igual(TextoBuscado, g.gTituloClientes))
                TextoBuscado.clear();
            if (igual(TextoBuscado, g.gTituloProveedores))
                TextoBuscado.clear();
        });
        run([&] {
            const QString archivo = RutaSinMayusculas(consultas.gRutaMascaraConsultas);
            // Without a mask file the search goes on with the caller's condition alone, and no
            // troop mask is appended.
            if (consultas.gRutaMascaraConsultas.isEmpty() || !QFileInfo(archivo).isFile())
                return;
            // This happens for any table without a record, but AgregaMascaraTropa writes something
            // just for the two troop views. For other tables the second pass finds no mask either
            // and the search continues without one.
            if (!condicionDeMascara(archivo, NombreTabla, condicion) && !reintentado) {
                AgregaMascaraTropa(NombreTabla);
                reintentado = true;
                otraVez = true;
            }
        });
    }
    if (!run.active())
        return;

    // Trimmed and with apostrophes doubled, so that O'Higgins goes into the statement as
    // O''Higgins and does not end the SQL literal. The article branch does not use this copy,
    // since it may still rewrite TextoBuscado.
    const QString texto = comillas(trim(TextoBuscado));
    // Tests the text before trimming: one made of blanks still counts as a search and gives LIKE
    // '%%'.
    const bool hayTexto = !TextoBuscado.isEmpty();
    // unir and donde look at condicion when they are called, not here, so they take in the filters
    // that the families add later. They return just the joining word; the caller appends condicion
    // itself, and a blank one does no harm.
    const auto unir = [&] { return trim(condicion).isEmpty() ? QString() : QStringLiteral(" AND "); };
    const auto donde = [&] { return trim(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE "); };
    const auto inicio = [&](const QString& campos) {
        return QStringLiteral("SELECT top ") + QString::number(gTopConsArt) + QLatin1Char(' ') + campos;
    };
    // Launches the search and copies the result into ValorElegido. The families set CampoDevuelto
    // before calling it. coleccionPropia passes the object's own CmpsDevueltos along, as troops,
    // addressees and articles need.
    const auto busca = [&](const QString& sentencia, bool coleccionPropia) {
        run([&] {
            if (coleccionPropia)
                consultas.ConsultaSearch(sentencia, &consultas.CmpsDevueltos);
            else
                consultas.ConsultaSearch(sentencia);
            ValorElegido = trim(consultas.ValorDevuelto.toString());
        });
    };

    const Familia familia = familiaDe(NombreTabla);
    QString campos, buscado, sentencia;
    bool fin = false;   // ended after a notice: NombreTabla and ValorElegido stay

    const auto leeMascara = [&](const QString& tabla) {
        run([&] { CamposMascaraConsulta(tabla, campos, buscado, 4); });
    };
    // CamposMascaraConsulta leaves "*" in campos when it finds no columns, and campos is empty
    // before it is called.
    const auto sinCampos = [&] { return trim(campos) == QLatin1String("*"); };

    switch (familia) {
    case Familia::Clientes: {
        run([&] {
            // Joined to a condition already present: "Zona = 3" becomes "Zona = 3 and Dada_De_Baja
            // = 0". This must precede the statement, where unir and donde test the result.
            condicion = trim(condicion).isEmpty() ? QStringLiteral("Dada_De_Baja = 0")
                                                  : condicion + QStringLiteral(" and Dada_De_Baja = 0");
            consultas.CampoDevuelto = QStringLiteral("CODIGO");
        });
        // VT_CLIENTESvs shares the columns of the VT_CLIENTES mask, although its condition was
        // looked up under its own name.
        leeMascara(QStringLiteral("VT_CLIENTES"));
        if (sinCampos()) {
            run([&] { avisoSinCampos(QStringLiteral("Clientes")); });
            // Calls ConsultaSearch directly and not through busca, so ValorElegido is left as it
            // was. The statement carries neither the text nor the condition.
            run([&] {
                consultas.ConsultaSearch(inicio(campos) + QStringLiteral(" FROM VT_CLIENTES  with(nolock) "));
            });
            fin = true;
            break;
        }
        // The brackets keep the OR together under the condition. For "perez" with the default
        // mask: WHERE (RAZON_SOCIAL LIKE '%perez%' OR NUMERO_DOCUMENTO LIKE '%perez%') AND
        // Dada_De_Baja = 0.
        if (hayTexto)
            sentencia = inicio(campos) + QStringLiteral(" FROM ") + NombreTabla + QStringLiteral(" with(nolock)  WHERE (")
                + buscado + QStringLiteral(" LIKE '%") + texto + QStringLiteral("%' OR NUMERO_DOCUMENTO LIKE '%") + texto
                + QStringLiteral("%') ") + unir() + condicion;
        else
            sentencia = inicio(campos) + QStringLiteral(" FROM ") + NombreTabla + QStringLiteral(" with(nolock)  ")
                + donde() + condicion;
        busca(sentencia, false);
        break;
    }
    case Familia::Proveedores:
    case Familia::Contactos:
    case Familia::Cuentas:
    case Familia::Calles:
    case Familia::Localidades:
    case Familia::Email:
    case Familia::Tropas:
    case Familia::Tecnicos:
    case Familia::Otra: {
        // The table's own name serves as the mask to read and as the word in the notice, unless
        // the family replaces them below.
        QString mascara = NombreTabla;
        QString palabra = NombreTabla;
        switch (familia) {
        case Familia::Proveedores:
            run([&] {
                // Unlike the clients' filter, this one is set just when there is no other
                // condition; a condition from the mask or the caller stands alone.
                if (trim(condicion).isEmpty())
                    condicion = QStringLiteral("Dada_De_Baja = 0");
                consultas.CampoDevuelto = QStringLiteral("CODIGO");
            });
            mascara = QStringLiteral("VT_PROVEEDORES");
            palabra = QStringLiteral("Proveedores");
            break;
        case Familia::Contactos:
            run([&] { consultas.CampoDevuelto = QStringLiteral("idContacto"); });
            mascara = QStringLiteral("MA_CONTACTOS");
            palabra = QStringLiteral("Contactos");
            break;
        case Familia::Cuentas:
            run([&] { consultas.CampoDevuelto = QStringLiteral("CODIGO"); });
            palabra = QStringLiteral("Cuentas");
            break;
        case Familia::Calles: run([&] { consultas.CampoDevuelto = QStringLiteral("STREET"); }); break;
        case Familia::Localidades: run([&] { consultas.CampoDevuelto = QStringLiteral("LOCALIDAD"); }); break;
        case Familia::Email:
            run([&] { consultas.CampoDevuelto = QStringLiteral("EVENTO"); });
            mascara = QStringLiteral("V_MA_EMAIL");
            break;
        case Familia::Tropas:
            run([&] {
                consultas.CampoDevuelto = QStringLiteral("DTE");
                // The list is optional and must exist before names are added. The order counts: id
                // goes second, and ValorAux1 is later read from position 1 of Valores.
                if (!consultas.CmpsDevueltos)
                    consultas.CmpsDevueltos = QStringList();
                *consultas.CmpsDevueltos << QStringLiteral("DTE") << QStringLiteral("id");
            });
            mascara = QStringLiteral("V_MV_TROPA");
            palabra = QStringLiteral("Tropas");
            break;
        case Familia::Tecnicos:
            run([&] { consultas.CampoDevuelto = QStringLiteral("IDTECNICO"); });
            palabra = QStringLiteral("Tecnicos");
            break;
        default: break;
        }
        leeMascara(mascara);
        // Has to follow leeMascara: a table with no family of its own returns the first column of
        // its mask, which is known only now.
        if (familia == Familia::Otra)
            run([&] { consultas.CampoDevuelto = buscado; });
        // Defaults of the tables that have their own.
        if (familia == Familia::Calles) {
            // With no mask, buscado is empty and campos is "*". These defaults fill both, so
            // streets, localities and e-mail events can be searched without a mask and pass the
            // sinCampos test below.
            if (buscado.isEmpty())
                buscado = QStringLiteral(" STREET ");
            if (sinCampos() || trim(campos).isEmpty())
                campos = QStringLiteral(" STREET ");
        } else if (familia == Familia::Localidades) {
            if (buscado.isEmpty())
                buscado = QStringLiteral(" LOCALIDAD ");
            if (sinCampos() || trim(campos).isEmpty())
                campos = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
        } else if (familia == Familia::Email) {
            if (buscado.isEmpty())
                buscado = QStringLiteral("Evento");
            if (sinCampos())
                campos = QStringLiteral("Evento");
        } else if (familia == Familia::Tropas) {
            // Troops are searched by this column whatever the mask lists first; the mask that
            // AgregaMascaraTropa writes begins with FechaDte.
            buscado = QStringLiteral("DTe");
        }
        if (sinCampos()) {
            run([&] { avisoSinCampos(palabra); });
            fin = true;
            break;
        }
        // Copies condicion as it stands, so the filters must be complete by now. Searching "caja"
        // in DESCRIPCION with condition "Zona = 3" gives DESCRIPCION LIKE '%caja%' AND Zona = 3.
        const QString like = buscado + QStringLiteral(" LIKE '%") + texto + QStringLiteral("%'") + unir() + condicion;
        switch (familia) {
        case Familia::Proveedores:
            sentencia = inicio(campos) + (hayTexto ? QStringLiteral(" FROM VT_PROVEEDORES  with(nolock) WHERE ") + like
                                                   : QStringLiteral(" FROM VT_PROVEEDORES  with(nolock) ") + donde() + condicion);
            break;
        case Familia::Contactos:
            sentencia = inicio(campos) + (hayTexto ? QStringLiteral(" FROM MA_CONTACTOS  with(nolock) WHERE ") + like
                                                   : QStringLiteral(" FROM MA_CONTACTOS  with(nolock) ") + donde() + condicion);
            break;
        case Familia::Cuentas:
        case Familia::Calles:
        case Familia::Localidades:
            sentencia = inicio(campos) + QStringLiteral(" FROM ") + NombreTabla
                + (hayTexto ? QStringLiteral("  with(nolock)   WHERE ") + like
                            : QStringLiteral("  with(nolock) ") + donde() + condicion);
            break;
        case Familia::Email:
            sentencia = inicio(campos) + (hayTexto ? QStringLiteral(" FROM V_MA_EMAIL  with(nolock) WHERE ") + like
                                                   : QStringLiteral(" FROM V_MA_EMAIL  with(nolock) ") + donde() + condicion);
            break;
        case Familia::Tropas:
            // Adds id after the mask's columns, so that the value wanted for ValorAux1 is in the
            // result even when the mask does not list it.
            sentencia = inicio(campos)
                + (hayTexto ? QStringLiteral(", id FROM ") + NombreTabla + QStringLiteral("  with(nolock) WHERE ") + like
                            : QStringLiteral(",id FROM ") + NombreTabla + QStringLiteral("  with(nolock) ") + donde() + condicion);
            break;
        default:
            sentencia = inicio(campos) + QStringLiteral(" FROM ") + NombreTabla
                + (hayTexto ? QStringLiteral(" with(nolock)    WHERE ") + like
                            : QStringLiteral(" with(nolock)  ") + donde() + condicion);
            break;
        }
        busca(sentencia, familia == Familia::Tropas);
        if (familia == Familia::Tropas)
            run([&] {
                // The size is checked because Valores may be absent or hold a single value;
                // ValorAux1 is then emptied and does not keep an earlier id.
                ValorAux1 = consultas.Valores && consultas.Valores->size() > 1 ? consultas.Valores->at(1).toString()
                                                                               : QString();
            });
        break;
    }
    case Familia::Destinatarios: {
        run([&] { consultas.CampoDevuelto = QStringLiteral("ID"); });
        // This family has fixed columns: it reads no mask for them and sets no row limit. Three
        // columns are joined into one Id because a search returns one value, which is taken apart
        // again after it.
        const QString base = QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios ");
        sentencia = hayTexto ? base + QStringLiteral("WHERE Nombre LIKE '%") + texto + QStringLiteral("%'  ") + unir() + condicion
                             : base + donde() + condicion;
        busca(sentencia, true);
        run([&] {
            // With nothing chosen the auxiliary values stay as the caller passed them.
            if (ValorElegido.isEmpty())
                return;
            // A copy is needed, since ValorElegido is overwritten while the other parts are still
            // to be cut. Characters 0-3 go to ValorAux3, 4-19 to ValorElegido and 20-25 to
            // ValorAux1, which relies on the first two columns being padded to 4 and 16
            // characters.
            const QString id = ValorElegido;
            ValorAux3 = trim(id.mid(0, 4));
            ValorElegido = trim(id.mid(4, 16));
            ValorAux1 = trim(id.mid(20, 6));
            ValorAux2.clear();
        });
        break;
    }
    case Familia::Articulos: {
        // Blanks alone do not count as part of a key here, hence the trim. The branch ends before
        // any statement is built.
        if (g.gExigeClaveConsultaLikeArticulos && trim(TextoBuscado).isEmpty()) {
            run([&] {
                prompt::MsgBox(QStringLiteral("Atencion, por la gran cantidad de Articulos existentes al consultar se debe "
                                              "ingresar al menos parte de la clave..."),
                               prompt::vbQuestion | prompt::vbOKOnly, kAviso);
            });
            fin = true;
            break;
        }
        QString union_;
        run([&] {
            consultas.CampoDevuelto = QStringLiteral("IDARTICULO");
            // A condition on idlista needs the price table, so it is joined in. The test comes
            // before camino A replaces the condition below.
            if (contiene(condicion, QStringLiteral("idlista")))
                union_ = QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + dada
                    + QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ");
        });
        enum class Camino { A, B, C };
        // C lists without a text, A searches among SUSPENDIDO = 0, and B is the ordinary search.
        // With no text the result is C even when SoloNoSuspendidos is set.
        const Camino camino = !hayTexto ? Camino::C : SoloNoSuspendidos ? Camino::A : Camino::B;
        // Replaces the condition instead of adding to it, so neither the mask's nor the caller's
        // takes part in this search.
        if (camino == Camino::A)
            condicion = QStringLiteral("SUSPENDIDO = 0");
        run([&] {
            // Passes dada, not NombreTabla, so that a search on the stock table gets columns with
            // its own prefix and the stock columns.
            CamposMascaraConsulta(dada, campos, buscado, 4);
            if (imagen)
                campos += contiene(campos, QStringLiteral("STK_MA_ARTICULOS")) ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
                                                                             : QStringLiteral(",RutaImagen ");
            // Takes the price from the joined list and not from the article: V_MA_ARTICULOS.PRECIO
            // becomes V_MA_PRECIOS.PRECIO. Being a text replacement, it also changes longer names
            // that begin the same way.
            if (contiene(condicion, QStringLiteral("idlista"))) {
                campos = trim(campos.replace(QStringLiteral("STK_MA_ARTICULOS.PRECIO"), QStringLiteral("V_MA_PRECIOS.PRECIO"),
                                             Qt::CaseInsensitive));
                campos = trim(campos.replace(QStringLiteral("V_MA_ARTICULOS.PRECIO"), QStringLiteral("V_MA_PRECIOS.PRECIO"),
                                             Qt::CaseInsensitive));
            }
        });
        run([&] {
            const bool usaLike = esSi(QStringLiteral("UsaConsultaLIKE"));
            if (camino == Camino::C) {
                sentencia = inicio(campos) + QStringLiteral(" FROM ") + dada + QStringLiteral("  with(nolock) ") + union_
                    + (trim(condicion).isEmpty() ? QString() : QStringLiteral(" where ")) + condicion;
                return;
            }
            if (camino == Camino::B && EsConsultaStkSinDescripciones(dada, campos)) {
                // These options must be executed before the search that busca launches further
                // down. The stock builder receives the raw text and makes its own pattern from it.
                gDB().EjecutaConsultaSQL(OpcionesSetSql());
                sentencia = ArmaConsultaArticulosStock(gTopConsArt, campos, union_, buscado, TextoBuscado, condicion, usaLike);
                return;
            }
            // Searches by article code in place of the mask's first column.
            if (camino == Camino::A)
                buscado = QStringLiteral("IdArticulo");
            if (usaLike) {
                // Lets other text stand between the words: "caja roja" is searched as
                // '%caja%roja%'. The change is made in the caller's TextoBuscado.
                if (camino == Camino::B)
                    TextoBuscado.replace(QLatin1Char(' '), QLatin1Char('%'));
                sentencia = inicio(campos) + QStringLiteral(" FROM ") + dada + QStringLiteral(" with(nolock)  ") + union_
                    + QStringLiteral(" WHERE ") + buscado + QStringLiteral(" LIKE '%") + comillas(trim(TextoBuscado))
                    + QStringLiteral("%' ") + unir() + condicion;
            } else {
                // Without UsaConsultaLIKE the pattern has no leading "%", so the text must match
                // from the start of the column: "caja" finds "caja roja" but not "una caja".
                sentencia = inicio(campos) + QStringLiteral(" FROM ") + dada + QStringLiteral("  with(nolock) ") + union_
                    + QStringLiteral(" WHERE ") + buscado + QStringLiteral(" LIKE '") + comillas(trim(TextoBuscado))
                    + QStringLiteral("%' ") + unir() + condicion;
            }
        });
        busca(sentencia, true);
        break;
    }
    }

    // Undoes the swap of STK_MA_ARTICULOS for V_MA_ARTICULOS, provided the search ran its course.
    if (!fin && run.ok())
        NombreTabla = dada;
}
