/*
 * Writes audit rows and error rows to the shared database and reads yes/no texts. Both writers cut
 * their work into steps run by a StepRunner whose handler answers ignore, so a failed step is
 * skipped and the following ones still run. The audit writer fills the shared gCamposValores list
 * and has ArmaValoresInsert turn it into an INSERT; the error writer adds a record through an
 * updatable recordset. User and server date come from functions held in gEntornoDatos, which may
 * be unset.
 */
#include "data/Auditoria.h"

#include "data/DB_Dll.h"
#include "data/ScriptTransaccional.h"
#include "data/FechaSql.h"
#include "data/TextoSql.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"

using textosql::Trim;

namespace {

// The writers of this file go on with the next step after a failure and
// show nothing (the end of the program still passes through).
int SiguePaso(const vb::VbError&)
{
    return vb::StepIgnore;
}

// Calling an empty std::function throws std::bad_function_call, so a function the program has not
// set reads as empty text.
QString TextoEntorno(const std::function<QString()>& f)
{
    return f ? f() : QString();
}

// A quoted text literal; apostrophes inside are doubled so that a detail or
// an account typed by the user cannot end the literal.
QString Comillas(const QString& v)
{
    return gDB().SQLValue(v, QStringLiteral("'")).toString();
}

// The local clock stands in when no server date function is set or the date it gives is not valid,
// so the audit row still gets a date.
QDateTime FechaServidor()
{
    const auto& f = gEntornoDatos().fechaServidor;
    QDateTime d = f ? f() : QDateTime();
    return d.isValid() ? d : QDateTime::currentDateTime();
}

} // namespace

QString& gProcesoLote()
{
    static QString p;
    return p;
}

void RegistraAccionCpte(const QString& TC, const QString& IdComprobante, const QString& IdComplemento, bool EsAlta,
                        bool EsModificacion, bool EsBaja, const QString& Detalle, const QString& Cuenta, bool EsError)
{
    // copia is not const, so the call below picks the overload taking QString&; passing
    // IdComplemento itself would call this same function again.
    QString copia = IdComplemento;
    RegistraAccionCpte(TC, IdComprobante, copia, EsAlta, EsModificacion, EsBaja, Detalle, Cuenta, EsError);
}

void RegistraAccionCpte(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                        bool EsModificacion, bool EsBaja, const QString& Detalle, const QString& Cuenta, bool EsError)
{
    Q_UNUSED(EsBaja);   // "B" is the code whenever no other flag is set
    ClsUtiles utiles;
    QString sentencia;
    vb::StepRunner run(SiguePaso);
    // Has to come before the complement is tested as a number: the "0" put here goes into the
    // statement unquoted, while an empty text would fail the number test and be quoted.
    run([&] {
        if (IdComplemento.isEmpty())
            IdComplemento = QStringLiteral("0");
    });
    // The eleven places match the indexes 0 to 10 filled below. The list is shared, so it is made
    // anew here to drop what an earlier statement left in it.
    run([&] { gCamposValores() = QVector<CampoValor>(11); });
    run([&] {
        QVector<CampoValor>& p = gCamposValores();
        const QString accion = EsError ? QStringLiteral("ER")
                               : EsAlta ? QStringLiteral("A")
                               : EsModificacion ? QStringLiteral("M")
                                                : QStringLiteral("B");
        // The complement is a number and goes unquoted; anything else is
        // quoted, so it can only fail as a value, never change the statement.
        bool numero = false;
        // For example "12" goes in as 12, while "12A" becomes '12A'.
        Trim(IdComplemento).toDouble(&numero);
        const QString complemento = numero ? IdComplemento : Comillas(IdComplemento);
        const QString proceso = Trim(vb::App::EXEName()) + QStringLiteral(" ")
                                + TextoEntorno(gEntornoDatos().parametroAdicional);
        p[0] = {QStringLiteral("TC"), Comillas(utiles.FormatoCodigo(Trim(TC), 4))};
        p[1] = {QStringLiteral("IdComprobante"), Comillas(IdComprobante)};
        p[2] = {QStringLiteral("IdComplemento"), complemento};
        p[3] = {QStringLiteral("Tipo_accion"), Comillas(accion)};
        p[4] = {QStringLiteral("FECHAHORA"), Comillas(textosql::FechaHoraSql(FechaServidor()))};
        p[5] = {QStringLiteral("Usuario"), Comillas(TextoEntorno(gEntornoDatos().usuarioLogeado))};
        p[6] = {QStringLiteral("PC"), Comillas(ClsSistema().NombreMaquina())};
        p[7] = {QStringLiteral("SYSTEMUSER"), Comillas(Trim(utiles.AjustaAncho(Detalle, 255)))};
        p[8] = {QStringLiteral("Proceso"), Comillas(utiles.AjustaAncho(proceso, 255))};
        p[9] = {QStringLiteral("ProcesoLote"), Comillas(Trim(utiles.AjustaAncho(Trim(gProcesoLote()), 25)))};
        p[10] = {QStringLiteral("Cuenta"), Comillas(Trim(utiles.AjustaAncho(Trim(Cuenta), 15)))};
    });
    run([&] {
        sentencia = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
        ArmaValoresInsert(sentencia, gCamposValores(), true);
    });
    run([&] { gDB().EjecutaConsultaSQL(sentencia, nullptr, nullptr); });
}

