// Report file choice: default forms, TA_REPORTES rows, electronic forms by
// date, delivery notes of letter R, stored Windows paths and the cache.
#include "ImpresionSalidaFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsIni.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/CarpetaLimitada.h"
#include "support/ProcesosHijos.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString aviso(const QString& nombre, const QString& tipo, const QString& porDefecto)
{
    return "No se encuentra el Archivo " + nombre + " (" + tipo + ") por favor verifique la configuracion de "
           "Reportes\r\n Se tomara en su lugar el formulario " + porDefecto;
}

} // namespace

TEST_F(SalidaTest, FormularioPorDefectoDelTipoYDeCompras)
{
    sql(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('FCC', 'Compra', 'Compras')"));
    // Only the voucher type's form.
    forma(QStringLiteral("FC.RPT"));
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), app() + "FC.RPT");
    // The report type's own form wins.
    forma(QStringLiteral("FC-A.rpt"));
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), app() + "FC-A.rpt");
    // A base name is completed, a path ending in .rpt used as it is.
    forma(QStringLiteral("Especial.rpt"));
    EXPECT_EQ(ResuelveArchivoReporte("Especial", "FC-A"), app() + "Especial.rpt");
    EXPECT_EQ(ResuelveArchivoReporte(app() + "Especial.rpt", "FC-A"), app() + "Especial.rpt");

    prompt::ScriptedPrompt sp;
    // Neither form of a type that is not a purchase: the warning names the folder and ".rpt".
    sp.expectMsgBox(aviso(app() + ".rpt", "ND-B", app() + "ND-B.rpt"), prompt::vbOK, prompt::vbCritical,
                    QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "ND-B"), app() + "ND-B.rpt");
    // A purchase type falls back to the purchases form, warned about only when it is missing.
    sp.expectMsgBox(aviso(app() + "CpteCompras.RPT", "FCC-A", app() + "FCC-A.rpt"), prompt::vbOK);
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FCC-A"), app() + "FCC-A.rpt");
    forma(QStringLiteral("CpteCompras.RPT"));
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FCC-A"), app() + "CpteCompras.RPT");
    // Blanks are a name, not an empty text; a missing configured file goes straight to the default form.
    sp.expectMsgBox(aviso(app() + "  .rpt", "FC-A", app() + "FC-A.rpt"), prompt::vbOK);
    EXPECT_EQ(ResuelveArchivoReporte("  ", "FC-A"), app() + "FC-A.rpt");
    sp.expectMsgBox(aviso(app() + "Falta.rpt", "ND-B", app() + "ND-B.rpt"), prompt::vbOK);
    EXPECT_EQ(ResuelveArchivoReporte("Falta", "ND-B"), app() + "ND-B.rpt");
}

TEST_F(SalidaTest, CopiasDeLaFilaGeneralYDeLaFilaDelEquipo)
{
    for (const char* f : {"FC-A.rpt", "G1.rpt", "G3.rpt", "P1.rpt", "P3.rpt"})
        forma(QString::fromLatin1(f));
    reportes("FC-A", "G1", "", "G3", "");
    QStringList archivos;
    EXPECT_EQ(NombreReporte("FC-A", QString(), &archivos), app() + "G1.rpt");
    EXPECT_EQ(archivos, QStringList({app() + "G1.rpt", app() + "G1.rpt", app() + "G3.rpt", app() + "G3.rpt"}));
    EXPECT_EQ(log().first(), "select * from V_MV_CPTE_ELECTRONICOS WHERE TC='FC' AND IDCOMPROBANTE=''");
    EXPECT_TRUE(log().contains("SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = '" + equipo() + "|FC-A'"));

    reportes(equipo() + "|FC-A", "P1", "", "P3", "");
    archivos.clear();
    EXPECT_EQ(NombreReporte("FC-A", QString(), &archivos), app() + "P1.rpt");
    EXPECT_EQ(archivos, QStringList({app() + "P1.rpt", app() + "FC-A.rpt", app() + "P3.rpt", app() + "FC-A.rpt"}));
    // With Equipo given the workstation row is never read.
    archivos.clear();
    EXPECT_EQ(NombreReporte("FC-A", QStringLiteral("CAJA1|ANA"), &archivos), app() + "G1.rpt");

    // The payment liquidation falls back to the rows 'OPG-X' / 'PG-X'.
    forma(QStringLiteral("Liq.rpt"));
    forma(QStringLiteral("LiqOPG.rpt"));
    reportes("PG-X", "Liq");
    archivos.clear();
    EXPECT_EQ(NombreReporte("LiqOPG", QString(), &archivos), app() + "Liq.rpt");
    // Its empty columns are the default form, not a repetition.
    EXPECT_EQ(archivos, QStringList({app() + "Liq.rpt", app() + "LiqOPG.rpt", app() + "LiqOPG.rpt", app() + "LiqOPG.rpt"}));
    EXPECT_TRUE(log().contains("SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = 'OPG-X' OR NOMBRE = 'PG-X' "));
}

