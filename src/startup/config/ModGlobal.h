// ModGlobal: the start-up subsystem's shared variables.
//
// The sign-in values, the command time-out and the settings preloaded at
// start-up live in one struct reached through gGlobal(). Only the start-up
// subsystem (start-up routine, sign-in, settings preload, configuration
// store) and the login form write them; everyone else reads them.
// Tests call ReiniciaGlobal() to start from the values of a fresh program.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/vb/Currency.h"

struct ModGlobal {
    // ---- sign-in and start-up (set by the start-up routine) ---------------
    QString gClaveEquipo;          // MACHINE|WINDOWSUSER, upper case, at most 50 characters
    QVariant gFlatToolbars = 1.0;  // leading number of "FlatToolbars" of HQ742vt.INI (a double)
    qint32 gCFondo = 0xFFFFFF;     // RGB (red in the low byte): background of the focused field
    qint32 gCLetra = 0;            // RGB: text of the focused field
    QString gParametroAdicional;   // "@ParametroAdicional"
    QString gMenu;                 // "@Menu"
    QString gUsuarioLogeado;       // the signed-in application user
    QString gClaveUsuario;         // that user's password; "* *" = take it from TA_USUARIOS
    QString gCaja;                 // "@Caja": the cash box in use
    QString gCadenaDsn;            // "DSN=db; UID=user; PWD=password" for the report printer
    short gTimeOut = 45;           // command time-out in seconds (statistics database's "TimeOut")
    bool gUsuarioEsAdmin = false;  // the user is an administrator

    // ---- configuration store ----------------------------------------------
    QString gTablaConfiguracion;   // settings table; blank = "TA_CONFIGURACION"
    // The settings cache: key "TABLE|GROUP|KEY" -> (value, auxiliary value).
    // Null until first used (it is created only when the cache is in use).
    std::unique_ptr<QHash<QString, QPair<QString, QString>>> gCacheCfg;
    bool gCacheCfgCargada = false;

    // ---- preloaded settings (CfgMasUsadas) --------------------------------
    bool gMostrarStockEnConsultas = false;
    QString gTituloClientes;
    QString gTituloProveedores;
    bool gExigeClaveConsultaLikeArticulos = false;
    bool gUsaConsultaLike = false;
    QString gCantidadDecimales;    // configured decimals of amounts and quantities, as read
    bool gSSConfidencialidad = false;
    bool gUsaMultilesMonedas = false;
    bool gUsaFacturaProforma = false;
    bool gUsaCCosto = false;
    bool gUsaStkStockUdkg = false;
    QString gUnidadMedidaM3;
    QString gUnidadMedidaBL;       // unit code of a package
    QString gUnidadMedidaKG;       // unit code of the kilogram
    short gPeriodo = 0;
    bool gRazonSocialPorUneg = false;
    bool gValidaCodigoBarra = false;
    bool gModuloOrdenDeTrabajo = false;
    bool gVModificaCPrecio = false;
    bool gCModificaCPrecio = false;
    bool gMaderera = false;
    QString gMadTiras;
    QString gMadP2;
    QString gMadML;
    QString gMadM2;
    QString gMadHojas;
    QString gMadMLP2;
    QString gMadM2P2;
    QString gMadMLM2;
    QString gCuentaCtroDist;
    vb::Currency gMaxDto;
    vb::Currency gMaxDtoProforma;
    bool gPideClaveStockNeg = false;
    bool gPideClaveMarkUpBase = false;
    bool gPideClaveLimiteCredito = false;
    bool gSSBloqueoActivo = false;
    bool gUtilizarFechaDia = false;
    bool gAsignacionAutomaticaDeLoteING = false;
    bool gAsignacionAutomaticaDeLoteINGOP = false;
    short gCondIvaEmpresa = 0;
    QString gTopDefault;
    QString gArchivoDocTareas;     // application folder + "ZKDOCTareas.zkd"
    QString gUNegocio;             // the user's business unit ("   1" when empty)
    QString gClasePUsa;            // the user's CLASEPUSA without commas
    bool gCfgMasUsadasOk = false;

    // ---- business unit ----------------------------------------------------
    QString gCondIvaUnidadNegocio; // VAT condition left by DatosUnidadNegocio

    // ---- values that nothing in this program writes -------------------------
    QString gFormatoBalanza;       // scale-barcode layout name; empty = never a scale barcode
    QString gDecimalesBalanza;     // decimals of scale barcodes, read as a number
    QString gProcesoLote;          // batch-process name of the audit rows

    // ---- group database (written by the remote connection of replication) --
    QString gServidorGrupo;
    QString gBaseGrupo;
    QString gUsuarioGrupo;
    QString gClaveGrupo;

    // The program folder with a trailing separator when the path is relative
    // (files stay as they are, folders always end with a separator); "" for a
    // path of two characters or fewer.
    static QString RutaAbsoluta(const QString& Ruta);
};

// The shared instance, created on first use.
ModGlobal& gGlobal();
// The workstation key as the start-up forms it for gClaveEquipo: the machine
// name and the Windows user (ClsSistema), each in upper case, joined by "|",
// cut to its first 50 characters when it is longer than 50 once trimmed.
QString ClaveEquipoDelSistema();
// A fresh instance (tests): every variable back to its start value; the
// data-access object's view of the sign-in is connected again.
void ReiniciaGlobal();
// Lets the data-access object read the signed-in user, the password and the
// confidentiality setting from gGlobal() (done by gGlobal() on creation).
void ConectaEntornoDatos();
