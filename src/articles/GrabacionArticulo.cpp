#include "articles/GrabacionArticulo.h"

#include <QDir>
#include <QFileInfo>

#include "articles/ElCodigo.h"
#include "articles/TransaccionArticulo.h"
#include "data/Auditoria.h"
#include "data/DB_Dll.h"
#include "data/FechaSql.h"
#include "data/ReportaError.h"
#include "data/ScriptTransaccional.h"
#include "data/TextoSql.h"
#include "lookup/BuscaArticulo.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "productweb/ImagenesArticulo.h"
#include "replication/Replicacion.h"
#include "startup/config/Formatos.h"

using textosql::ComillasSql;
using textosql::Trim;

namespace articulos {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kComilla = QStringLiteral("'");
const QString kNumero = QStringLiteral("@");

QString Q(const QString& v) { return gDB().SQLValue(v, kComilla).toString(); }
QString Num(const QString& v) { return gDB().SQLValue(v, kNumero).toString(); }
QString F(const QString& codigo, int ancho) { return gUtiles().FormatoCodigo(Trim(codigo), ancho); }

// A price class: the setting trimmed, "1" when blank.
QString Clase(TransaccionArticulo& t, const QString& clave)
{
    const QString v = Trim(t.cfg(clave));
    return v.isEmpty() ? QStringLiteral("1") : v;
}

// In retail mode the cost also goes to the supplier list's price column;
// when that class is the sale class the column is the sale price's and keeps
// the sale price (a column is named once in a statement).
bool OtraColumnaDeCosto(bool retail, const QString& claseProveedor, const QString& claseVenta)
{
    return retail && Trim(claseProveedor).compare(Trim(claseVenta), Qt::CaseInsensitive) != 0;
}

// The code of a weighed article as its scale barcode: left-padded with zeros.
QString CodigoBalanza(const QString& codigo, int digitos)
{
    return Trim(codigo).rightJustified(digitos, QLatin1Char('0'));
}

QString SelectArticulo(const QString& codigo25)
{
    return QStringLiteral("SELECT * FROM v_ma_articulos WHERE IDARTICULO = '") + ComillasSql(codigo25)
           + QStringLiteral("'");
}

void Replica(const QString& idArticulo)
{
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2,
                       kComilla + ComillasSql(F(idArticulo, 25)) + kComilla);
}

// The errors of the main connection as the update script shows them (one
// line "<native> : <description>" each; of several, all but the last), and
// the list emptied.
QString TextoErrores(long& numero)
{
    ado::Errors& errores = gDB().gCnn.errors();
    QString texto;
    numero = errores.Count() > 0 ? errores.Item(0).NativeError : 0;
    const int hasta = errores.Count() == 1 ? 1 : errores.Count() - 1;
    for (int i = 0; i < hasta; ++i)
        texto += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ")
                 + vb::textoAMostrar(errores.Item(i).Description) + CRLF;
    errores.Clear();
    return texto;
}

// The article row, updatable, inside the save; false when there is none.
bool AbreArticulo(TransaccionArticulo& t, ado::Recordset& rs, const QString& codigo25)
{
    rs = t.lee(SelectArticulo(codigo25), true);
    if (rs.Bof() && rs.Eof())
        return false;
    rs.MoveFirst();
    return true;
}

// A path as this platform names files (the folder joined with "\" by the
// picture routines, as the suite wrote it).
QString RutaDeLaPlataforma(const QString& ruta)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(ruta);
#else
    return QString(ruta).replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
}

// Stores the chosen picture under the article's code, with its thumbnails,
// and puts the stored file into the row; false when it was not stored. A
// pictures folder that cannot be made or written leaves in `aviso` what to
// tell the user (once the save let the shop go).
bool GuardaImagen(ado::Recordset& rs, const QString& carpeta, const QString& ruta, const QString& codigo,
                  QString& aviso)
{
    const QString base = RutaDeLaPlataforma(productweb::RutaAbsoluta(carpeta));
    QDir().mkpath(base);
    const QFileInfo fi(base);
    if (!fi.isDir() || !fi.isWritable()) {
        aviso = QStringLiteral("La imagen del articulo no se guardo: no se puede escribir en la carpeta de imagenes ")
                + base + CRLF + QStringLiteral("Indique otra carpeta en la configuracion (RutaImagenes).");
        return false;
    }
    QString carpetaImagenes = carpeta;
    QString guardada;
    if (!productweb::GenerarMiniaturas(carpetaImagenes, Trim(ruta), Trim(codigo), 0, guardada, true))
        return false;
    rs(QStringLiteral("Imagen")).setValue(QVariant());
    rs(QStringLiteral("desdetrigger")).setValue(1);
    rs(QStringLiteral("RutaImagen")).setValue(RutaDeLaPlataforma(guardada));
    return true;
}

struct TablaCodigo {
    const char* tabla;      // as ElCodigo is asked
    const char* campo;      // DataField of the code and description boxes
    const char* clave;      // its code column
    const char* nombre;     // what the operator calls it, with its article
    const char* pronombre;  // "lo" or "la", for the articles that use it
    const char* nuevo;      // a new one named so, with its article
};
constexpr TablaCodigo kTablasCodigo[] = {
    {"v_ta_rubros", "idRubro", "idrubro", "El rubro", "lo", "un rubro nuevo llamado"},
    {"V_TA_TipoArticulo", "idTipo", "idTipo", "La marca", "la", "una marca nueva llamada"},
    {"v_ta_unidad", "idUnidad", "idunidad", "La unidad de medida", "la", "una unidad de medida nueva llamada"}};

// A code the article is filed under (category, brand, unit, family,
// supplier account) as its table holds it: the row whose code, trimmed, is
// the code trimmed (the one written as `siNo` first), else `siNo`. Written in
// another form, the article would leave that row for every join on the code.
// `hallado` (when given) tells whether a row holds the code.
QString ComoEnTabla(TransaccionArticulo& t, const QString& tabla, const QString& columna, const QString& codigo,
                    const QString& siNo, bool* hallado = nullptr)
{
    if (hallado)
        *hallado = false;
    const QString buscado = Trim(codigo);
    if (buscado.isEmpty())
        return siNo;
    ado::Recordset rs = t.lee(QStringLiteral("SELECT ") + columna + QStringLiteral(" FROM ") + tabla
                              + QStringLiteral(" WHERE LTRIM(RTRIM(") + columna + QStringLiteral(")) = '")
                              + ComillasSql(buscado) + kComilla);
    QString primero;
    for (; !rs.Eof(); rs.MoveNext()) {
        if (hallado)
            *hallado = true;
        const QString guardado = gUtiles().SinNuloTexto(rs(0).Value());
        if (guardado == siNo)
            return siNo;
        if (primero.isEmpty())
            primero = guardado;
    }
    return primero.isEmpty() ? siNo : primero;
}