TEST_F(SalidaTest, FormularioElectronicoSegunLaFechaDelComprobante)
{
    const QString carpeta = dir_.file(QStringLiteral("efact"));
    testsupport::writeFile(carpeta + "/eFCE-B.RPT", "qr");
    testsupport::writeFile(carpeta + "/eFCE-B_SINQR.RPT", "sin");
    forma(QStringLiteral("FCE-B.rpt"));
    cfg("RUTA_FORMULARIOS_EFACTURA", carpeta);
    sql(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, Fecha_CPTE) VALUES "
                       "('FCE', '000100000001B', '2021-02-28 00:00:00'), ('FCE', '000100000002B', '2021-03-01 00:00:00')"));
    QStringList archivos;
    EXPECT_EQ(NombreReporte("FCE-B", QString(), &archivos, "000100000001B"), carpeta + "/eFCE-B_SINQR.RPT");
    EXPECT_EQ(archivos, QStringList(4, carpeta + "/eFCE-B_SINQR.RPT"));
    EXPECT_EQ(NombreReporte("FCE-B", QString(), &archivos, "000100000002B"), carpeta + "/eFCE-B.RPT");
    EXPECT_EQ(archivos, QStringList(4, carpeta + "/eFCE-B.RPT"));
    // Another QR start date moves the line.
    cfg("FechaInicioeFacQR", "01/04/2021");
    EXPECT_EQ(NombreReporte("FCE-B", QString(), &archivos, "000100000002B"), carpeta + "/eFCE-B_SINQR.RPT");
    // A voucher without its date: the conversion error is reported; Ignore takes the form without QR.
    sql(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE) VALUES ('FCE', '000100000003B')"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (13) No coinciden los tipos"), prompt::vbIgnore,
                    std::nullopt, QStringLiteral(" - NombreReporte$ Aviso al operador!!! - 2 "));
    EXPECT_EQ(NombreReporte("FCE-B", QString(), &archivos, "000100000003B"), carpeta + "/eFCE-B_SINQR.RPT");
}

TEST_F(SalidaTest, RemitoLetraRConLaCarpetaDeLaUnidadEnFormaWindows)
{
    const QString unidad = dir_.file(QStringLiteral("Unidades/Norte"));
    testsupport::writeFile(unidad + "/rm-r.rpt", "rm");
    const QString ini = app() + "HQ742vt.INI";
    testsupport::writeFile(ini, ("[RutasReportes]\r\nU:=" + dir_.path() + "\r\n").toUtf8());
    formas_ << ini;
    resetIni();
    forma(QStringLiteral("RM-R.rpt"));
    sql({QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, UNEGOCIO) VALUES ('RM', '000100000001R', '   2'), "
                        "('RM', '000100000001A', '   2')"),
         QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, descripcion, ruta_reporte) VALUES "
                        "('   2', 'Norte', 'U:\\UNIDADES\\Norte')")});
    QStringList archivos;
    EXPECT_EQ(NombreReporte("RM-R", QString(), &archivos, "000100000001R"), app() + "RM-R.rpt");
    // The stored Windows path is kept; it is found through the INI's drive map, without regard to case.
    EXPECT_EQ(archivos, QStringList(4, QStringLiteral("U:\\UNIDADES\\Norte\\RM-R.rpt")));
    EXPECT_EQ(QFileInfo(RutaLocalReporte(archivos[0])).canonicalFilePath(),
              QFileInfo(unidad + "/rm-r.rpt").canonicalFilePath());
    // Letter A takes no delivery-note path.
    forma(QStringLiteral("RM-A.rpt"));
    EXPECT_EQ(NombreReporte("RM-A", QString(), &archivos, "000100000001A"), app() + "RM-A.rpt");
    EXPECT_EQ(archivos, QStringList(4, app() + "RM-A.rpt"));
    resetIni();
}

