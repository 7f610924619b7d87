/*
 * Looks up the order printer of the running workstation in a file of fixed-width records.
 * ComanderaConfigurada reads them one by one, Lee cuts each into its fields, and the scan stops at
 * the first record that fits. The record reaches the caller through the single static object
 * behind gComandera, so the lookup has to come before any use of that object.
 */
#include "printing/output/kitchen/Comanderas.h"

#include <QFile>

#include "data/TextoSql.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Text1252.h"

// The calls follow the order of the bytes, each starting where the last ended: Puerto takes bytes
// 404 to 408, after 254 + 150. The widths add up to kLargo, so a changed or moved field shifts
// those after it.
RegistroComandera RegistroComandera::Lee(const QByteArray& bytes)
{
    RegistroComandera r;
    int pos = 0;
    auto campo = [&](QString& destino, int largo) {
        destino = vb::fromWindows1252(bytes.mid(pos, largo));
        pos += largo;
    };
    campo(r.ClaveEquipo, 254);
    campo(r.Impresora, 150);
    campo(r.Puerto, 5);
    campo(r.Dato4, 2);
    campo(r.ImprimeEncabezado1, 1);
    campo(r.Encabezado1, 150);
    campo(r.ImprimeEncabezado2, 1);
    campo(r.Encabezado2, 150);
    campo(r.ImprimeComprobante, 1);
    campo(r.ImprimeNombre, 1);
    campo(r.ImprimePie, 1);
    campo(r.Pie, 150);
    campo(r.Dato13, 1);
    campo(r.Dato14, 20);
    campo(r.Dato15, 20);
    campo(r.DetalleEnDosLineas, 1);
    campo(r.Dato17, 2);
    return r;
}

bool RegistroComandera::Si(const QString& opcion)
{
    return opcion.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
}

RegistroComandera& gComandera()
{
    static RegistroComandera registro;
    return registro;
}

bool ComanderaConfigurada(const QString& NombreImpresora)
{
    // Read only: the program folder may be read-only, and the file belongs to
    // the program that configures the printers. Only a regular file of at
    // most kMaximoRegistros records is read (a FIFO there would block).
    QFile archivo;
    if (!vb::AbreArchivoRegular(archivo, vb::findFile(vb::App::Path(), QStringLiteral("Comanderas.cfg")),
                                qint64(RegistroComandera::kMaximoRegistros) * RegistroComandera::kLargo))
        return false;
    // Whole records only: 2000 bytes count as 2, and the 180 left over are ignored.
    const qint64 registros = archivo.size() / RegistroComandera::kLargo;
    ClsSistema sistema;
    const QString equipo = textosql::Trim(sistema.NombreMaquina() + QLatin1Char('|') + sistema.UsuarioWindows());
    for (qint64 n = 0; n < registros; ++n) {
        const QByteArray bytes = archivo.read(RegistroComandera::kLargo);
        if (bytes.size() != RegistroComandera::kLargo)
            break;
        // The shared record is overwritten before it is compared, so after a false it may hold
        // another workstation's data.
        gComandera() = RegistroComandera::Lee(bytes);
        const RegistroComandera& r = gComandera();
        if (gUtiles().RecortaFijo(r.ClaveEquipo).compare(equipo, Qt::CaseInsensitive) != 0)
            continue;
        const QString impresora = gUtiles().RecortaFijo(r.Impresora);
        if (impresora.isEmpty())
            continue;
        if (NombreImpresora.isEmpty() || impresora.compare(NombreImpresora, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