void RegistraErrorAux(const QString& Sentencia, const QString& Proceso, long NroError, const QString& Descripcion)
{
    QString copia = Proceso;
    RegistraErrorAux(Sentencia, copia, NroError, Descripcion);
}

void RegistraErrorAux(const QString& Sentencia, QString& Proceso, long NroError, const QString& Descripcion)
{
    ClsUtiles utiles;
    ado::Recordset rs;
    vb::StepRunner run(SiguePaso);
    run([&] {
        if (Proceso.isEmpty())
            Proceso = vb::App::EXEName();
    });
    // The row asked for is not used; the query serves to open a recordset with the table's
    // columns, in a mode that lets AddNew and Update write to it.
    run([&] {
        gDB().AbrirRecordset(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), rs, nullptr,
                             ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    });
    run([&] { rs.AddNew(); });
    run([&] { rs(QStringLiteral("Proceso")).setValue(Proceso); });
    run([&] {
        // Seconds are dropped: 10:15:42 is stored as 10:15:00.
        const QDateTime ahora = QDateTime::currentDateTime();
        rs(QStringLiteral("Fecha")).setValue(QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute())));
    });
    run([&] { rs(QStringLiteral("Error")).setValue(qlonglong(NroError)); });
    // A log others read: no password of the statement or of the words.
    run([&] { rs(QStringLiteral("Descripcion")).setValue(utiles.AjustaAncho(vb::maskSecrets(Descripcion), 250)); });
    run([&] { rs(QStringLiteral("sql")).setValue(vb::maskSecrets(Sentencia)); });
    run([&] { rs(QStringLiteral("PC")).setValue(ClsSistema().NombreMaquina()); });
    run([&] { rs(QStringLiteral("Usuario")).setValue(TextoEntorno(gEntornoDatos().usuarioLogeado)); });
    run([&] { rs.Update(); });
    run([&] { gDB().CierraRecordset(rs); });
}

bool TextoABooleano(const QString& Texto, const QVariant& PorDefecto)
{
    QString copia = Texto;
    return TextoABooleano(copia, PorDefecto);
}

bool TextoABooleano(QString& Texto, const QVariant& PorDefecto)
{
    if (Texto.isEmpty())
        Texto = QStringLiteral("0");
    bool porDefecto = false;
    // An absent or null default counts as false. The default is read before the text, so one that
    // is neither a number nor a known word raises a type mismatch whatever Texto holds.
    if (PorDefecto.isValid() && !PorDefecto.isNull()) {
        if (PorDefecto.typeId() == QMetaType::Bool) {
            porDefecto = PorDefecto.toBool();
        } else {
            // Numbers and the texts the runtime reads as a yes/no.
            const QString t = Trim(textosql::TextoDe(PorDefecto)).toUpper();
            bool esNumero = false;
            const double d = t.toDouble(&esNumero);
            if (esNumero)
                porDefecto = d != 0;
            else if (t == QLatin1String("TRUE") || t == QLatin1String("VERDADERO"))
                porDefecto = true;
            else if (t == QLatin1String("FALSE") || t == QLatin1String("FALSO"))
                porDefecto = false;
            else
                throw vb::err::typeMismatch();
        }
    }
    // A text outside both lists follows the default: "quizas" gives true with a true default and
    // false with a false one. Spaces are not trimmed, so " NO" is in neither list.
    const QString t = Texto.toUpper();
    const auto es = [&](std::initializer_list<const char*> palabras) {
        for (const char* p : palabras)
            if (t == QLatin1String(p))
                return true;
        return false;
    };
    if (porDefecto)
        return !es({"FALSE", "FALSO", "0", "NO", "N"});
    return es({"TRUE", "VERDADERO", "-1", "1", "SI", "S"});
}

QString FmtFechaHoraCorta() { return QStringLiteral("dd/mm/yy hh:mm"); }
QString FmtFechaCorta() { return QStringLiteral("dd/mm/yy"); }
QString FmtHoraCorta() { return QStringLiteral("hh:mm"); }
