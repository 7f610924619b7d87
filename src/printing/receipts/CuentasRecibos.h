// The accounts receipts and payments classify their entries by: the
// retention and discount accounts of TA_CUENTASIVA, and the checks of an
// account's means of payment (MedioDePago) and view type (TipoVista) in the
// chart of accounts MA_CUENTAS.
#pragma once

#include <QString>

// Retention and discount accounts of receipts (EsRecibo) or payments: the
// CB_ / PG_ columns of the first row of TA_CUENTASIVA, the CFI_ column where
// one is blank; the discount account falls back to the setting
// "CuentaDesCuentosOtorgados" (receipts) or "CuentaDesCuentosObtenidos"
// (payments), taken as Cfg returns it (" " when missing). Reports its own
// failures through DB_Dll::TratamientoErrores as "CuentaIVADF".
void CuentaIVADF(QString& CuentaRetIVA, QString& CuentaRetIBrutos, QString& CuentaRetGanancias,
                 QString& CuentaDescuento, bool EsRecibo);

// ---- checks by means of payment ---------------------------------------------
// Each looks the account up in MA_CUENTAS (by Codigo, or by CodigoOpcional
// where its rules say) and answers whether the row found has the means of
// payment asked for; the description (and for some the code) of the row found
// comes back through the arguments. Codes and kinds compare without regard to
// case or surrounding blanks. Failures reach the caller's trap.

// MedioDePago EF, RI, RG, RB or RO. Looks up by Codigo = Codigo when it is not
// empty, else by the account (optional code first, then code). Description
// emptied first; no code given back.
bool EsCuentaEfectivoORetencion(QString& Cuenta, QString& Descripcion, QString& Codigo);
// TipoVista BC and MedioDePago CH. Looks up by CodigoOpcional when given,
// else by Codigo (a blank code is false). Gives back description and code.
bool EsCuentaBancoCheques(QString& CodigoOpcional, QString& Codigo, QString& Ignorado, QString& Descripcion);
// MedioDePago DB; as EsCuentaBancoCheques.
bool EsCuentaDB(QString& CodigoOpcional, QString& Codigo, QString& Ignorado, QString& Descripcion);
// MedioDePago DC; as EsCuentaBancoCheques without the blank-code test.
bool EsCuentaDC(QString& CodigoOpcional, QString& Codigo, QString& Ignorado, QString& Descripcion);
// MedioDePago CH. Looks up by Codigo when Codigo is not empty, else by
// CodigoOpcional (blank: false). Gives back the description.
bool EsCuentaCheques(QString& CodigoOpcional, QString& Descripcion, QString& Codigo);
// MedioDePago TJ; as EsCuentaCheques.
bool EsCuentaTarjeta(QString& CodigoOpcional, QString& Descripcion, QString& Codigo);

// The account itself when MA_CUENTAS holds it with MedioDePago RI / RG / RB /
// RO, else "" (an empty account reads nothing and gives "").
QString ObtieneCuentaRetIVA(const QString& Cuenta);
QString ObtieneCuentaRetGanancias(const QString& Cuenta);
QString ObtieneCuentaRetIBrutos(const QString& Cuenta);
QString ObtieneCuentaRetOtra(const QString& Cuenta);