// The description typed for a category, brand or unit (kTablasCodigo[i]).
// The labels' caption beside an empty code (kSinDescripcion) names nothing:
// there it counts as no description, unless a stored row bears it.
QString DescripcionTipeada(const RegistroArticulo& r, int i)
{
    const QString d = r.desc(QString::fromLatin1(kTablasCodigo[i].campo));
    QString buscada = d;
    if (Trim(d) == kSinDescripcion && CodigoPorCrear(QString::fromLatin1(kTablasCodigo[i].tabla), buscada))
        return QString();
    return d;
}

// The code of a category, brand or unit box as its table holds it (a code
// the table lacks in its 4-character stored form).
QString CodigoDeCaja(TransaccionArticulo& t, const TablaCodigo& tabla, const QString& codigo)
{
    return ComoEnTabla(t, QString::fromLatin1(tabla.tabla), QString::fromLatin1(tabla.clave), codigo, F(codigo, 4));
}

// The category, brand or unit code (kTablasCodigo[i]) that an update keeps
// as the stored article holds it although no row of its table holds it (the
// row removed, or not copied to this database yet): the box still holds the
// article's own code, so the user did not change it, and no description
// stands beside it (the box is blank or holds the label's caption, which
// then only says there is nothing to show). An empty text for any other box:
// its code comes from its description, as a code the user typed does.
QString CodigoSinFila(TransaccionArticulo& t, const RegistroArticulo& r, int i)
{
    const TablaCodigo& tabla = kTablasCodigo[i];
    const QString campo = QString::fromLatin1(tabla.campo);
    const QString caja = Trim(r.texto(campo));
    const QString descripcion = Trim(r.desc(campo));
    if (caja.isEmpty() || (!descripcion.isEmpty() && descripcion != kSinDescripcion))
        return QString();
    bool hallado = false;
    ComoEnTabla(t, QString::fromLatin1(tabla.tabla), QString::fromLatin1(tabla.clave), caja, QString(), &hallado);
    if (hallado)
        return QString();
    ado::Recordset rs = t.lee(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM v_ma_articulos WHERE IDARTICULO = '")
                              + ComillasSql(F(r.texto(QStringLiteral("IdArticulo")), 25)) + kComilla);
    if (rs.Eof())
        return QString();
    const QString guardado = gUtiles().SinNuloTexto(rs(0).Value());
    return Trim(guardado).compare(caja, Qt::CaseInsensitive) == 0 ? guardado : QString();
}

// The update path's category, brand and unit: the typed descriptions, and
// the code of a code box whose row (as its table holds the code) bears the
// description typed beside it, as ElCodigo finds descriptions; the article's
// own code that names no row, kept as it is (sinFila; its description then
// empty: nothing to find, make or rename); other codes blank, for ElCodigo
// to find or make. An article thus keeps its own row where another one of
// the same description would be found first, and its own code where no row
// has it.
void CodigosDeLasDescripciones(TransaccionArticulo& t, const RegistroArticulo& r, QString (&codigos)[3],
                               QString (&descripciones)[3], bool (&sinFila)[3])
{
    for (int i = 0; i < 3; ++i) {
        const TablaCodigo& tabla = kTablasCodigo[i];
        codigos[i] = CodigoSinFila(t, r, i);
        sinFila[i] = !codigos[i].isEmpty();
        descripciones[i] = sinFila[i] ? QString() : DescripcionTipeada(r, i);
        if (sinFila[i])
            continue;
        const QString caja = r.texto(QString::fromLatin1(tabla.campo));
        QString buscada = descripciones[i];
        if (Trim(caja).isEmpty() || buscada.isEmpty() || CodigoPorCrear(QString::fromLatin1(tabla.tabla), buscada))
            continue;
        const QString codigo = CodigoDeCaja(t, tabla, caja);
        const QString clave = QString::fromLatin1(tabla.clave);
        if (!t.lee(QStringLiteral("SELECT ") + clave + QStringLiteral(" FROM ") + QString::fromLatin1(tabla.tabla)
                   + QStringLiteral(" WHERE ") + clave + QStringLiteral(" = '") + ComillasSql(codigo)
                   + QStringLiteral("' AND descripcion = '") + ComillasSql(buscada) + kComilla)
                 .Eof())
            codigos[i] = codigo;
    }
}

// The operator said No to the codes the save would create: the record is
// given back as it was and nothing is written.
struct Desistida {};
// The shop changed, since the operator was asked, in what the questions were
// about (another program created, renamed or removed a category, brand or
// unit): the save is rolled back and the questions are asked again.
struct Replantea {};
// Rounds of questions a save makes before it gives up.
constexpr int kVueltasPreguntas = 3;

// What the operator answered before the save's transaction began: nobody is
// asked anything while it holds the shop.
struct Respuestas {
    // Per table, the descriptions (as ElCodigo stores them) whose new rows
    // the operator agreed to.
    QStringList crear[3];
    // A stored description the save would change: asked about as it was then.
    struct Cambio {
        QString codigo, antes, nueva;
        bool si = false;
    };
    QList<Cambio> cambios[3];
};

// The categories, brands and units the save would create for typed
// descriptions (code blank, no row holding the description): per table the
// description as ElCodigo would store it, or a null text.
void PorCrear(const QString (&codigos)[3], const QString (&descripciones)[3], QString (&nuevos)[3])
{
    for (int i = 0; i < 3; ++i) {
        nuevos[i] = QString();
        QString buscada = descripciones[i];
        if (Trim(codigos[i]).isEmpty() && !buscada.isEmpty()
            && CodigoPorCrear(QString::fromLatin1(kTablasCodigo[i].tabla), buscada))
            nuevos[i] = buscada.isNull() ? QStringLiteral("") : buscada;
    }
}

// Before the save: names what it would create, in one question (default
// No); No ends the save with nothing written and the dialog as it was.
void PreguntaCodigosNuevos(const QString (&codigos)[3], const QString (&descripciones)[3], Respuestas& respuestas)
{
    QString nuevos[3];
    PorCrear(codigos, descripciones, nuevos);
    QStringList lineas;
    for (int i = 0; i < 3; ++i)
        if (!nuevos[i].isNull())
            lineas << QStringLiteral("Se creará ") + QString::fromLatin1(kTablasCodigo[i].nuevo) + QStringLiteral(" \"")
                          + Trim(descripciones[i]) + QStringLiteral("\".");
    if (lineas.isEmpty())
        return;
    const QString texto = lineas.join(CRLF) + CRLF + QStringLiteral("¿Desea grabar el artículo?") + CRLF + CRLF
                          + QStringLiteral("Si responde No, el artículo no se graba y los datos quedan como están.");
    if (prompt::MsgBox(texto, prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2,
                       QStringLiteral("Aviso al operador...")) != prompt::vbYes)
        throw Desistida{};
    for (int i = 0; i < 3; ++i)
        if (!nuevos[i].isNull())
            respuestas.crear[i] << nuevos[i];
}

