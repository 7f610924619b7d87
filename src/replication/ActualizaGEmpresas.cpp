#include "replication/Replicacion.h"

#include <QLocale>
#include <QMetaType>
#include <vector>

#include "data/Auditoria.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "replication/ClavesTabla.h"
#include "replication/Conexiones.h"
#include "replication/TextoReplicacion.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "ui/Dll_Display.h"

using textosql::Contiene;
using textosql::NombreSql;
using textosql::Trim;

namespace replicacion {

QString Literal(const QString& texto)
{
    return gDB().SQLValue(texto, QStringLiteral("'")).toString();
}

QString LiteralFecha(const QDateTime& fecha)
{
    return Literal(TextoValor(fecha));
}

QString TextoValor(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::QDateTime:
        return valor.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("yyyy-MM-ddT00:00:00"));
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QLocale::c().toString(valor.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return valor.toString();
    }
}

} // namespace replicacion

namespace {

using replicacion::Literal;
using replicacion::TextoValor;

// Table groups of the points of sale.
enum class Grupo { Ninguno, Articulos, Precios, Cuentas, Tablas, Configuracion };

template <typename Nombres>
bool enNombres(const QString& t, const Nombres& nombres)
{
    for (const char* n : nombres)
        if (t.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool enLista(const QString& t, std::initializer_list<const char*> nombres) { return enNombres(t, nombres); }

// The tables of each group of the points of sale.
struct TablasDelGrupo {
    Grupo grupo;
    std::vector<const char*> tablas;
};
const TablasDelGrupo kGrupos[] = {
    {Grupo::Articulos, {"V_MA_ARTICULOS", "V_MA_INSUMOS", "S_TA_EQUIV", "V_MA_ARTCATREL"}},
    {Grupo::Precios, {"V_MA_PRECIOS", "V_MA_PRECIOSCAB", "V_MA_Precios_Borrador"}},
    {Grupo::Cuentas, {"MA_CUENTAS", "VT_CLIENTES", "VT_PROVEEDORES", "MA_CUENTASADIC", "MA_CLAVEPIN"}},
    {Grupo::Tablas,
     {"TA_CCOSTO", "TA_CONDIVA", "TA_CUENTASIVA", "TA_ESTADOS", "TA_MONEDAS", "TA_PAISES", "TA_TAREAS",
      "TA_TIPODOCUMENTO", "TA_TIPOVEHICULO", "TA_USUARIOS", "V_TA_BANCOS", "V_TA_CAJAS", "V_TA_CATEGORIA",
      "V_TA_COLORES", "V_TA_CPRA_VTA", "V_TA_CPRA_VTADIAS", "V_TA_DEPOSITO", "V_TA_FAMILIAS", "V_TA_INPUT_COMPRAS",
      "V_TA_INPUT_VENTAS", "V_TA_MOTIVOCPRA", "V_TA_MOTIVOVTA", "V_TA_MOTIVOSTOCK", "V_TA_PERCEPCION", "V_TA_ORIGEN",
      "V_TA_RUBROS", "V_TA_STATUS", "V_TA_TAREAS", "V_TA_TECNICOS", "V_TA_UNIDAD", "V_TA_UNIDADNEGOCIO",
      "V_TA_VENDEDORES"}},
    {Grupo::Configuracion, {"TA_CONFIGURACION"}},
};

// The tables the group database receives whatever its list says.
const std::vector<const char*> kSiempreAlGrupo = {"ma_contactos_cuentas", "ma_cuentas_servicios"};

Grupo grupoDe(const QString& t)
{
    for (const TablasDelGrupo& g : kGrupos)
        if (enNombres(t, g.tablas))
            return g.grupo;
    return Grupo::Ninguno;
}

const char* banderaDe(Grupo g)
{
    switch (g) {
    case Grupo::Articulos: return "OL_ExceptoArticulos";
    case Grupo::Precios: return "OL_ExceptoPrecios";
    case Grupo::Cuentas: return "OL_ExceptoCuentas";
    case Grupo::Tablas: return "OL_ExceptoTablas";
    default: return nullptr;
    }
}

// Tables whose existence test reads the base table, not the user's synonym.
bool leeTablaBase(const QString& t)
{
    return enLista(t, {"MA_CUENTAS", "V_TA_DEPOSITO", "MV_ASIENTOS", "V_TA_FAMILIAS", "V_TA_CAJAS"});
}

bool permite(const QString& banderas, int posicion)
{
    return banderas.size() >= posicion && banderas.at(posicion - 1) == QLatin1Char('1');
}

bool esNumero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// SinNulo of both values compared: numbers by value, texts without regard
// to case.
bool mismoValor(const QVariant& destino, const QVariant& fuente)
{
    const QVariant a = gUtiles().SinNulo(destino);
    const QVariant b = gUtiles().SinNulo(fuente);
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();   // bytes, as they are
    if (esNumero(a) && esNumero(b))
        return a.toDouble() == b.toDouble();
    return TextoValor(a).compare(TextoValor(b), Qt::CaseInsensitive) == 0;
}

bool sinComillas(int tipo)
{
    return tipo == ado::adInteger || tipo == ado::adDouble || tipo == ado::adCurrency || tipo == ado::adBoolean;
}

bool esBinario(int tipo)
{
    return tipo == ado::adBinary || tipo == ado::adVarBinary || tipo == ado::adLongVarBinary;
}

// A binary value as the server's binary literal (0x + its bytes in hex),
// which the embedded engine reads too: its bytes reach the destination as
// they are, never through a text.
QString literalBinario(const QByteArray& bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

QString textoBooleano(const QString& texto)
{
    if (texto.isEmpty())
        return QStringLiteral("0");
    return TextoABooleano(texto, true) ? QStringLiteral("1") : QStringLiteral("0");
}

// One value of the insert's VALUES list.
QString valorInsert(const ado::Field& f)
{
    const QVariant v = f.Value();
    if (v.isNull())
        return QStringLiteral("Null");
    if (v.typeId() == QMetaType::QByteArray)
        return literalBinario(v.toByteArray());
    QString texto = TextoValor(v);
    if (texto.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        return texto;
    if (f.Type() == ado::adBoolean)
        return textoBooleano(texto);
    if (sinComillas(f.Type()))
        return texto;
    return Literal(texto);
}

// One value of the update's SET list; the update never writes a Null.
QString valorUpdate(const ado::Field& f)
{
    const QVariant v = f.Value();
    const int tipo = f.Type();
    if (v.typeId() == QMetaType::QByteArray || (v.isNull() && esBinario(tipo)))
        return literalBinario(v.toByteArray());
    if (tipo == ado::adBoolean)
        return gDB().SQLValue(textoBooleano(TextoValor(v)), QStringLiteral("@")).toString();
    if (tipo == ado::adCurrency)
        return gDB().SQLValue(TextoValor(v), QStringLiteral("@")).toString();
    if (sinComillas(tipo))
        return v.isNull() ? QStringLiteral("0") : TextoValor(v);
    return Literal(TextoValor(v));
}

// A read-only snapshot of a statement on a connection of the data-access
// object, after the object's synonym rewrite (which also drops "@admin_").
ado::Recordset lee(DB_Dll& db, const QString& sql)
{
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(db.SS_TSinonimos(sql), db.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    return rs;
}

// The master tables a row of a table refers to: the column of the row that
// holds the code, the table whose key it is, and how a message names a row
// of it and what a different row there means for the row that refers to it.
struct Referencia {
    const char* columna;
    const char* tabla;
    const char* nombre;
    const char* queda;
};
constexpr Referencia kReferenciasArticulo[] = {
    {"IdRubro", "V_TA_RUBROS", "el rubro", "queda en ese rubro"},
    {"IdTipo", "V_TA_TIPOARTICULO", "la marca", "queda con esa marca"},
    {"IdUnidad", "V_TA_UNIDAD", "la unidad de medida", "queda con esa unidad de medida"}};

struct Pedido {
    QString tabla;
    long operacion = 0;
    QStringList claves;     // the six key columns used
    QString condicion;      // the key condition
    // The master rows this row refers to (an article's category, brand and
    // unit), as the main database holds them: they reach a destination in
    // the same step as the row, or neither does.
    QList<Pedido> referidas;
    // For a master row referred to: what refers to it, and its code.
    const Referencia* referencia = nullptr;
    QString codigo;
};

// A destination of one call: the operations it allows ("1" in position 1
// insert, 2 update, 3 delete), the tables its own rules send it (a point of
// sale's table groups and skip flags, the group's GRP_Tablas), and how a
// message names it.
struct Destino {
    QString banderas;
    std::function<bool(const QString& tabla)> recibe;
    QString nombre;
};

// A master row a destination keeps as it is (its rules keep the table away
// from it, or its updates are not allowed) while it says something else than
// the main database's: where the copied row is filed there.
struct Diferencia {
    QString sentencia;   // the destination's read of the row
    QString texto;
};

// The key condition: CondicionExtra, then " AND k = value" for each key
// value given (" WHERE " opens it, " Where " when key 2 opens it).
QString condicionClave(const QStringList& claves, const QStringList& valores, const QString& extra)
{
    QString c;
    if (!extra.isEmpty())
        c = Contiene(extra, QStringLiteral("WHERE ")) ? extra : QStringLiteral(" WHERE ") + extra;
    for (int n = 0; n < 6; ++n) {
        if (valores.at(n).isEmpty())
            continue;
        c += !c.isEmpty() ? QStringLiteral(" AND ") : n == 1 ? QStringLiteral(" Where ") : QStringLiteral(" WHERE ");
        c += claves.at(n) + QStringLiteral(" = ") + valores.at(n);
    }
    return c;
}

// The master rows the rows of an insert or update refer to, each once, that
// the main database holds (a code without its row has nothing to send).
QList<Pedido> referidas(const Pedido& p)
{
    QList<Pedido> lista;
    if ((p.operacion != 1 && p.operacion != 2) || !enLista(p.tabla, {"V_MA_ARTICULOS"}))
        return lista;
    QStringList columnas;
    for (const Referencia& r : kReferenciasArticulo)
        columnas << QString::fromLatin1(r.columna);
    // Read as the terminals are, through the data-access object (which
    // deals with a lost connection and reports a failed read; the closed
    // recordset's next use then fails this step).
    const auto leePrincipal = [](const QString& sql) {
        ado::Recordset rs;
        gDB().AbrirRecordset(sql, rs);
        return rs;
    };
    ado::Recordset fuente = leePrincipal(QStringLiteral("SELECT ") + columnas.join(QLatin1Char(','))
                                         + QStringLiteral(" FROM ") + p.tabla + p.condicion);
    QStringList vistas;
    for (; !fuente.Eof(); fuente.MoveNext()) {
        for (const Referencia& r : kReferenciasArticulo) {
            const QVariant codigo = fuente(QString::fromLatin1(r.columna)).Value();
            if (codigo.isNull())
                continue;
            Pedido ref;
            ref.tabla = QString::fromLatin1(r.tabla);
            ref.operacion = p.operacion;
            ref.referencia = &r;
            ref.codigo = TextoValor(codigo);
            ref.claves = ClavesTabla(ref.tabla).mid(0, 6);
            QStringList valores(6);
            valores[0] = Literal(TextoValor(codigo));
            ref.condicion = condicionClave(ref.claves, valores, QString());
            const QString sql = QStringLiteral("SELECT * FROM ") + ref.tabla + ref.condicion;
            if (vistas.contains(sql))
                continue;
            if (leePrincipal(sql).Eof())
                continue;
            vistas << sql;
            lista << ref;
        }
    }
    return lista;
}

// A failure of one destination: what was being done when it failed.
struct FalloDestino {
    vb::VbError error;
    QString sentencia;
    bool esInsert = false;
};

class CopiaDestino {
public:
    CopiaDestino(const Pedido& p, const Destino& destino, DB_Dll& db)
        : p_(p), banderas_(destino.banderas), destino_(destino), d_(db)
    {
    }

    // The master rows left different at the destination by the last copy.
    const QList<Diferencia>& diferencias() const { return diferencias_; }

    // Writes the destination in one transaction: the row and the master
    // rows it refers to, or nothing; throws FalloDestino.
    void ejecuta()
    {
        sentencia_.clear();
        esInsert_ = false;
        diferencias_.clear();
        bool enTransaccion = false;
        try {
            const QStringList columnas = columnasDe(p_.tabla);
            if (p_.operacion == 1 || p_.operacion == 2) {
                ado::Recordset existe = existente(p_);
                const bool hay = !existe.Eof();
                if ((!hay && permite(banderas_, 1)) || (hay && permite(banderas_, 2))) {
                    // The transaction's begin waits for another program's
                    // write: what failed then is no statement.
                    sentencia_.clear();
                    d_.gCnn.BeginTrans();
                    enTransaccion = true;
                    // A master row goes where the row refers to it: a
                    // destination whose table has no column for it files
                    // the row under none.
                    for (const Pedido& ref : p_.referidas)
                        if (columnas.contains(QLatin1String(ref.referencia->columna), Qt::CaseInsensitive))
                            copiaReferida(ref);
                    if (hay)
                        actualiza(p_, existe);
                    else
                        inserta(p_, columnas);
                }
                existe.Close();
            } else if (p_.operacion == 3 && permite(banderas_, 3)) {
                d_.gCnn.BeginTrans();
                enTransaccion = true;
                sentencia_ = QStringLiteral("DELETE ") + p_.tabla + p_.condicion;
                d_.gCnn.Execute(sentencia_);
            }
            if (enTransaccion) {
                sentencia_.clear();
                esInsert_ = false;
                d_.gCnn.CommitTrans();
            }
        } catch (const vb::VbError& e) {
            // Ended also when the session went with it (the connection then
            // forgets the lost transaction and can be opened again).
            if (enTransaccion) {
                try {
                    d_.gCnn.RollbackTrans();
                } catch (const vb::VbError&) {
                    // the server ends the transaction with the session
                }
            }
            throw FalloDestino{e, sentencia_, esInsert_};
        }
    }

private:
    // The destination's columns of a table, as the insert lists them (the
    // names as its catalogue holds them).
    QStringList columnasDe(const QString& tabla)
    {
        const QList<replicacion::Columna> columnas = replicacion::ColumnasDe(
            tabla, d_,
            {QStringLiteral("ID"), QStringLiteral("IMAGEN"), QStringLiteral("TRANSMISION"), QStringLiteral("RECEPCION"),
             QStringLiteral("OBSERVACIONES")});
        QStringList lista;
        for (const auto& c : columnas)
            lista << c.nombre;
        return lista;
    }

    // The existence test of a row at the destination.
    ado::Recordset existente(const Pedido& p)
    {
        sentencia_ = QStringLiteral("SELECT * FROM ") + (leeTablaBase(p.tabla) ? QStringLiteral("@admin_") : QString())
                     + p.tabla + p.condicion;
        return lee(d_, sentencia_);
    }

    // A master row the copied row refers to: inserted when the destination
    // lacks it (as part of the row's own insert or update); one it has is
    // updated where it differs only when the destination's own rules send it
    // that table and allow updates. A row kept as it is that names the code
    // otherwise is noted: the copied row is filed under it there.
    void copiaReferida(const Pedido& ref)
    {
        ado::Recordset existe = existente(ref);
        const QString lectura = sentencia_;
        if (existe.Eof())
            inserta(ref, columnasDe(ref.tabla));
        else if (permite(banderas_, 2) && destino_.recibe(ref.tabla))
            actualiza(ref, existe);
        else
            notaDiferencia(ref, existe, lectura);
        existe.Close();
    }

    void notaDiferencia(const Pedido& ref, const ado::Recordset& existe, const QString& lectura)
    {
        const int columna = existe.columnIndex(QStringLiteral("Descripcion"));
        if (columna < 0 || !ref.referencia)
            return;
        sentencia_ = QStringLiteral("SELECT * FROM  ") + ref.tabla + ref.condicion;
        ado::Recordset fuente = lee(gDB(), sentencia_);
        const QString alli = Trim(TextoValor(gUtiles().SinNulo(existe(columna).Value())));
        QString aqui;
        if (!fuente.Eof() && fuente.columnIndex(QStringLiteral("Descripcion")) >= 0)
            aqui = Trim(TextoValor(gUtiles().SinNulo(fuente(QStringLiteral("Descripcion")).Value())));
        fuente.Close();
        if (alli.compare(aqui, Qt::CaseInsensitive) == 0)
            return;
        const Referencia& r = *ref.referencia;
        diferencias_.append({lectura, QStringLiteral("En ") + destino_.nombre + QStringLiteral(" ")
                                          + QString::fromLatin1(r.nombre) + QStringLiteral(" ") + Trim(ref.codigo)
                                          + QStringLiteral(" se llama \"") + alli + QStringLiteral("\" y no \"") + aqui
                                          + QStringLiteral("\": allí el artículo ") + QString::fromLatin1(r.queda)
                                          + QStringLiteral(".")});
    }

    // The destination's columns are named as its catalogue holds them, each
    // between brackets: a blank, a quote or a bracket in a name is part of it.
    void inserta(const Pedido& p, const QStringList& listaColumnas)
    {
        QStringList nombres;
        for (const QString& c : listaColumnas)
            nombres << NombreSql(c);
        const QString columnas = nombres.join(QLatin1Char(','));
        sentencia_ = QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM ") + NombreSql(gDB().gDBName)
                     + QStringLiteral(".DBO.") + p.tabla + p.condicion;
        ado::Recordset fuente = lee(gDB(), sentencia_);
        QStringList filas;
        while (!fuente.Eof()) {
            vb::DoEvents();
            QStringList valores;
            for (int i = 0; i < fuente.fields().Count(); ++i)
                valores << valorInsert(fuente(i));
            filas << valores.join(QLatin1Char(','));
            fuente.MoveNext();
        }
        fuente.Close();
        // A missing source row still runs the statement, which fails and is reported.
        if (filas.isEmpty())
            filas << QString();
        esInsert_ = true;
        for (const QString& valores : filas) {
            sentencia_ = QStringLiteral("INSERT INTO ") + p.tabla + QStringLiteral("(") + columnas
                         + QStringLiteral(") ") + QStringLiteral(" VALUES (") + valores + QStringLiteral(")");
            d_.gCnn.Execute(sentencia_);
        }
        esInsert_ = false;
    }

    void actualiza(const Pedido& p, ado::Recordset& existe)
    {
        sentencia_ = QStringLiteral("SELECT * FROM  ") + p.tabla + p.condicion;
        ado::Recordset fuente = lee(gDB(), sentencia_);
        QString lista;
        if (!fuente.Eof()) {
            for (int i = 0; i < existe.fields().Count(); ++i) {
                const ado::Field dest = existe(i);
                const QString nombre = dest.Name();
                if (enLista(nombre, {"ID", "IMAGE", "OBSERVACIONES", "DescripcionAdicional"}))
                    continue;
                const ado::Field src = fuente(nombre);
                if (mismoValor(dest.Value(), src.Value()))
                    continue;
                lista += NombreSql(nombre) + QStringLiteral("=") + valorUpdate(src) + QStringLiteral("  , ");
            }
        }
        fuente.Close();
        if (lista.isEmpty())
            return;
        lista = Trim(lista);
        lista.chop(1);
        sentencia_ = QStringLiteral("UPDATE ") + p.tabla + QStringLiteral(" SET ") + lista + p.condicion;
        d_.gCnn.Execute(sentencia_);
    }

    const Pedido& p_;
    QString banderas_;
    const Destino& destino_;
    DB_Dll& d_;
    QList<Diferencia> diferencias_;
    // The statement being run, and whether it is an insert, when a failure comes.
    QString sentencia_;
    bool esInsert_ = false;
};

QString procesoDe(const QString& servidor) { return vb::App::EXEName() + QStringLiteral("/") + servidor; }

// Records and shows the failure of one destination (server, database).
void informaFallo(const FalloDestino& f, const QString& servidor, const QString& base)
{
    const vb::ErrInfo& e = f.error.info();
    RegistraErrorAux(f.sentencia, procesoDe(servidor), e.NativeError, e.Description);
    gCartel().CartelCerrar();
    if (f.esInsert)
        prompt::MsgBox(QStringLiteral("Error en base de datos ") + vb::textoAMostrar(e.Description), prompt::vbInformation,
                       QStringLiteral("Atencion"));
    else
        prompt::MsgBox(vb::textoAMostrar(e.Description) + QStringLiteral("\r\nNo se pudo actualizar la base de datos ")
                           + vb::textoAMostrar(base) + QStringLiteral(" Server: ") + vb::textoAMostrar(servidor),
                       prompt::vbCritical, QStringLiteral("Atención"));
}

// Records a destination the row did not reach because its connection did not
// open (its database missing, say), with what the opening met; `porque` when
// it met nothing the connection kept.
void registraSinConexion(const DB_Dll& db, const QString& servidor, const QString& porque)
{
    const ado::Errors& errores = db.gCnn.errors();
    const bool hay = errores.Count() > 0;
    RegistraErrorAux(QString(), procesoDe(servidor), hay ? errores.Item(0).NativeError : 0,
                     hay ? errores.Item(0).Description : porque);
}

// C: copy to one destination. The master rows it keeps different are
// recorded in AUX_ERR and added to `diferencias` (their texts).
void copia(const Pedido& p, const Destino& d, QString servidor, QString base, QString usuario,
           QStringList& diferencias)
{
    ConexionGrupo(servidor, base, usuario);
    DB_Dll& destino = gDBDestino();
    // A destination that did not open has been shown by the data layer; it
    // missed the row, as one that refused it.
    if (!destino.gOpenFlag) {
        registraSinConexion(destino, destino.gServidor,
                            QStringLiteral("No se pudo conectar a ") + d.nombre);
        return;
    }
    ObservadorReplicacion& obs = gObservadorReplicacion();
    if (obs.destinoAbierto)
        obs.destinoAbierto(servidor, destino);
    try {
        CopiaDestino trabajo(p, d, destino);
        trabajo.ejecuta();
        for (const Diferencia& dif : trabajo.diferencias()) {
            RegistraErrorAux(dif.sentencia, procesoDe(destino.gServidor), 0, dif.texto);
            diferencias << dif.texto;
        }
    } catch (const FalloDestino& f) {
        informaFallo(f, destino.gServidor, destino.gDBName);
    }
    if (obs.destinoTerminado)
        obs.destinoTerminado(servidor, destino);
}

bool bandera(const ado::Recordset& rs, const char* nombre)
{
    const QVariant v = rs(QString::fromLatin1(nombre)).Value();
    return !v.isNull() && v.toBool();
}

QString texto(const ado::Recordset& rs, const char* nombre)
{
    return gUtiles().SinNuloTexto(rs(QString::fromLatin1(nombre)).Value());
}

// A.3: one row of V_TA_TPV.
void terminal(const Pedido& p, Grupo grupo, const ado::Recordset& rs, QStringList& diferencias)
{
    if (const char* b = banderaDe(grupo); b && bandera(rs, b))
        return;
    // The groups this terminal leaves out.
    QList<Grupo> fuera;
    for (const Grupo g : {Grupo::Articulos, Grupo::Precios, Grupo::Cuentas, Grupo::Tablas})
        if (bandera(rs, banderaDe(g)))
            fuera << g;
    const QString descripcion = texto(rs, "Descripcion");
    const QString server = texto(rs, "Server");
    const QString dbname = texto(rs, "Dbname");
    const QString aviso = QStringLiteral("No se pudo conectar al Punto de ventas ") + descripcion;
    // A terminal without a server or database would land on the group server.
    // Either way the row missed the terminal, as one that refused it: it is
    // recorded, and told once.
    if (Trim(server).isEmpty() || Trim(dbname).isEmpty()) {
        RegistraErrorAux(QString(), procesoDe(Trim(server)), 0, aviso);
        prompt::MsgBox(aviso, prompt::vbInformation, QStringLiteral("Aviso al operador"));
        return;
    }
    if (!ConexionBaseRemota(server, dbname, dbname, dbname, texto(rs, "codigo"), QString())) {
        // Its data held by another program: told as the lock it is; its
        // database without the table copied: told as the copy meets it.
        if (auto fallo = BloqueoAlAbrir(gDBRemota()); fallo || (fallo = TablaFaltanteAlAbrir(gDBRemota()))) {
            informaFallo(FalloDestino{*fallo, QString(), false}, HostDeServidor(Trim(server)), dbname);
        } else {
            registraSinConexion(gDBRemota(), HostDeServidor(Trim(server)), aviso);
            prompt::MsgBox(aviso, prompt::vbInformation, QStringLiteral("Aviso al operador"));
        }
        return;
    }
    DB_Dll& remota = gDBRemota();
    try {
        remota.gCnn.Close();
    } catch (const vb::VbError&) {
    }
    remota.gOpenFlag = false;
    const Destino d{QStringLiteral("111"),
                    [fuera](const QString& tabla) {
                        const Grupo g = grupoDe(tabla);
                        return g != Grupo::Ninguno && !fuera.contains(g);
                    },
                    QStringLiteral("el Punto de ventas ") + Trim(descripcion)};
    copia(p, d, HostDeServidor(Trim(server)), dbname, texto(rs, "Usuario"), diferencias);
}

ado::Recordset& gRsTPV()
{
    static ado::Recordset rs;
    return rs;
}

} // namespace

namespace replicacion {

QStringList TablasQueSeCopian()
{
    QStringList r;
    const auto agrega = [&r](const char* t) {
        if (!r.contains(QLatin1String(t), Qt::CaseInsensitive))
            r << QString::fromLatin1(t);
    };
    for (const TablasDelGrupo& g : kGrupos)
        for (const char* t : g.tablas)
            agrega(t);
    for (const Referencia& ref : kReferenciasArticulo)
        agrega(ref.tabla);
    for (const char* t : kSiempreAlGrupo)
        agrega(t);
    return r;
}

} // namespace replicacion

ObservadorReplicacion& gObservadorReplicacion()
{
    static ObservadorReplicacion o;
    return o;
}

bool ReplicaEnGrupo(const QString& Tabla)
{
    const QString tabla = textosql::Reemplaza(Tabla, QStringLiteral("@ADMIN_"), QString());
    QString listaTablas;
    const QString deshabilitado = Cfg(QStringLiteral("GRP_Deshabilitado"));
    Cfg(QStringLiteral("GRP_Tablas"), &listaTablas);
    if (deshabilitado != QLatin1String("0"))
        return false;
    bool respuesta = false;
    QString l = Trim(listaTablas);
    if (!l.isEmpty()) {
        if (!l.startsWith(QLatin1Char('|')))
            l += QLatin1Char('|');
        respuesta = Contiene(l, QLatin1Char('|') + tabla + QLatin1Char('|'))
                    || Contiene(tabla, QStringLiteral("V_MV_STATUS")) || Contiene(tabla, QStringLiteral("V_MV_CPTE"));
    }
    if (enNombres(tabla, kSiempreAlGrupo))
        respuesta = true;
    if (enLista(tabla, {"MA_CUENTAS", "MA_CUENTASADIC"})) {
        const QString checks = Trim(Cfg(QStringLiteral("GRP_CHECKS")));
        if (!checks.isEmpty()) {
            const int pos = gGlobal().gParametroAdicional == QLatin1String("1") ? 1 : 3;
            if (checks.size() >= pos && checks.at(pos - 1) == QLatin1Char('0'))
                respuesta = false;
        }
    }
    return respuesta;
}

void ActualizaGEmpresas(QString& TablaMaestra, long Operacion, const QString& ValorClave1, const QString& ValorClave2,
                        const QString& ValorClave3, const QString& ValorClave4, const QString& ValorClave5,
                        const QString& ValorClave6, const QString& CondicionExtra, const QString&, bool)
{
    TablaMaestra = textosql::Reemplaza(TablaMaestra, QStringLiteral("@ADMIN_"), QString());
    Pedido p;
    p.tabla = TablaMaestra;
    p.operacion = Operacion;
    p.claves = ClavesTabla(p.tabla).mid(0, 6);
    const QStringList valores = {ValorClave1, ValorClave2, ValorClave3, ValorClave4, ValorClave5, ValorClave6};
    p.condicion = condicionClave(p.claves, valores, CondicionExtra);

    if (Operacion >= 1 && Operacion <= 3) {
        bool sinClave = p.condicion.isEmpty();
        for (int n = 0; n < 6; ++n)
            sinClave = sinClave || (!valores.at(n).isEmpty() && p.claves.at(n).isEmpty());
        if (sinClave) {
            prompt::MsgBox(QStringLiteral("No se replicó la tabla ") + p.tabla
                               + QStringLiteral(": falta la clave de la fila a copiar."),
                           prompt::vbExclamation, QStringLiteral("Atención"));
            return;
        }
    }

    const Grupo grupo = grupoDe(p.tabla);
    // The master rows left different at some destination, told once at the end.
    QStringList diferencias;
    const auto avisaDiferencias = [&] {
        if (!diferencias.isEmpty())
            prompt::MsgBox(diferencias.join(QStringLiteral("\r\n")), prompt::vbExclamation, QStringLiteral("Atención"));
    };
    // A point of sale without the table is one the copy does not reach.
    const TablaDeLaCopia enCopia(p.tabla);
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("ActualizaGEmpresas")));
    run([&] { p.referidas = referidas(p); });
    if (!run.active())
        return;
    ado::Recordset& rs = gRsTPV();
    run([&] {
        gDB().AbrirRecordset(
            QStringLiteral("SELECT * FROM V_TA_TPV  with(nolock)  WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO "), rs);
    });
    while (run.active() && grupo != Grupo::Ninguno && rs.State() == ado::adStateOpen && !rs.Eof()) {
        run([&] { terminal(p, grupo, rs, diferencias); });
        run([&] { rs.MoveNext(); });
    }
    if (!run.active()) {
        avisaDiferencias();
        return;
    }
    run([&] {
        if (!ReplicaEnGrupo(p.tabla))
            return;
        const QString base = Cfg(QStringLiteral("GRP_Base"));
        const Destino d{Cfg(QStringLiteral("GRP_Tipos")), [](const QString& tabla) { return ReplicaEnGrupo(tabla); },
                        QStringLiteral("la base de datos del grupo ") + Trim(base)};
        copia(p, d, Cfg(QStringLiteral("GRP_Server")), base, Cfg(QStringLiteral("GRP_User")), diferencias);
    });
    avisaDiferencias();
}

void ActualizaGEmpresas(const QString& TablaMaestra, long Operacion, const QString& ValorClave1,
                        const QString& ValorClave2, const QString& ValorClave3, const QString& ValorClave4,
                        const QString& ValorClave5, const QString& ValorClave6, const QString& CondicionExtra)
{
    QString tabla = TablaMaestra;
    ActualizaGEmpresas(tabla, Operacion, ValorClave1, ValorClave2, ValorClave3, ValorClave4, ValorClave5, ValorClave6,
                       CondicionExtra);
}
