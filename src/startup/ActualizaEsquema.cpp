#include "startup/ActualizaEsquema.h"

#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <optional>
#include <sqlite3.h>
#include <thread>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "db/sqlite/DbSchema.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/VbError.h"
#include "ui/Dll_Display.h"

namespace {

// The notice of a migration that takes a while.
class Aviso {
public:
    Aviso(const QString& base, int msAntes) : base_(base), msAntes_(msAntes) { desde_.start(); }

    void muestraSiTarda()
    {
        if (desde_.elapsed() < msAntes_)
            return;
        if (mostrado_ && dibujado_.elapsed() < kMsEntreAvisos)
            return;
        bool cancelado = false;
        gCartel().CartelMostrar(cancelado, QVariant(QStringLiteral("Actualizando la base de datos ") + base_),
                                QVariant(QStringLiteral("Se hace una sola vez y puede tardar unos minutos")),
                                QVariant(QStringLiteral("Espere por favor")));
        mostrado_ = true;
        dibujado_.start();
    }
    bool mostrado() const { return mostrado_; }

private:
    QString base_;
    int msAntes_;
    QElapsedTimer desde_;
    QElapsedTimer dibujado_;
    bool mostrado_ = false;
};

// A failure because another program held the file (past the wait).
bool esBloqueo(const vb::VbError& e)
{
    const int codigo = int(e.info().NativeError) & 0xff;
    return codigo == SQLITE_BUSY || codigo == SQLITE_LOCKED;
}

void Informa(const vb::VbError& e, const QString& base, const QString& archivo, int version, int msEspera)
{
    vb::ErrInfo info = e.info();
    // What the file could not do (written, on a read-only medium, say) is
    // told in Spanish, naming the file; any other failure as it came.
    const QString almacenamiento = ado::storageFailureReason(int(e.info().NativeError));
    const QString porque = esBloqueo(e) ? QStringLiteral("otro programa la tiene en uso (se esperó %1 segundos)")
                                              .arg(qMax(1, (msEspera + 500) / 1000))
                           : !almacenamiento.isEmpty()
                               ? almacenamiento + QStringLiteral(" (") + QDir::toNativeSeparators(archivo) + QLatin1Char(')')
                               : e.description();
    info.Description = QStringLiteral("No se pudo actualizar la base de datos %1 a la versión %2 del esquema: %3. "
                                      "El programa sigue con la versión %4; se intentará de nuevo al iniciarlo.")
                           .arg(base)
                           .arg(dbschema::kSchemaVersion)
                           .arg(porque)
                           .arg(version);
    ReportaError(vb::VbError(info), prompt::vbOKOnly + prompt::vbExclamation,
                 QVariant(QStringLiteral("ActualizaEsquemaBase")));
}

// The connection of the migration, closed when it goes.
struct Archivo {
    sqlite3* db = nullptr;
    ~Archivo() { sqlite3_close(db); }
};

// The waits of the migration for other programs: each lock it cannot have is
// tried again every few milliseconds until the deadline, which holds for the
// migration as a whole (SQLite's own time-out would start anew for every
// lock: at every step and again at the commit).
struct Espera {
    std::chrono::steady_clock::time_point limite;

    static int reintenta(void* p, int)
    {
        const auto* e = static_cast<const Espera*>(p);
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora >= e->limite)
            return 0;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(20),
                                                                                  e->limite - ahora));
        return 1;
    }
};

} // namespace

bool ActualizaEsquemaBase(DB_Dll& db, int msAntesDelAviso, int msEsperaMaxima)
{
    auto* motor = dynamic_cast<ado::SqliteEngine*>(db.gCnn.engine());
    if (!motor || !motor->isOpen() || motor->fileName().isEmpty())
        return false;
    Archivo archivo;
    std::optional<dbschema::Kind> tipo;
    int version = 0;
    Aviso aviso(db.gDBName, msAntesDelAviso);
    Espera espera{std::chrono::steady_clock::now() + std::chrono::milliseconds(msEsperaMaxima)};
    try {
        archivo.db = dbschema::openDatabase(motor->fileName(), false);
        // Another program holding the file is waited for (on the migration's
        // thread, the notice showing) until the deadline.
        sqlite3_busy_handler(archivo.db, &Espera::reintenta, &espera);
        tipo = dbschema::recordedKind(archivo.db);
        version = tipo ? dbschema::schemaVersion(archivo.db, *tipo) : 0;
        if (!tipo || version >= dbschema::kSchemaVersion)
            return false;
        // The steps run on a thread of their own (on their own connection,
        // which nothing else uses meanwhile); this thread keeps the notice
        // drawn and the window's events going until they end.
        std::future<int> pasos = std::async(std::launch::async, [&archivo, &tipo] {
            return dbschema::migrate(archivo.db, *tipo);
        });
        do {
            try {
                aviso.muestraSiTarda();
            } catch (const vb::VbError&) {
                // The notice is a courtesy: the migration goes on without it.
            }
        } while (pasos.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
        pasos.get();
    } catch (const vb::VbError& e) {
        Informa(e, db.gDBName, motor->fileName(), version, msEsperaMaxima);
    }
    return aviso.mostrado();
}
