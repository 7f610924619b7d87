#include "startup/ActualizaEsquema.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <optional>
#include <sqlite3.h>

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

void Informa(const vb::VbError& e, const QString& base, int version)
{
    vb::ErrInfo info = e.info();
    info.Description = QStringLiteral("No se pudo actualizar la base de datos %1 a la versión %2 del esquema: %3. "
                                      "El programa sigue con la versión %4; se intentará de nuevo al iniciarlo.")
                           .arg(base)
                           .arg(dbschema::kSchemaVersion)
                           .arg(e.description())
                           .arg(version);
    ReportaError(vb::VbError(info), prompt::vbOKOnly + prompt::vbExclamation,
                 QVariant(QStringLiteral("ActualizaEsquemaBase")));
}

// The connection of the migration, closed when it goes.
struct Archivo {
    sqlite3* db = nullptr;
    ~Archivo() { sqlite3_close(db); }
};

} // namespace

bool ActualizaEsquemaBase(DB_Dll& db, int msAntesDelAviso)
{
    auto* motor = dynamic_cast<ado::SqliteEngine*>(db.gCnn.engine());
    if (!motor || !motor->isOpen() || motor->fileName().isEmpty())
        return false;
    Archivo archivo;
    std::optional<dbschema::Kind> tipo;
    int version = 0;
    Aviso aviso(db.gDBName, msAntesDelAviso);
    try {
        archivo.db = dbschema::openDatabase(motor->fileName(), false);
        tipo = dbschema::recordedKind(archivo.db);
        version = tipo ? dbschema::schemaVersion(archivo.db, *tipo) : 0;
        if (!tipo || version >= dbschema::kSchemaVersion)
            return false;
        // Another program holding the file is waited for on the migration's
        // thread, the notice showing.
        sqlite3_busy_timeout(archivo.db, kMsEsperaMaxima);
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
        Informa(e, db.gDBName, version);
    }
    return aviso.mostrado();
}