// Inside the save: what it would create now must be what the operator agreed to.
void VerificaCodigosNuevos(const QString (&codigos)[3], const QString (&descripciones)[3], const Respuestas& respuestas)
{
    QString nuevos[3];
    PorCrear(codigos, descripciones, nuevos);
    for (int i = 0; i < 3; ++i)
        if (!nuevos[i].isNull() && !respuestas.crear[i].contains(nuevos[i]))
            throw Replantea{};
}

// The codes the category, brand and unit end with, as CodigosDeDescripciones
// gives them but without writing: a blank code takes the code of the row
// that holds its typed description; one that would be created stays blank
// (porCrear). The descriptions come back as ElCodigo leaves them.
void PlanCodigos(QString (&codigos)[3], QString (&descripciones)[3], bool (&porCrear)[3])
{
    for (int i = 0; i < 3; ++i) {
        porCrear[i] = false;
        if (!Trim(codigos[i]).isEmpty() || descripciones[i].isEmpty())
            continue;
        QString encontrado;
        if (CodigoPorCrear(QString::fromLatin1(kTablasCodigo[i].tabla), descripciones[i], &encontrado))
            porCrear[i] = true;
        else
            codigos[i] = encontrado;
    }
}

// Gives a blank category, brand or unit code the code of its typed
// description (ElCodigo finds or creates it), in that order; creados[i]
// tells whether the code's row was made here.
void CodigosDeDescripciones(QString (&codigos)[3], QString (&descripciones)[3], bool (&creados)[3])
{
    for (int i = 0; i < 3; ++i)
        if (Trim(codigos[i]).isEmpty() && !descripciones[i].isEmpty()) {
            bool creado = false;
            codigos[i] = ElCodigo(QString::fromLatin1(kTablasCodigo[i].tabla), descripciones[i], &creado);
            creados[i] = creados[i] || creado;
        }
}

// The stored description of a category, brand or unit code: the row the
// description update finds; false when there is none.
bool DescripcionGuardada(TransaccionArticulo& t, const TablaCodigo& tabla, const QString& codigo, QString& descripcion)
{
    ado::Recordset rs = t.lee(QStringLiteral("select descripcion from ") + QString::fromLatin1(tabla.tabla)
                              + QStringLiteral(" where ") + QString::fromLatin1(tabla.clave) + QStringLiteral(" = '")
                              + ComillasSql(codigo) + kComilla);
    if (rs.Bof() && rs.Eof())
        return false;
    descripcion = gUtiles().SinNuloTexto(rs(QStringLiteral("descripcion")).Value());
    return true;
}

// The description of a category, brand or unit is every article's that uses
// it: before the save, a change of the stored one is asked about (default No).
void PreguntaDescripciones(TransaccionArticulo& t, const QString (&codigos)[3], const QString (&nuevas)[3],
                           const bool (&porCrear)[3], Respuestas& respuestas)
{
    for (int i = 0; i < 3; ++i) {
        const TablaCodigo& tabla = kTablasCodigo[i];
        QString antes;
        if (porCrear[i] || !DescripcionGuardada(t, tabla, codigos[i], antes) || Trim(antes) == Trim(nuevas[i]))
            continue;
        const QString texto =
            QString::fromLatin1(tabla.nombre) + QStringLiteral(" ") + Trim(codigos[i])
            + QStringLiteral(" tiene la descripción \"") + Trim(antes) + QStringLiteral("\".") + CRLF
            + QStringLiteral("¿Desea cambiarla por \"") + Trim(nuevas[i])
            + QStringLiteral("\" para todos los artículos que ") + QString::fromLatin1(tabla.pronombre)
            + QStringLiteral(" usan?") + CRLF + CRLF + QStringLiteral("Si responde No, se mantiene \"") + Trim(antes)
            + QStringLiteral("\" y el artículo se graba igual.");
        const bool si = prompt::MsgBox(texto, prompt::vbYesNo + prompt::vbQuestion + prompt::vbDefaultButton2,
                                       QStringLiteral("Aviso al operador...")) == prompt::vbYes;
        respuestas.cambios[i].append({codigos[i], antes, nuevas[i], si});
    }
}

// Inside the save: whether the stored description is changed, as the
// operator answered for that row as it was; false keeps it.
bool CambiaDescripcionCompartida(TransaccionArticulo& t, int i, const QString& codigo, const QString& nueva,
                                 const Respuestas& respuestas)
{
    QString antes;
    if (!DescripcionGuardada(t, kTablasCodigo[i], codigo, antes) || Trim(antes) == Trim(nueva))
        return true;
    for (const Respuestas::Cambio& c : respuestas.cambios[i])
        if (c.codigo == codigo && c.antes == antes && c.nueva == nueva)
            return c.si;
    throw Replantea{};
}

// Before the save, the questions about its category, brand and unit rows:
// the rows it would create, then the stored descriptions it would change
// (cambio: the description written over the stored one, from the typed one
// as ElCodigo leaves it).
void PreguntaCodigos(TransaccionArticulo& consulta, QString (&codigos)[3], QString (&descripciones)[3],
                     const std::function<QString(int, const QString&)>& cambio, Respuestas& respuestas)
{
    PreguntaCodigosNuevos(codigos, descripciones, respuestas);
    bool porCrear[3];
    PlanCodigos(codigos, descripciones, porCrear);
    if (!porCrear[2] && Trim(codigos[2]).isEmpty())
        codigos[2] = QStringLiteral("UD");
    QString cambios[3];
    for (int i = 0; i < 3; ++i)
        cambios[i] = cambio(i, descripciones[i]);
    PreguntaDescripciones(consulta, codigos, cambios, porCrear, respuestas);
}

// The supplier account as MA_CUENTAS holds its code (trimmed when it has none).
QString CuentaComoEnTabla(TransaccionArticulo& t, const QString& cuenta)
{
    return ComoEnTabla(t, QStringLiteral("MA_CUENTAS"), QStringLiteral("Codigo"), cuenta, Trim(cuenta));
}

// The two statements of each category, brand and unit row; the description
// update only when the row is new to this save or the operator agreed to
// change the stored description. A code kept without its row (sinFila) has
// none: no row is made for it.
QStringList SentenciasCodigos(TransaccionArticulo& t, const QString (&codigos)[3], const QString (&altas)[3],
                              const QString (&cambios)[3], const bool (&creados)[3], const bool (&sinFila)[3],
                              const Respuestas& respuestas)
{
    QStringList todas;
    for (int i = 0; i < 3; ++i) {
        if (sinFila[i])
            continue;
        QStringList par = SentenciasCodigo(QString::fromLatin1(kTablasCodigo[i].tabla), codigos[i], altas[i], cambios[i]);
        if (!creados[i] && !CambiaDescripcionCompartida(t, i, codigos[i], cambios[i], respuestas))
            par.removeLast();
        todas << par;
    }
    return todas;
}

} // namespace

