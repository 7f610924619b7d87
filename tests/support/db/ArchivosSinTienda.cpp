/*
 * Builds the table of things that can stand at a database's name without being a shop, puts one of
 * them on the disk and takes a fingerprint of what is there. A test can walk the table, place a
 * case, let the program meet it and compare the fingerprints from before and after. Placing a case
 * clears the path first, so cases can follow one another at the same name.
 */
#include "support/db/ArchivosSinTienda.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"

namespace testsupport {

const QVector<ArchivoSinTienda>& ArchivosSinTienda()
{
    static const QVector<ArchivoSinTienda> casos{
        {"no file", ArchivoSinTienda::Ninguno, false},
        {"zero bytes", ArchivoSinTienda::CeroBytes, true},
        {"another program's SQLite database", ArchivoSinTienda::BaseAjena, true},
        {"a text file", ArchivoSinTienda::Texto, false},
        {"a folder", ArchivoSinTienda::Carpeta, false},
        {"a link to nowhere", ArchivoSinTienda::EnlaceANada, false},
    };
    return casos;
}

void QuitaLoQueHay(const QString& archivo)
{
    const QFileInfo antes(archivo);
    // isDir() follows links, so a link to a folder must be told apart: only the link goes, not the
    // folder it leads to.
    if (antes.isDir() && !antes.isSymLink())
        QDir(archivo).removeRecursively();
    else
        QFile::remove(archivo);
}

void PonArchivoSinTienda(const ArchivoSinTienda& c, const QString& archivo)
{
    QuitaLoQueHay(archivo);
    switch (c.tipo) {
    case ArchivoSinTienda::Ninguno:
        break;
    case ArchivoSinTienda::CeroBytes:
        writeFile(archivo, QByteArray());
        break;
    case ArchivoSinTienda::BaseAjena:
        writeFile(archivo, QByteArray());   // made a database by the statements
        ejecutaSqlite(archivo, {QStringLiteral("CREATE TABLE CONTACTOS (ID INTEGER PRIMARY KEY, NOMBRE TEXT)"),
                                QStringLiteral("INSERT INTO CONTACTOS (NOMBRE) VALUES ('ANA')")});
        break;
    case ArchivoSinTienda::Texto:
        writeFile(archivo, QByteArray("Lista de precios de la sucursal\n").repeated(200));
        break;
    case ArchivoSinTienda::Carpeta:
        QDir().mkpath(archivo);
        break;
    case ArchivoSinTienda::EnlaceANada:
        // The target, the same name with .borrado added, is not created here, so the link dangles.
        QFile::link(archivo + QStringLiteral(".borrado"), archivo);
        break;
    }
}

QByteArray HuellaDe(const QString& archivo)
{
    const QFileInfo f(archivo);
    // Asked first because isDir() and exists() follow links: a dangling one would otherwise read
    // as "nada".
    if (f.isSymLink())
        return "enlace a " + QFile::encodeName(f.symLinkTarget());
    if (f.isDir())
        return "carpeta " + QDir(archivo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u',').toUtf8();
    if (!f.exists())
        return "nada";
    return "archivo " + readFile(archivo);
}

} // namespace testsupport
