// Report file choice (TA_REPORTES and the special forms), resolution of a
// configured file and its cached copy, and local paths of stored paths.
#include "printing/output/ImpresionComprobantes.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/report/Definicion.h"
#include "platform/report/RutasReporte.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "printing/output/Comun.h"
#include "startup/config/Archivos.h"
#include "startup/config/Cfg.h"

using namespace impresion::detail;

namespace {

QString texto(const ado::Recordset& rs, const char* columna)
{
    return gUtiles().SinNuloTexto(rs(QString::fromLatin1(columna)).Value());
}

bool terminaEnRpt(const QString& s) { return trim(s).endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive); }

bool existeReporte(const QString& ruta)
{
    return !trim(ruta).isEmpty() && ExisteArchivo(RutaLocalReporte(ruta));
}

// "TC-L" shapes: a type of 2, 3 or 4 characters, "-" and one letter.
bool formaTipoLetra(const QString& t)
{
    return (t.size() == 4 && t.at(2) == QLatin1Char('-')) || (t.size() == 5 && t.at(3) == QLatin1Char('-')) ||
           (t.size() == 6 && t.at(4) == QLatin1Char('-'));
}

bool esCompras(const QString& tipo)
{
    const QString s = gDB()
                          .DatosTabla(QStringLiteral("V_TA_CPTE"), tipo, QStringLiteral("SISTEMA"), QStringLiteral("Codigo"),
                                      8, QString(), true, false)
                          .toString();
    return igual(trim(s), "Compras");
}

// The cached copy of a source file: one folder per source folder, so forms
// of the same name from different folders never stand in for each other.
//
// The source is read whole every time (forms are small, and only their
// content tells a changed one: a form edited where it is, to the same length
// and with its time set back, is copied again), so the copy spares no reading
// of it. It is made for the reads that come after: the path handed back is
// read once for every copy the print sends (the report printer loads its form
// for each), with the print's waits and boxes in between; those reads go to a
// file of the user's own on the local disk, written whole and renamed into
// place, not to the source, which may be on a share that goes away meanwhile
// or be rewritten where it is while the copies print.
//
// Only a folder of the user's own (no link, not another user's: the
// temporary folder may be shared) keeps copies, and only a copy that holds
// what its source holds now, byte for byte, is used: a copy that could not be
// brought up to date (a full disk) is never printed in place of its source.
// A source larger than any form the report printer reads is neither read nor
// copied (nothing is made under TEMP for it): printed from where it is, the
// report printer refuses it, naming it. Empty: print from the source.
//
// The report printer is told which form each copy stands for: it names the
// form where the user has it in every message and shows the pictures beside
// it, as when the form is printed from there.
QString copiaEnCache(const QString& fuente)
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (trim(temp).isEmpty())
        return QString();
    const QFileInfo origen(RutaLocalReporte(fuente));
    if (!origen.isFile())
        return QString();
    const std::optional<QByteArray> datos = vb::LeeArchivoRegular(origen.filePath(), report::kTamanoMaximo);
    if (!datos)
        return QString();
    const QByteArray carpetaFuente = origen.absolutePath().toUtf8();
    const QString sub = QString::fromLatin1(
        QCryptographicHash::hash(carpetaFuente, QCryptographicHash::Sha1).toHex().left(12));
    const QString cache = QDir(vb::toLocalSeparators(temp)).filePath(QStringLiteral("QRB_RPT_CACHE"));
    const QString carpeta = QDir(cache).filePath(sub);
    QString porque;
    if (!vb::CarpetaPropia(cache, porque) || !vb::CarpetaPropia(carpeta, porque))
        return QString();
    const QString copia = QDir(carpeta).filePath(origen.fileName());
    if (QFileInfo(copia).isSymLink() || vb::LeeArchivoRegular(copia, datos->size()) != datos) {
        // Written whole beside it and renamed over it: no reader ever sees half
        // a file, or none, while another program brings the same form.
        vb::ArchivoEntero nueva(copia);
        if (!nueva.Abre() || nueva.archivo().write(*datos) != datos->size() || !nueva.Termina())
            return QString();
    }
    report::RegistraCopiaReporte(copia, origen.absoluteFilePath());
    return copia;
}

} // namespace

QString CarpetaAplicacionReportes()
{
    return gUtiles().AgregaBarra(vb::App::Path());
}

QString RutaLocalReporte(const QString& ruta)
{
    const QString r = report::RutaLocal(ruta);
    if (r.isEmpty() || QFileInfo(r).isFile())
        return r;
    const QString hallado = r.startsWith(QLatin1Char('/')) ? vb::findFile(QString(), r) : vb::findFile(vb::App::Path(), r);
    return hallado.isEmpty() ? r : hallado;
}

