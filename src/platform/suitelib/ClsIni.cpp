#include "platform/suitelib/ClsIni.h"
#include "platform/vb/ArchivoRegular.h"

#include "platform/prompt/Prompt.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/CodificacionTexto.h"
#include "platform/vb/CopiaDeReescritura.h"
#include "platform/vb/Format.h"

#include <QStringList>
#include <QVector>

#include <memory>

namespace {

// One line of an INI file as the profile reader sees it.
struct Linea {
    enum Tipo { Otra, Seccion, Clave } tipo = Otra;
    QString nombre;   // section or key name, trimmed
    QString valor;    // value, trimmed
};

Linea analiza(const QString& linea)
{
    Linea r;
    const QString t = linea.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return r;
    if (t.startsWith(QLatin1Char('['))) {
        const int cierre = t.indexOf(QLatin1Char(']'));
        if (cierre < 0)
            return r;   // "[name" without its bracket: malformed
        r.tipo = Linea::Seccion;
        r.nombre = t.mid(1, cierre - 1).trimmed();
        return r;
    }
    const int igual = t.indexOf(QLatin1Char('='));
    if (igual <= 0)
        return r;   // no "=", or no key before it
    r.tipo = Linea::Clave;
    r.nombre = t.left(igual).trimmed();
    r.valor = t.mid(igual + 1).trimmed();
    return r;
}

QString sinComillas(const QString& v)
{
    if (v.size() >= 2) {
        const QChar a = v.front();
        if ((a == QLatin1Char('"') || a == QLatin1Char('\'')) && v.back() == a)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

QStringList lineasDe(const QByteArray& bytes)
{
    QString texto = vb::TextoDeArchivo(bytes);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto.split(QLatin1Char('\n'));
}

// A line of the file as it is stored (units of the file's coding, see
// vb::PartirContenido), with the line break that ended it ("" for a last
// line without one).
struct LineaGuardada {
    QString texto;
    QString salto;
};

QVector<LineaGuardada> lineasGuardadas(const QString& u)
{
    QVector<LineaGuardada> r;
    qsizetype i = 0;
    const qsizetype n = u.size();
    const QChar cr(QLatin1Char('\r')), lf(QLatin1Char('\n'));
    while (i < n) {
        qsizetype j = i;
        while (j < n && u[j] != cr && u[j] != lf)
            ++j;
        qsizetype k = j;
        if (k < n && u[k] == cr)
            ++k;
        if (k < n && u[k] == lf && (k == j || u[j] == cr))
            ++k;
        r.append({u.mid(i, j - i), u.mid(j, k - j)});
        i = k;
    }
    return r;
}

bool iguales(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString textoDefecto(const QVariant& defecto)
{
    if (!defecto.isValid() || defecto.isNull())
        return QString(QLatin1String(""));
    if (defecto.metaType().id() == QMetaType::QString)
        return defecto.toString();
    return vb::CStr(defecto);
}

} // namespace

QString ClsIni::rutaDe(const QString& archivo)
{
    return vb::resolveFile(vb::App::Path(), archivo.trimmed());
}

QString ClsIni::LeeIni(const QString& archivo, const QString& seccion, const QString& clave,
                       const QVariant& defecto) const
{
    const QString porDefecto = textoDefecto(defecto).left(kLargoMaximo);
    if (archivo.trimmed().isEmpty())
        return porDefecto;
    const QString ruta = vb::findFile(vb::App::Path(), archivo.trimmed());
    // A rewrite in place that a killed writer of this user left halfway is
    // undone before the file is read (the old lines and a stray tail would
    // read as keys).
    vb::RecuperaReescritura(ruta);
    // Only a regular file of a reasonable size: anything else reads as missing.
    const auto contenido = vb::LeeArchivoRegular(ruta, vb::kTopeConfiguracion);
    if (!contenido)
        return porDefecto;
    const QStringList lineas = lineasDe(*contenido);

    const QString s = seccion.trimmed();
    const QString k = clave.trimmed();
    bool dentro = false;
    bool seccionVista = false;
    for (const QString& l : lineas) {
        const Linea x = analiza(l);
        if (x.tipo == Linea::Seccion) {
            if (dentro)
                break;   // only the first section of that name is read
            dentro = iguales(x.nombre, s) && !seccionVista;
            seccionVista = seccionVista || dentro;
        } else if (x.tipo == Linea::Clave && dentro && iguales(x.nombre, k)) {
            return sinComillas(x.valor).left(kLargoMaximo);
        }
    }
    return porDefecto;
}

bool ClsIni::GrabaIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor) const
{
    const QString s = seccion.trimmed();
    const QString k = clave.trimmed();
    const auto tieneSalto = [](const QString& t) {
        return t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'));
    };
    if (archivo.trimmed().isEmpty() || s.isEmpty() || k.isEmpty() || tieneSalto(s) || tieneSalto(k)
        || s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';')))
        return false;
    QString v = valor;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));

    const QString ruta = rutaDe(archivo);
    // Read, changed and written back under the file's lock: a key another
    // program writes into the same file meanwhile waits, and is kept. The
    // file is rewritten whole or left as it was; when it cannot be (a file
    // this user may not write, a folder at its name ...), the user is told.
    vb::ArchivoEntero out(ruta);
    // The box comes after the file is let go of: another program may be
    // waiting to write into it while the user reads the box.
    const auto noSeGrabo = [&] {
        const QString mensaje = out.mensaje();
        out.Descarta();
        prompt::MsgBox(mensaje, prompt::vbExclamation + prompt::vbOKOnly);
        return false;
    };
    QByteArray contenido;
    if (!out.AbreParaCambiar(contenido, vb::kTopeConfiguracion))
        return noSeGrabo();
    // The file is kept as it is stored: only the line of the key (or the
    // lines added) is written anew, in the file's coding; every other line
    // and line break, and a byte-order mark, come back exactly as they were,
    // whatever their bytes.
    vb::ContenidoTexto enArchivo;
    if (!contenido.isEmpty())
        enArchivo = vb::PartirContenido(contenido);
    QVector<LineaGuardada> lineas = lineasGuardadas(enArchivo.unidades);
    const auto guardado = [&](const QString& texto) { return vb::AUnidades(enArchivo.codificacion, texto); };
    const auto leido = [&](const LineaGuardada& l) { return vb::DeUnidades(enArchivo.codificacion, l.texto); };
    const QString crlf = QStringLiteral("\r\n");
    const auto linea = [&](const QString& texto) { return LineaGuardada{guardado(texto), crlf}; };
    // A line that gets another after it needs its own line break.
    const auto cerrada = [&](int i) {
        if (i >= 0 && i < lineas.size() && lineas[i].salto.isEmpty())
            lineas[i].salto = crlf;
    };

    const QString nueva = k + QLatin1Char('=') + v;
    int inicio = -1;   // line of the section header
    int fin = -1;      // the last key line of the section (or its header)
    bool hecho = false;
    for (int i = 0; i < lineas.size(); ++i) {
        const Linea x = analiza(leido(lineas.at(i)));
        if (x.tipo == Linea::Seccion) {
            if (inicio >= 0)
                break;
            if (iguales(x.nombre, s))
                inicio = fin = i;
            continue;
        }
        if (inicio < 0)
            continue;
        if (x.tipo == Linea::Clave) {
            if (iguales(x.nombre, k)) {
                lineas[i].texto = guardado(nueva);
                hecho = true;
                break;
            }
            fin = i;
        }
    }
    if (!hecho) {
        if (inicio >= 0) {
            cerrada(fin);
            lineas.insert(fin + 1, linea(nueva));
        } else {
            cerrada(int(lineas.size()) - 1);
            if (!lineas.isEmpty() && !leido(lineas.back()).trimmed().isEmpty())
                lineas << linea(QString());
            lineas << linea(QLatin1Char('[') + s + QLatin1Char(']')) << linea(nueva);
        }
    }

    enArchivo.unidades.clear();
    for (const LineaGuardada& l : lineas)
        enArchivo.unidades += l.texto + l.salto;
    const QByteArray bytes = vb::UnirContenido(enArchivo);
    if (out.archivo().write(bytes) == bytes.size() && out.Termina())
        return true;
    return noSeGrabo();
}

namespace {
std::unique_ptr<ClsIni>& instanciaIni()
{
    static std::unique_ptr<ClsIni> p;
    return p;
}
} // namespace

ClsIni& gIni()
{
    auto& p = instanciaIni();
    if (!p)
        p = std::make_unique<ClsIni>();
    return *p;
}

void resetIni()
{
    instanciaIni().reset();
}
