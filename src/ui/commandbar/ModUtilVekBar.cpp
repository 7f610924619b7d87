/*
 * Finds the number of a command bar's style in an INI file and offers the small services that
 * search needs. GetBarStyle settles the user and the database, lets StyleSectionFor pick a
 * section, reads that section's entry and turns the number into a style; further sections and a
 * fixed number follow while the entry is empty. Its own reading goes through ReadIni, which
 * resolves the path and takes the entry from the freshly split lines of the file.
 */
#include "ui/commandbar/ModUtilVekBar.h"

#include <QFile>
#include <QStringList>
#include <optional>

#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/CodificacionTexto.h"
#include "ui/UiContext.h"
#include "ui/UiSupport.h"

using prompt::Ignora;

namespace ModUtilVekBar {

namespace {

const QString kArchivo = QStringLiteral("hq742vt.ini");

// Upper case one character at a time, so positions in the text stay where
// they were.
QString mayusculas(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

QString variable(const char* nombre)
{
    return qEnvironmentVariable(nombre).trimmed();
}

bool leerLineas(const QString& ruta, QStringList& lineas)
{
    // ResolveIniPath joins with a backslash, so the path has to be mapped to a local file before
    // it is opened.
    const auto data = vb::LeeArchivoRegular(ui::detail::rutaLocal(ruta), vb::kTopeConfiguracion);
    if (!data)
        return false;
    const QString texto = vb::TextoDeArchivo(*data);
    lineas = texto.split(QLatin1Char('\n'));
    // Splitting at the line feed leaves the carriage return of a CR LF ending on the line; lines
    // ended by a bare LF pass unchanged.
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return true;
}

// The entry as the operating system's INI reader finds it: the first section
// of that name, the first key of that name in it (both without regard to
// case), the value trimmed and stripped of one pair of enclosing quotes.
std::optional<QString> entrada(const QString& ruta, const QString& seccion, const QString& clave)
{
    QStringList lineas;
    if (!leerLineas(ruta, lineas))
        return std::nullopt;
    bool dentro = false;
    bool vista = false;
    for (const QString& bruta : lineas) {
        const QString l = bruta.trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            if (vista && dentro)
                return std::nullopt;  // only the first section of that name counts
            const int fin = l.indexOf(QLatin1Char(']'));
            // A header without a closing bracket takes the rest of the line as its name. For
            // "[ABC]" fin is 4 and mid(1, 3) gives ABC.
            const QString nombre = (fin < 0 ? l.mid(1) : l.mid(1, fin - 1)).trimmed();
            dentro = nombre.compare(seccion.trimmed(), Qt::CaseInsensitive) == 0;
            vista = vista || dentro;
            continue;
        }
        if (!dentro || l.isEmpty() || l.startsWith(QLatin1Char(';')))
            continue;
        const int igual = l.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        if (l.left(igual).trimmed().compare(clave.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        QString v = l.mid(igual + 1).trimmed();
        // The length test keeps a lone quote from counting as both the opening and the closing
        // mark. A quoted 4 has three characters, and mid(1, 1) leaves the 4.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        // The first matching key decides even when its value is empty; ReadIni then falls back to
        // the default.
        return v;
    }
    return std::nullopt;
}

// Text without a leading number counts as 0, not as a failure; nullopt comes from a number outside
// the 16-bit range.
std::optional<int> numeroInicial(const QString& v)
{
    return ui::detail::aEntero(ui::detail::valorInicial(v));
}

} // namespace

QString AddBackslash(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return QString();
    if (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        return p;
    return p + QLatin1Char('\\');
}

QString ResolveIniPath(const QString& file)
{
    const QString f = file.trimmed();
    if (f.isEmpty())
        return QString();
    if (f.contains(QLatin1Char('/')) || f.contains(QLatin1Char('\\')))
        return f;
    return AddBackslash(ui::detail::carpetaPrograma()) + f;
}

QString ReadIni(const QString& file, const QString& section, const QString& key, const QString& defaultValue)
{
    const QString ruta = ResolveIniPath(file);
    if (ruta.isEmpty())
        return defaultValue;
    const std::optional<QString> v = entrada(ruta, section, key);
    const QString buffer = (v ? *v : defaultValue).left(1023);
    if (buffer.size() <= 0)
        return defaultValue;
    return buffer;
}

QString CurrentUserName()
{
    const QString u = variable("USERNAME");
    return u.isEmpty() ? QStringLiteral("DEFAULT") : u;
}

QString CommandLineValue(const QString& key)
{
    const QString linea = ui::lineaComandoActual().trimmed();
    const QString clave = key.trimmed();
    if (linea.isEmpty() || clave.isEmpty())
        return QString();
    // The position found in the upper-case copy is used on the original line. That holds because
    // mayusculas keeps the length, where QString::toUpper would turn ß into SS.
    const int pos = mayusculas(linea).indexOf(mayusculas(clave));
    if (pos < 0)
        return QString();
    // Blanks around the equals sign are accepted. For @dbname, the line @DbName = "Ventas";x
    // leaves = "Ventas";x here, then "Ventas" after the cut, and Ventas without its quotes.
    const QString resto = linea.mid(pos + clave.size()).trimmed();
    // The first occurrence of the key decides: when no equals sign follows it, later ones are not
    // tried.
    if (!resto.startsWith(QLatin1Char('=')))
        return QString();
    QString v = resto.mid(1);
    const int pc = v.indexOf(QLatin1Char(';'));
    if (pc >= 0)
        v = v.left(pc);
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v.trimmed();
}

QString CurrentDbName()
{
    const QString cl = CommandLineValue(QStringLiteral("@dbname"));
    if (!cl.isEmpty())
        return cl;
    for (const char* nombre : {"QRB_DBNAME", "GDBNAME", "DBNAME"}) {
        const QString v = variable(nombre);
        if (!v.isEmpty())
            return v;
    }
    return QStringLiteral("DEFAULT");
}

int MapStyleNumber(int number)
{
    switch (number) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 2;
    }
}

int ReadStyleNumber(const QString& file, const QString& section)
{
    if (section.trimmed().isEmpty())
        return -1;
    const QString v = ReadIni(file, section, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty())
        return -1;
    // The number is rounded half to even before the range test: "2.5" gives 2, and "99.6" gives
    // 100, which is refused.
    const std::optional<int> n = numeroInicial(v);
    if (!n || *n < 0 || *n >= 100)
        return -1;
    return *n;
}

QString FindStylesSection(const QString& file)
{
    const QString ruta = ResolveIniPath(file);
    if (ruta.isEmpty())
        return QString();
    QStringList lineas;
    if (!leerLineas(ruta, lineas))
        return QString();
    for (const QString& bruta : lineas) {
        const QString l = bruta.trimmed();
        // Three characters are the least that leave a name between the brackets.
        if (l.size() < 3 || !l.startsWith(QLatin1Char('[')) || !l.endsWith(QLatin1Char(']')))
            continue;
        const QString nombre = l.mid(1, l.size() - 2);
        if (mayusculas(nombre.right(6)) == QLatin1String("STYLES"))
            return nombre;
    }
    return QString();
}

QString StyleSectionFor(const QString& file, const QString& user, const QString& database)
{
    const QString u = mayusculas(user.trimmed());
    const QString d = mayusculas(database.trimmed());
    const QString c = mayusculas(variable("COMPUTERNAME"));
    const QString styles = QStringLiteral("Styles");
    // For user U1, database DB and computer PC the order tried is U1Styles, PC|U1Styles,
    // U1_DBStyles, PC|U1_DBStyles, DB_DBStyles. A name with an empty part is left out.
    QStringList candidatas;
    if (!u.isEmpty())
        candidatas << u + styles;
    if (!u.isEmpty() && !c.isEmpty())
        candidatas << c + QLatin1Char('|') + u + styles;
    if (!u.isEmpty() && !d.isEmpty())
        candidatas << u + QLatin1Char('_') + d + styles;
    if (!u.isEmpty() && !d.isEmpty() && !c.isEmpty())
        candidatas << c + QLatin1Char('|') + u + QLatin1Char('_') + d + styles;
    if (!d.isEmpty())
        candidatas << d + QLatin1Char('_') + d + styles;
    // Asking for a usable number lets a later candidate win when an earlier section has a blank or
    // out-of-range entry.
    for (const QString& s : candidatas)
        if (ReadStyleNumber(file, s) >= 0)
            return s;
    // This fallback goes by the section's name alone, so the section may hold no usable number.
    return FindStylesSection(file);
}

int GetBarStyle(const QString& user, const QString& database)
{
    // These live outside the lambdas because each step runs in its own Ignora call and hands its
    // result on to the next.
    QString u;
    QString d;
    QString seccion;
    QString valor;
    int resultado = 0;
    Ignora([&] {
        u = mayusculas(user.trimmed());
        if (u.isEmpty())
            u = mayusculas(CurrentUserName());
    });
    Ignora([&] {
        d = mayusculas(database.trimmed());
        if (d.isEmpty())
            d = mayusculas(CurrentDbName());
    });
    Ignora([&] { seccion = StyleSectionFor(kArchivo, u, d); });
    Ignora([&] {
        if (!seccion.isEmpty())
            valor = ReadIni(kArchivo, seccion, QStringLiteral("Styles"), QString()).trimmed();
    });
    if (valor.isEmpty()) {
        Ignora([&] {
            const QString w = mayusculas(gSistemaBarra().UsuarioWindows());
            valor = gIniBarra().LeeIni(kArchivo, w + QLatin1String("Styles"), QStringLiteral("Styles"),
                                       QStringLiteral("0"));
        });
    }
    if (valor.isEmpty())
        Ignora([&] { valor = ReadIni(kArchivo, QLatin1String("UtilVekBar_") + d, QStringLiteral("Estilo"), QString()).trimmed(); });
    // The last resort, number 4, maps to style 5.
    if (valor.isEmpty())
        valor = QStringLiteral("4");
    // A number that overflows leaves the result at 0, outside the styles 1 to 5. Otherwise "3"
    // gives 4, and a number without a mapping of its own, such as 150, gives 2.
    Ignora([&] {
        if (const std::optional<int> n = numeroInicial(valor))
            resultado = MapStyleNumber(*n);
    });
    return resultado;
}

ClsIni& gIniBarra()
{
    static ClsIni ini;
    return ini;
}

ClsSistema& gSistemaBarra()
{
    static ClsSistema sistema;
    return sistema;
}

} // namespace ModUtilVekBar
