/*
 * Keeps a small comma-separated list of database connections: LectorBases walks the decoded text
 * field by field, and AgregaConexionBases appends one record at the end. Both halves have to agree
 * on the separators, so the writer refuses values the reader would split. The path is worked out
 * when first needed and stays in a module variable until ReiniciaArchivoBases empties it.
 */
#include "data/ArchivoBases.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Strings.h"

#include <QFile>
#include <QFileInfo>

#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/VbError.h"

namespace {

QString gArchivoBases;

QString Recorta(const QString& s)
{
    return vb::Trim(s);
}

bool EsBlanco(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool EsFinLinea(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

void ValidaCampo(const QString& campo)
{
    if (campo.contains(QLatin1Char(',')) || campo.contains(QLatin1Char('\r')) || campo.contains(QLatin1Char('\n'))
        || campo.startsWith(QLatin1Char('"'))) {
        throw vb::VbError(vb::err::InvalidCall,
                          QStringLiteral("La conexion contiene caracteres no permitidos (coma, comillas o salto de linea)"));
    }
}

} // namespace

LectorBases::LectorBases(const QByteArray& contenido) : texto_(vb::fromWindows1252(contenido)) {}

bool LectorBases::Fin() const
{
    // Looks ahead with its own index, so asking Fin does not consume the blank lines it passes
    // over.
    for (qsizetype i = pos_; i < texto_.size(); ++i) {
        const QChar c = texto_.at(i);
        if (!EsBlanco(c) && !EsFinLinea(c))
            return false;
    }
    return true;
}

QString LectorBases::Campo()
{
    if (pos_ >= texto_.size())
        throw vb::VbError(62, QStringLiteral("La entrada sobrepasa el final del archivo"));
    while (pos_ < texto_.size() && EsBlanco(texto_.at(pos_)))
        ++pos_;
    const qsizetype inicio = pos_;
    while (pos_ < texto_.size() && texto_.at(pos_) != QLatin1Char(',') && !EsFinLinea(texto_.at(pos_)))
        ++pos_;
    const QString campo = texto_.mid(inicio, pos_ - inicio);
    if (pos_ < texto_.size()) {
        // The separator is consumed with the field, and CR LF counts as one; taken as two, the LF
        // would come back as an extra empty field.
        const QChar fin = texto_.at(pos_++);
        if (fin == QLatin1Char('\r') && pos_ < texto_.size() && texto_.at(pos_) == QLatin1Char('\n'))
            ++pos_;
    }
    qsizetype b = campo.size();
    while (b > 0 && EsBlanco(campo.at(b - 1)))
        --b;
    return campo.left(b);
}

void LectorBases::Lee(RegistroBases& r)
{
    // The order of these calls is the file format. A line end closes a field just as a comma does,
    // so a line with fewer than five fields goes on into the next one.
    r.Nombre = Campo();
    r.Base = Campo();
    r.Usuario = Campo();
    r.Password = Campo();
    r.Servidor = Campo();
}

RegistroBases LectorBases::Lee()
{
    RegistroBases r;
    Lee(r);
    return r;
}

QString ArchivoBases()
{
    if (gArchivoBases.trimmed().isEmpty())
        gArchivoBases = vb::resolveFile(vb::App::Path(), QStringLiteral("BASES.TXT"));
    return gArchivoBases;
}

void ReiniciaArchivoBases() { gArchivoBases.clear(); }

void AgregaConexionBases(const QString& Nombre, const QString& Base, const QString& Usuario,
                         const QString& Password, const QString& Servidor)
{
    const QString ruta = ArchivoBases();

    // Only to see whether the file ends with a line end.
    QByteArray todo;
    if (QFileInfo::exists(ruta)) {
        // Anything but a regular file of a reasonable size is not added to.
        const auto contenido = vb::LeeArchivoRegular(ruta, vb::kTopeConfiguracion);
        if (!contenido)
            throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
        todo = *contenido;
    }
    // Without a CR LF the whole text counts as the last line. A file ending in "x,y" leaves a text
    // in resto and gets the CR; one ending in CR LF leaves nothing.
    const qsizetype ultimo = todo.lastIndexOf("\r\n");
    const QString resto = vb::fromWindows1252(ultimo < 0 ? todo : todo.mid(ultimo + 2));

    const QString clave = gUtiles().Encripta(Password);
    const QString campos[] = {Recorta(Nombre), Recorta(Base), Recorta(Usuario), Recorta(clave), Recorta(Servidor)};
    // The check covers the enciphered password too, and comes before the file is opened, so a
    // refused field leaves the file as it was.
    for (const QString& c : campos)
        ValidaCampo(c);

    QByteArray salida;
    if (!Recorta(resto).isEmpty())
        salida += '\r';
    salida += vb::toWindows1252(campos[0] + QLatin1Char(',') + campos[1] + QLatin1Char(',') + campos[2]
                                + QLatin1Char(',') + campos[3] + QLatin1Char(',') + campos[4]);
    salida += "\r\n";

    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw vb::VbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    if (f.write(salida) != salida.size())
        throw vb::VbError(61, QStringLiteral("Disco lleno"));
    f.close();
}
