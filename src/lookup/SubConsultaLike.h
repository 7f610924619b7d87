// The LIKE search builder: opens the lookup dialog over one family of the
// suite's tables (clients, suppliers, articles, contacts, accounts, streets,
// localities, delivery recipients, e-mail events, cattle troops, technicians
// or any other table), filtered by a typed text matched with LIKE, and hands
// back the chosen value trimmed in ValorElegido.
//
// The family's fields and extra condition come from the query masks
// (CONSULTAS.ZKD); every statement begins "SELECT top n" with the setting
// "TopConsArt" (1000 when unset). Articles may be read over the article table
// joined with the stock view instead (see ConsultaArticulosStock.h). The typed
// text enters the statements with its apostrophes doubled.
//
// Errors go to ReportaError under "SubConsultaLike": Retry repeats the
// failing step, Ignore goes on, Abort ends the routine.
#pragma once

#include <QString>

// The row limit of the last call ("TopConsArt", 1000 when unset).
extern long gTopConsArt;

void SubConsultaLike(QString& NombreTabla, QString& TextoBuscado, QString& ValorElegido, short Reservado,
                     bool SoloNoSuspendidos, const QString& CondicionExtra, QString& ValorAux1, QString& ValorAux2,
                     QString& ValorAux3);