TEST_F(SalidaTest, CopiaLocalEnLaCarpetaTemporal)
{
    const QString temp = dir_.file(QStringLiteral("temp"));
    QDir().mkpath(temp);
    testsupport::EnvScope t("TEMP", temp);
    const QString fuente = forma(QStringLiteral("FC-A.rpt"));
    const QString copia = ResuelveArchivoReporte(QString(), "FC-A");
    EXPECT_TRUE(copia.startsWith(temp + "/QRB_RPT_CACHE/"));
    EXPECT_TRUE(copia.endsWith("/FC-A.rpt"));
    EXPECT_EQ(testsupport::readFile(copia), testsupport::readFile(fuente));

    // A copy that no longer holds what its source holds, even of the same
    // length and time: copied again.
    testsupport::writeFile(copia, QByteArrayLiteral("{\"format\": \"kelo-repOrt\"}"));
    QFile c(copia);
    ASSERT_TRUE(c.open(QIODevice::ReadWrite));
    c.setFileTime(QFileInfo(fuente).lastModified(), QFileDevice::FileModificationTime);
    c.close();
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), copia);
    EXPECT_EQ(testsupport::readFile(copia), testsupport::readFile(fuente));
    // Another length: copied again.
    testsupport::writeFile(fuente, QByteArrayLiteral("{\"format\": \"kelo-report\", \"v\": 2}"));
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), copia);
    EXPECT_EQ(testsupport::readFile(copia), testsupport::readFile(fuente));

    // A form of the same name in another folder gets its own copy.
    const QString otra = dir_.file(QStringLiteral("unidad2/FC-A.rpt"));
    testsupport::writeFile(otra, QByteArrayLiteral("{\"format\": \"kelo-report\", \"v\": 3}"));
    const QString copiaOtra = ResuelveArchivoReporte(otra, "FC-A");
    EXPECT_NE(copiaOtra, copia);
    EXPECT_EQ(testsupport::readFile(copiaOtra), testsupport::readFile(otra));
    EXPECT_EQ(testsupport::readFile(copia), testsupport::readFile(fuente));
}

