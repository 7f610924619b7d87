/*
 * Reads and appends the fixed-length query-mask records and keeps the text file of column widths.
 * A mask is filled into the shared gMascaraConsulta() buffer, by carga before writing or by
 * deBytes after reading, and CamposMascaraConsulta turns its "|" list into SQL columns. Widths are
 * rewritten as a whole file, since their lines vary in length. Mask routines raise vb::VbError on
 * file trouble, except AgregaMascaraTropa, which swallows it; the width routines return quietly.
 * Because the buffer is shared, a mask call may overwrite what the previous one left there.
 */
#include "lookup/MascarasConsulta.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "lookup/Lib_ClsCons3.h"
#include "lookup/Soporte.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/App.h"
#include "platform/vb/Text1252.h"
#include "startup/config/ModGlobal.h"

using lookup::detail::igual;
using lookup::detail::trim;

namespace {

const QString kArchivoMascaras = QStringLiteral("CONSULTAS.ZKD");
const QString kArchivoAnchos = QStringLiteral("CONSULTASLEN.ZKD");
const QString kArchivoAnchosAux = QStringLiteral("CONSULTASLEN.AUX");

vb::VbError errorArchivo(const QFile& f)
{
    // "Path/File access error" of the runtime.
    return vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + f.fileName());
}

// Appends one record to an open file: record number = whole records + 1, so
// a partial tail is overwritten.
void agregaRegistro(QFile& f, const RegistroMascaraConsulta& r)
{
    // A file of 2500 bytes holds 2 whole records, so numero is 3 and writing starts at byte 2404,
    // over the 96 stray bytes. An empty file gives record 1 at byte 0.
    const qint64 numero = f.size() / RegistroMascaraConsulta::kLargo + 1;
    if (!f.seek((numero - 1) * RegistroMascaraConsulta::kLargo))
        throw errorArchivo(f);
    const QByteArray bytes = r.aBytes();
    if (f.write(bytes) != bytes.size())
        throw errorArchivo(f);
}

void abreParaAgregar(QFile& f)
{
    // ReadWrite creates a missing file and keeps the contents of an existing one. Append mode
    // would not do here: it sends writes to the end of the file and would defeat the seek in
    // agregaRegistro.
    if (!f.open(QIODevice::ReadWrite))
        throw errorArchivo(f);
}

RegistroMascaraConsulta& carga(RegistroMascaraConsulta& r, const QString& titulo, const QString& tabla,
                               const QString& campos, const QString& condicion)
{
    r.Titulo = trim(titulo);
    // Tabla is stored as given, unlike the other texts; TablaLimpia trims it when the record is
    // read back.
    r.Tabla = tabla;
    r.Campos = trim(campos);
    r.Condicion = trim(condicion);
    r.FinRegistro = QStringLiteral("\r\n");
    return r;
}

// One line of the width file: "TABLE","WIDTHS". Fields may also come
// unquoted; a field ends at the closing quote or at the comma.
bool leeLineaAnchos(const QString& linea, QString& tabla, QString& anchos)
{
    // i is the reading position shared by both calls of campo. For "A","1|2|" the first call takes
    // A and leaves i at 4, just past the comma, where the second one starts.
    int i = 0;
    auto campo = [&](QString& salida) {
        while (i < linea.size() && linea.at(i) == QLatin1Char(' '))
            ++i;
        if (i < linea.size() && linea.at(i) == QLatin1Char('"')) {
            const int fin = linea.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the field takes the rest of the line and i moves to the end,
            // so a field read after it comes out empty.
            salida = linea.mid(i + 1, fin < 0 ? -1 : fin - i - 1);
            i = fin < 0 ? linea.size() : fin + 1;
            const int coma = linea.indexOf(QLatin1Char(','), i);
            i = coma < 0 ? linea.size() : coma + 1;
        } else {
            const int coma = linea.indexOf(QLatin1Char(','), i);
            salida = trim(linea.mid(i, coma < 0 ? -1 : coma - i));
            i = coma < 0 ? linea.size() : coma + 1;
        }
    };
    if (trim(linea).isEmpty())
        return false;
    campo(tabla);
    campo(anchos);
    return true;
}

