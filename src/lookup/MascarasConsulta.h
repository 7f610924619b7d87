// Query masks (CONSULTAS.ZKD) and saved column widths (CONSULTASLEN.ZKD).
//
// CONSULTAS.ZKD is a file of fixed 1202-byte records in Windows-1252, no
// header, records in the order they were appended:
//   Titulo     bytes    0-99   caption of the lookup ("ARTICULOS")
//   Tabla      bytes  100-199  table or view the mask belongs to (the key)
//   Campos     bytes  200-699  "|DESCRIPCION|IDARTICULO|": the first one is searched
//   Condicion  bytes  700-1199 extra condition of the table's lookups
//   FinRegistro bytes 1200-1201 CR LF
// Each field is left-aligned and blank padded (cut when longer). Readers take
// the first record whose Tabla (characters 0 and 255 removed, trimmed) equals
// the table, ignoring case.
//
// CONSULTASLEN.ZKD, in the application folder, holds one line per table:
//   "TABLE","1529.188|1575.081|1139.384|"  CR LF
// widths in twips, one per list column, each followed by "|". A save replaces
// the table's line (written last) through CONSULTASLEN.AUX.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct RegistroMascaraConsulta {
    static constexpr int kLargo = 1202;
    static constexpr int kLargoTitulo = 100;
    static constexpr int kLargoTabla = 100;
    static constexpr int kLargoCampos = 500;
    static constexpr int kLargoCondicion = 500;

    QString Titulo;
    QString Tabla;
    QString Campos;
    QString Condicion;
    QString FinRegistro = QStringLiteral("\r\n");

    // The 1202 bytes of the record.
    QByteArray aBytes() const;
    // A record from 1202 bytes (fields as stored, padding kept).
    static RegistroMascaraConsulta deBytes(const QByteArray& bytes);
    // Tabla without the characters 0 and 255, trimmed: the record's key.
    QString TablaLimpia() const;
};

// The shared record buffer of the mask routines.
RegistroMascaraConsulta& gMascaraConsulta();

// Appends the eleven default masks to the file named by
// gConsultas().gRutaMascaraConsultas, creating it when missing. Appends
// unconditionally (start-up calls it only when the file is missing). Traps
// nothing: a failure raises vb::VbError.
void CreaMascarasConsultaDefault();

// The comma-separated columns of the mask of QueTabla into ListaCampos (which
// is not cleared on entry: without a mask it keeps its value, or becomes "*"
// when blank) and the first column into PrimerCampo. "STK_MA_ARTICULOS" is
// served by the "V_MA_ARTICULOS" mask with table-prefixed columns plus the
// stock columns. The fourth argument is ignored (callers pass 4).
void CamposMascaraConsulta(const QString& QueTabla, QString& ListaCampos, QString& PrimerCampo, int Tipo = 4);

// For the troop views "V_MV_TROPA" and "V_MV_TROPA_STOCK": appends their mask
// to the application folder's CONSULTAS.ZKD and saves their default widths.
// Any other table is left alone; failures end the routine silently.
void AgregaMascaraTropa(const QString& QueTabla);

// Makes Anchos the width list of QueTabla in CONSULTASLEN.ZKD (its line moves
// to the end; every other line is kept in order). Failing steps are skipped.
void GrabaAnchosConsulta(const QString& QueTabla, const QString& Anchos);

// The width lists saved for the table, one per matching line in file order
// (the dialog applies them in turn, so the last one wins). Each list holds
// the pieces that a "|" ends. Empty when the file or the table is missing.
QList<QStringList> AnchosGuardados(const QString& QueTabla);

// Paths of the files in the application folder (matched without regard to
// case; the name as given when missing).
QString RutaMascarasAplicacion();   // CONSULTAS.ZKD
QString RutaAnchosConsulta();       // CONSULTASLEN.ZKD
// A path whose file name is matched without regard to case: the existing
// file when there is one, else the path as given.
QString RutaSinMayusculas(const QString& ruta);
