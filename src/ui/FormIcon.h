// The suite's form icon and the start-up status text.
#pragma once

#include <QString>

class QWidget;

// Gives the form the suite's icon (the program resource ":/ICONZENDRIK";
// when the form then has no icon, the file "zendrik.ico" of the current
// folder), and unless the form is the main window "frmMDI" passes the
// workstation's flat-toolbar setting (ui::context().flatToolbars) to the
// "StyleBar" property of its controls "UtilVek1", "TBarRep1" and "Util0011"
// where they exist. Then lets pending events through once.
void AsignaIconoForm(QWidget* Form);

// Shows a short status text on the splash window "frmsplash" (its caption and
// its label "lblVersion") and on the main window's label "LblDescBotonera"
// ("frmmdi") when they are open; a blank text shows "...". With
// letMessagesThrough, pending events are let through once.
void MuestraEstadoInicio(const QString& text, bool letMessagesThrough);
