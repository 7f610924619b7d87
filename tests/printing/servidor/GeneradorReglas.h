// Rules a shop may put on its print tables (AUX_MV_CPTE, AUX_MV_CPTEQR),
// drawn from a small grammar by a seed: triggers BEFORE and AFTER an INSERT,
// an UPDATE (of some columns or of any) or a DELETE of either table, with or
// without a WHEN on a column or on a count of the key's rows, whose bodies
// insert, update, delete, move a row to another workstation or complement,
// or raise IGNORE, ABORT, FAIL or ROLLBACK; moves of a row to another
// voucher type, voucher, complement or type by UPDATE, INSERT OR REPLACE or
// upsert, on either table; unique, partial and expression
// indexes; foreign keys, CHECKs, defaults and generated columns added to the
// table; the table as a view written through by INSTEAD OF triggers (one
// whose column changes at each read among them); and the named shapes
// below, each drawn as a whole. The same seed draws the same rule on every
// machine (the draw uses no library distribution).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace generador {

// The workstation that prints, and another one whose rows the rules may touch.
inline const QString kClave = QStringLiteral("CAJA1|ANA");
inline const QString kOtro = QStringLiteral("OTRO|EQUIPO");

// The print tables' own columns (AUX_MV_CPTE's after ID).
inline const QStringList kColumnasCpte{"TC", "USUARIO", "TIPO", "SECCION", "IDCOMPROBANTE", "IDCOMPLEMENTO", "COLUMNA1", "COLUMNA2",
                                       "COLUMNA3", "COLUMNA4", "COLUMNA5", "COLUMNA6", "COLUMNA7", "COLUMNA8", "ENCABEZADO",
                                       "PIEDEPAGINA", "COLUMNA9", "COLUMNA10", "COLUMNA11", "COLUMNA12", "COLUMNA13", "COLUMNA14",
                                       "COLUMNA15", "COLUMNA16", "COLUMNA17", "FORMADEPAGO", "IMPORTEENLETRAS", "CANTIDAD_ORIGEN",
                                       "IDARTICULO"};
inline const QStringList kColumnasQr{"Usuario", "TC", "IdComprobante", "muestra_logo", "QR_AFIP", "IMG_AFIP", "LOGO_EMPRESA"};

// The productions of the grammar, by name: each drawn rule lists those it
// was made of (Regla::formas), so a rule can be told by its shapes.
namespace forma {
inline const QString kDisparador = QStringLiteral("disparador");
inline const QString kVista = QStringLiteral("vista");
inline const QString kVistaImagenes = QStringLiteral("vista de la tabla de imagenes");
inline const QString kVistaCalculada = QStringLiteral("vista con columna calculada al leer");
inline const QString kIndiceUnico = QStringLiteral("indice unico");
inline const QString kIndiceParcial = QStringLiteral("indice parcial");
inline const QString kIndiceExpresion = QStringLiteral("indice de expresion");
inline const QString kClaveForanea = QStringLiteral("clave foranea");
inline const QString kCheck = QStringLiteral("check");
inline const QString kPorOmision = QStringLiteral("valor por omision");
inline const QString kGenerada = QStringLiteral("columna generada");
// A body that moves a row to another workstation.
inline const QString kMueveClave = QStringLiteral("mueve de clave");
// A body that moves a row to another voucher type, voucher, complement or
// type (each drawn also as "mueve <COLUMNA>"), by an UPDATE, an INSERT OR
// REPLACE under its own number or an upsert, on either table.
inline const QString kMueve = QStringLiteral("mueve de comprobante");
inline const QString kMueveComplemento = QStringLiteral("mueve de complemento");
inline const QString kMueveImagen = QStringLiteral("mueve la imagen");
inline const QString kMuevePorUpdate = QStringLiteral("mueve por UPDATE");
inline const QString kMuevePorReemplazo = QStringLiteral("mueve por INSERT OR REPLACE");
inline const QString kMuevePorUpsert = QStringLiteral("mueve por upsert");
// The key's picture row moved to another voucher, an empty one written in its place.
inline const QString kImagenMovidaYReemplazada = QStringLiteral("imagen movida y reemplazada");
// The key's item row deleted and another workstation's row given its number.
inline const QString kAjenoConNumero = QStringLiteral("renglon ajeno con el numero de un renglon");
// AFTER INSERT that deletes the key's third row and writes its fifth twice:
// the key keeps its count of rows.
inline const QString kCuentaConservada = QStringLiteral("cuenta conservada");
// The key's item row moved to another workstation, and a row of that
// workstation brought under the key (keeping its own voucher number, or
// given the key's).
inline const QString kRenglonAjeno = QStringLiteral("renglon ajeno");
// A rule of the picture table that writes the print rows.
inline const QString kImagenMarcaRenglones = QStringLiteral("imagen marca renglones");
// Every UPDATE of the print table refused.
inline const QString kRechazaCambios = QStringLiteral("rechaza todo cambio");
// An UPDATE trigger whose body writes nothing.
inline const QString kCambioSinEfecto = QStringLiteral("disparador de cambio que no escribe");
} // namespace forma

struct Regla {
    QStringList formas;        // its productions (forma::...), and the trigger parts drawn ("AFTER UPDATE OF", "RAISE(FAIL)")
    QStringList pone;          // the statements that make it on the shop
    QStringList cambiaCpte;    // columns of AUX_MV_CPTE its bodies may set
    QStringList cambiaQr;      // columns of AUX_MV_CPTEQR its bodies may set (never a key column: a row moved is another row)
    QString texto() const { return pone.join(QStringLiteral(";\n")); }
    bool tiene(const QString& f) const { return formas.contains(f); }
};

// The rule of seed `semilla`.
Regla regla(std::uint64_t semilla);

} // namespace generador
