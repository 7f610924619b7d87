// The configuration store: settings table TA_CONFIGURACION of the main
// database, its in-memory cache, and the statistics database's table of the
// same layout.
//
// Rules every reader relies on:
// - the group "DATOS" (any case) puts no condition on the group;
// - a key with no row reads as a single space " " (its auxiliary value "");
//   a NULL value reads as "";
// - yes/no settings hold "SI" and "NO";
// - with the main connection closed Cfg answers "" without querying.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

inline const QString kGrupoDatos = QStringLiteral("DATOS");

// VALOR of the key (and VALORAUX into *ValorAux when given). Reports its
// failures through ReportaError with the routine name "Cfg".
QString Cfg(const QString& Clave, QString* ValorAux = nullptr, const QString& Grupo = kGrupoDatos);

// VALORAUX of the key whose VALOR is Valor (any VALOR when Valor is empty);
// " " when there is no such row.
QString CfgAux(const QString& Clave, const QString& Valor = QString());

// Adds, changes or deletes one key of the table named by gTablaConfiguracion,
// then drops the key from the cache. Ignores every failure silently.
void GrabaDfg(const QString& Clave, const QVariant& Valor, const QString& ValorAux = QString(),
              bool PoliticaNegocio = false, const QString& Grupo = kGrupoDatos, bool Recortar = true,
              bool Borrar = false);

// ---- settings cache --------------------------------------------------------
// Loads the whole table into the cache (only when the cache is in use and the
// main connection is open; again only when forced).
void CfgCachePrecargarConfiguracion(bool Forzar);
// The cache is in use when the running executable is one of the suite's
// sales programs listed in ProgramasConCacheCfg().
bool CacheCfgHabilitada();
// Executable names (without extension, any case) of the programs that read
// their settings through the cache. Empty in the stock card program.
QStringList& ProgramasConCacheCfg();
// "TABLE|GROUP|KEY", each part trimmed and upper-cased.
QString ClaveCacheCfg(const QString& Clave, const QString& Grupo);
void CreaCacheCfg();
bool CacheCfgLee(const QString& Clave, QString& Valor, QString& ValorAux, const QString& Grupo);
void CacheCfgGraba(const QString& Clave, const QString& Valor, const QString& ValorAux, const QString& Grupo);
// A blank key empties the whole cache.
void CacheCfgQuita(const QString& Clave, const QString& Grupo);

// ---- statistics database (gDBZK) --------------------------------------------
// Name, login and password of the statistics database.
inline const QString kBaseEstadisticas = QStringLiteral("ZK_PLOMVARUNEBO");

// Opens (or reopens) the statistics connection on the main connection's
// server and sets gTimeOut from its key "TimeOut" (45 when missing, zero or
// unreadable; a missing or zero key is written back as "0"). Start-up goes on
// when the database cannot be opened.
void VerificaConexionZK();
// VALOR (and VALORAUX) of a key of the statistics database; never a group
// condition. Reports failures through ReportaError as "CfgZK".
QString CfgZK(const QString& Clave, QString* ValorAux = nullptr);
// Adds or changes a key of the statistics database (the first row with that
// key, whatever its group). Ignores every failure.
void GrabaCfgZK(const QString& Clave, const QVariant& Valor, const QString& ValorAux = QString(),
                bool PoliticaNegocio = false, const QString& Grupo = kGrupoDatos, bool Recortar = true);

// ---- preloaded settings ------------------------------------------------------
// Reads the most used settings into gGlobal(); CarpetaAplicacion ends with a
// separator. Ignores failures statement by statement.
void CfgMasUsadas(const QString& CarpetaAplicacion);
// Executable names whose "CantidadDecimalesVentas" replaces
// "CantidadDecimales". Empty in the stock card program.
QStringList& ProgramasConDecimalesVentas();
// True when the rate equals one of the configured VAT rates PIVA, PIVAREC,
// PIVADIF, PIVADIF1, PIVADIF2.
bool EsAlicuotaIva(float Alicuota);