#ifdef Q_OS_UNIX
// Where the temporary folder's cache cannot serve (its folder a link, or
// another user's: the temporary folder may be shared; a copy that cannot be
// brought up to date on a full disk) the form is printed from its source:
// never a copy in someone else's folder, never an outdated one.
TEST_F(SalidaTest, SinCacheUtilSeUsaElFormularioDeOrigen)
{
    const QString fuente = forma(QStringLiteral("FC-A.rpt"));
    const auto cambiaFuente = [&](const QByteArray& contenido) { ASSERT_TRUE(testsupport::writeFile(fuente, contenido)); };
    // A link at the cache folder's name: what it leads to stays empty.
    {
        const QString temp = dir_.file(QStringLiteral("enlace"));
        const QString destino = dir_.file(QStringLiteral("ajena"));
        ASSERT_TRUE(QDir().mkpath(temp) && QDir().mkpath(destino));
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                            QFile::encodeName(temp + QStringLiteral("/QRB_RPT_CACHE")).constData()),
                  0);
        testsupport::EnvScope t("TEMP", temp);
        EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), fuente);
        EXPECT_TRUE(QDir(destino).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // Another user's cache folder (made by a program run as root, here through chown).
    if (::geteuid() == 0) {
        const QString temp = dir_.file(QStringLiteral("compartida"));
        ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/QRB_RPT_CACHE")));
        ASSERT_EQ(::chown(QFile::encodeName(temp + QStringLiteral("/QRB_RPT_CACHE")).constData(), 65534, 65534), 0);
        testsupport::EnvScope t("TEMP", temp);
        EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), fuente);
        EXPECT_TRUE(QDir(temp + QStringLiteral("/QRB_RPT_CACHE")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // A copy made, the form changed since, and no room to copy it again.
    testsupport::CarpetaChica chica;
    if (!chica.montada())
        return;   // no small file system here (not root)
    testsupport::EnvScope t("TEMP", chica.path());
    const QString copia = ResuelveArchivoReporte(QString(), "FC-A");
    ASSERT_TRUE(copia.startsWith(chica.path() + QStringLiteral("/QRB_RPT_CACHE/")));
    cambiaFuente(QByteArray("{\"format\": \"kelo-report\", \"v\": 2, \"relleno\": \"") + QByteArray(8192, 'x') + "\"}");
    chica.llena(0);
    EXPECT_EQ(ResuelveArchivoReporte(QString(), "FC-A"), fuente);
    EXPECT_NE(testsupport::readFile(copia), testsupport::readFile(fuente));
}
#endif

// Several programs of one machine bring the same changed form into the cache
// at once: each finds a whole copy, of one version or the other, every time.
TEST_F(SalidaTest, VariosProgramasTraenElMismoFormularioALaVez)
{
    const auto version = [](int v) { return QByteArray("{\"format\": \"kelo-report\", \"v\": ") + QByteArray(v, '7') + "}"; };
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        testsupport::EnvScope t("TEMP", carpeta + QStringLiteral("/temp"));
        const QString fuente = carpeta + QStringLiteral("/formas/FC-A.rpt");
        testsupport::Largada();
        for (int i = 0; i < 300; ++i) {
            if (hijo == 0) {
                // The form changes, whole each time, and its length with it.
                QSaveFile f(fuente);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(version(1 + i % 2));
                ASSERT_TRUE(f.commit());
            }
            const QString copia = ResuelveArchivoReporte(fuente, QStringLiteral("FC-A"));
            ASSERT_FALSE(copia.isEmpty()) << "vuelta " << i;
            const QByteArray leido = testsupport::readFile(copia);
            ASSERT_TRUE(leido == version(1) || leido == version(2)) << "vuelta " << i << ": " << leido.toStdString();
        }
        return;
    }
    QDir().mkpath(dir_.file(QStringLiteral("temp")));
    testsupport::writeFile(dir_.file(QStringLiteral("formas/FC-A.rpt")), version(1));
    testsupport::CorreEnHijos(3, {{QStringLiteral("KELO_PRUEBA_CARPETA"), dir_.path()}});
    // Nothing of the copies' own is left beside them.
    const QString cache = dir_.file(QStringLiteral("temp/QRB_RPT_CACHE"));
    for (const QFileInfo& sub : QDir(cache).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_EQ(QDir(sub.filePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FC-A.rpt")});
}

TEST_F(SalidaTest, RutasGuardadasEnFormaWindows)
{
    const QString ini = app() + "HQ742vt.INI";
    testsupport::writeFile(ini, ("[RutasReportes]\r\n\\\\SERVIDOR\\Kelo=" + dir_.path() + "/compartida\r\nR:=" +
                                 dir_.path() + "/r\r\n").toUtf8());
    formas_ << ini;
    resetIni();
    testsupport::writeFile(dir_.file("compartida/Formularios/FC-A.rpt"), "a");
    testsupport::writeFile(dir_.file("r/eFC-A.RPT"), "b");
    forma(QStringLiteral("Propio.RPT"));
    const struct {
        QString guardada, local;
    } casos[] = {
        {"\\\\SERVIDOR\\Kelo\\FORMULARIOS\\fc-a.RPT", dir_.file("compartida/Formularios/FC-A.rpt")},
        {"r:\\EFC-A.rpt", dir_.file("r/eFC-A.RPT")},
        {"propio.rpt", app() + "Propio.RPT"},
        {"\\\\OTRO\\Kelo\\x.rpt", "//OTRO/Kelo/x.rpt"},
        {"Q:\\no\\esta.rpt", "/no/esta.rpt"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(RutaLocalReporte(c.guardada), c.local) << c.guardada.toStdString();
    resetIni();
}
