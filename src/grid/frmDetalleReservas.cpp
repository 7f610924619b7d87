/*
 * Runs one of two fixed queries about an article and shows the rows in a grid. Loading happens on
 * the first show: if the special warehouse is asked for, the shared connection is switched first,
 * and only then are the title and the grid filled, because both read through it. The ways of
 * closing all lead to restauraConexion, which acts once and does nothing if the connection was not
 * changed.
 */
#include "grid/frmDetalleReservas.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "grid/BaseGrupo.h"
#include "grid/ZkDbGrid.h"
#include "grid/ZkDbGridSql.h"
#include "platform/prompt/Prompt.h"
#include "startup/config/Cfg.h"
#include "ui/Estilo.h"
#include "ui/FormIcon.h"

using prompt::Ignora;

frmDetalleReservas::frmDetalleReservas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDetalleReservas"));
    setWindowTitle(QStringLiteral("Detalle de Reservas"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Client area 12060 x 5415 twips, fixed single border.
    setFixedSize(804, 361);

    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    // Tall enough for two lines, as ponTitulo writes the article and the warehouse separated by a
    // line break.
    lblTitulo->setGeometry(8, 4, 660, 34);
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);

    cmdCancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setGeometry(704, 6, 92, 28);
    // Keeps Enter, pressed elsewhere in the dialog, from closing it.
    cmdCancelar->setAutoDefault(false);
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });

    ZkDbGrid1 = new ZkDbGrid(this);
    ZkDbGrid1->setObjectName(QStringLiteral("ZkDbGrid1"));
    ZkDbGrid1->setGeometry(4, 40, 796, 317);
    // The grid as the dialog was saved with it: its design settings read back
    // from the dialog's property bag (the search and ordering modes keep their
    // defaults and mark them in their menus).
    ZkDbGrid1->ReadProperties({{QStringLiteral("SQL"), QString()},
                               {QStringLiteral("PrimaryKey"), QStringLiteral("ID")},
                               {QStringLiteral("PageSize"), 4000},
                               {QStringLiteral("AnchoColFijo"), false},
                               {QStringLiteral("Columnas"), false},
                               {QStringLiteral("OrderBy"), QString()},
                               {QStringLiteral("OrdenSent"), 0},
                               {QStringLiteral("FormatDate"), 103}});

    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

frmDetalleReservas::~frmDetalleReservas()
{
    // A dialog dropped while still pointing the shared connection elsewhere
    // gives it back first.
    Ignora([&] { restauraConexion(); });
}

// Both values pass through Comillas because they are placed between quotes here; the grid receives
// the statement as finished text.
QString frmDetalleReservas::SentenciaReservas(const QString& articulo, const QString& deposito)
{
    return QStringLiteral("SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='") + ZkDbGridSql::Comillas(articulo)
        + QStringLiteral("' AND IDDEPOSITO='") + ZkDbGridSql::Comillas(deposito) + QStringLiteral("' ORDER BY ID");
}

// No quotes are written around the article here: SQLValue is given the quote character and returns
// the value ready to use. Five TC values are excluded from the result, and the rest is ordered by
// date.
QString frmDetalleReservas::SentenciaPendientes(const QString& articulo)
{
    return QStringLiteral("SELECT B.FECHA, B.CUENTA, B.NOMBRE, A.* FROM VT_V_MV_Insumos_RepartoPendiente A INNER JOIN "
                          "V_MV_CPTE B ON a.TC = B.TC And a.IdComprobante = B.IdComprobante WHERE IDARTICULO = ")
        + gDB().SQLValue(articulo, QStringLiteral("'")).toString()
        + QStringLiteral(" and ( A.TC <> 'CB' and A.TC <> 'CBCT' and A.TC <> 'CBFP' and A.TC <> 'NC' and A.TC <> "
                         "'NCFP')   ORDER BY FECHA");
}

