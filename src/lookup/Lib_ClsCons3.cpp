/*
 * Runs the suite's lookups: it turns a table name or a SELECT into a final statement, shows it in
 * a list or tree dialog and keeps what the user chose in the object. Three pickers show fixed
 * options or the lines of a text file in the same list dialog. Callers set CampoDevuelto and, for
 * check boxes, Checks before ConsultaSearch, then read ValorDevuelto or Valores afterwards. Those
 * settings serve one lookup and are cleared once its dialog has been shown. Most steps run inside
 * Ignora, so a failing step does not stop the ones after it.
 */
#include "lookup/Lib_ClsCons3.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <memory>

#include "data/DB_Dll.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "lookup/ListaConsultaModelo.h"
#include "lookup/Soporte.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Format.h"
#include "platform/vb/Screen.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Archivos.h"
#include "startup/config/Cfg.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeView>

using lookup::detail::contiene;
using prompt::Ignora;
using lookup::detail::igual;
using lookup::detail::trim;

namespace {

// Kept as a static inside the function, so it is constructed on first use and can be set before
// other globals exist. While it is empty, muestra runs the dialog itself.
Lib_ClsCons3::MostrarLista& mostrarLista()
{
    static Lib_ClsCons3::MostrarLista m;
    return m;
}

Lib_ClsCons3::MostrarArbol& mostrarArbol()
{
    static Lib_ClsCons3::MostrarArbol m;
    return m;
}

std::unique_ptr<Lib_ClsCons3>& instancia()
{
    static std::unique_ptr<Lib_ClsCons3> p;
    return p;
}

// An installed function takes the place of exec, so it must leave the choice in the dialog's own
// fields, where the callers read it afterwards.
void muestra(Lib_FrmCons3& dlg)
{
    if (mostrarLista())
        mostrarLista()(dlg);
    else
        dlg.exec();
}

// An unset level is the number 0, while a configured one stays as text, so the variant's type
// differs between the two cases.
QVariant nivel(const QString& clave)
{
    const QString v = Cfg(clave, nullptr, kGrupoDatos);
    if (v.isEmpty())
        return QVariant(0);
    return QVariant(v);
}

// Falls back to a width of 1024 pixels when there is no primary screen.
double anchoPantallaTwips()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? double(vb::pixelsToTwips(s->geometry().width())) : 1024.0 * vb::TwipsPerPixel;
}

} // namespace

// Built on first use, which is also when the settings are read. The reference is good until
// ReiniciaConsultas.
Lib_ClsCons3& gConsultas()
{
    if (!instancia())
        instancia() = std::make_unique<Lib_ClsCons3>();
    return *instancia();
}

// Destroys the shared object, ending references taken earlier. The next gConsultas call builds a
// new one and reads the settings again.
void ReiniciaConsultas() { instancia().reset(); }

void Lib_ClsCons3::setMostrarLista(MostrarLista mostrar) { mostrarLista() = std::move(mostrar); }

void Lib_ClsCons3::setMostrarArbol(MostrarArbol mostrar) { mostrarArbol() = std::move(mostrar); }

// Construction ignores its errors step by step; the settings are read once.
Lib_ClsCons3::Lib_ClsCons3()
{
    // Each setting has its own Ignora, so one that cannot be read keeps its initial value and the
    // others are still loaded.
    Ignora([&] { MuestraStock = Cfg(QStringLiteral("MostrarStockenConsultas"), nullptr, kGrupoDatos); });
    Ignora([&] { StkNivel1 = nivel(QStringLiteral("Stk_Nivel1")); });
    Ignora([&] { StkNivel2 = nivel(QStringLiteral("Stk_Nivel2")); });
    Ignora([&] { StkNivel3 = nivel(QStringLiteral("Stk_Nivel3")); });
    Ignora([&] { StkNivel4 = nivel(QStringLiteral("Stk_Nivel4")); });
    Ignora([&] { mUsaConsultaLike = igual(Cfg(QStringLiteral("UsaConsultaLike"), nullptr, kGrupoDatos), QStringLiteral("SI")); });
}

Lib_ClsCons3::~Lib_ClsCons3() = default;

