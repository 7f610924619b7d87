#include "data/ScriptTransaccional.h"

#include <optional>

#include "data/Auditoria.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/ado/AdoErrors.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"

using textosql::Contiene;
using textosql::Trim;

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// The runtime's error for an array that holds no entry (never dimensioned
// or released).
[[noreturn]] void SubindiceFuera()
{
    throw vb::VbError(9, QStringLiteral("El subíndice está fuera del intervalo"));
}

// The lists are walked with 16-bit counters.
void ControlaCantidad(qsizetype entradas)
{
    if (entradas - 1 > 32767)
        throw vb::err::overflow();
}

template <class Lista>
void Dimensionada(const Lista& l)
{
    if (l.isEmpty())
        SubindiceFuera();
    ControlaCantidad(l.size());
}

// The pairs' fields (or values) joined by commas, in one string sized once:
// an item line of a printed voucher has some thirty of them.
QString Junta(const QVector<CampoValor>& pares, QString CampoValor::*miembro)
{
    qsizetype largo = 0;
    for (const CampoValor& p : pares)
        largo += (p.*miembro).size() + 1;
    QString r;
    r.reserve(largo);
    for (qsizetype i = 0; i < pares.size(); ++i) {
        if (i > 0)
            r += QLatin1Char(',');
        r += pares[i].*miembro;
    }
    return r;
}

QString Campos(const QVector<CampoValor>& pares)
{
    return Junta(pares, &CampoValor::Campo);
}

QString Valores(const QVector<CampoValor>& pares)
{
    return Junta(pares, &CampoValor::Valor);
}

// Runs a step whose failures are passed over (the end of the program is
// never swallowed: only VbError is caught).
template <class F>
void Ignorando(F&& paso)
{
    try {
        paso();
    } catch (const vb::VbError&) {
    }
}

} // namespace

QVector<CampoValor>& gCamposValores()
{
    static QVector<CampoValor> pares;
    return pares;
}

QStringList& gSentenciasSql()
{
    static QStringList sentencias;
    return sentencias;
}

void AgregaCampoValor(const QString& Campo, const QString& Valor, const QString& Tipo, bool NuevaSentencia)
{
    QVector<CampoValor>& pares = gCamposValores();
    if (NuevaSentencia) {
        pares = QVector<CampoValor>(1);
    } else {
        Dimensionada(pares);
        pares.append(CampoValor{});
    }
    CampoValor& ultimo = pares.last();
    ultimo.Campo = Campo;
    if (Valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        ultimo.Valor = QStringLiteral("Null");
    else
        ultimo.Valor = gDB().SQLValue(Valor, Tipo).toString();
}

void ArmaSentenciaSql(QVector<CampoValor>& Pares, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      const QString& Condicion, bool ConservarPares)
{
    QString copia = Condicion;
    ArmaSentenciaSql(Pares, Sentencias, Tabla, EsUpdate, copia, ConservarPares);
}

void ArmaSentenciaSql(QVector<CampoValor>& Pares, QStringList& Sentencias, const QString& Tabla, bool EsUpdate,
                      QString& Condicion, bool ConservarPares)
{
    Dimensionada(Pares);
    QString sentencia;
    if (!EsUpdate) {
        sentencia = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" ") + QStringLiteral("(") + Campos(Pares)
                    + QStringLiteral(")") + QStringLiteral(" VALUES (") + Valores(Pares) + QStringLiteral(")");
    } else {
        if (!Contiene(Condicion, QStringLiteral("WHERE")))
            Condicion = QStringLiteral(" WHERE ") + Condicion;
        QStringList asignaciones;
        for (const CampoValor& p : Pares)
            asignaciones << p.Campo + QStringLiteral(" = ") + p.Valor;
        sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + asignaciones.join(QLatin1Char(','))
                    + QStringLiteral(" ") + Condicion;
    }
    Dimensionada(Sentencias);
    Sentencias.append(sentencia);
    if (!ConservarPares)
        Pares = QVector<CampoValor>(1);
}

void ArmaValoresInsert(QString& Texto, QVector<CampoValor>& Pares, bool VaciarPares)
{
    Dimensionada(Pares);
    const QString campos = Campos(Pares);
    const QString valores = Valores(Pares);
    QString t;
    t.reserve(Texto.size() + campos.size() + valores.size() + 12);
    t += Texto;
    t += QLatin1Char('(');
    t += campos;
    t += QLatin1String(") VALUES (");
    t += valores;
    t += QLatin1Char(')');
    Texto = t;
    if (VaciarPares)
        Pares.clear();
}

