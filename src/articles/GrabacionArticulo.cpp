#include "articles/GrabacionArticulo.h"

#include "articles/ElCodigo.h"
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
#include "productweb/ImagenesArticulo.h"
#include "replication/Replicacion.h"
#include "startup/config/Cfg.h"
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

QString CfgDatos(const QString& clave)
{
    QString aux;
    return Cfg(clave, &aux, QStringLiteral("DATOS"));
}

// A price class: the setting trimmed, "1" when blank.
QString Clase(const QString& clave)
{
    const QString v = Trim(CfgDatos(clave));
    return v.isEmpty() ? QStringLiteral("1") : v;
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
        texto += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ") + errores.Item(i).Description + CRLF;
    errores.Clear();
    return texto;
}

// Rolls the open transaction of the main connection back; a rollback that
// does not go through closes the session, which rolls it back too.
void Deshace()
{
    DB_Dll& db = gDB();
    try {
        db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
    } catch (const vb::VbError&) {
    }
    if (db.gCnn.errors().Count() > 0) {
        db.gCnn.errors().Clear();
        if (db.gCnn.State() == ado::adStateOpen)
            db.ReintentaConectar();
    }
}

// Lays the recordset on the article row for an edit; false (and closed) when there is none.
bool AbreArticulo(ado::Recordset& rs, const QString& codigo25)
{
    gDB().AbrirRecordset(SelectArticulo(codigo25), rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    if (rs.Bof() && rs.Eof()) {
        gDB().CierraRecordset(rs);
        return false;
    }
    rs.MoveFirst();
    return true;
}

// Stores the chosen picture under the article's code (with its thumbnails)
// in the row, or deletes the article's pictures when none is chosen.
void GuardaImagen(ado::Recordset& rs, const QString& carpeta, const QString& ruta, const QString& codigo)
{
    if (!Trim(ruta).isEmpty()) {
        QString carpetaImagenes = carpeta;
        QString guardada;
        if (productweb::GenerarMiniaturas(carpetaImagenes, Trim(ruta), Trim(codigo), 0, guardada, true)) {
            rs(QStringLiteral("Imagen")).setValue(QVariant());
            rs(QStringLiteral("desdetrigger")).setValue(1);
            rs(QStringLiteral("RutaImagen")).setValue(guardada);
        }
    } else {
        productweb::BorrarImagenArticulo(carpeta, Trim(codigo), 0);
    }
    rs.Update();
}

struct TablaCodigo {
    const char* tabla;      // as ElCodigo is asked
    const char* campo;      // DataField of the code and description boxes
};
constexpr TablaCodigo kTablasCodigo[] = {
    {"v_ta_rubros", "idRubro"}, {"V_TA_TipoArticulo", "idTipo"}, {"v_ta_unidad", "idUnidad"}};

// Steps that give a blank category, brand or unit code the code of its
// typed description (ElCodigo finds or creates it), in that order.
void CodigosDeDescripciones(vb::StepRunner& run, QString (&codigos)[3], QString (&descripciones)[3])
{
    for (int i = 0; i < 3; ++i)
        run([&, i] {
            if (Trim(codigos[i]).isEmpty() && !descripciones[i].isEmpty())
                codigos[i] = ElCodigo(QString::fromLatin1(kTablasCodigo[i].tabla), descripciones[i]);
        });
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
    DB_Dll& db = gDB();
    ClsUtiles& u = gUtiles();
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("AltaArticulos")));
    QString m, n, barra, descripcion, codigo25, listaId;
    QString codigos[3], descripciones[3];
    bool enTransaccion = false;
    bool fallo = false;

    // A statement of the transaction the database refused (or that wrote no
    // row where one was due): everything is rolled back and the failure is
    // recorded and shown once.
    const auto falla = [&](const QString& sentencia, QString mensaje, long numero) {
        if (enTransaccion)
            Deshace();
        enTransaccion = false;
        fallo = true;
        mError = true;
        CodArtNuevo.clear();
        RegistraErrorAux(sentencia, vb::App::EXEName(), numero, mensaje);
        if (!Trim(mensaje).isEmpty())
            prompt::MsgBox(mensaje, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        return vb::Step::Exit;
    };
    // Runs one statement of the transaction; filasDebidas > 0: it must write that many rows.
    const auto ejecuta = [&](const QString& sentencia, long filasDebidas = 0) {
        long filas = 0;
        db.EjecutaConsultaSQL(sentencia, &filas);
        if (db.gCnn.errors().Count() > 0) {
            long numero = 0;
            const QString mensaje = TextoErrores(numero);
            return falla(sentencia, mensaje, numero);
        }
        if (filasDebidas > 0 && filas < filasDebidas)
            return falla(sentencia,
                         QStringLiteral("No se grabo el articulo ") + Trim(codigo25)
                             + QStringLiteral(": la base de datos no acepto la fila.") + CRLF,
                         0);
        return vb::Step::Next;
    };

    run([&] {
        m = e.mRetail ? Clase(QStringLiteral("ClasePrecioListaProv")) : QString();
        barra = Trim(r.texto(QStringLiteral("Codigo")));
        descripcion = Trim(r.texto(QStringLiteral("Descripcion")));
        n = Clase(QStringLiteral("ClasePrecioVenta"));
    });

    // Is the article already there? Then it is updated.
    run([&] {
        ado::Recordset rs;
        if (!barra.isEmpty()) {
            if (!db.ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), barra, QStringLiteral("codigobarra"), &rs, 8,
                                  QString(), true))
                return vb::Step::Next;
            mArticuloNuevo = false;
            mArticuloExiste = true;
            r.ponTexto(QStringLiteral("IdArticulo"),
                       Trim(db.DatosTabla(QStringLiteral("V_MA_ARTICULOS"), barra, QStringLiteral("IDARTICULO"),
                                          QStringLiteral("codigobarra"), 8, QString(), true, false)
                                .toString()));
        } else if (!descripcion.isEmpty()) {
            if (!db.ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), descripcion, QStringLiteral("DESCRIPCION"), &rs, 8,
                                  QString(), true)) {
                mArticuloNuevo = true;
                mArticuloExiste = false;
                return vb::Step::Next;
            }
            mArticuloNuevo = false;
            mArticuloExiste = true;
            r.ponTexto(QStringLiteral("IdArticulo"), u.SinNuloTexto(rs(QStringLiteral("IdArticulo")).Value()));
        } else {
            return vb::Step::Next;
        }
        // The update path's outcome stands: a failed update is not a save.
        ActualizarDatos();
        return vb::Step::Exit;
    });

    // The new code.
    run([&] {
        CodArtNuevo.clear();
        codigo25 = NuevoCodigoArticulo(e.ponProceso);
        r.ponTexto(QStringLiteral("IdArticulo"), Trim(codigo25));
    });
    run([&] {
        QString buscado = codigo25;
        ado::Recordset rs;
        if (!BuscaArticulo(buscado, rs))
            return vb::Step::Next;
        prompt::MsgBox(QStringLiteral("Error al obtener el nuevo codigo ") + codigo25 + CRLF
                           + QStringLiteral("No se pudo dar de alta automaticamente"),
                       prompt::vbCritical, QStringLiteral("Atención"));
        mError = true;   // nothing was saved
        return vb::Step::Exit;
    });

    run([&] {
        db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION"));
        enTransaccion = db.gCnn.errors().Count() == 0;
        if (!enTransaccion) {
            long numero = 0;
            const QString mensaje = TextoErrores(numero);
            return falla(QStringLiteral("BEGIN TRANSACTION"), mensaje, numero);
        }
        return vb::Step::Next;
    });

    // Category, brand and unit rows.
    run([&] {
        for (int i = 0; i < 3; ++i) {
            const QString campo = QString::fromLatin1(kTablasCodigo[i].campo);
            codigos[i] = F(r.texto(campo), 4);
            descripciones[i] = r.desc(campo);
        }
    });
    CodigosDeDescripciones(run, codigos, descripciones);
    run([&] {
        // The unit's stored form of a blank code is blanks: it counts as empty.
        if (Trim(codigos[2]).isEmpty())
            codigos[2] = QStringLiteral("UD");
        if (descripciones[2].isEmpty())
            descripciones[2] = QStringLiteral("UNIDAD");
    });
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k)
            run([&, i, k] {
                return ejecuta(SentenciasCodigo(QString::fromLatin1(kTablasCodigo[i].tabla), codigos[i],
                                                descripciones[i], descripciones[i])[k]);
            });

    // The article row.
    run([&] {
        const QString ahora1 = kComilla + textosql::FechaHoraSql(FechaServidor()) + kComilla;
        const QString ahora2 = kComilla + textosql::FechaHoraSql(FechaServidor()) + kComilla;
        const QString exento = r.chk(QStringLiteral("Exento")) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString pesable = r.chk(QStringLiteral("Pesable")) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString costo = r.texto(QStringLiteral("Costo"));
        const QString sql =
            QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo,DesdeTrigger,CodigoBarra,Descripcion,IdUnidad,UsaSerie,"
                           "UsaLote,Exento,Suspendido,Pesable,")
            + QStringLiteral("idTipo,idRubro, fhultimocosto, fhalta, Costo, ") + QStringLiteral("precio") + n
            + (e.mRetail ? QStringLiteral(", ") + QStringLiteral("precio") + m : QString()) + QStringLiteral(", ")
            + QStringLiteral("CuentaProveedor") + QStringLiteral(", ") + QStringLiteral("CodigoArtProveedor,RutaImagen")
            + QStringLiteral(") VALUES (") + kComilla + ComillasSql(codigo25) + QStringLiteral("',0,'")
            + ComillasSql(F(barra, 25)) + QStringLiteral("','") + ComillasSql(descripcion) + QStringLiteral("', ")
            + Q(F(codigos[2], 4)) + QStringLiteral(",0,0,") + exento + QStringLiteral(",0,") + pesable
            + QStringLiteral(",") + Q(F(codigos[1], 4)) + QStringLiteral(",") + Q(F(codigos[0], 4))
            + QStringLiteral(",") + ahora1 + QStringLiteral(",") + ahora2 + QStringLiteral(",") + Num(costo)
            + QStringLiteral(",") + Num(r.texto(QStringLiteral("Precio")))
            + (e.mRetail ? QStringLiteral(",") + Num(Trim(costo)) : QString()) + QStringLiteral(",")
            + Q(Trim(r.texto(QStringLiteral("CuentaProveedor")))) + QStringLiteral(",")
            + Q(F(r.texto(QStringLiteral("CodigoArtProveedor")), 25)) + QStringLiteral(",")
            + Q(Trim(r.texto(QStringLiteral("RutaImagen")))) + QStringLiteral(")");
        const vb::Step paso = ejecuta(sql, 1);
        if (paso == vb::Step::Next)
            CodArtNuevo = codigo25;
        return paso;
    });

    // The picture.
    run([&] {
        if (!r.hayImagen)
            return;
        ado::Recordset rs;
        if (!AbreArticulo(rs, codigo25))
            return;
        GuardaImagen(rs, e.mRutaImagenes, r.texto(QStringLiteral("RutaImagen")), codigo25);
        db.CierraRecordset(rs);
    });

    // The scale barcode of a weighed article without one.
    run([&] {
        if (r.chk(QStringLiteral("PESABLE")) != 1 || !Trim(r.texto(QStringLiteral("Codigo"))).isEmpty())
            return;
        r.ponTexto(QStringLiteral("Codigo"), CodigoBalanza(codigo25, e.mDigitosCodigo));
        ado::Recordset rs;
        if (!AbreArticulo(rs, codigo25))
            return;
        rs(QStringLiteral("desdetrigger")).setValue(1);
        rs(QStringLiteral("codigobarra")).setValue(r.texto(QStringLiteral("Codigo")));
        rs.Update();
        db.CierraRecordset(rs);
    });

    // The sale-price row.
    run([&] {
        pIdLista = e.programaCompras ? QString() : CfgDatos(QStringLiteral("Mirb_ListaPR"));
        const QString leida = CfgDatos(QStringLiteral("ClasePrecioVenta"));
        const QString n2 = Trim(leida).isEmpty() ? QStringLiteral("1") : leida;
        if (pIdLista.isEmpty())
            return vb::Step::Next;
        listaId = u.FormatoCodigo(pIdLista, 4);
        const QString nombre = db.DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), listaId, QStringLiteral("Nombre"),
                                             QStringLiteral("IdLista"), 8, QString(), true, false)
                                   .toString();
        const QString costo = Num(Trim(r.texto(QStringLiteral("Costo"))));
        const QString sql =
            QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA,DESDETRIGGER,descripcionarticulo,IdArticulo,ConIVA,TipoLista, "
                           "Nombre, Costo, Utilidad,Precio")
            + m + QStringLiteral(", PRECIO") + n2 + QStringLiteral(") VALUES (") + kComilla + ComillasSql(listaId)
            + QStringLiteral("',0,'") + ComillasSql(descripcion) + QStringLiteral("','") + ComillasSql(codigo25)
            + QStringLiteral("',1,'") + QStringLiteral("V") + QStringLiteral("','") + ComillasSql(nombre)
            + QStringLiteral("',") + costo + QStringLiteral(",") + Num(Trim(r.texto(QStringLiteral("Utl_P1"))))
            + QStringLiteral(",") + costo + QStringLiteral(",") + Num(Trim(r.texto(QStringLiteral("Precio"))))
            + QStringLiteral(")");
        if (ejecuta(sql, 1) == vb::Step::Exit)
            return vb::Step::Exit;
        return ejecuta(QStringLiteral("UPDATE V_MA_PRECIOS SET DESDETRIGGER = 0, PRECIO") + n + QStringLiteral("=")
                       + Num(r.texto(QStringLiteral("Precio"))) + QStringLiteral(" WHERE IDARTICULO='")
                       + ComillasSql(codigo25) + QStringLiteral("' AND IDLISTA='") + ComillasSql(listaId)
                       + QStringLiteral("' and tipolista = '") + QStringLiteral("V") + QStringLiteral("'"));
    });

    run([&] {
        if (!enTransaccion)
            return vb::Step::Next;
        db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
        if (db.gCnn.errors().Count() > 0 || db.gCnn.State() != ado::adStateOpen) {
            long numero = 0;
            const QString mensaje = TextoErrores(numero);
            return falla(QStringLiteral("COMMIT TRANSACTION"), mensaje, numero);
        }
        enTransaccion = false;
        return vb::Step::Next;
    });
    if (!run.ok()) {
        // Left after an error report: nothing of this save stays.
        if (enTransaccion)
            Deshace();
        mError = true;
        CodArtNuevo.clear();
        return;
    }
    if (fallo)
        return;
    // The saved row goes to the points of sale and the group once, after its
    // last change, whether or not it has a picture.
    run([&] { Replica(r.texto(QStringLiteral("IdArticulo"))); });
}

