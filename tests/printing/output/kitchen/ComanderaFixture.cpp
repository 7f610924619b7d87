/*
 * Builds the scratch world in which the kitchen ticket tests print, and takes it down again. SetUp
 * points the environment at scratch folders, fixes the clocks, installs a factory of ports that
 * record into puerto_, and seeds one order into a new database before opening it as the global
 * one; TearDown puts hooks and variables back. A test then writes the printers' file, adds rows
 * with ejecuta, calls imprime and looks at puerto_ or zkerr. The remaining functions build
 * expected bytes and messages, or play the printer's side of a pseudo-terminal.
 */
#include "ComanderaFixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sqlite3.h>
#include <termios.h>
#include <unistd.h>

#include "data/DB_Dll.h"
#include "data/RegistroZkErr.h"
#include "db/sqlite/DbSchema.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/Text1252.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

namespace {

// Pads or cuts to exactly ancho bytes. The conversion comes first because the width counts bytes:
// Ñ takes one in this code page but two in UTF-8.
QByteArray campo(const QString& texto, int ancho)
{
    return vb::toWindows1252(texto).leftJustified(ancho, ' ', true);
}

// SQLite matches column names without regard to case, hence NOCASE: a column present as TRANSPORTE
// would make the ALTER TABLE fail. The count gives one row even when nothing matches, so a single
// step is enough. The names are pasted into the SQL, so pass plain literals.
bool tieneColumna(sqlite3* db, const char* tabla, const char* columna)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM pragma_table_info('") + tabla + "') WHERE name = '" + columna
                           + "' COLLATE NOCASE";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_step(st);
    const bool hay = sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    return hay;
}

} // namespace

QByteArray Comandera::bytes() const
{
    // The widths add up to 910 bytes with no separators, so changing one shifts the fields after
    // it. A clave left null takes this workstation's key; one set to an empty string is written as
    // blanks.
    const QByteArray r = campo(clave.isNull() ? estaEstacion() : clave, 254) + campo(impresora, 150)
                         + campo(puerto, 5) + campo("xx", 2) + campo(encabezado1Si, 1) + campo(encabezado1, 150)
                         + campo(encabezado2Si, 1) + campo(encabezado2, 150) + campo(comprobanteSi, 1)
                         + campo(nombreSi, 1) + campo(pieSi, 1) + campo(pie, 150) + campo("9", 1) + campo("dato14", 20)
                         + campo("dato15", 20) + campo(dosLineas, 1) + campo("zz", 2);
    return r;
}

QString estaEstacion()
{
    ClsSistema s;
    return s.NombreMaquina() + QLatin1Char('|') + s.UsuarioWindows();
}

QByteArray modo(char n, char m)
{
    // Seven bytes in all. n and m are appended as single characters, so a zero goes out as a NUL
    // byte instead of ending the string.
    return QByteArray("\x1B\x21", 2) + n + QByteArray("\x0D\x1B\x61", 3) + m;
}

QByteArray linea(const QString& texto)
{
    return vb::toWindows1252(texto) + '\n';
}

void EsperaCajaDePuertoCerrado(prompt::ScriptedPrompt& sp, const QString& motivo)
{
    sp.expectMsgBox(QStringLiteral("Error de Comunicacion con el Puerto seleccionado (COM3 ) verifiquelo y vuelva a "
                                   "intentarlo. EL COMPROBANTE NO SE HA IMPRESO\r\n\r\n")
                        + motivo + QLatin1Char('.'),
                    prompt::vbOK, prompt::vbCritical, QStringLiteral("Aviso al operador!!"));
}

QString LineaDePuertoCerrado(const QString& motivo)
{
    // The log puts the month before the day, unlike the ticket's header, and has no full stop
    // after the reason, unlike the box.
    return QStringLiteral("05-07-2024 21:05:42 Rutina: - ImprimeEnComandera Mensaje Ha ocurrido el Siguiente Error (57) ")
           + motivo + QStringLiteral(" Respondio : Aceptar");
}