QString lineaAnchos(const QString& tabla, const QString& anchos)
{
    return QLatin1Char('"') + tabla + QStringLiteral("\",\"") + anchos + QStringLiteral("\"\r\n");
}

QStringList lineasDe(const QString& ruta)
{
    // A file that cannot be read gives no lines, just like an empty one. A caller that must tell
    // the two apart has to test first, as GrabaAnchosConsulta does.
    const auto bytes = vb::LeeArchivoRegular(ruta, vb::kTopeConfiguracion);
    if (!bytes)
        return {};
    QString texto = vb::fromWindows1252(*bytes);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // The line end that closes the last line leaves an empty piece behind it: "A\nB\n" splits into
    // A, B and an empty text.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

} // namespace

// ---- record ------------------------------------------------------------------

QByteArray RegistroMascaraConsulta::aBytes() const
{
    // Order and lengths must mirror deBytes: 100 + 100 + 500 + 500 + 2 make the 1202 of kLargo,
    // the step by which records are located in the file.
    QByteArray r = vb::fixedField(Titulo, kLargoTitulo);
    r += vb::fixedField(Tabla, kLargoTabla);
    r += vb::fixedField(Campos, kLargoCampos);
    r += vb::fixedField(Condicion, kLargoCondicion);
    r += vb::fixedField(FinRegistro, 2);
    return r;
}

RegistroMascaraConsulta RegistroMascaraConsulta::deBytes(const QByteArray& bytes)
{
    RegistroMascaraConsulta r;
    // o walks through the field starts 0, 100, 200, 700 and 1200.
    int o = 0;
    r.Titulo = vb::readFixedField(bytes, o, kLargoTitulo);
    o += kLargoTitulo;
    r.Tabla = vb::readFixedField(bytes, o, kLargoTabla);
    o += kLargoTabla;
    r.Campos = vb::readFixedField(bytes, o, kLargoCampos);
    o += kLargoCampos;
    r.Condicion = vb::readFixedField(bytes, o, kLargoCondicion);
    o += kLargoCondicion;
    r.FinRegistro = vb::readFixedField(bytes, o, 2);
    return r;
}

QString RegistroMascaraConsulta::TablaLimpia() const
{
    return trim(gUtiles().QuitaCaracteres(Tabla, QString(QChar(0)), QString(QChar(255))));
}

RegistroMascaraConsulta& gMascaraConsulta()
{
    static RegistroMascaraConsulta r;
    return r;
}

// ---- paths -------------------------------------------------------------------

QString RutaSinMayusculas(const QString& ruta)
{
    const QString local = vb::toLocalSeparators(ruta);
    const QFileInfo fi(local);
    const QString hallado = vb::findFile(fi.path(), fi.fileName());
    return hallado.isEmpty() ? local : hallado;
}

QString RutaMascarasAplicacion() { return vb::resolveFile(vb::App::Path(), kArchivoMascaras); }

QString RutaAnchosConsulta() { return vb::resolveFile(vb::App::Path(), kArchivoAnchos); }

// ---- masks -------------------------------------------------------------------