// ---- pickers --------------------------------------------------------------------

namespace {

QStringList opciones(const QVariantList& Opc)
{
    // Accepts the options either as a flat list or as one list wrapped in another, in which case
    // the inner list is used.
    QVariantList lista = Opc;
    if (!lista.isEmpty() && lista.first().typeId() == QMetaType::QVariantList)
        lista = lista.first().toList();
    QStringList r;
    // Rows only when the upper bound is above 0 (two options or more).
    if (lista.size() > 1)
        for (const QVariant& v : lista)
            r.append(v.toString());
    return r;
}

} // namespace

// Shows ready-made rows in the list dialog. The result comes back in one of two ways: with check
// boxes it goes to Valores and the returned text is empty; without them the chosen text is
// returned and Valores is left alone.
QString Lib_ClsCons3::Picker(const QString& Titulo, const QStringList& filas, const QList<bool>& marcas, int ancho,
                             bool checks)
{
    auto dlg = std::make_unique<Lib_FrmCons3>();
    QString resultado;
    Ignora([&] { dlg->Load(); });
    Ignora([&] {
        dlg->setWindowTitle(Titulo);
        dlg->CmdNueva->setVisible(false);
        dlg->OrdenarPorLwv = true;
        // No statement and no connection: the rows are added by hand below instead of coming from
        // a query.
        dlg->sql.clear();
        dlg->gConnString.clear();
        // The single column bears the title, so the title is also the name of the field to give
        // back.
        dlg->CampoDevuelto = Titulo;
        dlg->CheckBoxes = checks;
        dlg->Lista()->setConMarcas(checks);
        if (!dlg->CmbSearch.isEmpty())
            dlg->CmbSearch.first()->resize(dlg->ListView1->width(), dlg->CmbSearch.first()->height());
        dlg->LimpiaColumnas();
        dlg->AgregaColumna(Titulo, vb::pixelsToTwips(dlg->ListView1->width()));
        // The list of marks may be shorter than the rows, or empty as in MenuOpciones; a row
        // without a mark starts unchecked.
        for (int i = 0; i < filas.size(); ++i)
            dlg->AgregaFila(filas.at(i), i < marcas.size() && marcas.at(i));
        // Allows 120 twips per character of the longest text and stops at the screen's width: 40
        // characters ask for 4800 twips.
        const double w = double(ancho) * 120.0;
        const double pantalla = anchoPantallaTwips();
        dlg->setAnchoForm(w < pantalla ? w : pantalla);
    });
    Ignora([&] { muestra(*dlg); });
    // The choice has to be copied before the Unload that follows.
    Ignora([&] {
        if (checks)
            Valores = dlg->Valores;
        else
            resultado = dlg->ValorDevuelto.toString();
    });
    Ignora([&] { dlg->Unload(); });
    return resultado;
}

// The first character of an option is its initial mark and is not shown: "1Rojo" gives a checked
// row "Rojo" and "0Azul" an unchecked "Azul". The checked rows are left in Valores; the returned
// text is always empty.
QString Lib_ClsCons3::CheckOpciones(const QString& Titulo, ColeccionNombres*, const QVariantList& Opc)
{
    const QStringList lista = opciones(Opc);
    QStringList filas;
    QList<bool> marcas;
    int ancho = Titulo.size();
    for (const QString& o : lista) {
        filas.append(o.mid(1));
        marcas.append(o.startsWith(QLatin1Char('1')));
        ancho = std::max(ancho, int(o.size()));
    }
    Picker(Titulo, filas, marcas, ancho, true);
    return QString();
}

// Options are shown whole, with no mark character to remove. A list with a single option yields no
// rows, but the dialog is still shown.
QString Lib_ClsCons3::MenuOpciones(const QString& Titulo, const QVariantList& Opc)
{
    const QStringList lista = opciones(Opc);
    int ancho = Titulo.size();
    for (const QString& o : lista)
        ancho = std::max(ancho, int(o.size()));
    return Picker(Titulo, lista, {}, ancho, false);
}