bool ExtremoDeImpresora(int maestro)
{
    termios t{};
    if (::tcgetattr(maestro, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    return ::tcsetattr(maestro, TCSANOW, &t) == 0;
}

// Runs on hilo_ until the cut-off, a read that brings nothing, or the silence that follows
// termina(). recibido_ has no lock, so it may be read only once termina() has joined the thread.
void Impresora::lee()
{
    for (int quieto = 0; quieto < 10;) {
        // Checked before each read, so the total can pass cortaTras: with cortaTras 100 and full
        // batches of 64 it closes after 128 bytes.
        if (modo_.cortaTras >= 0 && recibido_.size() >= modo_.cortaTras) {
            ::close(maestro_);
            corto_ = true;
            return;
        }
        // Taken once per pass, before the wait: a silence that began before termina() is not
        // counted, and the batch size and the pause go by the same value.
        const bool apura = apura_;
        pollfd p{maestro_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
            quieto += apura ? 1 : 0;   // once the print is over: 200 ms without a byte
            continue;
        }
        quieto = 0;
        char buffer[4096];
        const size_t cuanto = apura ? sizeof buffer : size_t(std::min<int>(modo_.porTanda, sizeof buffer));
        const ssize_t n = ::read(maestro_, buffer, cuanto);
        if (n <= 0)
            return;
        recibido_.append(buffer, qsizetype(n));
        if (!apura && modo_.pausaMs > 0)
            ::usleep(useconds_t(modo_.pausaMs) * 1000);
    }
}

void ComanderaTest::SetUp()
{
    appAnterior_ = qgetenv("KELO_APPDIR");
    datosAnterior_ = qgetenv("KELO_DATADIR");
    qputenv("KELO_APPDIR", app_.path().toUtf8());
    qputenv("KELO_DATADIR", datos_.path().toUtf8());
    tempAnterior_ = qgetenv("TEMP");
    qputenv("TEMP", temp_.path().toUtf8());
    zkerr::setReloj([] { return QDateTime(QDate(2024, 5, 7), QTime(21, 5, 42)); });
    resetIni();
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    comandera::setReloj([] { return QDateTime(QDate(2024, 5, 7), QTime(21, 5, 42)); });
    // Each port made is a new recorder whose write count starts at zero, but they all write into
    // the same puerto_.
    comandera::setFabricaPuerto([this] { return std::make_unique<PuertoGrabador>(puerto_); });

    QDir().mkpath(datos_.file(QStringLiteral("demo")));
    const QString ruta = datos_.file(QStringLiteral("demo/DEMO.db"));
    dbschema::createDatabase(ruta, dbschema::Kind::Main);
    sqlite3* db = dbschema::openDatabase(ruta, false);
    // Columns of the restaurant orders, added here when the schema does not carry them yet.
    if (!tieneColumna(db, "V_MV_CPTE", "transporte"))
        dbschema::exec(db, QStringLiteral("ALTER TABLE V_MV_CPTE ADD COLUMN transporte VARCHAR(20)"));
    if (!tieneColumna(db, "V_MV_CPTE", "IdVendedor"))
        dbschema::exec(db, QStringLiteral("ALTER TABLE V_MV_CPTE ADD COLUMN IdVendedor VARCHAR(4)"));
    if (!tieneColumna(db, "V_MV_CPTEINSUMOS", "CANTIDADAFACTURAR"))
        dbschema::exec(db, QStringLiteral("ALTER TABLE V_MV_CPTEINSUMOS ADD COLUMN CANTIDADAFACTURAR DECIMAL(18,4)"));
    if (!tieneColumna(db, "V_MV_CPTEINSUMOS", "IMPORTE_S_IVA"))
        dbschema::exec(db, QStringLiteral("ALTER TABLE V_MV_CPTEINSUMOS ADD COLUMN IMPORTE_S_IVA MONEY"));
    // The printing code has to absorb the blanks around the table and the customer's name, and an
    // IdVendedor of '3' against '   3' in V_TA_VENDEDORES: cabecera() in the tests expects
    // MESA:12, Mesa doce and the waiter's name cut to 15 characters.
    dbschema::exec(db, QStringLiteral(
                           "CREATE TABLE IF NOT EXISTS V_TA_VENDEDORES (IdVendedor VARCHAR(4) COLLATE KELOCI PRIMARY KEY, "
                           "NOMBRE VARCHAR(50) COLLATE KELOCI);"
                           "INSERT INTO V_TA_VENDEDORES (IdVendedor, NOMBRE) VALUES ('   3', 'Juan Carlos Pérez Gómez');"
                           "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NOMBRE', 'DATOS', 'La Esquina'), "
                           "('CALLE', 'DATOS', 'Av. Colón'), ('NUMERO', 'DATOS', '123'), ('LOCALIDAD', 'DATOS', 'Córdoba');"
                           "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, NOMBRE, IMPORTE, transporte, IdVendedor) VALUES "
                           "('PE', '000100000042X', ' Mesa doce ', 2150.5, ' 12 ', '3');"));
    sqlite3_close(db);
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
}

void ComanderaTest::TearDown()
{
    // The factory's lambda holds a pointer to this fixture, so it must not outlive it.
    comandera::setFabricaPuerto({});
    comandera::setAlTenerElDispositivo({});
    comandera::setReloj({});
    comandera::setEsperaSalidaMs(comandera::kEsperaSalidaMs);
    comandera::setVelocidadSalida(comandera::kVelocidadSalida);
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    resetIni();
    qputenv("KELO_APPDIR", appAnterior_);
    qputenv("KELO_DATADIR", datosAnterior_);
    zkerr::setReloj({});
    // qgetenv gives a null array for an unset variable, so a TEMP that was not there is removed
    // again instead of being left empty.
    if (tempAnterior_.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", tempAnterior_);
}

QStringList ComanderaTest::zkerr() const
{
    const QString ruta = temp_.file(QStringLiteral("ZKERR.LOG"));
    if (!QFile::exists(ruta))
        return {};
    // split returns at least one piece even for an empty file, so last() has something to read.
    // The CR LF that ends the log leaves an empty last piece, which is dropped.
    QStringList lineas = vb::fromWindows1252(testsupport::readFile(ruta)).split(QStringLiteral("\r\n"));
    if (lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

void ComanderaTest::escribeComanderas(const QList<Comandera>& registros, const QByteArray& cola)
{
    QByteArray todo;
    for (const Comandera& r : registros)
        todo += r.bytes();
    testsupport::writeFile(app_.file(QStringLiteral("Comanderas.cfg")), todo + cola);
}

void ComanderaTest::ejecuta(const QStringList& sql)
{
    for (const QString& s : sql)
        gDB().gCnn.Execute(s);
}

bool ComanderaTest::imprime(const QString& tc, const QString& id, const QString& destino, bool cocina, bool barra)
{
    // Clears what the previous print recorded but keeps the failures to simulate and the count of
    // ports made, so a test can set a failure once for several prints. The values are positional
    // and must follow the member order of RegistroPuerto.
    puerto_ = RegistroPuerto{puerto_.numero, false, false, {}, puerto_.fallaAlAbrir, puerto_.fallaEscritura, puerto_.creados};
    return ImprimeEnComandera(tc, id, destino, cocina, barra);
}

::testing::AssertionResult MismaLinea(const termios& a, const termios& b)
{
    const bool iguales = a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
                         && a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0
                         && ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
    if (iguales)
        return ::testing::AssertionSuccess();
    // The input speed and the control characters are compared but not printed: if each pair shown
    // is equal, the difference lies there.
    return ::testing::AssertionFailure() << std::hex << "iflag " << a.c_iflag << "/" << b.c_iflag << ", oflag "
                                         << a.c_oflag << "/" << b.c_oflag << ", cflag " << a.c_cflag << "/" << b.c_cflag
                                         << ", lflag " << a.c_lflag << "/" << b.c_lflag << std::dec << ", speed "
                                         << ::cfgetospeed(&a) << "/" << ::cfgetospeed(&b);
}

termios Cocida(int esclavo, speed_t velocidad)
{
    // The flags are added to those the line already has. tcsetattr reports success even when only
    // part of a request was taken, hence the second tcgetattr.
    termios t{};
    ::tcgetattr(esclavo, &t);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_oflag |= OPOST | ONLCR;
    t.c_iflag |= ICRNL;
    ::cfsetispeed(&t, velocidad);
    ::cfsetospeed(&t, velocidad);
    ::tcsetattr(esclavo, TCSANOW, &t);
    ::tcgetattr(esclavo, &t);   // as the device keeps them
    return t;
}
