#include "articles/TransaccionArticulo.h"

#include <utility>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/ado/Engine.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"
#include "startup/config/ModGlobal.h"

using textosql::ComillasSql;
using textosql::Trim;

namespace articulos {

namespace {

TransaccionArticulo*& abiertaAhora()
{
    static TransaccionArticulo* t = nullptr;
    return t;
}

bool esOracle() { return gDB().gCnn.ConnectionString().contains(QLatin1String("ORACLE"), Qt::CaseInsensitive); }

// ExisteEnTabla's text search: the first row whose trimmed column equals the trimmed text.
QString busqueda(const QString& tabla, const QString& valor, const QString& campo)
{
    return QStringLiteral("SELECT TOP 1  * FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + campo
           + QStringLiteral(")) ='") + ComillasSql(Trim(valor)) + QStringLiteral("'");
}

} // namespace

// Keeps the message boxes shown while the save holds the shop and answers
// each as a user who gives up would; the save shows them once it let go.
class TransaccionArticulo::Retencion : public prompt::HandlerEncima {
public:
    explicit Retencion(QList<CajaRetenida>& cajas) : cajas_(cajas) {}
    int msgBox(const QString& text, int style, const QString& title) override
    {
        cajas_.append({text, style, title});
        return prompt::RespuestaQueAbandona(style);
    }
    QString inputBox(const QString& text, const QString& title, const QString&, bool* ok) override
    {
        cajas_.append({text, prompt::vbOKOnly, title});
        if (ok)
            *ok = false;
        return QString();
    }

private:
    QList<CajaRetenida>& cajas_;
};

void MuestraRetenidas(QList<CajaRetenida>& retenidas)
{
    const QList<CajaRetenida> cajas = std::exchange(retenidas, {});
    for (const CajaRetenida& c : cajas)
        prompt::MsgBox(c.texto, (c.estilo & 0x70) + prompt::vbOKOnly, c.titulo);
}

TransaccionArticulo::TransaccionArticulo(QList<CajaRetenida>& retenidas) : retenidas_(&retenidas)
{
    ado::Connection& c = gDB().gCnn;
    c.errors().Clear();
    abierta_ = true;
    try {
        c.BeginTrans();
    } catch (const vb::VbError&) {
        deshace();   // a session lost on the way is opened again
        throw;
    }
    retencion_ = new Retencion(retenidas);
    anterior_ = abiertaAhora();
    abiertaAhora() = this;
}

TransaccionArticulo::TransaccionArticulo(SoloLectura) : escritura_(false)
{
    abierta_ = true;
    anterior_ = abiertaAhora();
    abiertaAhora() = this;
}

TransaccionArticulo::~TransaccionArticulo()
{
    deshace();
    suelta();
    if (abiertaAhora() == this)
        abiertaAhora() = anterior_;
}

void TransaccionArticulo::suelta()
{
    delete retencion_;
    retencion_ = nullptr;
}

TransaccionArticulo* TransaccionArticulo::actual() { return abiertaAhora(); }

void TransaccionArticulo::verifica() const
{
    const ado::Connection& c = gDB().gCnn;
    if (abierta_ && c.State() == ado::adStateOpen && (!escritura_ || (c.engine() && c.engine()->inTransaction())))
        return;
    throw vb::VbError(vb::ErrInfo{3709,
                                  QStringLiteral("Se perdió la conexión con la base de datos durante la grabación: "
                                                 "no se grabó nada."),
                                  QString(), QString(), 0});
}

ado::Recordset TransaccionArticulo::lee(const QString& sql, bool edicion, bool sinonimos)
{
    verifica();
    DB_Dll& db = gDB();
    QString sentencia = sinonimos ? db.SS_TSinonimos(sql) : sql;
    if (esOracle())
        sentencia = db.ORACLE_Dicc(sentencia);
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    db.gCnn.errors().Clear();
    rs.Open(sentencia, db.gCnn, edicion ? ado::adOpenDynamic : ado::adOpenForwardOnly,
            edicion ? ado::adLockOptimistic : ado::adLockReadOnly, -1);
    return rs;
}

long TransaccionArticulo::ejecuta(const QString& sql)
{
    Q_ASSERT(escritura_);
    verifica();
    DB_Dll& db = gDB();
    db.gCnn.errors().Clear();
    long filas = 0;
    if (esOracle()) {
        // The suite's T-SQL reaches Oracle through the data-access object's own road.
        db.EjecutaConsultaSQL(sql, &filas);
        const ado::Errors& e = db.gCnn.errors();
        if (e.Count() > 0) {
            const ado::Error& p = e.Item(0);
            throw vb::VbError(vb::ErrInfo{p.Number, p.Description, p.Source, p.SQLState, p.NativeError});
        }
    } else {
        db.gCnn.Execute(sql, &filas);
    }
    verifica();
    return filas;
}

void TransaccionArticulo::graba(ado::Recordset& rs)
{
    Q_ASSERT(escritura_);
    verifica();
    gDB().gCnn.errors().Clear();
    rs.Update();
}

QString TransaccionArticulo::cfg(const QString& clave)
{
    QString tabla = gGlobal().gTablaConfiguracion;
    if (Trim(tabla).isEmpty())
        tabla = QStringLiteral("TA_CONFIGURACION");
    ado::Recordset rs = lee(QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla
                            + QStringLiteral(" with(nolock)  WHERE CLAVE = '") + ComillasSql(Trim(clave))
                            + QStringLiteral("'"));
    if (rs.Bof())
        return QStringLiteral(" ");
    return gUtiles().SinNuloTexto(rs(QStringLiteral("Valor")).Value());
}

bool TransaccionArticulo::existe(const QString& tabla, const QString& valor, const QString& campo, ado::Recordset* rs)
{
    ado::Recordset fila = lee(busqueda(tabla, valor, campo));
    const bool hay = !fila.Bof();
    if (rs)
        *rs = fila;
    return hay;
}

QString TransaccionArticulo::datos(const QString& tabla, const QString& valor, const QString& devuelto,
                                   const QString& campo)
{
    ado::Recordset fila = lee(busqueda(tabla, valor, campo) + QStringLiteral(" "));
    return fila.Bof() ? QString() : gUtiles().SinNuloTexto(fila(devuelto).Value());
}

namespace {

// Passes every prompt on to the handler installed before it, and counts the
// message boxes.
class CuentaMensajes : public prompt::HandlerEncima {
public:
    int msgBox(const QString& text, int style, const QString& title) override
    {
        ++mensajes;
        return HandlerEncima::msgBox(text, style, title);
    }
    int mensajes = 0;
};

} // namespace

void TransaccionArticulo::ajeno(const std::function<void()>& rutina)
{
    verifica();
    gDB().gCnn.errors().Clear();
    int mensajes = 0;
    {
        CuentaMensajes cuenta;
        rutina();
        mensajes = cuenta.mensajes;
    }
    // A session the routine reopened without a word ends the save with its
    // own report; a failure it showed ends it without another.
    verifica();
    if (mensajes > 0 || gDB().gCnn.errors().Count() > 0)
        throw FallaInformada{};
}

void TransaccionArticulo::confirma()
{
    verifica();
    // A routine showed a failure meanwhile (kept until now): not a save.
    if (retenidas_ && !retenidas_->isEmpty())
        throw FallaInformada{};
    gDB().gCnn.CommitTrans();
    abierta_ = false;
    suelta();
}

void TransaccionArticulo::deshace()
{
    if (!abierta_)
        return;
    abierta_ = false;
    suelta();
    DB_Dll& db = gDB();
    ado::Connection& c = db.gCnn;
    // The errors of the failure stay on the connection for its report.
    QList<ado::Error> previos;
    for (int i = 0; i < c.errors().Count(); ++i)
        previos.append(c.errors().Item(i));
    // Reads only: nothing to roll back, but a session lost on the way is
    // opened again all the same.
    bool hecho = !escritura_ || c.State() != ado::adStateOpen || !c.engine() || !c.engine()->inTransaction();
    if (!hecho) {
        try {
            c.RollbackTrans();
            hecho = true;
        } catch (const vb::VbError&) {
        }
    }
    c.errors().Clear();
    // A rollback that did not go through: closing the session rolls it back.
    // A session lost on the way is opened again for what follows.
    if (!hecho || c.State() != ado::adStateOpen)
        db.ReintentaConectar();
    c.errors().Clear();
    for (const ado::Error& e : previos)
        c.errors().Append(e);
}

ado::Recordset LeeEnGrabacion(const QString& sql)
{
    if (TransaccionArticulo* t = TransaccionArticulo::actual())
        return t->lee(sql);
    ado::Recordset rs;
    // A read that did not open has been shown by the data-access object.
    if (!gDB().AbrirRecordset(sql, rs))
        throw LecturaInformada(gDB());
    return rs;
}

} // namespace articulos