// Offers the lines of a text file as rows. A file that does not exist is reported and gives "",
// while one that exists but cannot be read leads to a picker without rows.
QString Lib_ClsCons3::ConsultaDesdeArchivo(const QString& Titulo, const QString& QueArchivo, const QString&)
{
    if (!ExisteArchivo(QueArchivo)) {
        prompt::MsgBox(QStringLiteral("No existe el archivo ") + vb::textoAMostrar(QueArchivo)
                           + QStringLiteral(" que desea consultar consulta "),
                       prompt::vbOKOnly);
        return QString();
    }
    QStringList filas;
    int ancho = Titulo.size();
    Ignora([&] {
        // The path may arrive in quotes, which are removed before opening.
        QString ruta = QueArchivo;
        ruta.remove(QLatin1Char('"'));
        const auto bytes = vb::LeeArchivoRegular(RutaSinMayusculas(ruta), vb::kTopeConfiguracion);
        if (!bytes)
            return;
        QString texto = vb::fromWindows1252(*bytes);
        // Line ends are unified before splitting. "a\r\nb\r\n" gives "a", "b" and an empty last
        // piece, which is removed so that the final line end does not become a blank row.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        filas = texto.split(QLatin1Char('\n'));
        if (!filas.isEmpty() && filas.last().isEmpty())
            filas.removeLast();
        for (const QString& l : filas)
            ancho = std::max(ancho, int(l.size()));
    });
    return Picker(Titulo, filas, {}, ancho, false);
}

// ---- the lookup ---------------------------------------------------------------------

bool Lib_ClsCons3::BuscaMascara(const QString& tabla, RegistroMascaraConsulta& registro)
{
    // A file that cannot be read (or is no regular file of a mask file's size) counts as no mask.
    const auto contenido = vb::LeeArchivoRegular(RutaSinMayusculas(gRutaMascaraConsultas), vb::kTopeConfiguracion);
    if (!contenido)
        return false;
    const QByteArray& todo = *contenido;
    const QString buscada = trim(tabla);
    // The file is a run of records of equal length, with no header. The loop condition leaves out
    // an incomplete record at the end. The caller's record is overwritten at each turn, so after a
    // false result it must not be taken as the table's mask.
    for (qint64 o = 0; o + RegistroMascaraConsulta::kLargo <= todo.size(); o += RegistroMascaraConsulta::kLargo) {
        registro = RegistroMascaraConsulta::deBytes(todo.mid(o, RegistroMascaraConsulta::kLargo));
        if (igual(registro.TablaLimpia(), buscada))
            return true;
    }
    return false;
}