QStringList SentenciasCodigo(const QString& tabla, const QString& codigo, const QString& descAlta,
                             const QString& descCambio)
{
    const QString c = ComillasSql(codigo);
    const auto par = [&](const char* consulta, const char* alta, const char* cambio, const char* clave,
                         const char* fin) {
        const QString condicion = QString::fromLatin1(clave) + QStringLiteral(" = '") + c + QStringLiteral("') ");
        return QStringList{
            QStringLiteral("if not exists(select ") + QString::fromLatin1(consulta) + condicion + CRLF
                + QStringLiteral(" insert into ") + QString::fromLatin1(alta) + QStringLiteral(" values (") + Q(codigo)
                + QStringLiteral(",") + Q(descAlta) + QStringLiteral(")"),
            QStringLiteral("if exists(select ") + QString::fromLatin1(consulta) + condicion + CRLF
                + QStringLiteral(" update ") + QString::fromLatin1(cambio) + QStringLiteral(" set descripcion = ")
                + Q(descCambio) + QStringLiteral(" where ") + QString::fromLatin1(clave) + QStringLiteral(" = '") + c
                + QString::fromLatin1(fin)};
    };
    if (tabla.compare(QLatin1String("v_ta_rubros"), Qt::CaseInsensitive) == 0)
        return par("idrubro from v_ta_rubros where ", "v_ta_rubros (idrubro, descripcion)", "v_ta_rubros", "idrubro",
                   "' ");
    if (tabla.compare(QLatin1String("v_ta_TipoArticulo"), Qt::CaseInsensitive) == 0)
        return par("idtipo from v_ta_tipoArticulo where ", "v_ta_TipoArticulo (idTipo, descripcion)",
                   "v_ta_TipoArticulo", "idTipo", "'");
    return par("idunidad from v_ta_unidad where ", "v_ta_unidad (idunidad, descripcion)", "v_ta_unidad", "idunidad",
               "'");
}

GrabacionArticulo::GrabacionArticulo(RegistroArticulo& registro, EntornoGrabacion entorno)
    : r(registro), e(std::move(entorno))
{
}

// ------------------------------------------------------------------ insert path

void GrabacionArticulo::AltaArticulos()
{
    // Each try starts from the dialog's values and state as Grabar found
    // them: a try refused (a lock, say) and answered Reintentar leaves
    // nothing behind, so the save that goes through ends as a plain one.
    const RegistroArticulo antes = r;
    const QString codigoAntes = CodArtNuevo;
    const QString listaAntes = pIdLista;
    const QVariant nuevoAntes = mArticuloNuevo;
    const bool existeAntes = mArticuloExiste;
    int vueltas = 0;
    for (;;) {
        avisoImagen_.clear();
        mError = false;
        switch (alta()) {
        case Fin::OtraVez:
            r = antes;
            CodArtNuevo = codigoAntes;
            pIdLista = listaAntes;
            mArticuloNuevo = nuevoAntes;
            mArticuloExiste = existeAntes;
            continue;
        case Fin::Replantea:
            r = antes;
            if (++vueltas < kVueltasPreguntas)
                continue;
            CambiosDuranteLasPreguntas();
            return;
        case Fin::Existente:
            // The update path's outcome stands: a failed update is not a save.
            ActualizarDatos();
            if (desistida_)
                r = antes;
            return;
        case Fin::Grabado:
            break;
        case Fin::NoGrabado:
            return;
        case Fin::Desistida:
            r = antes;
            return;
        }
        // After the commit: what the save has to tell, the pictures of an
        // article saved without one, and the saved row to the points of sale
        // and the group, once, after its last change.
        avisaImagen();
        if (r.hayImagen && Trim(r.texto(QStringLiteral("RutaImagen"))).isEmpty())
            productweb::BorrarImagenArticulo(e.mRutaImagenes, Trim(CodArtNuevo), 0);
        vb::StepRunner run(ReportaErrorEn(QStringLiteral("AltaArticulos")));
        run([&] { Replica(r.texto(QStringLiteral("IdArticulo"))); });
        return;
    }
}

void GrabacionArticulo::CambiosDuranteLasPreguntas()
{
    mError = true;
    CodArtNuevo.clear();
    prompt::MsgBox(QStringLiteral("Mientras se respondían las preguntas, otro usuario cambió los rubros, marcas o "
                                  "unidades de medida del artículo, y no se grabó nada.")
                       + CRLF + QStringLiteral("Revise los datos y vuelva a grabar."),
                   prompt::vbExclamation + prompt::vbOKOnly, QStringLiteral("Aviso al operador..."));
}

void GrabacionArticulo::avisaImagen()
{
    if (!avisoImagen_.isEmpty())
        prompt::MsgBox(std::exchange(avisoImagen_, QString()), prompt::vbExclamation + prompt::vbOKOnly,
                       QStringLiteral("Aviso al operador..."));
}

bool GrabacionArticulo::existente(TransaccionArticulo& t)
{
    const QString barra = Trim(r.texto(QStringLiteral("Codigo")));
    const QString descripcion = Trim(r.texto(QStringLiteral("Descripcion")));
    if (!barra.isEmpty()) {
        if (t.existe(QStringLiteral("V_MA_ARTICULOS"), barra, QStringLiteral("codigobarra"))) {
            mArticuloNuevo = false;
            mArticuloExiste = true;
            r.ponTexto(QStringLiteral("IdArticulo"), Trim(t.datos(QStringLiteral("V_MA_ARTICULOS"), barra,
                                                                  QStringLiteral("IDARTICULO"),
                                                                  QStringLiteral("codigobarra"))));
            return true;
        }
    } else if (!descripcion.isEmpty()) {
        ado::Recordset rs;
        if (t.existe(QStringLiteral("V_MA_ARTICULOS"), descripcion, QStringLiteral("DESCRIPCION"), &rs)) {
            mArticuloNuevo = false;
            mArticuloExiste = true;
            r.ponTexto(QStringLiteral("IdArticulo"), gUtiles().SinNuloTexto(rs(QStringLiteral("IdArticulo")).Value()));
            return true;
        }
        mArticuloNuevo = true;
        mArticuloExiste = false;
    }
    return false;
}

bool GrabacionArticulo::SeActualizaria(const RegistroArticulo& registro)
{
    RegistroArticulo copia = registro;
    GrabacionArticulo g(copia, {});
    TransaccionArticulo consulta{TransaccionArticulo::SoloLectura{}};
    return g.existente(consulta);
}

void GrabacionArticulo::codigosDeCajas(TransaccionArticulo& t, QString (&codigos)[3], QString (&descripciones)[3])
{
    for (int i = 0; i < 3; ++i) {
        const QString campo = QString::fromLatin1(kTablasCodigo[i].campo);
        codigos[i] = CodigoDeCaja(t, kTablasCodigo[i], r.texto(campo));
        descripciones[i] = DescripcionTipeada(r, i);
    }
}

