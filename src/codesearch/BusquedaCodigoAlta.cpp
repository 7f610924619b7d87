// Direct addition of simple codes: the tables that admit it, the task right
// that guards each one, and the addition itself (next free code, insertion,
// and for sales and purchase motives the rows of their input table).
//
// The addition runs in one transaction on the box's own connection, so two
// workstations adding to one table at the same moment cannot take the same
// code: the second one fails and is told, and nothing of a failed addition
// stays written.
#include "codesearch/BusquedaCodigo.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "data/FechaSql.h"
#include "platform/vb/Format.h"
#include "startup/config/ModGlobal.h"

namespace {

// Offers and carries out the adding of a new code from the search box, for the tables listed in
// kTablasAlta. BusquedaDisponible calls AltaDisponible once mTabla is settled, and that call
// leaves the code width, the right and the table it was granted for in mAnchoCodigo,
// mAltaPermitida and mTablaAlta. imgMas_Click relies on those three and on the column names the
// catalogue put in mCampoCodigo and mCampoDescripcion, so it has to come later. Inside one
// transaction it looks for a duplicate, works out the next code and inserts the row. After the
// commit the new code is searched like a typed one.
inline constexpr auto& comillas = textosql::ComillasSql;

// Chooses the INSERT that imgMas_Click builds in its switch. A new value needs a case of its own
// there, since without one insercion stays empty.
enum class Forma { Simple, CondicionPago, Mantenimiento };

struct TablaAlta {
    const char* tabla;
    const char* tarea;
    // Characters a code occupies, right-aligned with blanks on the left: with 4, code 12 is
    // written as two blanks and "12".
    short ancho;
    Forma forma;
};

// The tables that admit direct addition and the task right of each.
const TablaAlta kTablasAlta[] = {
    {"TA_ESTADOS", "D010301", 4, Forma::Simple},
    {"TA_CCOSTO", "D010301", 4, Forma::Simple},
    {"TA_CLASIFICACIONES", "D010301", 4, Forma::Simple},
    {"TA_TIPOVEHICULO", "D010301", 4, Forma::Simple},
    {"TA_MARCAVEHICULO", "D010301", 4, Forma::Simple},
    {"TA_PAISES", "D010301", 4, Forma::Simple},
    {"TA_TIPICOS", "D010301", 4, Forma::Simple},
    {"TA_TIPODOCUMENTO", "D010301", 4, Forma::Simple},
    {"V_TA_Bancos", "D010301", 4, Forma::Simple},
    {"V_Ta_Cajas", "D010301", 4, Forma::Simple},
    {"V_TA_Categoria", "D010301", 4, Forma::Simple},
    {"V_TA_Cpra_Vta", "D010301", 4, Forma::CondicionPago},
    {"V_TA_DEPOSITO", "D010301", 4, Forma::Simple},
    {"V_TA_DESTINO", "D010301", 4, Forma::Simple},
    {"V_TA_MotivoCpra", "D010301", 4, Forma::Simple},
    {"V_TA_MotivoStock", "D010301", 4, Forma::Simple},
    {"V_TA_MotivoVta", "D010301", 4, Forma::Simple},
    {"V_TA_Origen", "D010301", 4, Forma::Simple},
    {"V_TA_Rubros", "D010301", 4, Forma::Simple},
    {"V_TA_STATUS", "D010301", 4, Forma::Simple},
    {"V_TA_Tecnicos", "D010301", 4, Forma::Simple},
    {"V_TA_TIPOACEITES", "D010301", 4, Forma::Simple},
    {"V_TA_TipoArticulo", "D010301", 4, Forma::Simple},
    {"V_TA_Unidad", "D010301", 4, Forma::Simple},
    {"V_TA_UnidadNegocio", "D010301", 4, Forma::Simple},
    {"V_MA_MANTENIMIENTOS", "D010180", 25, Forma::Mantenimiento},
    {"V_TA_VENDEDORES", "D010160", 4, Forma::Simple},
};

// The result points into the constant table, so it stays valid and is not to be freed. It is null
// for a table that admits no direct addition.
const TablaAlta* buscaTablaAlta(const QString& tabla)
{
    for (const TablaAlta& t : kTablasAlta)
        if (tabla.compare(QLatin1String(t.tabla), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Each motive gets one input row for each of these eight values, blank-padded to four characters
// like the codes.
const char* const kCondicionesIva[8] = {"   1", "   2", "   3", "   4", "   5", "   6", "   7", "   8"};

// Columns of the input tables, in the order they are written.
const char* const kColumnasComunes[] = {"Repuestos",       "Servicios",     "Otros",          "V_DFI_CTAVTA",
                                        "V_DFI_IMPINT",    "V_DFI_PERCIB",  "V_DFI_PERCIVA",  "V_DFI_PERCGAN",
                                        "V_DFI_DESCUENTO", "C_CFI_CTACPRA", "C_CFI_IMPINT",   "C_CFI_PERCIB",
                                        "C_CFI_PERCIVA",   "C_CFI_PERCGAN", "C_CFI_DESCUENTO", "PG_DESCUENTO",
                                        "PG_RETGAN",       "PG_RETIB",      "PG_RETIVA",      "PG_ANTICIPOS",
                                        "CB_DESCUENTO",    "CB_RETGAN",     "CB_RETIB",       "CB_RETIVA",
                                        "CB_ANTICIPOS"};

// The code and CondIva must stay in the first two places: imgMas_Click fills them itself and
// copies the rest from position 2 on. Sales gives 2 + 25 + 4 = 31 columns, purchases 2 + 25 + 5 =
// 32.
QStringList columnasEntrada(bool ventas)
{
    QStringList c;
    c << (ventas ? QStringLiteral("IdMotivoVta") : QStringLiteral("IdMotivoCpra")) << QStringLiteral("CondIva");
    for (const char* n : kColumnasComunes)
        c << QString::fromLatin1(n);
    if (ventas)
        c << QStringLiteral("DFI_IVARI") << QStringLiteral("DFI_IVARNI") << QStringLiteral("COSTO_MERCADERIA")
          << QStringLiteral("V_DFI_IMPITC");
    else
        c << QStringLiteral("CFI_IVARI") << QStringLiteral("CFI_IVARNI") << QStringLiteral("C_CFI_IMPITC")
          << QStringLiteral("CFI_IVARI1") << QStringLiteral("CFI_IVARI2");
    return c;
}

} // namespace

bool BusquedaCodigo::AltaDisponible()
{
    // Both values are reset before anything can return or throw, so a table without an entry, a
    // missing right or a failed query leaves the addition refused, not allowed from the table
    // before.
    mAnchoCodigo = 4;
    mAltaPermitida = false;
    const TablaAlta* t = buscaTablaAlta(mTabla);
    if (!t)
        return false;
    mAnchoCodigo = t->ancho;
    // The right is always checked: for the user the host named, or else for
    // the signed-in user. Nobody to check it for means no right.
    const bool nombrado = !gUtiles().SinNuloTexto(Usuario).trimmed().isEmpty();
    const QString quien = nombrado ? Usuario : gGlobal().gUsuarioLogeado;
    if (quien.trimmed().isEmpty())
        return false;
    ado::Recordset rs = EjecutaConReconexion(QStringLiteral("SELECT tarea FROM ta_tareas where tarea = '")
                                          + QString::fromLatin1(t->tarea) + QStringLiteral("' and usuario = '")
                                          + comillas(quien) + QStringLiteral("'"));
    if (rs.State() != ado::adStateOpen || rs.Bof())
        return false;
    mAltaPermitida = true;
    // The right belongs to this table alone. imgMas_Click compares the name again, because mTabla
    // may have changed since the check.
    mTablaAlta = mTabla;
    return true;
}

void BusquedaCodigo::imgMas_Click()
{
    if (hostOcupado())
        return;   // no code is added inside the host's command
    const QString tecleado = TxtBusqueda->text().trimmed();
    if (tecleado.isEmpty() || mTabla.trimmed().isEmpty())
        return;
    // Only over a table for which the right was granted.
    if (!mAltaPermitida || mTablaAlta.compare(mTabla, Qt::CaseInsensitive) != 0)
        return;
    // A connection lost since the box opened is opened again (or the user told).
    if (!AseguraConexion())
        return;
    const TablaAlta* t = buscaTablaAlta(mTabla);
    const Forma forma = t ? t->forma : Forma::Simple;
    const QString& C = mCampoCodigo;
    const QString& D = mCampoDescripcion;
    // The cut to 50 comes before the removal, so each comma or apostrophe taken out makes the
    // stored text shorter than 50. With the apostrophes gone, the INSERT can put it between quotes
    // without passing it through comillas.
    const QString descripcion = gUtiles().QuitaCaracteres(gUtiles().AjustaAncho(tecleado, 50), QStringLiteral(","),
                                                          QStringLiteral("'"));
    QString insercion;
    QString codigoTexto;
    bool enTransaccion = false;
    const int aislamientoAnterior = mConexion.IsolationLevel();

    // The column is compared with its blanks trimmed at both ends, so the text passed in has to be
    // trimmed too.
    auto existe = [&](const QString& texto) {
        ado::Recordset rs = mConexion.Execute(QStringLiteral("SELECT ") + D + QStringLiteral(" FROM ") + mTabla
                                              + QStringLiteral(" where ltrim(rtrim(") + D + QStringLiteral(")) = '")
                                              + comillas(texto) + QStringLiteral("' "));
        return rs.State() == ado::adStateOpen && !rs.Eof();
    };
    // Shared by the duplicate and the error exits. The flag is lowered before the rollback, so a
    // second call does not roll back again, and the connection gets its earlier isolation level
    // back even when no transaction was begun.
    auto deshace = [&] {
        if (enTransaccion) {
            enTransaccion = false;
            try {
                mConexion.RollbackTrans();
            } catch (const vb::VbError&) {
                // a lost connection has rolled it back already
            }
        }
        mConexion.setIsolationLevel(aislamientoAnterior);
    };

    try {
        // Set before BeginTrans because ADO applies a new level only to the next transaction.
        // Serializable keeps what the duplicate check and the MAX have read unchanged until the
        // end; with a lower level another workstation could insert in between.
        mConexion.setIsolationLevel(ado::adXactSerializable);
        mConexion.BeginTrans();
        enTransaccion = true;

        // The description is stored without commas and apostrophes and cut
        // to 50 characters: a text that differs from the stored form only in
        // that is a duplicate too.
        if (existe(tecleado) || (descripcion.trimmed() != tecleado && existe(descripcion.trimmed()))) {
            // Rolled back before the message, so no locks are held while the user has the box
            // open.
            deshace();
            prompt::MsgBox(QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"), prompt::vbOKOnly);
            return;
        }

        // The maximum is taken over texts, and the left padding makes text order follow the
        // numbers: "  10" sorts after "   9", which it would not do unpadded. Codes that begin
        // with neither a blank nor a 9 take no part in the numbering.
        ado::Recordset rs = mConexion.Execute(QStringLiteral("SELECT MAX(") + C + QStringLiteral(") as ") + C
                                              + QStringLiteral(" FROM ") + mTabla + QStringLiteral(" where (left(") + C
                                              + QStringLiteral(",1) = ' ' or left(") + C
                                              + QStringLiteral(",1) = '9') "));
        // MAX over no rows still returns one row, holding null, so the first code of an empty
        // table is 1.
        std::int32_t siguiente = 1;
        if (rs.State() == ado::adStateOpen && !rs.Eof()) {
            const QVariant maximo = rs(C).Value();
            if (!maximo.isNull())
                siguiente = vb::CLng(vb::Val(FieldVal(maximo)) + 1);
        }
        codigoTexto = QString::number(siguiente);
        // A highest code of "  12" gives 13 and is stored as "  13". Without the blanks the next
        // MAX would not count it.
        if (codigoTexto.size() < mAnchoCodigo)
            codigoTexto = QString(mAnchoCodigo - codigoTexto.size(), QLatin1Char(' ')) + codigoTexto;

        switch (forma) {
        case Forma::Simple:
            insercion = QStringLiteral("INSERT INTO ") + mTabla + QStringLiteral("(") + C + QStringLiteral(",") + D
                + QStringLiteral(") VALUES ('") + codigoTexto + QStringLiteral("','") + descripcion
                + QStringLiteral("')");
            break;
        case Forma::CondicionPago:
            // The extra columns start with the same fixed values in each new row, and FechaSql
            // writes today's date in the form that suits the connection string.
            insercion = QStringLiteral("INSERT INTO ") + mTabla + QStringLiteral("(") + C + QStringLiteral(",") + D
                + QStringLiteral(",CantidadDias,HabilitadoPara,DtoMaximo,FechaHora_Grabacion) VALUES ('") + codigoTexto
                + QStringLiteral("','") + descripcion + QStringLiteral("',1,'VC',100,'")
                + textosql::FechaSql(QDate::currentDate(), mConnString) + QStringLiteral("')");
            break;
        case Forma::Mantenimiento:
            // Cuenta has not had its apostrophes removed as the description has, so it passes
            // through comillas.
            insercion = QStringLiteral("INSERT INTO ") + mTabla + QStringLiteral("(") + C + QStringLiteral(",") + D
                + QStringLiteral(", CUENTA) VALUES ('") + codigoTexto + QStringLiteral("','") + descripcion
                + QStringLiteral("','") + comillas(Cuenta.trimmed()) + QStringLiteral("')");
            break;
        }
        long afectadas = 0;
        mConexion.Execute(insercion, &afectadas);
        if (afectadas < 0) {
            // A driver that does not count rows (-1): the new row is read back.
            ado::Recordset nueva = mConexion.Execute(QStringLiteral("SELECT ") + C + QStringLiteral(" FROM ") + mTabla
                                                     + QStringLiteral(" where ") + C + QStringLiteral(" = '")
                                                     + comillas(codigoTexto) + QStringLiteral("'"));
            afectadas = nueva.State() == ado::adStateOpen && !nueva.Eof() ? 1 : 0;
        }
        // Thrown so that a statement which ran but added nothing ends in the catch below, with the
        // same rollback and message as a database error.
        if (afectadas < 1)
            throw vb::VbError(0, QStringLiteral("La inserción no agregó ninguna fila."));

        const bool ventas = mTabla.compare(QLatin1String("V_TA_MotivoVta"), Qt::CaseInsensitive) == 0;
        const bool compras = mTabla.compare(QLatin1String("V_TA_MotivoCpra"), Qt::CaseInsensitive) == 0;
        if (ventas || compras) {
            // The row with the lowest motive code serves as the model for the new one. If the
            // input table is empty there is nothing to copy, and the motive is added without input
            // rows.
            ado::Recordset origen = mConexion.Execute(
                ventas ? QStringLiteral("SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc")
                       : QStringLiteral("SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc"));
            if (origen.State() == ado::adStateOpen && !origen.Eof()) {
                const QStringList columnas = columnasEntrada(ventas);
                QString lote;
                for (const char* cond : kCondicionesIva) {
                    QStringList valores;
                    valores << QStringLiteral("'") + codigoTexto + QStringLiteral("'")
                            << QStringLiteral("'") + QString::fromLatin1(cond) + QStringLiteral("'");
                    // Starts at 2 because the code and the condition were put in just above; the
                    // eight rows differ in the condition alone.
                    for (int i = 2; i < columnas.size(); ++i)
                        valores << QStringLiteral("'") + comillas(FieldVal(origen(columnas[i]).Value()))
                                + QStringLiteral("'");
                    lote += QStringLiteral("\r\n")
                        + (ventas ? QStringLiteral("INSERT INTO [dbo].[V_TA_Input_Ventas]")
                                  : QStringLiteral("INSERT INTO V_TA_Input_Compras "))
                        + QStringLiteral("(") + columnas.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                        + valores.join(QLatin1Char(',')) + QStringLiteral(")");
                }
                // The eight INSERTs travel as one batch within the same transaction, so if it
                // fails the motive itself is undone too.
                mConexion.Execute(lote);
            }
            if (origen.State() == ado::adStateOpen)
                origen.Close();
        }
        // Once committed, the flag goes down so that a later error cannot try to roll back. The
        // isolation level is put back here because deshace does not run on this path.
        mConexion.CommitTrans();
        enTransaccion = false;
        mConexion.setIsolationLevel(aislamientoAnterior);
    } catch (const vb::VbError&) {
        deshace();
        prompt::MsgBox(QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.\r\n") + mTabla
                           + QStringLiteral("\r\n") + insercion,
                       prompt::vbOKOnly);
        return;
    }
    // The new code (with its leading blanks) searches again and goes to the host.
    ponTexto(codigoTexto);
    // Kept outside the try, so an error while searching is not reported as a failed addition.
    ObtieneCodigo(true);
}
