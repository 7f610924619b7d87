#include "startup/ArchivoTienda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/vb/TextoAMostrar.h"

namespace {

// "A", "A y B", "A, B y C".
QString enumera(QStringList nombres)
{
    if (nombres.size() < 2)
        return nombres.value(0);
    const QString ultimo = nombres.takeLast();
    return nombres.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
}

// "la tabla A", "las tablas A y B".
QString grupo(const QStringList& nombres, const char* uno, const char* varios)
{
    return (nombres.size() == 1 ? QString::fromLatin1(uno) : QString::fromLatin1(varios)) + QLatin1Char(' ')
           + enumera(nombres);
}

// The file could not be read now (another program holds it, say): that is
// told where it is met, not as a file that is no shop.
struct Ilegible {};

// The file opened read-only, with the engine's collation and functions (the
// shop's views read with them); closed however the reading ends.
struct Archivo {
    explicit Archivo(const QString& archivo)
    {
        if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw Ilegible{};
        }
        sqlite3_busy_timeout(db, ado::SqliteEngine::busyTimeoutMs());
        ado::tsql::registerSqliteFunctions(db);
    }
    ~Archivo() { sqlite3_close(db); }
    Archivo(const Archivo&) = delete;
    Archivo& operator=(const Archivo&) = delete;
    sqlite3* db = nullptr;
};

// A statement of the check, its parameters bound; finalized however it ends.
class Lectura {
public:
    Lectura(sqlite3* db, const QString& sql, const QStringList& parametros = {}) : db_(db)
    {
        const QByteArray texto = sql.toUtf8();
        rc_ = sqlite3_prepare_v2(db, texto.constData(), int(texto.size()), &st_, nullptr);
        for (int i = 0; rc_ == SQLITE_OK && i < parametros.size(); ++i) {
            const QByteArray valor = parametros.at(i).toUtf8();
            sqlite3_bind_text(st_, i + 1, valor.constData(), int(valor.size()), SQLITE_TRANSIENT);
        }
    }
    ~Lectura() { sqlite3_finalize(st_); }
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;