GrabacionArticulo::Fin GrabacionArticulo::alta()
{
    DB_Dll& db = gDB();
    ClsUtiles& u = gUtiles();
    QString codigo25;
    // The write being run, when a statement is what failed.
    QString sentencia;
    // Boxes routines showed while the save held the shop, shown once it let go.
    QList<CajaRetenida> retenidas;
    try {
        // The questions first, on reads that keep nothing: nobody is asked
        // anything while the save holds the shop.
        Respuestas respuestas;
        {
            TransaccionArticulo consulta{TransaccionArticulo::SoloLectura{}};
            if (existente(consulta))
                return Fin::Existente;
            QString codigos[3], descripciones[3];
            codigosDeCajas(consulta, codigos, descripciones);
            PreguntaCodigos(consulta, codigos, descripciones,
                            [](int i, const QString& d) { return i == 2 && d.isEmpty() ? QStringLiteral("UNIDAD") : d; },
                            respuestas);
        }

        TransaccionArticulo t(retenidas);
        // Runs one write; filasDebidas > 0: it must write that many rows.
        const auto ejecuta = [&](const QString& sql, long filasDebidas = 0) {
            sentencia = sql;
            const long filas = t.ejecuta(sql);
            if (filasDebidas > 0 && filas < filasDebidas)
                throw vb::VbError(vb::ErrInfo{0,
                                              QStringLiteral("No se grabo el articulo ") + Trim(codigo25)
                                                  + QStringLiteral(": la base de datos no acepto la fila."),
                                              QString(), QString(), 0});
            sentencia.clear();
        };

        const QString m = e.mRetail ? Clase(t, QStringLiteral("ClasePrecioListaProv")) : QString();
        const QString barra = Trim(r.texto(QStringLiteral("Codigo")));
        const QString descripcion = Trim(r.texto(QStringLiteral("Descripcion")));
        const QString n = Clase(t, QStringLiteral("ClasePrecioVenta"));

        // Is the article already there (another program saved it since)? Then it is updated.
        if (existente(t))
            return Fin::Existente;

        // Category, brand and unit: only what the operator agreed to is created.
        QString codigos[3], descripciones[3];
        bool creados[3] = {false, false, false};
        codigosDeCajas(t, codigos, descripciones);
        VerificaCodigosNuevos(codigos, descripciones, respuestas);

        // The new code.
        CodArtNuevo.clear();
        codigo25 = NuevoCodigoArticulo(e.ponProceso, e.ponCodigo);
        r.ponTexto(QStringLiteral("IdArticulo"), Trim(codigo25));
        bool tomado = false;
        t.ajeno([&] {
            QString buscado = codigo25;
            ado::Recordset rs;
            tomado = BuscaArticulo(buscado, rs);
        });
        if (tomado) {
            // Kept until the save let go of the shop.
            prompt::MsgBox(QStringLiteral("Error al obtener el nuevo codigo ") + codigo25 + CRLF
                               + QStringLiteral("No se pudo dar de alta automaticamente"),
                           prompt::vbCritical, QStringLiteral("Atención"));
            throw FallaInformada{};
        }

        // Category, brand and unit rows.
        CodigosDeDescripciones(codigos, descripciones, creados);
        // The unit's stored form of a blank code is blanks: it counts as empty.
        if (Trim(codigos[2]).isEmpty())
            codigos[2] = QStringLiteral("UD");
        if (descripciones[2].isEmpty())
            descripciones[2] = QStringLiteral("UNIDAD");
        const bool conFila[3] = {false, false, false};
        for (const QString& s : SentenciasCodigos(t, codigos, descripciones, descripciones, creados, conFila, respuestas))
            ejecuta(s);

        // The article row.
        QDateTime ahora[2];
        t.ajeno([&] {
            ahora[0] = FechaServidor();
            ahora[1] = FechaServidor();
        });
        const QString exento = r.chk(QStringLiteral("Exento")) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString pesable = r.chk(QStringLiteral("Pesable")) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString costo = r.texto(QStringLiteral("Costo"));
        const bool conCostoAparte = OtraColumnaDeCosto(e.mRetail, m, n);
        ejecuta(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo,DesdeTrigger,CodigoBarra,Descripcion,IdUnidad,"
                               "UsaSerie,UsaLote,Exento,Suspendido,Pesable,")
                    + QStringLiteral("idTipo,idRubro, fhultimocosto, fhalta, Costo, ") + QStringLiteral("precio") + n
                    + (conCostoAparte ? QStringLiteral(", ") + QStringLiteral("precio") + m : QString())
                    + QStringLiteral(", ") + QStringLiteral("CuentaProveedor") + QStringLiteral(", ")
                    + QStringLiteral("CodigoArtProveedor,RutaImagen") + QStringLiteral(") VALUES (") + kComilla
                    + ComillasSql(codigo25) + QStringLiteral("',0,'") + ComillasSql(F(barra, 25))
                    + QStringLiteral("','") + ComillasSql(descripcion) + QStringLiteral("', ") + Q(codigos[2])
                    + QStringLiteral(",0,0,") + exento + QStringLiteral(",0,") + pesable + QStringLiteral(",")
                    + Q(codigos[1]) + QStringLiteral(",") + Q(codigos[0]) + QStringLiteral(",")
                    + kComilla + textosql::FechaHoraSql(ahora[0]) + kComilla + QStringLiteral(",") + kComilla
                    + textosql::FechaHoraSql(ahora[1]) + kComilla + QStringLiteral(",") + Num(costo)
                    + QStringLiteral(",") + Num(r.texto(QStringLiteral("Precio")))
                    + (conCostoAparte ? QStringLiteral(",") + Num(Trim(costo)) : QString()) + QStringLiteral(",")
                    + Q(CuentaComoEnTabla(t, r.texto(QStringLiteral("CuentaProveedor")))) + QStringLiteral(",")
                    + Q(F(r.texto(QStringLiteral("CodigoArtProveedor")), 25)) + QStringLiteral(",")
                    + Q(Trim(r.texto(QStringLiteral("RutaImagen")))) + QStringLiteral(")"),
                1);
        CodArtNuevo = codigo25;

        // The picture.
        if (r.hayImagen && !Trim(r.texto(QStringLiteral("RutaImagen"))).isEmpty()) {
            ado::Recordset rs;
            if (AbreArticulo(t, rs, codigo25)
                && GuardaImagen(rs, e.mRutaImagenes, r.texto(QStringLiteral("RutaImagen")), codigo25, avisoImagen_))
                t.graba(rs);
        }

        // The scale barcode of a weighed article without one.
        if (r.chk(QStringLiteral("PESABLE")) == 1 && Trim(r.texto(QStringLiteral("Codigo"))).isEmpty()) {
            r.ponTexto(QStringLiteral("Codigo"), CodigoBalanza(codigo25, e.mDigitosCodigo));
            ado::Recordset rs;
            if (AbreArticulo(t, rs, codigo25)) {
                rs(QStringLiteral("desdetrigger")).setValue(1);
                rs(QStringLiteral("codigobarra")).setValue(r.texto(QStringLiteral("Codigo")));
                t.graba(rs);
            }
        }

        // The sale-price row.
        pIdLista = e.programaCompras ? QString() : t.cfg(QStringLiteral("Mirb_ListaPR"));
        const QString leida = t.cfg(QStringLiteral("ClasePrecioVenta"));
        const QString n2 = Trim(leida).isEmpty() ? QStringLiteral("1") : leida;
        if (!pIdLista.isEmpty()) {
            const QString listaId = u.FormatoCodigo(pIdLista, 4);
            const QString nombre = t.datos(QStringLiteral("V_MA_PRECIOSCAB"), listaId, QStringLiteral("Nombre"),
                                           QStringLiteral("IdLista"));
            const QString costoNum = Num(Trim(costo));
            const bool precioDeCosto = !m.isEmpty() ? OtraColumnaDeCosto(true, m, n2) : true;
            ejecuta(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA,DESDETRIGGER,descripcionarticulo,IdArticulo,ConIVA,"
                                   "TipoLista, Nombre, Costo, Utilidad")
                        + (precioDeCosto ? QStringLiteral(",Precio") + m : QString()) + QStringLiteral(", PRECIO")
                        + n2 + QStringLiteral(") VALUES (") + kComilla + ComillasSql(listaId) + QStringLiteral("',0,'")
                        + ComillasSql(descripcion) + QStringLiteral("','") + ComillasSql(codigo25)
                        + QStringLiteral("',1,'") + QStringLiteral("V") + QStringLiteral("','") + ComillasSql(nombre)
                        + QStringLiteral("',") + costoNum + QStringLiteral(",")
                        + Num(Trim(r.texto(QStringLiteral("Utl_P1"))))
                        + (precioDeCosto ? QStringLiteral(",") + costoNum : QString()) + QStringLiteral(",")
                        + Num(Trim(r.texto(QStringLiteral("Precio")))) + QStringLiteral(")"),
                    1);
            ejecuta(QStringLiteral("UPDATE V_MA_PRECIOS SET DESDETRIGGER = 0, PRECIO") + n + QStringLiteral("=")
                    + Num(r.texto(QStringLiteral("Precio"))) + QStringLiteral(" WHERE IDARTICULO='")
                    + ComillasSql(codigo25) + QStringLiteral("' AND IDLISTA='") + ComillasSql(listaId)
                    + QStringLiteral("' and tipolista = '") + QStringLiteral("V") + QStringLiteral("'"));
        }
        sentencia = QStringLiteral("COMMIT TRANSACTION");
        t.confirma();
        return Fin::Grabado;
    } catch (const Replantea&) {
        return Fin::Replantea;
    } catch (const Desistida&) {
        mError = true;
        CodArtNuevo.clear();
        return Fin::Desistida;
    } catch (const FallaInformada&) {
        mError = true;
        CodArtNuevo.clear();
        MuestraRetenidas(retenidas);
        return Fin::NoGrabado;
    } catch (const vb::VbError& err) {
        // Nothing of this save stays (the transaction was rolled back when it
        // went out of scope); the failure is recorded and shown once.
        mError = true;
        CodArtNuevo.clear();
        MuestraRetenidas(retenidas);
        if (!sentencia.isEmpty()) {
            long numero = 0;
            QString mensaje = TextoErrores(numero);
            if (Trim(mensaje).isEmpty()) {
                numero = err.info().NativeError;
                mensaje = vb::textoAMostrar(err.description()) + CRLF;
            }
            RegistraErrorAux(sentencia, vb::App::EXEName(), numero, mensaje);
            prompt::MsgBox(mensaje, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador!"));
            return Fin::NoGrabado;
        }
        const int respuesta = ReportaError(err, QStringLiteral("AltaArticulos"));
        db.gCnn.errors().Clear();
        return respuesta == vb::StepRetry ? Fin::OtraVez : Fin::NoGrabado;
    }
}