void CreaMascarasConsultaDefault()
{
    QFile f(RutaSinMayusculas(gConsultas().gRutaMascaraConsultas));
    abreParaAgregar(f);
    struct Defecto {
        const char* titulo;
        const char* tabla;
        const char* campos;
    };
    static const Defecto defectos[] = {
        {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
        {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
        {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
        {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
        {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
        {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
        {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
        {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
        {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
        {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
        {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
    };
    for (const Defecto& d : defectos) {
        // The shared buffer is refilled for each default, so after the loop it holds the last one,
        // DEPOSITO.
        carga(gMascaraConsulta(), QString::fromLatin1(d.titulo), QString::fromLatin1(d.tabla),
              QString::fromLatin1(d.campos), QString());
        agregaRegistro(f, gMascaraConsulta());
    }
    f.close();
}

// Scans the file for the first record that serves the table and lets construye turn its Campos
// into both results. "|DESCRIPCION|IDARTICULO|" becomes ",DESCRIPCION,IDARTICULO," and then
// "DESCRIPCION,IDARTICULO", with "DESCRIPCION" as PrimerCampo. A missing file counts as having no
// mask, while one that exists but cannot be opened raises an error. Without a match PrimerCampo
// stays empty.
void CamposMascaraConsulta(const QString& QueTabla, QString& ListaCampos, QString& PrimerCampo, int)
{
    ClsUtiles& u = gUtiles();
    PrimerCampo.clear();
    const QString tabla = trim(QueTabla);
    const bool esStk = igual(tabla, QStringLiteral("STK_MA_ARTICULOS"));

    auto construye = [&](const RegistroMascaraConsulta& r) {
        QString lista;
        if (esStk || igual(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
            lista = u.RecortaFijo(r.Campos);
            // The closing "|" must go before the replacement, which would otherwise turn it into a
            // dangling ",V_MA_ARTICULOS." that the comma trimming below does not catch.
            if (lista.endsWith(QLatin1Char('|')))
                lista.chop(1);
            const QString prefijo = esStk ? QStringLiteral(",STK_MA_ARTICULOS.") : QStringLiteral(",V_MA_ARTICULOS.");
            lista = trim(u.Reemplaza(lista, QStringLiteral("|"), prefijo));
        } else {
            lista = trim(u.Reemplaza(r.Campos, QStringLiteral("|"), QStringLiteral(",")));
        }
        if (lista.startsWith(QLatin1Char(',')))
            lista.remove(0, 1);
        if (lista.endsWith(QLatin1Char(',')))
            lista.chop(1);
        ListaCampos = lista;
        // A single column has no comma: the whole list is the first column.
        const int coma = lista.indexOf(QLatin1Char(','));
        PrimerCampo = coma < 0 ? lista : lista.left(coma);
    };

    const QString ruta = RutaSinMayusculas(gConsultas().gRutaMascaraConsultas);
    QFile f(ruta);
    if (!gConsultas().gRutaMascaraConsultas.isEmpty() && f.exists()) {
        if (!vb::AbreArchivoRegular(f, ruta, vb::kTopeConfiguracion))
            throw errorArchivo(f);
        const QByteArray todo = f.readAll();
        f.close();
        // The bound leaves out an incomplete record at the end of the file.
        for (qint64 o = 0; o + RegistroMascaraConsulta::kLargo <= todo.size(); o += RegistroMascaraConsulta::kLargo) {
            gMascaraConsulta() = RegistroMascaraConsulta::deBytes(todo.mid(o, RegistroMascaraConsulta::kLargo));
            const QString t = gMascaraConsulta().TablaLimpia();
            // A record keyed STK_MA_ARTICULOS itself also matches here, if it comes before the
            // article mask, and is taken without the stock columns added below.
            if (igual(t, tabla)) {
                construye(gMascaraConsulta());
                break;
            }
            // Borrows the article mask for the stock table. The columns still come out prefixed
            // with STK_MA_ARTICULOS, because construye looks at esStk and not at the record's own
            // table.
            if (igual(t, QStringLiteral("V_MA_ARTICULOS")) && esStk) {
                construye(gMascaraConsulta());
                ListaCampos += gGlobal().gMostrarStockEnConsultas ? QStringLiteral(",Deposito,Stock,PuntoPedido")
                                                                  : QStringLiteral(",Deposito");
                break;
            }
        }
    }
    // SubConsultaLike reads this "*" as a table without chosen columns, so the marker must stay
    // the same in both places.
    if (trim(ListaCampos).isEmpty())
        ListaCampos = QStringLiteral("*");
}

void AgregaMascaraTropa(const QString& QueTabla)
{
    try {
        auto agrega = [&](const QString& titulo, const QString& campos) {
            // Nothing checks for an existing record: calling this twice appends the mask twice,
            // and readers go on using the first. The widths, in contrast, are replaced.
            QFile f(RutaMascarasAplicacion());
            abreParaAgregar(f);
            carga(gMascaraConsulta(), titulo, QueTabla, campos, QString());
            agregaRegistro(f, gMascaraConsulta());
            f.close();
        };
        if (igual(QueTabla, QStringLiteral("v_mv_tropa"))) {
            // The mask and the widths go together: seven columns here and seven widths below, in
            // the same order.
            agrega(QStringLiteral("TROPA"), QStringLiteral("|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"));
            GrabaAnchosConsulta(QueTabla,
                                QStringLiteral("1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|"));
        }
        if (igual(QueTabla, QStringLiteral("V_MV_TROPA_STOCK"))) {
            agrega(QStringLiteral("TROPA_STOCK"),
                   QStringLiteral("|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|"));
            GrabaAnchosConsulta(
                QueTabla,
                QStringLiteral("1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|"));
        }
    } catch (const vb::VbError&) {
        // Ends silently; what was written stays.
    }
}

// ---- widths ------------------------------------------------------------------

void GrabaAnchosConsulta(const QString& QueTabla, const QString& Anchos)
{
    // The widths of the other tables are never lost: a file that cannot be
    // read is left alone, and the new file replaces the old one in one step
    // only once it is wholly written.
    const QString ruta = RutaAnchosConsulta();
    const QString aux = vb::resolveFile(vb::App::Path(), kArchivoAnchosAux);
    if (QFileInfo::exists(ruta)) {
        // Tests that the existing file can be read before rewriting it. lineasDe would report a
        // failure as no lines, and the rewrite would then drop the widths of the other tables.
        QFile prueba;
        if (!vb::AbreArchivoRegular(prueba, ruta, vb::kTopeConfiguracion))
            return;
    }
    QByteArray salida;
    for (const QString& linea : lineasDe(ruta)) {
        QString tabla;
        QString anchos;
        if (!leeLineaAnchos(linea, tabla, anchos))
            continue;
        // Repeated lines of the table all go, leaving the single one added after the loop. Lines
        // that were unquoted come out quoted, and blank ones are not carried over.
        if (!igual(tabla, QueTabla))
            salida += vb::toWindows1252(lineaAnchos(tabla, anchos));
    }
    salida += vb::toWindows1252(lineaAnchos(QueTabla, Anchos));
    QFile f(aux);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // The flush brings out errors still hidden in the write buffer, so that a partly written
    // auxiliary file is removed and not renamed over the real one.
    const bool escrito = f.write(salida) == salida.size() && f.flush();
    f.close();
    if (!escrito || f.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(aux).constData(), QFile::encodeName(ruta).constData()) != 0)
        QFile::remove(aux);
}

QList<QStringList> AnchosGuardados(const QString& QueTabla)
{
    QList<QStringList> resultado;
    const QString ruta = vb::findFile(vb::App::Path(), kArchivoAnchos);
    if (ruta.isEmpty())
        return resultado;
    for (const QString& linea : lineasDe(ruta)) {
        QString tabla;
        QString anchos;
        if (!leeLineaAnchos(linea, tabla, anchos) || !igual(tabla, QueTabla))
            continue;
        // "1529.188|1575.081|" splits into two widths and an empty text. A list without any "|"
        // gives one piece, which is dropped, so an empty list is added for that line.
        QStringList piezas = anchos.split(QLatin1Char('|'));
        piezas.removeLast();   // the text after the last "|" ends no piece
        resultado.append(piezas);
    }
    return resultado;
}
