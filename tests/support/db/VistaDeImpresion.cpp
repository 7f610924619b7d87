/*
 * Builds the SQL statements that swap the print table for a view and back; it runs none of them,
 * so the caller must execute each list in order. One column list feeds both the view's triggers
 * and the variant that replaces a column's expression.
 */
#include "VistaDeImpresion.h"

namespace testsupport {

QStringList ColumnasDeImpresion()
{
    return {"TC", "USUARIO", "TIPO", "SECCION", "IDCOMPROBANTE", "IDCOMPLEMENTO", "COLUMNA1", "COLUMNA2", "COLUMNA3",
            "COLUMNA4", "COLUMNA5", "COLUMNA6", "COLUMNA7", "COLUMNA8", "ENCABEZADO", "PIEDEPAGINA", "COLUMNA9",
            "COLUMNA10", "COLUMNA11", "COLUMNA12", "COLUMNA13", "COLUMNA14", "COLUMNA15", "COLUMNA16",
            "COLUMNA17", "FORMADEPAGO", "IMPORTEENLETRAS", "CANTIDAD_ORIGEN", "IDARTICULO"};
}

QStringList PoneVistaDeImpresion(const QString& mas)
{
    const QStringList columnas = ColumnasDeImpresion();
    QStringList nuevos, asigna;
    for (const QString& c : columnas) {
        // For TC this gives "NEW.TC" for the insert and "TC = NEW.TC" for the update.
        nuevos << QStringLiteral("NEW.") + c;
        asigna << c + QStringLiteral(" = NEW.") + c;
    }
    // The rename comes first because the view takes the table's name, and the triggers need the
    // view to exist.
    return {QStringLiteral("ALTER TABLE AUX_MV_CPTE RENAME TO AUX_MV_CPTE_BASE"),
            QStringLiteral("CREATE VIEW AUX_MV_CPTE AS SELECT *") + mas + QStringLiteral(" FROM AUX_MV_CPTE_BASE"),
            QStringLiteral("CREATE TRIGGER vista_alta INSTEAD OF INSERT ON AUX_MV_CPTE BEGIN INSERT INTO AUX_MV_CPTE_BASE (")
                + columnas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + nuevos.join(QStringLiteral(", "))
                + QStringLiteral("); END"),
            QStringLiteral("CREATE TRIGGER vista_cambio INSTEAD OF UPDATE ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE_BASE SET ")
                + asigna.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = OLD.ID; END"),
            QStringLiteral("CREATE TRIGGER vista_baja INSTEAD OF DELETE ON AUX_MV_CPTE BEGIN DELETE FROM AUX_MV_CPTE_BASE WHERE ID "
                           "= OLD.ID; END")};
}

QStringList PoneVistaDeImpresionLeyendo(const QString& columna, const QString& expresion)
{
    // The column list leaves ID out, but the update and delete triggers find their row by OLD.ID.
    QStringList leidas{QStringLiteral("ID")};
    for (const QString& c : ColumnasDeImpresion())
        leidas << (c == columna ? expresion + QStringLiteral(" AS ") + c : c);
    QStringList r = PoneVistaDeImpresion();
    // Index 1 is the CREATE VIEW statement; reordering the list above would break this.
    r[1] = QStringLiteral("CREATE VIEW AUX_MV_CPTE AS SELECT ") + leidas.join(QStringLiteral(", "))
           + QStringLiteral(" FROM AUX_MV_CPTE_BASE");
    return r;
}

QStringList QuitaVistaDeImpresion()
{
    // Dropping the view frees the name for the table, and SQLite drops its triggers with it.
    return {QStringLiteral("DROP VIEW AUX_MV_CPTE"), QStringLiteral("ALTER TABLE AUX_MV_CPTE_BASE RENAME TO AUX_MV_CPTE")};
}

} // namespace testsupport