// Takes one of three ways to a statement: a mask record for the table, a statement built without a
// mask, or the SELECT the caller passed. It then shows the tree or the list and cleans up. Pointer
// arguments may be null. Those given are worked on directly, so the caller can find Where wrapped
// in parentheses and CampoBusqueda filled in.
void Lib_ClsCons3::ConsultaSearch(const QString& sqlArg, ColeccionNombres* CmpsDevueltosArg, QString* ClaveArg,
                                  QString* CampoBusquedaArg, QString* WhereArg, QString* SentenciaOpcionalArg,
                                  bool* TreeViewArg, QString* ValoresDefaultArg)
{
    ClsUtiles& u = gUtiles();
    QString claveL, campoL, whereL, opcionalL, defaultL;
    // A null argument is replaced by an empty local string, which lets the rest of the method use
    // plain references.
    QString& Clave = ClaveArg ? *ClaveArg : claveL;
    QString& CampoBusqueda = CampoBusquedaArg ? *CampoBusquedaArg : campoL;
    QString& Where = WhereArg ? *WhereArg : whereL;
    QString& SentenciaOpcional = SentenciaOpcionalArg ? *SentenciaOpcionalArg : opcionalL;
    QString& ValoresDefault = ValoresDefaultArg ? *ValoresDefaultArg : defaultL;
    const bool arbol = TreeViewArg && *TreeViewArg;

    // 1. Condition wrapped in parentheses.
    if (trim(Where).size() > 1 && !Where.startsWith(QLatin1Char('(')))
        Where = QStringLiteral(" (") + Where + QStringLiteral(") ");

    // 2. Row limit.
    long n = 0;
    // A setting that is absent, not numeric or unreadable leaves 0, which then becomes 1000 rows.
    Ignora([&] { n = long(vb::Round(vb::Val(Cfg(QStringLiteral("TopConsArt"), nullptr, kGrupoDatos)))); });
    if (n == 0)
        n = 1000;
    const QString top = QStringLiteral("SELECT TOP ") + QString::number(n) + QLatin1Char(' ');

    QString sentencia;
    bool sinMascara = false;
    // The word decides how the argument is read: with SELECT in it, it is a statement; otherwise
    // it is a table name.
    const bool esSelect = contiene(sqlArg, QStringLiteral("SELECT"));

    // 3-4. The mask way.
    if (!esSelect && gUsarMascarasConsultas) {
        // With no mask file, or no record for this table, the lookup goes on to step 5 instead of
        // failing.
        if (!QFile::exists(RutaSinMayusculas(gRutaMascaraConsultas)) || gRutaMascaraConsultas.isEmpty()
            || !BuscaMascara(sqlArg, mMascaraConsulta)) {
            sinMascara = true;
        } else {
            QString tabla = mMascaraConsulta.TablaLimpia();
            // "|DESCRIPCION|IDUNIDAD|" becomes ",DESCRIPCION,IDUNIDAD," and, after losing a comma
            // at each end, "DESCRIPCION,IDUNIDAD".
            QString campos = trim(u.Reemplaza(mMascaraConsulta.Campos, QStringLiteral("|"), QStringLiteral(",")));
            if (campos.startsWith(QLatin1Char(',')))
                campos.remove(0, 1);
            if (campos.endsWith(QLatin1Char(',')))
                campos.chop(1);
            if (campos.isEmpty())
                campos = QStringLiteral("*");
            QString condicion =
                trim(u.QuitaCaracteres(mMascaraConsulta.Condicion, QString(QChar(0)), QString(QChar(255))));
            // Without a search column from the caller, the first column of the mask is used, also
            // for the ORDER BY. A list with no comma, such as "*", offers none to take, so the
            // lookup ends with the message.
            if (CampoBusqueda.isEmpty()) {
                const int coma = campos.indexOf(QLatin1Char(','));
                if (coma < 0) {
                    prompt::MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"),
                                   prompt::vbInformation, QStringLiteral("Aviso al operador"));
                    // Nothing was chosen: no value of an earlier lookup may
                    // reach the caller's field.
                    ValorDevuelto = QString();
                    Valores = QVariantList();
                    return;
                }
                CampoBusqueda = campos.left(coma);
            }
            // Order of preference: the mask's own condition, then the caller's Where, then the
            // table's default below. A caller's Where thus replaces the default, and must exclude
            // inactive suppliers, customers or articles itself if they are not wanted.
            if (trim(condicion).isEmpty() && !trim(Where).isEmpty())
                condicion = Where;
            if (igual(tabla, QStringLiteral("VT_PROVEEDORES")) || igual(tabla, QStringLiteral("VT_CLIENTES"))) {
                if (trim(condicion).isEmpty())
                    condicion = QStringLiteral("Dada_De_Baja = 0");
            } else if (igual(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
                tabla = QStringLiteral("VT_MA_ARTICULOS");
                if (trim(condicion).isEmpty())
                    condicion = QStringLiteral("SUSPENDIDO = 0");
            }
            const QString w = trim(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ");
            if (!CampoBusqueda.isEmpty())
                sentencia = top + campos + QStringLiteral(" FROM ") + tabla + QStringLiteral("  with(nolock) ") + w
                    + condicion + QStringLiteral(" ORDER BY ") + CampoBusqueda;
            else
                sentencia = top + campos + QStringLiteral(" FROM ") + tabla + QStringLiteral(" with(nolock) ") + w
                    + condicion;
        }
    } else if (!esSelect) {
        sinMascara = true;
    } else {
        // 6. A ready SELECT.
        sentencia = sqlArg;
        // A statement that joins Stk_Stock_UDKG, like the one from ArmaConsultaArticulosStock,
        // keeps V_MA_ARTICULOS. The others are moved to VT_MA_ARTICULOS, the view the mask way
        // also uses.
        if (contiene(sentencia, QStringLiteral("V_MA_ARTICULOS"))
            && !contiene(sentencia, QStringLiteral("Stk_Stock_UDKG")))
            sentencia = u.ReemplazaCadena(sentencia, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
        // The condition goes at the very end of the text, so a SELECT passed together with Where
        // must not already have a WHERE or an ORDER BY.
        if (!trim(Where).isEmpty()) {
            if (!contiene(Where, QStringLiteral("WHERE")))
                Where = QStringLiteral(" WHERE ") + Where;
            sentencia += Where;
        }
    }

    // 5. Without a mask.
    if (sinMascara) {
        // The caller's alternative statement is used exactly as given: no row limit, condition or
        // order is added.
        if (!SentenciaOpcional.isEmpty()) {
            sentencia = SentenciaOpcional;
        } else {
            QString campos;
            const QString tabla = trim(sqlArg);
            // These three tables have a fixed column list, so their structure is not queried. Each
            // list ends in a comma because the common code below cuts the last character.
            if (igual(tabla, QStringLiteral("V_TA_Unidad"))) {
                campos = QStringLiteral("Descripcion,IdUnidad,");
                CampoBusqueda = QStringLiteral("IdUnidad");
            } else if (igual(tabla, QStringLiteral("V_TA_DEPOSITO"))) {
                campos = QStringLiteral("Descripcion,Unidad,IdDeposito,");
                CampoBusqueda = QStringLiteral("IdDeposito");
            } else if (igual(tabla, QStringLiteral("V_TA_STATUS"))) {
                campos = QStringLiteral("Descripcion,Tipo,CodigoEstado,");
                CampoBusqueda = QStringLiteral("CodigoEstado");
            } else {
                // Opens the table only to learn its column names. If that fails, campos stays
                // empty and the statement asks for all columns.
                Ignora([&] {
                    ado::Recordset rs;
                    gDB().AbrirRecordset(QStringLiteral("select top 1 * from ") + sqlArg, rs, nullptr,
                                         ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
                    // For these two views the identifier and the date stamps are shown and can
                    // become the search column; for other tables they are skipped.
                    const bool vistaConId = igual(tabla, QStringLiteral("v_mv_mutuales"))
                        || igual(tabla, QStringLiteral("V_MV_TROPA_STOCK"));
                    bool primero = true;
                    if (rs.State() == ado::adStateOpen) {
                        for (int i = 0; i < rs.fields().Count(); ++i) {
                            const QString nombre = rs.fields().Item(i).Name();
                            const QString mayus = nombre.toUpper();
                            if (mayus == QLatin1String("ID") || mayus == QLatin1String("FECHAHORA_MODIFICACION")
                                || mayus == QLatin1String("FECHAHORA_GRABACION")) {
                                if (!vistaConId)
                                    continue;
                                CampoBusqueda = nombre;
                            } else if (mayus == QLatin1String("DESCRIPCION") || mayus == QLatin1String("NOMBRE")
                                       || mayus == QLatin1String("DETALLE")) {
                                CampoBusqueda = nombre;
                            } else if (primero) {
                                CampoBusqueda = nombre;
                            }
                            primero = false;
                            // Each name is put in front, so the columns come out in reverse. With
                            // ID, CODIGO and DESCRIPCION, ID is skipped, CODIGO becomes the search
                            // column for being the first, and DESCRIPCION then replaces it. The
                            // list ends as "DESCRIPCION,CODIGO,".
                            campos = nombre + QLatin1Char(',') + campos;
                        }
                    }
                    gDB().CierraRecordset(rs);
                });
            }
            if (campos.isEmpty())
                campos = QStringLiteral(" * ");
            else
                campos.chop(1);   // its last ","
            // The WHERE word is written only if something other than blanks follows it.
            const QString condicion = QLatin1Char(' ') + Where;
            sentencia = top + campos + QStringLiteral(" FROM ") + sqlArg
                + (trim(condicion).isEmpty() ? QString() : QStringLiteral(" WHERE ")) + condicion
                + QStringLiteral(" ORDER BY ") + CampoBusqueda;
        }
    }

    // Stored before a dialog opens, so the text is kept even if showing it fails.
    mUltimaSentencia = sentencia;
    if (arbol) {
        // 7. The tree dialog.
        PedidoArbol pedido;
        pedido.sql = sentencia;
        pedido.CampoDevuelto = CampoDevuelto;
        pedido.CheckBoxes = Checks;
        Valores.reset();
        pedido.ValorDevuelto = QString();
        Ignora([&] {
            if (mostrarArbol())
                mostrarArbol()(pedido);
            else
                MuestraArbol(pedido);
        });
        ValorDevuelto = pedido.ValorDevuelto;
        Valores = pedido.Valores;
        Checks = false;
    } else {
        MuestraLista(sentencia, &Clave, CampoBusqueda, CmpsDevueltosArg, &ValoresDefault);
    }

    // 9. Clean-up.
    CampoDevuelto.clear();
    if (CmpsDevueltosArg) {
        if (CmpsDevueltosArg->has_value())
            (*CmpsDevueltosArg)->clear();
        if (CmpsDevueltosArg != &CmpsDevueltos)
            CmpsDevueltosArg->reset();
    }
    if (!CmpsDevueltos.has_value())
        CmpsDevueltos = QStringList();
}

// Copies the settings into a new list dialog, shows it and copies the results back. Clave and
// ValoresDefault must not be null, which ConsultaSearch ensures by passing its own references;
// CmpsDevueltosArg may be.
void Lib_ClsCons3::MuestraLista(const QString& sentencia, QString* Clave, const QString& CampoBusqueda,
                                ColeccionNombres* CmpsDevueltosArg, QString* ValoresDefault)
{
    auto dlg = std::make_unique<Lib_FrmCons3>();
    Ignora([&] {
        dlg->StkNivel1 = StkNivel1;
        dlg->StkNivel2 = StkNivel2;
        dlg->StkNivel3 = StkNivel3;
        dlg->StkNivel4 = StkNivel4;
        dlg->MuestraStock = MuestraStock;
        dlg->CfgUsaConsultaLIKE = mUsaConsultaLike;
        // The list sorts its rows itself only when the statement brings no order of its own.
        dlg->OrdenarPorLwv = !contiene(sentencia, QStringLiteral("ORDER BY"));
        dlg->FiltroInicial = *Clave;
        dlg->CampoBusqueda = CampoBusqueda;
        // Filled from the data-access object only while empty, so a connection string set
        // beforehand is respected.
        if (gConnString.isEmpty())
            gConnString = gDB().gConnString;
        dlg->sql = sentencia;
        dlg->gConnString = gConnString;
        dlg->CampoDevuelto = CampoDevuelto;
        dlg->CheckBoxes = Checks;
        dlg->UsaCantidades = UsaCantidades;
        dlg->ValoresDefault = *ValoresDefault;
        dlg->CmpsDevueltos.reset();
        // Results are emptied in the dialog and here before showing, so that earlier marks or
        // quantities are not taken for this lookup's.
        dlg->Valores.reset();
        dlg->Cantidades.reset();
        Valores.reset();
        Cantidades.reset();
        if (CmpsDevueltosArg)
            dlg->CmpsDevueltos = *CmpsDevueltosArg;
    });
    // With check boxes the dialog is loaded ahead of being shown, so its rows can be unmarked
    // before the user sees them.
    if (Checks) {
        Ignora([&] { dlg->Load(); });
        Ignora([&] {
            for (int i = 0; i < dlg->Lista()->CantidadFilas(); ++i)
                dlg->Lista()->setMarcada(i, false);
        });
    }
    Ignora([&] { muestra(*dlg); });
    // Cleared even when showing failed, so the next lookup has no check boxes unless its caller
    // asks for them.
    Checks = false;
    Ignora([&] {
        Valores = dlg->Valores;
        Cantidades = dlg->Cantidades;
        ValorDevuelto = dlg->ValorDevuelto;
        dlg->CampoDevuelto.clear();
    });
    // Runs after the results are copied. The dialog may already have been unloaded on closing,
    // hence the test.
    Ignora([&] {
        dlg->Valores.reset();
        dlg->Cantidades.reset();
        if (dlg->Cargado())
            dlg->Unload();
    });
}
