// The suite's utility library: what the folder offers.
//
//   ClsUtiles     text, number, code and path helpers, the password cipher,
//                 the date picker and the error service     (gUtiles())
//   ClsIni        INI files of the application folder        (gIni())
//   ClsSistema    computer and user names, temporary folder,
//                 opening files and addresses on the desktop (gSistema())
//   ClsControles  helpers for data-entry controls            (gControles())
//   ClsDialogo    the open-file dialog
//
// Each shared instance is created on first use; the reset functions drop it
// (tests).
#pragma once

#include "platform/suitelib/ClsControles.h"
#include "platform/suitelib/ClsDialogo.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