QString ResuelveArchivoReporte(const QString& Archivo, const QString& TipoReporte)
{
    const QString app = CarpetaAplicacionReportes();
    const QString porDefecto = app + TipoReporte + QStringLiteral(".rpt");
    QString nombre = Archivo;
    // Failures of the lookups skip the step, as the suite's routine did.
    vb::StepRunner run([](const vb::VbError&) { return vb::StepIgnore; });
    if (Archivo.isEmpty()) {
        nombre = porDefecto;
        if (!existeReporte(nombre)) {
            if (formaTipoLetra(TipoReporte)) {
                nombre = app + TipoReporte.left(TipoReporte.indexOf(QLatin1Char('-'))) + QStringLiteral(".RPT");
                if (!existeReporte(nombre))
                    nombre.clear();
            } else {
                nombre.clear();
                run([&] {
                    if (esCompras(TipoReporte))
                        nombre = app + QStringLiteral("CpteCompras.RPT");
                });
            }
            if (nombre.isEmpty()) {
                const int guion = TipoReporte.indexOf(QLatin1Char('-'));
                const QString tipo = guion < 0 ? TipoReporte : TipoReporte.left(guion);
                run([&] {
                    if (esCompras(tipo))
                        nombre = app + QStringLiteral("CpteCompras.RPT");
                });
            }
        }
    }
    if (!terminaEnRpt(nombre))
        nombre = app + nombre + QStringLiteral(".rpt");
    if (!existeReporte(nombre)) {
        prompt::MsgBox(QStringLiteral("No se encuentra el Archivo ") + vb::textoAMostrar(nombre) + QStringLiteral(" (") +
                           vb::textoAMostrar(TipoReporte) + QStringLiteral(")") +
                           QStringLiteral(" por favor verifique la configuracion de Reportes") + QStringLiteral("\r\n") +
                           QStringLiteral(" Se tomara en su lugar el formulario ") + vb::textoAMostrar(porDefecto),
                       prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Aviso al Operador"));
        nombre = porDefecto;
    }
    return CopiaLocalReporte(nombre);
}

QString CopiaLocalReporte(const QString& ruta)
{
    const QString copia = copiaEnCache(ruta);
    return copia.isEmpty() ? ruta : copia;
}

QString NombreReporte(const QString& TipoReporte, const QString& Equipo, QStringList* Archivos,
                      const QString& IdComprobante)
{
    QString resultado;
    if (Archivos) {
        while (Archivos->size() < 4)
            *Archivos << QString();
    }
    const auto archivo = [&](int n) -> QString& { return (*Archivos)[n - 1]; };
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("NombreReporte$")));

    const int guion = TipoReporte.indexOf(QLatin1Char('-'));
    const QString prefijo = guion < 0 ? QString() : TipoReporte.left(guion);
    const QString id = trim(IdComprobante);

    // 1. Electronic voucher?
    bool electronico = false;
    QString fechaCpte;
    run([&] {
        ado::Recordset rs;
        if (!gDB().AbrirRecordset(QStringLiteral("select * from V_MV_CPTE_ELECTRONICOS WHERE TC='") + q(prefijo) +
                                     QStringLiteral("' AND IDCOMPROBANTE='") + q(id) + QLatin1Char('\''),
                                 rs)) {
            run.abort();
            return;
        }
        if (!rs.Eof()) {
            electronico = true;
            fechaCpte = texto(rs, "Fecha_CPTE");
        }
        gDB().CierraRecordset(rs);
    });
    if (!run.active())
        return resultado;

    // 2. Base type.
    QString base = TipoReporte;
    if (enLista(TipoReporte, {"EEFC-E", "EENC-E", "EEND-E"}))
        base = TipoReporte.mid(2);

    // 3 and 4. Workstation row, then general row.
    const auto leeFila = [&](const QString& clave, bool conCopias, bool repite) {
        bool hallada = false;
        run([&] {
            ado::Recordset rs;
            if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = '") +
                                         q(trim(clave)) + QLatin1Char('\''),
                                     rs)) {
                run.abort();
                return;
            }
            if (rs.Eof())
                return;
            hallada = true;
            resultado = ResuelveArchivoReporte(texto(rs, "Archivo"), base);
            if (conCopias) {
                archivo(1) = resultado;
                const char* columnas[] = {"Archivo2", "Archivo3", "Archivo4"};
                for (int n = 2; n <= 4; ++n) {
                    const QString v = texto(rs, columnas[n - 2]);
                    archivo(n) = repite && v.isEmpty() ? archivo(n - 1) : ResuelveArchivoReporte(v, base);
                }
            }
            gDB().CierraRecordset(rs);
        });
        return hallada;
    };
    const QString clave = trim(Equipo).isEmpty() ? EquipoComoDevuelto() + QLatin1Char('|') + base : base;
    bool hallada = leeFila(clave, Archivos != nullptr, false);
    const bool copiasDelEquipo = hallada && Archivos;
    if (!run.active())
        return resultado;
    if (!hallada)
        hallada = leeFila(base, Archivos != nullptr, true);
    if (!run.active())
        return resultado;

    // 5. No row: the payment liquidation rows, else the default form.
    if (!hallada) {
        bool liquidacion = false;
        if (igual(base, "LiqOpg")) {
            run([&] {
                ado::Recordset rs;
                if (!gDB().AbrirRecordset(
                        QStringLiteral("SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = 'OPG-X' OR NOMBRE = 'PG-X' "), rs)) {
                    run.abort();
                    return;
                }
                if (rs.Eof())
                    return;
                liquidacion = true;
                resultado = ResuelveArchivoReporte(texto(rs, "Archivo"), base);
                if (Archivos) {
                    archivo(1) = resultado;
                    archivo(2) = ResuelveArchivoReporte(texto(rs, "Archivo2"), base);
                    archivo(3) = ResuelveArchivoReporte(texto(rs, "Archivo3"), base);
                    archivo(4) = ResuelveArchivoReporte(texto(rs, "Archivo4"), base);
                }
                gDB().CierraRecordset(rs);
            });
        }
        if (!liquidacion && run.active()) {
            resultado = ResuelveArchivoReporte(QString(), base);
            if (Archivos)
                for (int n = 1; n <= 4; ++n)
                    archivo(n) = ResuelveArchivoReporte(QString(), base);
        }
    }
    if (!run.active())
        return resultado;

    // 6. Delivery notes of letter R.
    if (igual(trim(prefijo), "RM") && IdComprobante.right(1).compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        run([&] {
            const QString unidad = trim(gDB()
                                            .DatosTabla(QStringLiteral("V_MV_CPTE"), IdComprobante, QStringLiteral("UNEGOCIO"),
                                                        QStringLiteral("IDCOMPROBANTE"), 8,
                                                        QStringLiteral(" TC='RM' AND IDCOMPROBANTE='") + q(IdComprobante) +
                                                            QLatin1Char('\''),
                                                        true, false)
                                            .toString());
            if (unidad.isEmpty())
                return;
            ado::Recordset rs;
            if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE CODIGO='") +
                                         q(gUtiles().FormatoCodigo(unidad, 4)) + QLatin1Char('\''),
                                     rs)) {
                run.abort();
                return;
            }
            if (!rs.Eof() && !trim(texto(rs, "ruta_reporte")).isEmpty()) {
                const QString ruta = gUtiles().AgregaBarra(trim(texto(rs, "ruta_reporte"))) + QStringLiteral("RM-R.rpt");
                if (existeReporte(ruta) && Archivos)
                    for (int n = 1; n <= 4; ++n)
                        archivo(n) = ruta;
                return;
            }
            const QString carpeta = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"));
            if (trim(carpeta).isEmpty())
                return;
            const QString ruta = gUtiles().AgregaBarra(carpeta) + QStringLiteral("RM-R.rpt");
            if (existeReporte(ruta)) {
                resultado = ruta;
                if (Archivos)
                    for (int n = 1; n <= 4; ++n)
                        archivo(n) = ruta;
            }
        });
    }

    // 7. Electronic form.
    if (electronico && run.active()) {
        QString inicio = trim(Cfg(QStringLiteral("FechaInicioeFacQR")));
        if (inicio.isEmpty())
            inicio = QStringLiteral("01/03/2021");
        QString configurada = trim(Cfg(gSistema().NombreMaquina().toUpper().trimmed() +
                                       QStringLiteral("_RUTA_FORMULARIOS_EFACTURA")));
        if (configurada.isEmpty())
            configurada = trim(Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA")));
        QString carpeta;
        run([&] {
            if (id.isEmpty()) {
                carpeta = configurada;
                return;
            }
            ado::Recordset rs;
            if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE LTRIM(PDV)='") +
                                         q(trim(IdComprobante.left(4))) + QLatin1Char('\''),
                                     rs)) {
                run.abort();
                return;
            }
            if (!rs.Eof()) {
                const QString usa = trim(texto(rs, "usaefc"));
                const QString ruta = trim(texto(rs, "ruta_reporte"));
                if (usa == QLatin1String("1") || igual(usa, "true") || igual(usa, "-1") || igual(usa, "Verdadero"))
                    carpeta = ruta.isEmpty() ? configurada : ruta;
                else
                    carpeta = configurada;
            } else {
                carpeta = copiasDelEquipo ? QString() : configurada;
            }
            gDB().CierraRecordset(rs);
        });
        if (!carpeta.isEmpty() && run.active()) {
            QString forma = gUtiles().AgregaBarra(carpeta) + QLatin1Char('e') + base + QStringLiteral(".RPT");
            bool anterior = true;   // a date that does not convert gives the form without QR
            run([&] {
                QDate d, desde;
                if (!textosql::EsFecha(fechaCpte, &d) || !textosql::EsFecha(inicio, &desde))
                    throw vb::err::typeMismatch();
                anterior = d < desde;
            });
            if (run.active()) {
                if (anterior)
                    forma = textosql::Reemplaza(forma, QStringLiteral(".RPT"), QStringLiteral("_SINQR.RPT"));
                resultado = ResuelveArchivoReporte(forma, base);
                if (Archivos)
                    for (int n = 1; n <= 4; ++n)
                        archivo(n) = resultado;
            }
        }
    }
    return resultado;
}