// ------------------------------------------------------------------ update path

void GrabacionArticulo::ActualizarDatos()
{
    const RegistroArticulo antes = r;
    desistida_ = false;
    int vueltas = 0;
    for (;;) {
        int contador = 0;   // the box the failure handler points at
        mCampoError.clear();
        avisoImagen_.clear();
        // Boxes routines showed while the save held the shop, shown once it let go.
        QList<CajaRetenida> retenidas;
        try {
            actualiza(contador, retenidas);
            break;
        } catch (const Replantea&) {
            r = antes;
            if (++vueltas < kVueltasPreguntas)
                continue;
            CambiosDuranteLasPreguntas();
            return;
        } catch (const Desistida&) {
            mError = true;
            desistida_ = true;
            r = antes;
            return;
        } catch (const FallaInformada&) {
            // Shown where it happened (the script's own box, once the save
            // let go of the shop); nothing stays.
            mError = true;
            MuestraRetenidas(retenidas);
            return;
        } catch (const vb::VbError& err) {
            MuestraRetenidas(retenidas);
            gUtiles().EstadoEspera(false);
            mError = true;
            const QString campo = contador >= 0 && contador < r.txtfields.size() ? r.txtfields[contador].DataField
                                                                                  : QString();
            const int respuesta = MensajeErrorGrabacion(err, campo);
            gDB().gCnn.errors().Clear();
            // Reintentar: the whole save again, from the values it began with.
            if (respuesta == vb::StepRetry) {
                r = antes;
                continue;
            }
            if (respuesta != 3 && respuesta != vb::StepIgnore)
                mCampoError = campo;
            return;
        }
    }
    mError = false;
    // After the commit: what the save has to tell, the pictures of an
    // article saved without one, and the saved row to the points of sale
    // and the group, once, after its last change (the automatic barcode
    // included).
    avisaImagen();
    const QString codigo = Trim(r.texto(QStringLiteral("IdArticulo")));
    if (r.hayImagen && Trim(r.texto(QStringLiteral("RutaImagen"))).isEmpty())
        productweb::BorrarImagenArticulo(e.mRutaImagenes, codigo, 0);
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("Actualizar Datos")));
    run([&] { Replica(r.texto(QStringLiteral("IDARTICULO"))); });
}