// ------------------------------------------------------------------ update path

void GrabacionArticulo::ActualizarDatos()
{
    DB_Dll& db = gDB();
    ClsUtiles& u = gUtiles();
    int contador = 0;   // the box the failure handler points at
    vb::StepRunner run([&](const vb::VbError& err) {
        u.EstadoEspera(false);
        mError = true;
        const QString campo = contador >= 0 && contador < r.txtfields.size() ? r.txtfields[contador].DataField
                                                                              : QString();
        const int respuesta = MensajeErrorGrabacion(err, campo);
        if (respuesta != 3 && respuesta != 4 && respuesta != 5)
            mCampoError = campo;
        return respuesta;
    });
    QString m, tipoLista, codigo;
    QString descripciones[3], codigos[3];
    ado::Recordset rsArticulo;
    QString nombreLista;

    run([&] {
        mCampoError.clear();
        m = e.mRetail ? Clase(QStringLiteral("ClasePrecioListaProv")) : QString();
        tipoLista = e.programaCompras ? QStringLiteral("C") : QStringLiteral("V");
        codigo = Trim(r.texto(QStringLiteral("IdArticulo")));
        mIdLista = pIdLista;
        mClasePrecioVenta = Clase(QStringLiteral("ClasePrecioVenta"));
        for (int i = 0; i < 3; ++i)
            descripciones[i] = r.desc(QString::fromLatin1(kTablasCodigo[i].campo));
    });
    // Codes of the typed descriptions (twice, for a code still blank).
    for (int pasada = 0; pasada < 2; ++pasada)
        CodigosDeDescripciones(run, codigos, descripciones);
    run([&] {
        if (Trim(codigos[2]).isEmpty())
            codigos[2] = QStringLiteral("UD");
        for (int i = 0; i < 3; ++i)
            r.ponTexto(QString::fromLatin1(kTablasCodigo[i].campo), F(codigos[i], 4));
    });
    // Lookup rows, each statement on its own.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k)
            run([&, i, k] {
                const QString campo = QString::fromLatin1(kTablasCodigo[i].campo);
                QString cambio = r.desc(campo);
                if (i == 2 && cambio.isEmpty())
                    cambio = QStringLiteral("UNIDAD");
                db.EjecutaConsultaSQL(SentenciasCodigo(QString::fromLatin1(kTablasCodigo[i].tabla), codigos[i],
                                                       r.etiqueta(campo), cambio)[k]);
                ado::Errors& errores = db.gCnn.errors();
                if (errores.Count() > 0) {
                    const QString texto = errores.Item(0).Description;
                    errores.Clear();
                    prompt::MsgBox(texto, prompt::vbOKOnly);
                }
            });
    run([&] {
        if (r.chk(QStringLiteral("PESABLE")) == 1 && Trim(r.texto(QStringLiteral("Codigo"))).isEmpty())
            r.ponTexto(QStringLiteral("Codigo"), CodigoBalanza(codigo, e.mDigitosCodigo));
    });

    // The article statement.
    bool hayArticulo = false;
    run([&] {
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
                if (e.mRetail)
                    AgregaCampoValor(QStringLiteral("Precio") + m, Trim(texto), kNumero, false);
                AgregaCampoValor(QStringLiteral("Costo"), Trim(texto), kNumero, false);
            } else if (es("Utl_P1")) {
            } else if (es("Descripcion") || es("idFamilia") || es("CuentaProveedor") || es("RutaImagen")) {
                AgregaCampoValor(campo, Trim(texto), kComilla, false);
            } else if (es("TasaIva")) {
                AgregaCampoValor(campo, Trim(texto), kNumero, false);
            } else if (es("IdUnidad") || es("IdRubro") || es("IdTipo")) {
                AgregaCampoValor(campo, F(texto, 4), kComilla, false);
            } else if (es("CodigoArtProveedor")) {
                AgregaCampoValor(QStringLiteral("CodigoArtProveedor"), F(texto, 25), kComilla, false);
            } else {
                // Any other box: the literal its column's type asks for.
                if (rsArticulo.State() == ado::adStateClosed)
                    db.AbrirRecordset(SelectArticulo(F(codigo, 25)), rsArticulo);
                QString columna = campo;
                ValorSqlSegunTipo(rsArticulo, columna, texto, false);
            }
        }
        const int base = contador;
        for (int i = 0; i < r.ChkFields.size(); ++i) {
            contador = base + i;
            const QString campo = Trim(r.ChkFields[i].DataField);
            if (!campo.isEmpty())
                AgregaCampoValor(campo, r.ChkFields[i].Valor != 0 ? QStringLiteral("1") : QStringLiteral("0"), kComilla,
                                 false);
        }
        contador = base + r.ChkFields.size();
        codigo = Trim(r.texto(QStringLiteral("IdArticulo")));
        if (mArticuloExiste || nuevo()) {
            AgregaCampoValor(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kComilla, false);
            ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("v_ma_articulos"), mArticuloExiste,
                             QStringLiteral(" Where IdArticulo = '") + ComillasSql(F(codigo, 25)) + kComilla, false);
            hayArticulo = true;
        }
    });
    if (rsArticulo.State() != ado::adStateClosed)
        db.CierraRecordset(rsArticulo);

    const auto nombreDeLista = [&] {
        return db.DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), F(mIdLista, 4), QStringLiteral("Nombre"),
                             QStringLiteral("IdLista"), 8, QString(), true, false)
            .toString();
    };
    // The pairs both price statements share after their own.
    const auto paresComunes = [&] {
        AgregaCampoValor(QStringLiteral("DESCRIPCIONARTICULO"), r.texto(QStringLiteral("descripcion")), kComilla, false);
        AgregaCampoValor(QStringLiteral("RUBRO"), F(r.texto(QStringLiteral("IdRubro")), 4), kComilla, false);
        AgregaCampoValor(QStringLiteral("Idunidad"), F(r.texto(QStringLiteral("IdUnidad")), 4), kComilla, false);
    };
    const auto insertaPrecio = [&](bool conUtilidad) {
        // The list id is written in its stored form, as the row is looked up.
        AgregaCampoValor(QStringLiteral("IDLISTA"), F(mIdLista, 4), kComilla, true);
        AgregaCampoValor(QStringLiteral("NOMBRE"), nombreLista, kComilla, false);
        AgregaCampoValor(QStringLiteral("IDARTICULO"), F(r.texto(QStringLiteral("IDARTICULO")), 25), kComilla, false);
        AgregaCampoValor(QStringLiteral("COSTO"), Trim(r.texto(QStringLiteral("COSTO"))), kNumero, false);
        AgregaCampoValor(QStringLiteral("PRECIO") + mClasePrecioVenta, Trim(r.texto(QStringLiteral("PRECIO"))), kNumero,
                         false);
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
    run([&] {
        if (!hayArticulo || !mArticuloExiste)
            return;
        tipoLista = QStringLiteral("V");
        if (e.programaCompras) {
            tipoLista = QStringLiteral("C");
            pIdLista.clear();
        } else {
            pIdLista = CfgDatos(QStringLiteral("Mirb_ListaPR"));
        }
        mIdLista = pIdLista;
        if (Trim(mIdLista).isEmpty())
            return;
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA='") + ComillasSql(F(mIdLista, 4))
                              + QStringLiteral("' AND IDARTICULO='") + ComillasSql(F(codigo, 25)) + kComilla,
                          rs);
        const bool existe = !(rs.Bof() && rs.Eof());
        db.CierraRecordset(rs);
        nombreLista = nombreDeLista();
        if (!existe) {
            insertaPrecio(true);
            return;
        }
        AgregaCampoValor(QStringLiteral("NOMBRE"), nombreLista, kComilla, true);
        AgregaCampoValor(QStringLiteral("PRECIO") + mClasePrecioVenta,
                         u.TextoAMoneda(r.texto(QStringLiteral("PRECIO"))).toString(), kNumero, false);
        AgregaCampoValor(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), kComilla, false);
        AgregaCampoValor(QStringLiteral("Costo"), Trim(r.texto(QStringLiteral("COSTO"))), kNumero, false);
        if (e.mRetail)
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
    });

    // Unit equivalences that hold for every article of the unit.
    run([&] {
        if (!hayArticulo || mArticuloExiste || !nuevo())
            return;
        const QString a = F(r.texto(QStringLiteral("IDARTICULO")), 25);
        const QString ud = F(r.texto(QStringLiteral("IDUNIDAD")), 4);
        const QString ca = ComillasSql(a);
        const QString cu = ComillasSql(ud);
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> '")
                              + ca + QStringLiteral("' AND IDUNIDAD='") + cu
                              + QStringLiteral("' AND PARATODOS=1) OR (IDARTICULO <> '") + ca
                              + QStringLiteral("' AND IDUNIDAD_EQUIV='") + cu
                              + QStringLiteral("' AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE"),
                          rs);
        while (!rs.Eof()) {
            const QString unidad = u.SinNuloTexto(rs(QStringLiteral("IDUNIDAD")).Value());
            const QString equiv = u.SinNuloTexto(rs(QStringLiteral("IDUNIDAD_EQUIV")).Value());
            mSentencias << QStringLiteral("delete s_ta_equiv where idarticulo = '") + ca + QStringLiteral("' and idunidad = ")
                               + Q(unidad) + QStringLiteral(" and IDUNIDAD_EQUIV = ") + Q(equiv);
            AgregaCampoValor(QStringLiteral("IdArticulo"), a, kComilla, true);
            AgregaCampoValor(QStringLiteral("IdUnidad"), unidad, kComilla, false);
            AgregaCampoValor(QStringLiteral("IDUNIDAD_EQUIV"), equiv, kComilla, false);
            AgregaCampoValor(QStringLiteral("Coeficiente"), u.SinNuloTexto(rs(QStringLiteral("COEFICIENTE")).Value()),
                             kNumero, false);
            AgregaCampoValor(QStringLiteral("PARATODOS"), QStringLiteral("1"), kComilla, false);
            ArmaSentenciaSql(gCamposValores(), mSentencias, QStringLiteral("S_TA_EQUIV"), false, QString(), false);
            rs.MoveNext();
        }
        db.CierraRecordset(rs);
    });

    // The script: all of it or nothing.
    const auto script = [&] {
        long numero = 0;
        QString enviado, descripcion;
        GActualizarDatoScript(mSentencias, mError, numero, false, false, enviado, descripcion, true);
    };
    run([&] {
        script();
        return mError ? vb::Step::Exit : vb::Step::Next;
    });

    // The picture.
    run([&] {
        if (!r.hayImagen)
            return;
        if (AbreArticulo(rsArticulo, F(codigo, 25)))
            GuardaImagen(rsArticulo, e.mRutaImagenes, r.texto(QStringLiteral("RutaImagen")), codigo);
        if (rsArticulo.State() != ado::adStateClosed)
            db.CierraRecordset(rsArticulo);
    });

    // The price row of a new article, in a script of its own.
    run([&] {
        if (mArticuloExiste || !nuevo())
            return;
        mSentencias = QStringList{QString()};
        nombreLista = nombreDeLista();
        insertaPrecio(false);
        script();
    });

    // The automatic barcode: the row's numeric identity.
    run([&] {
        if (!AbreArticulo(rsArticulo, F(codigo, 25)))
            return;
        if (CfgDatos(QStringLiteral("CodigoBarraAutomatico")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0) {
            rsArticulo(QStringLiteral("codigobarra")).setValue(F(u.SinNuloTexto(rsArticulo(QStringLiteral("ID")).Value()), 25));
            rsArticulo.Update();
        }
        db.CierraRecordset(rsArticulo);
    });

    // The saved row goes to the points of sale and the group once, after its
    // last change (the automatic barcode included).
    if (!mError)
        run([&] { Replica(r.texto(QStringLiteral("IDARTICULO"))); });
}

} // namespace articulos
