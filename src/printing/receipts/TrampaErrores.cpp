/*
 * Builds a handler that turns each failed step's error into the answer the runner acts on.
 */
#include "printing/receipts/TrampaErrores.h"

#include <QFile>
#include <QVector>

#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"

namespace trampa {

vb::StepRunner::Handler ConSilenciosos(const QString& rutina, std::initializer_list<long> silenciosos)
{
    // Copied because an initializer_list does not own its elements, and the handler outlives this
    // call.
    const QVector<long> numeros(silenciosos);
    return [rutina, numeros](const vb::VbError& e) -> int {
        if (numeros.contains(e.number())) {
            QFile log;
            // If the log does not open, the line is dropped and the step is still ignored.
            if (zkerr::Abre(log, RutaLogReportaError()))
                zkerr::Escribe(log, zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(rutina), zkerr::Mensaje(e.info()),
                                                 QStringLiteral(" Sin aviso : "), QStringLiteral("Ignorar")));
            return vb::StepIgnore;
        }
        return ReportaError(e, rutina);
    };
}

} // namespace trampa