// The two descriptions are looked up in separate steps and start empty, so the title can still
// show the codes when a description is not obtained. The lookups use gDB(), so this must run after
// any change of connection.
void frmDetalleReservas::ponTitulo()
{
    DB_Dll& db = gDB();
    QString articulo;
    QString deposito;
    Ignora([&] {
        articulo = textosql::TextoDe(db.DatosTabla(QStringLiteral("v_ma_articulos"), IdArticulo,
                                                   QStringLiteral("descripcion"), QStringLiteral("IdArticulo"), 8,
                                                   QString(), true, false));
    });
    Ignora([&] {
        deposito = textosql::TextoDe(db.DatosTabla(QStringLiteral("v_ta_deposito"), IdDeposito,
                                                   QStringLiteral("descripcion"), QStringLiteral("IdDeposito"), 8,
                                                   QString(), true, false));
    });
    lblTitulo->setText(QStringLiteral("Artículo: ") + textosql::Trim(IdArticulo) + QStringLiteral(" - ") + articulo
                       + QStringLiteral("\r\n") + QStringLiteral("Depósito: ") + textosql::Trim(IdDeposito)
                       + QStringLiteral(" - ") + deposito);
}

void frmDetalleReservas::Form_Load()
{
    if (cargado_)
        return;
    // Set before the work starts, so showing the dialog again, or a call to Form_Load before the
    // first show, does not load twice.
    cargado_ = true;
    Ignora([&] { AsignaIconoForm(this); });
    DB_Dll& db = gDB();
    if (DepEspecial) {
        Ignora([&] {
            // The current connection's fields are copied before it is changed. The flag is set
            // last, so it is true only when all four fields are held, and before the new
            // connection is opened, so that a failed opening is also undone on closing.
            const CamposConexion c = CamposDe(db);
            mServidor = c.servidor;
            mDBName = c.base;
            mUsuario = c.usuario;
            mUserPassWord = c.clave;
            conexionCambiada_ = true;
        });
        Ignora([&] { AbreConCampos(db, CamposBaseGrupo()); });
        Ignora([&] { ponTitulo(); });
        // Replaces the page size of 4000 set in the constructor. Page size, key and statement must
        // be in place before LoadZkDBGrid.
        Ignora([&] { ZkDbGrid1->setPageSize(10); });
        Ignora([&] { ZkDbGrid1->setPrimaryKey(QStringLiteral("ID")); });
        Ignora([&] { ZkDbGrid1->setSql(SentenciaReservas(IdArticulo, IdDeposito)); });
        Ignora([&] { ZkDbGrid1->LoadZkDBGrid(); });
    } else {
        Ignora([&] { ponTitulo(); });
        Ignora([&] { ZkDbGrid1->setPageSize(10); });
        Ignora([&] { ZkDbGrid1->setPrimaryKey(QStringLiteral("ID")); });
        Ignora([&] {
            // An empty warehouse selects the pending deliveries, whose grid is keyed by IDARTICULO
            // instead of ID. This choice exists only in this branch: with DepEspecial the
            // reservations are queried whatever the warehouse holds.
            if (IdDeposito.isEmpty()) {
                ZkDbGrid1->setPrimaryKey(QStringLiteral("IDARTICULO"));
                ZkDbGrid1->setSql(SentenciaPendientes(IdArticulo));
            } else {
                ZkDbGrid1->setSql(SentenciaReservas(IdArticulo, IdDeposito));
            }
        });
        Ignora([&] { ZkDbGrid1->LoadZkDBGrid(); });
    }
    Ignora([&] { AplicarEstilo(this, true, -1); });
}

// The flag is cleared before reopening, so a later call, such as the destructor's after a normal
// close, does not reopen the connection a second time.
void frmDetalleReservas::restauraConexion()
{
    if (!conexionCambiada_)
        return;
    conexionCambiada_ = false;
    Ignora([&] { AbreConCampos(gDB(), {mServidor, mDBName, mUsuario, mUserPassWord}); });
}

// The connection is given back before the dialog hides, so the caller resumes with it restored.
// The base class's reject is named explicitly: a plain reject() would come back here through the
// override and never end.
void frmDetalleReservas::cmdCancelar_Click()
{
    restauraConexion();
    hide();
    QDialog::reject();
}

// Sends a rejection started by Qt itself down the same path as the button.
void frmDetalleReservas::reject()
{
    cmdCancelar_Click();
}

void frmDetalleReservas::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Form_Load();
}

void frmDetalleReservas::closeEvent(QCloseEvent* e)
{
    // The close box gives the shared connection back as "&Cerrar" does.
    restauraConexion();
    // While the dialog is visible the base class calls reject(), which reaches cmdCancelar_Click;
    // the restore there then finds nothing to do.
    QDialog::closeEvent(e);
}

// Escape is consumed here, so the base class does not act on it as well.
void frmDetalleReservas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        cmdCancelar_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}