void GrabacionArticulo::actualiza(int& contador, QList<CajaRetenida>& retenidas)
{
    ClsUtiles& u = gUtiles();
    // The codes come from the descriptions (a code box only keeps its code
    // when its row bears the description); the descriptions each save
    // writes over the stored ones.
    const auto cambio = [&](int i) {
        const QString c = DescripcionTipeada(r, i);
        return i == 2 && c.isEmpty() ? QStringLiteral("UNIDAD") : c;
    };
    // The questions first, on reads that keep nothing: nobody is asked
    // anything while the save holds the shop.
    Respuestas respuestas;
    {
        TransaccionArticulo consulta{TransaccionArticulo::SoloLectura{}};
        QString codigos[3], descripciones[3];
        bool sinFila[3];
        CodigosDeLasDescripciones(consulta, r, codigos, descripciones, sinFila);
        PreguntaCodigos(consulta, codigos, descripciones, [&](int i, const QString&) { return cambio(i); }, respuestas);
    }

    TransaccionArticulo t(retenidas);

    const QString m = e.mRetail ? Clase(t, QStringLiteral("ClasePrecioListaProv")) : QString();
    QString tipoLista = e.programaCompras ? QStringLiteral("C") : QStringLiteral("V");
    QString codigo = Trim(r.texto(QStringLiteral("IdArticulo")));
    mIdLista = pIdLista;
    mClasePrecioVenta = Clase(t, QStringLiteral("ClasePrecioVenta"));
    QString descripciones[3], codigos[3];
    bool creados[3] = {false, false, false};
    bool sinFila[3];
    CodigosDeLasDescripciones(t, r, codigos, descripciones, sinFila);

    // Codes of the typed descriptions (twice, for a code still blank); only
    // what the operator agreed to is created.
    VerificaCodigosNuevos(codigos, descripciones, respuestas);
    for (int pasada = 0; pasada < 2; ++pasada)
        CodigosDeDescripciones(codigos, descripciones, creados);
    if (Trim(codigos[2]).isEmpty())
        codigos[2] = QStringLiteral("UD");
    // The codes as their tables hold them (a blank one in its stored form).
    QString guardados[3];
    for (int i = 0; i < 3; ++i) {
        guardados[i] = Trim(codigos[i]).isEmpty() ? F(codigos[i], 4) : codigos[i];
        r.ponTexto(QString::fromLatin1(kTablasCodigo[i].campo), guardados[i]);
    }
    const auto guardado = [&](const QString& campo) {
        for (int i = 0; i < 3; ++i)
            if (campo.compare(QLatin1String(kTablasCodigo[i].campo), Qt::CaseInsensitive) == 0)
                return guardados[i];
        return QString();
    };
    // Lookup rows.
    QString altas[3], cambios[3];
    for (int i = 0; i < 3; ++i) {
        altas[i] = r.etiqueta(QString::fromLatin1(kTablasCodigo[i].campo));
        cambios[i] = cambio(i);
    }
    for (const QString& s : SentenciasCodigos(t, codigos, altas, cambios, creados, sinFila, respuestas))
        t.ejecuta(s);
    if (r.chk(QStringLiteral("PESABLE")) == 1 && Trim(r.texto(QStringLiteral("Codigo"))).isEmpty())
        r.ponTexto(QStringLiteral("Codigo"), CodigoBalanza(codigo, e.mDigitosCodigo));

    // The article statement.
    bool hayArticulo = false;
    {
        ado::Recordset rsArticulo;
        mSentencias = QStringList{QString()};
        for (contador = 0; contador < r.txtfields.size(); ++contador) {
            const QString campo = r.txtfields[contador].DataField;
            const QString texto = r.txtfields[contador].Texto;
            const auto es = [&](const char* nombre) { return campo.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; };
            if (es("Codigo")) {
                AgregaCampoValor(QStringLiteral("CodigoBarra"), F(texto, 25), kComilla, false);
            } else if (es("IdArticulo")) {
                AgregaCampoValor(QStringLiteral("IdArticulo"), F(texto, 25), kComilla, true);
            } else if (es("Precio")) {
                AgregaCampoValor(QStringLiteral("Precio") + mClasePrecioVenta, Trim(texto), kNumero, false);
            } else if (es("Costo")) {
                if (OtraColumnaDeCosto(e.mRetail, m, mClasePrecioVenta))
                    AgregaCampoValor(QStringLiteral("Precio") + m, Trim(texto), kNumero, false);
                AgregaCampoValor(QStringLiteral("Costo"), Trim(texto), kNumero, false);
            } else if (es("Utl_P1")) {
            } else if (es("Descripcion") || es("RutaImagen")) {
                AgregaCampoValor(campo, Trim(texto), kComilla, false);
            } else if (es("idFamilia")) {
                AgregaCampoValor(campo, ComoEnTabla(t, QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("IdFamilia"),
                                                    texto, Trim(texto)),
                                 kComilla, false);
            } else if (es("CuentaProveedor")) {
                AgregaCampoValor(campo, CuentaComoEnTabla(t, texto), kComilla, false);
            } else if (es("TasaIva")) {
                AgregaCampoValor(campo, Trim(texto), kNumero, false);
            } else if (es("IdUnidad") || es("IdRubro") || es("IdTipo")) {
                AgregaCampoValor(campo, guardado(campo), kComilla, false);
            } else if (es("CodigoArtProveedor")) {
                AgregaCampoValor(QStringLiteral("CodigoArtProveedor"), F(texto, 25), kComilla, false);
            } else {
                // Any other box: the literal its column's type asks for.
                if (rsArticulo.State() == ado::adStateClosed)
                    rsArticulo = t.lee(SelectArticulo(F(codigo, 25)));
                QString columna = campo;
                ValorSqlSegunTipo(rsArticulo, columna, texto, false);
            }
        }
        const int base = contador;
        for (int i = 0; i < r.ChkFields.size(); ++i) {
            contador = base + i;
            const QString campo = Trim(r.ChkFields[i].DataField);
            if (!campo.isEmpty())
                AgregaCampoValor(campo, r.ChkFields[i].Valor != 0 ? QStringLiteral("1") : QStringLiteral("0"), kComilla, false);
        }
        contador = base + r.ChkFields.size();
        codigo = Trim(r.texto(QStringLiteral("IdArticulo")));
        if (mArticuloExiste || nuevo()) {
            AgregaCampoValor(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kComilla, false);
            ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("v_ma_articulos"), mArticuloExiste,
                             QStringLiteral(" Where IdArticulo = '") + ComillasSql(F(codigo, 25)) + kComilla, false);
            hayArticulo = true;
        }
    }

    QString nombreLista;
    const auto nombreDeLista = [&] {
        return t.datos(QStringLiteral("V_MA_PRECIOSCAB"), F(mIdLista, 4), QStringLiteral("Nombre"),
                       QStringLiteral("IdLista"));
    };
    // The pairs both price statements share after their own.
    const auto paresComunes = [&] {
        AgregaCampoValor(QStringLiteral("DESCRIPCIONARTICULO"), r.texto(QStringLiteral("descripcion")), kComilla, false);
        AgregaCampoValor(QStringLiteral("RUBRO"), guardados[0], kComilla, false);
        AgregaCampoValor(QStringLiteral("Idunidad"), guardados[2], kComilla, false);
    };
    const auto insertaPrecio = [&](bool conUtilidad) {
        // The list id is written in its stored form, as the row is looked up.
        AgregaCampoValor(QStringLiteral("IDLISTA"), F(mIdLista, 4), kComilla, true);
        AgregaCampoValor(QStringLiteral("NOMBRE"), nombreLista, kComilla, false);
        AgregaCampoValor(QStringLiteral("IDARTICULO"), F(r.texto(QStringLiteral("IDARTICULO")), 25), kComilla, false);
        AgregaCampoValor(QStringLiteral("COSTO"), Trim(r.texto(QStringLiteral("COSTO"))), kNumero, false);
        AgregaCampoValor(QStringLiteral("PRECIO") + mClasePrecioVenta, Trim(r.texto(QStringLiteral("PRECIO"))), kNumero, false);
        if (conUtilidad) {
            AgregaCampoValor(QStringLiteral("UTILIDAD"), Trim(r.texto(QStringLiteral("Utl_P1"))), kNumero, false);
            AgregaCampoValor(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), kComilla, false);
            AgregaCampoValor(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kNumero, false);
            AgregaCampoValor(QStringLiteral("TIPOLISTA"), tipoLista, kComilla, false);
        } else {
            AgregaCampoValor(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), kComilla, false);
            AgregaCampoValor(QStringLiteral("TIPOLISTA"), tipoLista, kComilla, false);
            AgregaCampoValor(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kNumero, false);
        }
        paresComunes();
        ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("V_MA_PRECIOS"), false, QString(), false);
    };

    // The price row of a stored article.
    if (hayArticulo && mArticuloExiste) {
        tipoLista = QStringLiteral("V");
        if (e.programaCompras) {
            tipoLista = QStringLiteral("C");
            pIdLista.clear();
        } else {
            pIdLista = t.cfg(QStringLiteral("Mirb_ListaPR"));
        }
        mIdLista = pIdLista;
        if (!Trim(mIdLista).isEmpty()) {
            const bool existe =
                !t.lee(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA='") + ComillasSql(F(mIdLista, 4))
                       + QStringLiteral("' AND IDARTICULO='") + ComillasSql(F(codigo, 25)) + kComilla)
                     .Bof();
            nombreLista = nombreDeLista();
            if (!existe) {
                insertaPrecio(true);
            } else {
                AgregaCampoValor(QStringLiteral("NOMBRE"), nombreLista, kComilla, true);
                AgregaCampoValor(QStringLiteral("PRECIO") + mClasePrecioVenta,
                    u.TextoAMoneda(r.texto(QStringLiteral("PRECIO"))).toString(), kNumero, false);
                AgregaCampoValor(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), kComilla, false);
                AgregaCampoValor(QStringLiteral("Costo"), Trim(r.texto(QStringLiteral("COSTO"))), kNumero, false);
                if (OtraColumnaDeCosto(e.mRetail, m, mClasePrecioVenta))
                    AgregaCampoValor(QStringLiteral("Precio") + m, Trim(r.texto(QStringLiteral("COSTO"))), kNumero, false);
                AgregaCampoValor(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kNumero, false);
                AgregaCampoValor(QStringLiteral("TIPOLISTA"), tipoLista, kComilla, false);
                AgregaCampoValor(QStringLiteral("UTILIDAD"), Trim(r.texto(QStringLiteral("Utl_P1"))), kNumero, false);
                paresComunes();
                // The row found by the list id's stored form is the row updated.
                ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("V_MA_PRECIOS"), true,
                                 QStringLiteral(" Where IdArticulo = '") + ComillasSql(F(codigo, 25))
                                     + QStringLiteral("' AND IDLISTA = '") + ComillasSql(F(mIdLista, 4)) + kComilla,
                                 false);
            }
        }
    }

    // Unit equivalences that hold for every article of the unit.
    if (hayArticulo && !mArticuloExiste && nuevo()) {
        const QString a = F(r.texto(QStringLiteral("IDARTICULO")), 25);
        const QString ud = F(r.texto(QStringLiteral("IDUNIDAD")), 4);
        const QString ca = ComillasSql(a);
        const QString cu = ComillasSql(ud);
        ado::Recordset rs =
            t.lee(QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> '") + ca
                  + QStringLiteral("' AND IDUNIDAD='") + cu + QStringLiteral("' AND PARATODOS=1) OR (IDARTICULO <> '")
                  + ca + QStringLiteral("' AND IDUNIDAD_EQUIV='") + cu
                  + QStringLiteral("' AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE"));
        while (!rs.Eof()) {
            const QString unidad = u.SinNuloTexto(rs(QStringLiteral("IDUNIDAD")).Value());
            const QString equiv = u.SinNuloTexto(rs(QStringLiteral("IDUNIDAD_EQUIV")).Value());
            mSentencias << QStringLiteral("delete s_ta_equiv where idarticulo = '") + ca + QStringLiteral("' and idunidad = ")
                               + Q(unidad) + QStringLiteral(" and IDUNIDAD_EQUIV = ") + Q(equiv);
            AgregaCampoValor(QStringLiteral("IdArticulo"), a, kComilla, true);
            AgregaCampoValor(QStringLiteral("IdUnidad"), unidad, kComilla, false);
            AgregaCampoValor(QStringLiteral("IDUNIDAD_EQUIV"), equiv, kComilla, false);
            AgregaCampoValor(QStringLiteral("Coeficiente"), u.SinNuloTexto(rs(QStringLiteral("COEFICIENTE")).Value()), kNumero, false);
            AgregaCampoValor(QStringLiteral("PARATODOS"), QStringLiteral("1"), kComilla, false);
            ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("S_TA_EQUIV"), false, QString(), false);
            rs.MoveNext();
        }
    }

    // The script, inside the save's transaction: a refused script rolls the
    // whole save back and shows its errors in its own box.
    const auto script = [&] {
        t.verifica();
        long numero = 0;
        QString enviado, descripcion;
        GActualizarDatoScript(mSentencias, mError, numero, false, false, enviado, descripcion, true);
        if (mError)
            throw FallaInformada{};
        t.verifica();
    };
    script();

    // The picture.
    if (r.hayImagen && !Trim(r.texto(QStringLiteral("RutaImagen"))).isEmpty()) {
        ado::Recordset rs;
        if (AbreArticulo(t, rs, F(codigo, 25))
            && GuardaImagen(rs, e.mRutaImagenes, r.texto(QStringLiteral("RutaImagen")), codigo, avisoImagen_))
            t.graba(rs);
    }

    // The price row of a new article, in a script of its own.
    if (!mArticuloExiste && nuevo()) {
        mSentencias = QStringList{QString()};
        nombreLista = nombreDeLista();
        insertaPrecio(false);
        script();
    }

    // The automatic barcode: the row's numeric identity.
    {
        ado::Recordset rs;
        if (AbreArticulo(t, rs, F(codigo, 25))
            && t.cfg(QStringLiteral("CodigoBarraAutomatico")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0) {
            rs(QStringLiteral("codigobarra")).setValue(F(u.SinNuloTexto(rs(QStringLiteral("ID")).Value()), 25));
            t.graba(rs);
        }
    }
    t.confirma();
}

} // namespace articulos
