// A shop's rule (GeneradorReglas.h) met on both roads a print takes: the
// embedded engine's (the voucher's rows built apart and copied into the
// shop) and SQL Server's (the whole build in the shop, ComoServidor.h). For
// an invoice of one item, one of two items and a receipt, each box answered
// each way (Ignorar, Anular, Reintentar then Ignorar; a notice OK), the two
// roads must leave the same rows in both print tables, the same boxes and
// the same answer; and each print is either the shop's build's rows (those
// of the print without the rule, but for the columns the rule itself sets,
// and but for the steps the user chose to go on without) or the sentence
// that names the table whose rule did not keep them, nothing written. No
// box while a transaction is open, none left open, no temporary table left,
// and no box asked without end.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "GeneradorReglas.h"

namespace generador {

// A shop of the embedded engine's made at `archivo`, with an invoice of one
// item (FC 000100001234A), one of two (FC 000100001235A), both with their
// CAE, and a receipt of three entries (CB 000100000010X).
void creaTienda(const QString& archivo);

class DosCaminos {
public:
    // The shop (three vouchers of the embedded engine's) in a scratch
    // folder, and the rows each voucher's print leaves without any rule.
    DosCaminos();
    ~DosCaminos();
    DosCaminos(const DosCaminos&) = delete;
    DosCaminos& operator=(const DosCaminos&) = delete;

    // What the prints without a rule broke (the roads differing): empty.
    const QStringList& sinRegla() const;
    // What the rule's prints broke, one line each; empty when nothing.
    // `tomada` says whether the shop took the rule (a rule the shop refuses
    // to make is not met by any print). `documento` (0 to 2) meets it on one
    // document alone, each of them when negative.
    QStringList comprueba(const Regla& regla, bool* tomada = nullptr, int documento = -1);

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

} // namespace generador