    // The next row; false at the end or on a failure (fallo() says which).
    bool fila()
    {
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW)
            rc_ = sqlite3_step(st_);
        return rc_ == SQLITE_ROW;
    }
    QString texto(int columna) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, columna)));
    }
    bool fallo() const { return rc_ != SQLITE_DONE && rc_ != SQLITE_ROW && rc_ != SQLITE_OK; }
    // A failure of the file's contents (a view that names what the file
    // lacks), not of its reading now (a lock, the disk).
    bool falloDelContenido() const { return fallo() && (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_ERROR; }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Column names of an object of the file, in upper case, keyed by the
// object's name in upper case.
using Columnas = QHash<QString, QSet<QString>>;

// The columns of the objects, in one read of the catalog. A view that cannot
// be read makes that read fail: then each object is read alone, and the views
// that fail are left in `rotas`.
Columnas columnasDe(sqlite3* db, const QStringList& objetos, QSet<QString>& rotas)
{
    Columnas r;
    if (objetos.isEmpty())
        return r;
    QStringList valores;
    for (int i = 1; i <= objetos.size(); ++i)
        valores << QStringLiteral("(?%1)").arg(i);
    {
        Lectura l(db,
                  QStringLiteral("SELECT o.column1, c.name FROM (VALUES %1) AS o, pragma_table_info(o.column1) AS c")
                      .arg(valores.join(QLatin1Char(','))),
                  objetos);
        while (l.fila())
            r[l.texto(0).toUpper()].insert(l.texto(1).toUpper());
        if (!l.fallo())
            return r;
        if (!l.falloDelContenido())
            throw Ilegible{};
    }
    r.clear();
    for (const QString& o : objetos) {
        Lectura l(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {o});
        QSet<QString>& columnas = r[o.toUpper()];
        while (l.fila())
            columnas.insert(l.texto(0).toUpper());
        if (l.falloDelContenido())
            rotas.insert(o.toUpper());
        else if (l.fallo())
            throw Ilegible{};
    }
    return r;
}

// What the file lacks of the shop's tables, views and their columns (names
// compared without regard to case): empty for a shop.
QStringList faltantes(const QString& archivo)
{
    Archivo a(archivo);

    // The file's tables and views (their kind), and the views that take
    // writes through triggers.
    QHash<QString, QString> tipos;
    QSet<QString> conDisparadores;
    {
        Lectura l(a.db, QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master "
                                       "WHERE type IN ('table', 'view', 'trigger')"));
        while (l.fila()) {
            if (l.texto(0) == QLatin1String("trigger"))
                conDisparadores.insert(l.texto(2).toUpper());
            else
                tipos.insert(l.texto(1).toUpper(), l.texto(0));
        }
        if (l.fallo())
            throw Ilegible{};
    }

    QStringList tablasFaltantes, vistasFaltantes, presentes, vistasDondeSeGraba;
    for (const TablaDeLaTienda& t : TablasDeLaTienda()) {
        const QString tipo = tipos.value(t.nombre.toUpper());
        if (tipo.isEmpty())
            (t.vista ? vistasFaltantes : tablasFaltantes) << t.nombre;
        else
            presentes << t.nombre;
        if (t.seGraba && tipo == QLatin1String("view") && !conDisparadores.contains(t.nombre.toUpper()))
            vistasDondeSeGraba << t.nombre;
    }
    QSet<QString> rotas;
    const Columnas columnas = columnasDe(a.db, presentes, rotas);

    QStringList r;
    if (tablasFaltantes.size() + vistasFaltantes.size() == 1) {
        r << QStringLiteral("le falta ")
                 + (tablasFaltantes.isEmpty() ? grupo(vistasFaltantes, "la vista", "las vistas")
                                              : grupo(tablasFaltantes, "la tabla", "las tablas"));
    } else if (!tablasFaltantes.isEmpty() || !vistasFaltantes.isEmpty()) {
        QString texto = QStringLiteral("le faltan ");
        if (!tablasFaltantes.isEmpty())
            texto += grupo(tablasFaltantes, "la tabla", "las tablas");
        if (!tablasFaltantes.isEmpty() && !vistasFaltantes.isEmpty())
            texto += tablasFaltantes.size() > 1 ? QStringLiteral(", y ") : QStringLiteral(" y ");
        if (!vistasFaltantes.isEmpty())
            texto += grupo(vistasFaltantes, "la vista", "las vistas");
        r << texto;
    }
    if (vistasDondeSeGraba.size() == 1)
        r << vistasDondeSeGraba.first() + QStringLiteral(" es una vista y no una tabla: el programa graba en ella");
    else if (!vistasDondeSeGraba.isEmpty())
        r << enumera(vistasDondeSeGraba) + QStringLiteral(" son vistas y no tablas: el programa graba en ellas");
    QStringList ilegibles;
    for (const TablaDeLaTienda& t : TablasDeLaTienda()) {
        const QString clave = t.nombre.toUpper();
        if (!presentes.contains(t.nombre))
            continue;
        if (rotas.contains(clave)) {
            ilegibles << t.nombre;
            continue;
        }
        const QSet<QString> tiene = columnas.value(clave);
        QStringList faltan;
        for (const QString& c : t.columnas)
            if (!tiene.contains(c.toUpper()))
                faltan << c;
        if (faltan.isEmpty())
            continue;
        const QString objeto = (tipos.value(clave) == QLatin1String("view") ? QStringLiteral("a la vista ")
                                                                          : QStringLiteral("a la tabla "))
                               + t.nombre;
        r << objeto
                 + (faltan.size() == 1 ? QStringLiteral(" le falta la columna ") : QStringLiteral(" le faltan las columnas "))
                 + enumera(faltan);
    }
    if (ilegibles.size() == 1)
        r << QStringLiteral("la vista ") + ilegibles.first()
                 + QStringLiteral(" no se puede leer: se refiere a tablas o columnas que el archivo no tiene");
    else if (!ilegibles.isEmpty())
        r << QStringLiteral("las vistas ") + enumera(ilegibles)
                 + QStringLiteral(" no se pueden leer: se refieren a tablas o columnas que el archivo no tiene");
    return r;
}

} // namespace

