// The error log ZKERR.LOG of the two reporters (ReportaError and
// DB_Dll::TratamientoErrores): Windows-1252 text, opened for appending, one
// CR LF ended line per reported error:
//   12-10-2026 21:05:33 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (11) ... Respondio : Abortar
#pragma once

#include <QDateTime>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/vb/VbError.h"

namespace zkerr {

// "Ha ocurrido el Siguiente Error (" + number + ") " + trimmed description,
// as a text from outside is shown (vb::textoAMostrar: any password or secret
// it quotes masked, its controls as blanks).
QString Mensaje(const vb::ErrInfo& e);
// " - " + the routine name, or "" when none was passed (null QVariant).
QString ParteRutina(const QVariant& Rutina);

// The word written for an answer: 4 "Reintentar", 5 "Ignorar", 3 "Abortar",
// 2 "Cancelar", 6 "Si" ("Sí" with conAcento), 7 "No"; anything else "".
QString PalabraRespuesta(int respuesta, bool conAcento);

// One line without its CR LF, whatever its parts hold (their controls are
// blanks). parteRutina and mensaje are trimmed here.
QString Linea(const QDateTime& momento, const QString& parteRutina, const QString& mensaje,
              const QString& etiquetaRespuesta, const QString& palabra);

// The log, opened for appending by the rule of data/RegistroZkErrC.h: only
// a regular file with one name (and the user's own where anyone may make
// names in its folder), never through a link at its name, a new one made
// only where no name is; where a place refuses the file or the line (a full
// disk), the next place takes it, and a log made for the line there is not
// left empty.
class Log {
public:
    // The reporter's: ZKERR.LOG (any case) in the folders of its rule, TEMP's,
    // TMPDIR, /tmp, in that order.
    static Log DelReporte();
    // The data-access object's: the file `ruta` when it is not empty (its
    // name as it stands), else ZKERR.LOG (any case) in `carpeta`; where that
    // one refuses, the reporter's folders, so that no line is lost.
    static Log DelAcceso(const QString& ruta, const QString& carpeta);
    Log(Log&& otro) noexcept;
    Log& operator=(Log&&) = delete;
    Log(const Log&) = delete;
    ~Log();

    // Opens the first place that takes the file; false where none does (the
    // report goes on without it).
    bool Abre();
    // Appends one line with its CR LF in Windows-1252, whole, to the open
    // log or, where that fails, to the next place that takes it; false
    // where none did.
    bool Escribe(const QString& linea);
    // The file written last (or opened); empty where none.
    const QString& ruta() const { return ruta_; }

private:
    struct Lugar {
        QByteArray carpeta;
        QByteArray nombre;   // empty: ZKERR.LOG in any case
    };
    Log() = default;
    bool abreDesde(int lugar);
    void cierra();

    QList<Lugar> lugares_;
    int actual_ = -1;
    int fd_ = -1;
    bool creado_ = false;   // the open log was made by this opening, and nothing went in yet
    QString ruta_;
};

// The moment written to the log (the clock, unless a test set another).
QDateTime Ahora();
void setReloj(std::function<QDateTime()> reloj);

} // namespace zkerr
