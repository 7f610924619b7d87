// The kitchen and bar printers of each workstation: Comanderas.cfg in the
// application folder, records of 910 bytes (Windows-1252, blank padded, no
// header) kept by another program of the suite; this one only reads it.
#pragma once

#include <QByteArray>
#include <QString>

// One record of Comanderas.cfg, each field as stored (with its blanks).
struct RegistroComandera {
    QString ClaveEquipo;          // machine|user, 254
    QString Impresora;            // printer name, 150
    QString Puerto;               // "COM3 ", 5
    QString Dato4;                // 2
    QString ImprimeEncabezado1;   // "S" = yes, 1
    QString Encabezado1;          // 150
    QString ImprimeEncabezado2;   // 1
    QString Encabezado2;          // 150
    QString ImprimeComprobante;   // 1
    QString ImprimeNombre;        // 1
    QString ImprimePie;           // 1
    QString Pie;                  // 150
    QString Dato13;               // 1
    QString Dato14;               // 20
    QString Dato15;               // 20
    QString DetalleEnDosLineas;   // 1
    QString Dato17;               // 2

    static constexpr int kLargo = 910;
    // A larger file is not a printer configuration and is not read.
    static constexpr int kMaximoRegistros = 1024;
    // The record in its 910 bytes.
    static RegistroComandera Lee(const QByteArray& bytes);
    // "S" in either case.
    static bool Si(const QString& opcion);
};

// The record of the last lookup.
RegistroComandera& gComandera();

// True when the running workstation (machine|user as the system gives them,
// compared without regard to case) has a printer in Comanderas.cfg whose
// name is not blank and, when NombreImpresora is given, equals it (case
// ignored); the first such record is left in gComandera(). A missing,
// unreadable or short file is a no, and so is anything at that name that is
// not a regular file (a FIFO is never waited on) or that holds more than
// kMaximoRegistros records; the file is never created or written.
bool ComanderaConfigurada(const QString& NombreImpresora);