const QVector<TablaDeLaTienda>& TablasDeLaTienda()
{
    const auto L = [](std::initializer_list<const char*> nombres) {
        QStringList r;
        for (const char* n : nombres)
            r << QString::fromLatin1(n);
        return r;
    };
    // The columns a run of the card reads of the movements: each row's, and
    // those of its conditions.
    const QStringList movimientos =
        L({"IDARTICULO", "ANULADO", "FECHA", "IDDEPOSITO", "CANTIDADUD", "TC", "IdComprobante", "Cantidad",
           "IDDEPOSITO_DESTINO", "IdUnidad", "IdUnidadBase", "PrecioVenta", "NroLote", "NROSERIE", "CuentaProveedor",
           "UNegocio", "IdMotivoStock", "Tc_Origen", "IDCOMPROBANTE_ORIGEN", "Cant_BL"});
    static const QVector<TablaDeLaTienda> t{
        // The start-up. The settings: read by key (Cfg), written by key and
        // group (GrabaDfg), the size and colour texts by description. The
        // users: the administrator check, the password and user check, the
        // user's business unit, price class and pro-forma right of the
        // preloaded settings, whether the card shows amounts. The access
        // record: the row written at each start, with the user's task from
        // the tasks and the menu. The business unit of the preloaded
        // settings; the cash box of the status bar (added when missing; the
        // synonym for users who are not administrators).
        {QStringLiteral("TA_CONFIGURACION"), L({"CLAVE", "GRUPO", "VALOR", "VALORAUX", "PoliticaNegocio", "DESCRIPCION"}),
         false, true},
        {QStringLiteral("TA_USUARIOS"),
         L({"NOMBRE", "SISTEMA", "Password", "Administrador", "UNegocio", "CLASEPUSA", "verproforma",
            "StockOcultaImportes"})},
        {QStringLiteral("Control_Acceso"), L({"Maquina", "Usuario", "Formulario", "Tarea", "Ingreso", "NombreUsuario"}),
         false, true},
        {QStringLiteral("TA_TAREAS"), L({"USUARIO", "TAREA"})},
        {QStringLiteral("TA_MENU"), L({"Clave", "Nombre", "Proceso"})},
        {QStringLiteral("V_TA_UNIDADNEGOCIO"), L({"Codigo", "razon_social", "Cuit", "PDV"})},
        {QStringLiteral("V_TA_CAJAS"), L({"IdCajas", "Descripcion"}), false, true},
        {QStringLiteral("SS_V_TA_CAJAS"), L({"IdCajas", "Descripcion"}), true},
        // The card's first screen: the article of the command line (looked
        // up by code or any of its barcodes) with its brand and supplier,
        // the warehouses and categories, and its first run: the exchange
        // rates, the movements (the view with sizes and colours where
        // articles have them), their suppliers and reasons, and the pending
        // distributions of the warehouse panel.
        {QStringLiteral("V_MA_ARTICULOS"),
         L({"IdArticulo", "Descripcion", "presentacion", "IdUnidad", "idTipo", "CodigoBarra", "CODIGOBARRADUN",
            "CODIGOBARRA1", "CODIGOBARRA2", "CODIGOBARRA3", "CODIGOBARRA4", "UD_TTE", "UMCB1", "UMCB2", "UMCB3", "UMCB4",
            "CuentaProveedor", "CodigoArtProveedor", "TalleDefault"})},
        {QStringLiteral("V_TA_DEPOSITO"), L({"IdDeposito", "Descripcion"})},
        {QStringLiteral("V_TA_RUBROS"), L({"idRubro", "Descripcion"})},
        {QStringLiteral("V_TA_TIPOARTICULO"), L({"idTipo", "Descripcion"})},
        {QStringLiteral("MA_CUENTAS"), L({"Codigo", "Descripcion"})},
        {QStringLiteral("SS_MA_CUENTAS"), L({"Codigo", "Descripcion"}), true},
        {QStringLiteral("MA_CUENTASADIC"), L({"Codigo", "ProveedorCompartido"})},
        {QStringLiteral("V_MV_STOCK"), movimientos, true},
        {QStringLiteral("VT_V_MV_STOCK_CodigoPadre_TalleColor"), movimientos + L({"IdArticuloHijo"}), true},
        {QStringLiteral("V_TA_MOTIVOSTOCK"), L({"IdMotivoStock", "Descripcion"})},
        {QStringLiteral("VT_V_MV_Insumos_RepartoPendiente"), L({"IdArticulo", "TC", "PENDIENTE"}), true},
    };
    return t;
}

QString MensajeNoEsTienda(const QString& archivo, const QString& porque)
{
    return QStringLiteral("El archivo %1 no es una base de datos de KELO GESTION: %2.")
        .arg(vb::textoAMostrar(QDir::toNativeSeparators(archivo)), porque);
}

std::optional<QSet<QString>> ObjetosDelArchivo(const QString& archivo)
{
    try {
        Archivo a(archivo);
        QSet<QString> r;
        Lectura l(a.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
        while (l.fila())
            r.insert(l.texto(0).toUpper());
        if (l.fallo())
            return std::nullopt;
        return r;
    } catch (const Ilegible&) {
        return std::nullopt;
    }
}

std::optional<QString> ArchivoNoEsTienda(const QString& archivo)
{
    if (QFileInfo(archivo).size() == 0)
        return MensajeNoEsTienda(archivo, QStringLiteral("está vacío"));
    try {
        const QStringList faltan = faltantes(archivo);
        if (faltan.isEmpty())
            return std::nullopt;
        return MensajeNoEsTienda(archivo, faltan.join(QStringLiteral("; ")));
    } catch (const Ilegible&) {
        return std::nullopt;
    }
}

QString ArchivoEmbebido(DB_Dll& db)
{
    auto* motor = dynamic_cast<ado::SqliteEngine*>(db.gCnn.engine());
    return motor && motor->isOpen() ? motor->fileName() : QString();
}

std::optional<QString> ArchivoNoEsTienda(DB_Dll& db)
{
    const QString archivo = ArchivoEmbebido(db);
    if (archivo.isEmpty())
        return std::nullopt;
    return ArchivoNoEsTienda(archivo);
}