void GActualizarDatoScript(const QStringList& Sentencias, bool& HuboError, long& NroError, bool IgnorarDuplicado,
                           bool IgnorarRestriccion, QString& SqlEnviado, QString& DescripcionError, bool MostrarMensaje)
{
    DB_Dll& db = gDB();
    QString unidas;
    QString texto;          // the script as EjecutaConsultaSQL left it: what AUX_ERR records
    QString mensaje;
    long numero = 0;
    bool confirmada = false;
    // A transaction of the caller's around the script (the article save's):
    // its end, and the session's when it is lost, are the caller's.
    const bool dentroDeOtra = db.gCnn.engine() && db.gCnn.engine()->inTransaction();

    // Ends the transaction of a failed script: rolled back, recorded, shown.
    const auto deshace = [&](bool muestra, bool registra = true) {
        Ignorando([&] { db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); });
        // A rollback that did not go through (the session lost, or refusing)
        // must not leave the script's transaction open or lost on the
        // session (everything written later would go with it, or run in
        // autocommit): the session is closed, which rolls it back, and
        // opened again.
        if (db.gCnn.errors().Count() > 0) {
            db.gCnn.errors().Clear();
            if (!dentroDeOtra)
                db.ReintentaConectar();
        }
        if (registra)
            RegistraErrorAux(texto, vb::App::EXEName(), numero, mensaje);
        if (muestra && !Trim(mensaje).isEmpty() && MostrarMensaje)
            prompt::MsgBox(mensaje, prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador!"));
    };

    vb::StepRunner run(ReportaErrorEn(QStringLiteral("GActualizarDatoScript")));
    run([&] { HuboError = false; });
    run([&] {
        ControlaCantidad(Sentencias.size());
        for (const QString& s : Sentencias)
            if (!Trim(s).isEmpty())
                unidas += CR + s;
        if (unidas.isEmpty())
            return vb::Step::Exit;
        return vb::Step::Next;
    });
    if (!run.active())
        return;
    // Sent again from the start when the user retries a commit that did not go through.
    for (bool otraVez = true; otraVez && run.active();) {
        otraVez = false;
        run([&] {
            texto = QStringLiteral("BEGIN TRANSACTION ") + CR + CR + unidas + CR;
            SqlEnviado = texto;
            Ignorando([&] { db.EjecutaConsultaSQL(texto); });
        });
        run([&] {
            ado::Errors& errores = gDB().gCnn.errors();
            if (errores.Count() == 0)
                return;
            numero = errores.Item(0).NativeError;
            HuboError = true;
            mensaje.clear();
            const auto linea = [&](const ado::Error& e) {
                mensaje += QString::number(e.NativeError) + QStringLiteral(" : ") + vb::textoAMostrar(e.Description) + CRLF;
                DescripcionError = mensaje;
            };
            if (errores.Count() == 1)
                linea(errores.Item(0));
            else
                for (int i = 0; i <= errores.Count() - 2; ++i)
                    linea(errores.Item(i));
            if (IgnorarDuplicado && numero == 2627) {
                DescripcionError = vb::textoAMostrar(errores.Item(0).Description);
                mensaje.clear();
            }
            if (IgnorarRestriccion && numero == 547) {
                DescripcionError = vb::textoAMostrar(errores.Item(0).Description);
                mensaje.clear();
            }
            errores.Clear();
        });
        if (HuboError) {
            run([&] { deshace(true); });
            break;
        }
        // The commit is checked: a commit the database refused (another
        // program reading the shop past the wait, a connection lost on the
        // way) is a failure, not a saved script. No box waits while the
        // transaction holds the shop: it is rolled back first, then the
        // failure is shown; Retry sends the script again (not inside a
        // caller's transaction, which went with the rollback).
        std::optional<vb::VbError> falla;
        try {
            if (db.gCnn.State() != ado::adStateOpen)
                throw vb::VbError(ado::objectClosed());
            db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"));
            ado::Errors& errores = gDB().gCnn.errors();
            if (errores.Count() > 0) {
                const ado::Error e = errores.Item(0);
                errores.Clear();
                throw vb::VbError(vb::ErrInfo{e.Number, e.Description, e.Source, e.SQLState, e.NativeError});
            }
            confirmada = true;
        } catch (const vb::VbError& e) {
            falla = e;
        }
        if (confirmada)
            break;
        const vb::ErrInfo e = falla->info();
        numero = e.NativeError;
        mensaje = QString::number(e.NativeError) + QStringLiteral(" : ") + vb::textoAMostrar(e.Description) + CRLF;
        Ignorando([&] { deshace(false, false); });
        if (ReportaError(*falla, QStringLiteral("GActualizarDatoScript")) == vb::StepRetry && !dentroDeOtra) {
            otraVez = true;
            continue;
        }
        // Left (or passed over) after its report: the script is not saved.
        HuboError = true;
        DescripcionError = mensaje;
        Ignorando([&] { RegistraErrorAux(texto, vb::App::EXEName(), numero, mensaje); });
    }
    NroError = numero;
}
