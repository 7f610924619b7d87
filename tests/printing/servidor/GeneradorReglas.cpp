/*
 * Draws a shop's rule from a seed: the SQL statements that make it, the names of the forms it took
 * and the columns it sets in place. All choices come from one stream of numbers, so a draw added,
 * dropped or moved changes the rules that existing seeds give. One or two parts are drawn, each
 * adding to the same rule; statements that turn a table into a view wait until the others are in.
 * Counters and flags shared by the parts keep names apart and stop a table, a view or a counter
 * from being made twice.
 */
#include "GeneradorReglas.h"

#include "support/db/BaseEmbebida.h"

namespace generador {

namespace {

// splitmix64: the same numbers from the same seed everywhere.
class Azar {
public:
    // The seed is the whole state, so any value will do, 0 included.
    explicit Azar(std::uint64_t s) : s_(s) {}
    std::uint64_t siguiente()
    {
        // The state moves on by a fixed step and the lines below mix a copy of it. Unsigned
        // arithmetic wraps by definition, which is what keeps the numbers the same on each
        // platform.
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. `n` must be above zero, as the remainder by 0 is undefined; the division
    // is made unsigned, so the result is not negative.
    int hasta(int n) { return int(siguiente() % std::uint64_t(n)); }
    // True for draws below `porCiento`: with 30, the draws 0 to 29 of 100. It uses up one number
    // whichever way it falls.
    bool cara(int porCiento = 50) { return hasta(100) < porCiento; }
    template <class T, std::size_t N>
    const T& uno(const T (&lista)[N])
    {
        // The length comes from the array's type, so an entry added to a list is drawn at once,
        // and changes what the seeds after it give.
        return lista[hasta(int(N))];
    }

private:
    std::uint64_t s_;
};


// Written into the text as a literal, since the statements inside a trigger cannot take bound
// values.
QString otro()
{
    return testsupport::literalSql(kOtro);
}

// What is drawn for one table.
struct Tabla {
    // Carries the differences between the print table and the picture table, so that the drawing
    // methods write one text for both.
    bool qr = false;
    QString nombre() const { return qr ? QStringLiteral("AUX_MV_CPTEQR") : QStringLiteral("AUX_MV_CPTE"); }
    QString usuario() const { return qr ? QStringLiteral("Usuario") : QStringLiteral("USUARIO"); }
    // The row `ref` (NEW or OLD) in a WHERE.
    QString fila(const QString& ref) const
    {
        // The picture row is told by its three key columns, the print row by its ID. Each %1 is
        // replaced, so NEW gives "Usuario = NEW.Usuario AND TC = NEW.TC ...". In a BEFORE INSERT
        // the new row is not in the table yet, so this does not find it there.
        return qr ? QStringLiteral("Usuario = %1.Usuario AND TC = %1.TC AND IdComprobante = %1.IdComprobante").arg(ref)
                  : QStringLiteral("ID = %1.ID").arg(ref);
    }
};

class Dibujo {
public:
    explicit Dibujo(std::uint64_t semilla) : a_(semilla) {}

    // Meant to be called once for each object, as the rule gathers in a member. Repeated form
    // names are dropped, the first kept; the statements stay as drawn, for their order matters.
    Regla dibuja()
    {
        const int partes = a_.cara(30) ? 2 : 1;
        for (int i = 0; i < partes; ++i)
            parte();
        // A view is put last: the rules drawn before it stay on the table
        // behind it, renamed with it.
        r_.pone << vistaAlFinal_;
        r_.formas.removeDuplicates();
        return r_;
    }

private:
    void parte()
    {
        // The bounds are running totals out of 100, so a form's share is the step from the bound
        // before it: triggers have 40, the unique index 6 (40 to 45), the last form 3 (97 to 99).
        // A draw of 47 gives a partial index. Changing one share moves all those after it.
        const int p = a_.hasta(100);
        if (p < 40)
            disparador();
        else if (p < 46)
            indice(forma::kIndiceUnico);
        else if (p < 51)
            indice(forma::kIndiceParcial);
        else if (p < 56)
            indice(forma::kIndiceExpresion);
        else if (p < 61)
            claveForanea();
        else if (p < 66)
            check();
        else if (p < 70)
            porOmision();
        else if (p < 74)
            generada();
        else if (p < 80)
            vista(false);
        else if (p < 83)
            vista(true);
        else if (p < 86)
            cuentaConservada();
        else if (p < 90)
            renglonAjeno();
        else if (p < 93)
            imagenMarcaRenglones();
        else if (p < 95)
            mueveRenglon();
        else if (p < 97)
            rechazaCambios();
        else
            cambioSinEfecto();
    }

    // A quarter of the draws fall on the picture table.
    Tabla tabla() { return Tabla{a_.cara(25)}; }
    // One counter serves names and added columns, so two parts of the same form do not clash:
    // regla_indice_1, then regla_indice_2.
    QString nombre(const char* base) { return QStringLiteral("regla_%1_%2").arg(QLatin1String(base)).arg(++n_); }

    void disparador()
    {
        const Tabla t = tabla();
        r_.formas << forma::kDisparador;
        static const char* const momentos[] = {"BEFORE", "AFTER"};
        static const char* const eventos[] = {"INSERT", "UPDATE", "UPDATE OF", "DELETE"};
        const QString momento = QLatin1String(a_.uno(momentos));
        const QString evento = QLatin1String(a_.uno(eventos));
        QString sobre = evento;
        // Names one column or two of the table; the same one drawn twice is written once.
        if (evento == QLatin1String("UPDATE OF")) {
            static const char* const cpte[] = {"COLUMNA2", "IMPORTEENLETRAS", "ENCABEZADO", "PIEDEPAGINA", "FORMADEPAGO",
                                               "COLUMNA17", "USUARIO"};
            static const char* const qr[] = {"muestra_logo", "QR_AFIP", "LOGO_EMPRESA"};
            QStringList cols{QLatin1String(t.qr ? a_.uno(qr) : a_.uno(cpte))};
            if (a_.cara())
                cols << QLatin1String(t.qr ? a_.uno(qr) : a_.uno(cpte));
            cols.removeDuplicates();
            sobre += QLatin1Char(' ') + cols.join(QStringLiteral(", "));
        }
        r_.formas << momento + QLatin1Char(' ') + evento;
        // A DELETE trigger has no NEW row, so its condition and body must speak of OLD.
        const QString ref = evento == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");

        QString cuando;
        // Out of ten, three test a column of the row, three the number of rows its workstation
        // has, and four set no condition.
        const int c = a_.hasta(10);
        if (c < 3) {
            r_.formas << QStringLiteral("WHEN columna");
            // Only the %1 is a place marker for arg; the % that ends the LIKE pattern has no digit
            // after it and stays in the SQL.
            static const char* const cpte[] = {"%1.TIPO = 'IN'", "%1.TIPO = ''", "%1.COLUMNA2 LIKE 'Item 2%'", "%1.TC = 'CB'",
                                               "%1.IMPORTEENLETRAS IS NOT NULL"};
            static const char* const qr[] = {"%1.TC = 'FC'", "%1.muestra_logo = 'SI'", "%1.QR_AFIP IS NOT NULL"};
            cuando = QStringLiteral(" WHEN ") + QString::fromLatin1(t.qr ? a_.uno(qr) : a_.uno(cpte)).arg(ref);
        } else if (c < 6) {
            r_.formas << QStringLiteral("WHEN cuenta");
            static const char* const ops[] = {"=", ">="};
            // The count lets a rule wake in the middle of a print, for instance when the
            // workstation has 3 rows or more. The row itself is counted in an AFTER INSERT and not
            // in a BEFORE INSERT. Limits run from 1 to 6 on the print table and from 0 to 2 on the
            // picture table.
            cuando = QStringLiteral(" WHEN (SELECT count(*) FROM %1 WHERE %2 = %3.%2) %4 %5")
                         .arg(t.nombre(), t.usuario(), ref, QLatin1String(a_.uno(ops)))
                         .arg(t.qr ? a_.hasta(3) : 1 + a_.hasta(6));
        }
        r_.pone << QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4%5 BEGIN %6; END")
                       .arg(nombre("disparador"), momento, sobre, t.nombre(), cuando, cuerpo(t, ref));
    }

    QString cuerpo(const Tabla& t, const QString& ref)
    {
        // The picture table draws from nine, so the last case, a row moved to another voucher,
        // comes up here for the print table alone; mueveRenglon makes the picture's moves.
        const int c = a_.hasta(t.qr ? 9 : 10);
        switch (c) {
        case 0:
            // Adds a row the build did not write, under the same voucher, with a type or logo
            // value of its own by which it can be recognised in a message.
            r_.formas << QStringLiteral("cuerpo inserta");
            return t.qr ? QStringLiteral("INSERT INTO AUX_MV_CPTEQR (Usuario, TC, IdComprobante, muestra_logo) VALUES (%1.Usuario, "
                                         "%1.TC, %1.IdComprobante, 'RG')")
                              .arg(ref)
                        : QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2) VALUES "
                                         "(%1.USUARIO, %1.TC, %1.IDCOMPROBANTE, %1.IDCOMPLEMENTO, 'ZZ', 'Regla')")
                              .arg(ref);
        case 1:
        case 2: {
            r_.formas << QStringLiteral("cuerpo actualiza");
            struct Cambio {
                const char* columna;
                const char* valor;
            };
            static const Cambio cpte[] = {{"COLUMNA2", "COLUMNA2 || ' *'"}, {"COLUMNA17", "'IMPRESO'"},
                                          {"IMPORTEENLETRAS", "upper(IMPORTEENLETRAS)"}, {"ENCABEZADO", "NULL"},
                                          {"CANTIDAD_ORIGEN", "0"}, {"FORMADEPAGO", "'Contado'"}};
            static const Cambio qr[] = {{"muestra_logo", "'XX'"}, {"LOGO_EMPRESA", "NULL"}};
            // The column is also noted in the rule, and DosCaminos leaves noted columns out when
            // it compares a print with the one made without the rule. A change made here and not
            // noted would be reported as a wrong row.
            const Cambio& k = t.qr ? a_.uno(qr) : a_.uno(cpte);
            (t.qr ? r_.cambiaQr : r_.cambiaCpte) << QLatin1String(k.columna);
            // The row itself, or every row of the key's voucher.
            const QString donde = a_.cara() ? t.fila(ref)
                                            : QStringLiteral("%1 = %2.%1 AND TC = %2.TC").arg(t.usuario(), ref);
            return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(t.nombre(), QLatin1String(k.columna), QLatin1String(k.valor), donde);
        }
        case 3:
            r_.formas << QStringLiteral("cuerpo borra");
            return QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.nombre(), t.fila(ref));
        case 4:
            // The row goes over to the other workstation, so it still exists but a print that
            // selects by its own key no longer finds it. The column is not noted as changed, since
            // it is part of the row's identity.
            r_.formas << forma::kMueveClave;
            return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(t.nombre(), t.usuario(), otro(), t.fila(ref));
        case 5:
            // Drops the change to the row without any error, so the statement seems to succeed.
            // DosCaminos looks for this form by its exact text to know that updates may have been
            // passed over.
            r_.formas << QStringLiteral("RAISE(IGNORE)");
            return QStringLiteral("SELECT RAISE(IGNORE)");
        case 6:
        case 7: {
            // The three differ in what they undo: ABORT the statement, FAIL nothing of what the
            // statement had already done, ROLLBACK the whole transaction, which is then no longer
            // open for whoever began it.
            static const char* const modos[] = {"ABORT", "FAIL", "ROLLBACK"};
            const QString modo = QLatin1String(a_.uno(modos));
            r_.formas << QStringLiteral("RAISE(%1)").arg(modo);
            return QStringLiteral("SELECT RAISE(%1, 'Esta tienda no acepta el renglón')").arg(modo);
        }
        case 8:
            // A trigger that changes nothing: its presence alone must not alter the print.
            r_.formas << QStringLiteral("cuerpo nada");
            return QStringLiteral("SELECT 1");
        default:
            return mueve(t, ref);
        }
    }

    // A body that moves the row `ref` to another voucher type, voucher,
    // complement or type (on the picture table: type or voucher), by an
    // UPDATE, an INSERT OR REPLACE of the row under its own number, or an
    // upsert.
    QString mueve(const Tabla& t, const QString& ref)
    {
        // None of these moves is noted in the rule's changed columns: they touch the row's
        // identity, which must go on being compared.
        struct Columna {
            const char* nombre;
            const char* valor;   // %1: the row
        };
        static const Columna cpte[] = {{"IDCOMPLEMENTO", "%1.IDCOMPLEMENTO + 7"}, {"TC", "'NC'"},
                                       {"IDCOMPROBANTE", "'000900000009A'"}, {"TIPO", "'QQ'"}};
        static const Columna qr[] = {{"TC", "'NC'"}, {"IdComprobante", "'000900000009A'"}};
        const Columna& c = t.qr ? a_.uno(qr) : a_.uno(cpte);
        // The row's name is put in where the value asks for it: "%1.IDCOMPLEMENTO + 7" becomes
        // "NEW.IDCOMPLEMENTO + 7", so a row with complement 0 goes to 7. The fixed values have no
        // mark and stay as they are.
        const QString columna = QLatin1String(c.nombre), valor = QString::fromLatin1(c.valor).replace(QStringLiteral("%1"), ref);
        r_.formas << forma::kMueve << QStringLiteral("mueve ") + columna.toUpper();
        if (columna == QLatin1String("IDCOMPLEMENTO"))
            r_.formas << forma::kMueveComplemento;
        if (t.qr)
            r_.formas << forma::kMueveImagen;
        // The row's number: the print row's ID, the picture row's rowid.
        const QString numero = t.qr ? QStringLiteral("rowid") : QStringLiteral("ID");
        const QStringList& columnas = t.qr ? kColumnasQr : kColumnasCpte;
        // Three ways to the same end, as a move made by an insert does not show as an UPDATE of
        // the table in the trigger's text.
        switch (a_.hasta(3)) {
        case 0:
            r_.formas << forma::kMuevePorUpdate;
            return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = %5.%4").arg(t.nombre(), columna, valor, numero, ref);
        case 1: {
            r_.formas << forma::kMuevePorReemplazo;
            QStringList valores;
            // Replacing deletes the row and writes it anew, so the other columns must be copied
            // from it or they would be lost. The moved column alone gets the new value, and names
            // are compared without case.
            for (const QString& k : columnas)
                valores << (k.compare(columna, Qt::CaseInsensitive) == 0 ? valor : ref + QLatin1Char('.') + k);
            return QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (%4.%2, %5)")
                .arg(t.nombre(), numero, columnas.join(QStringLiteral(", ")), ref, valores.join(QStringLiteral(", ")));
        }
        default:
            // The insert clashes with the row that already has this number, so it turns into an
            // update of the moved column. The number and the workstation are enough for that, as
            // the other columns are not written.
            r_.formas << forma::kMuevePorUpsert;
            return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4.%2, %4.%3) ON CONFLICT DO UPDATE SET %5 = %6")
                .arg(t.nombre(), numero, t.usuario(), ref, columna, valor);
        }
    }

    void indice(const QString& cual)
    {
        const Tabla t = tabla();
        r_.formas << cual;
        // The draw is made for all three kinds, though the unique kind then sets its own word.
        QString campos, donde, unico = a_.cara() ? QStringLiteral("UNIQUE ") : QString();
        if (cual == forma::kIndiceUnico) {
            unico = QStringLiteral("UNIQUE ");
            // Two rows of one workstation and type clash when their text is the same, but NULLs do
            // not clash in a SQLite unique index. On the picture table, the first choice allows
            // one picture for each workstation and voucher type.
            static const char* const cpte[] = {"USUARIO, TIPO, IMPORTEENLETRAS", "USUARIO, TIPO, COLUMNA2", "USUARIO, ID, TC"};
            static const char* const qr[] = {"Usuario, TC", "Usuario, TC, IdComprobante"};
            campos = QLatin1String(t.qr ? a_.uno(qr) : a_.uno(cpte));
        } else if (cual == forma::kIndiceParcial) {
            // Made unique, it allows one row per workstation among those that meet the condition.
            // With TIPO = 'IN' the shop of DosCaminos refuses to make it, as the other workstation
            // already has two such rows, and the rule counts as not taken.
            static const char* const cpte[] = {"TIPO = 'IN' AND IMPORTEENLETRAS IS NOT NULL", "TIPO = 'IN'", "COLUMNA2 IS NOT NULL"};
            static const char* const qr[] = {"muestra_logo = 'SI'", "QR_AFIP IS NOT NULL"};
            campos = t.usuario();
            donde = QStringLiteral(" WHERE ") + QLatin1String(t.qr ? a_.uno(qr) : a_.uno(cpte));
        } else {
            // The index holds a computed value. The first has no workstation in it, so when unique
            // it also sets rows of different workstations against each other. IFNULL is there
            // because joining a NULL would make the whole text NULL.
            static const char* const cpte[] = {"upper(COLUMNA2)", "USUARIO, TIPO, lower(COLUMNA2)", "USUARIO, length(IMPORTEENLETRAS)",
                                               "USUARIO, TIPO, COLUMNA2 || IFNULL(SECCION, '')"};
            static const char* const qr[] = {"Usuario, length(QR_AFIP)", "lower(TC), IdComprobante"};
            campos = QLatin1String(t.qr ? a_.uno(qr) : a_.uno(cpte));
        }
        r_.pone << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5").arg(unico, nombre("indice"), t.nombre(), campos, donde);
    }

    void claveForanea()
    {
        const Tabla t = tabla();
        r_.formas << forma::kClaveForanea;
        // The parent table is made once for a rule, since a second CREATE TABLE would fail. Its
        // types include those of the vouchers printed and NC, the one that moved rows are given.
        if (!padre_) {
            r_.pone << QStringLiteral("CREATE TABLE REGLA_TIPOS (TC VARCHAR(4) PRIMARY KEY)")
                    << QStringLiteral("INSERT INTO REGLA_TIPOS (TC) VALUES ('FC'), ('CB'), ('NC')");
            padre_ = true;
        }
        const QString columna = QStringLiteral("TCREF%1").arg(++n_);
        // Without a default the new column is NULL in the rows already there, and a NULL breaks no
        // foreign key.
        r_.pone << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(4) REFERENCES REGLA_TIPOS (TC)").arg(t.nombre(), columna);
        // The column filled from the row's own type: a parent found, or (a
        // type the parent does not hold) refused.
        if (a_.cara()) {
            r_.formas << QStringLiteral("clave foranea llenada");
            r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %2 SET %3 = NEW.TC WHERE %4; END")
                           .arg(nombre("foranea"), t.nombre(), columna, t.fila(QStringLiteral("NEW")));
        }
    }

    // The condition sits on an added column but mostly speaks of the build's own: the one on 'Item
    // 2' refuses the second row of the two-item invoice, and the one on QR_AFIP any picture row
    // that carries a code. The REVISION one is met by its default.
    void check()
    {
        const Tabla t = tabla();
        r_.formas << forma::kCheck;
        static const char* const cpte[] = {"REVISION%1 INTEGER DEFAULT 0 CHECK (REVISION%1 >= 0)",
                                           "CK%1 TEXT CHECK (COLUMNA2 IS NULL OR COLUMNA2 <> 'Item 2')",
                                           "CK%1 TEXT CHECK (IMPORTEENLETRAS IS NULL OR length(IMPORTEENLETRAS) < 5)",
                                           "CK%1 TEXT CHECK (TIPO <> '3')"};
        static const char* const qr[] = {"CK%1 TEXT CHECK (muestra_logo IS NULL OR muestra_logo <> 'SI')",
                                         "CK%1 TEXT CHECK (QR_AFIP IS NULL)"};
        r_.pone << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                       .arg(t.nombre(), QString::fromLatin1(t.qr ? a_.uno(qr) : a_.uno(cpte)).arg(++n_));
    }

    void porOmision()
    {
        const Tabla t = tabla();
        r_.formas << forma::kPorOmision;
        // An insert that leaves the column out gets the default. In the NOT NULL one, an insert
        // that names it with NULL is refused, so rows cannot be copied with NULL for columns the
        // build does not know. SQLite asks for a default when such a column is added to a table.
        static const char* const cols[] = {"ESTADO%1 TEXT NOT NULL DEFAULT 'NUEVO'", "VECES%1 INTEGER DEFAULT 0",
                                           "NOTA%1 TEXT DEFAULT NULL"};
        r_.pone << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.nombre(), QString::fromLatin1(a_.uno(cols)).arg(++n_));
    }

    // A generated column can be read but not written, so a copy that lists all of the table's
    // columns fails on it. It is VIRTUAL because SQLite does not add a stored one by ALTER TABLE.
    void generada()
    {
        const Tabla t = tabla();
        r_.formas << forma::kGenerada;
        r_.pone << (t.qr ? QStringLiteral("ALTER TABLE AUX_MV_CPTEQR ADD COLUMN G%1 INTEGER GENERATED ALWAYS AS (length(QR_AFIP)) VIRTUAL")
                         : QStringLiteral("ALTER TABLE AUX_MV_CPTE ADD COLUMN G%1 TEXT GENERATED ALWAYS AS (upper(COLUMNA2) || "
                                          "IFNULL(TIPO, '')) VIRTUAL"))
                           .arg(++n_);
    }

    // The table as a view over itself renamed, written through by INSTEAD
    // OF triggers; `calculada`: with a column computed at each read.
    void vista(bool calculada)
    {
        Tabla t = tabla();
        if (calculada)
            t.qr = false;
        // A table becomes a view once: a second renaming would meet the first one's view under
        // that name. The part then adds nothing, and the rule may end up with fewer forms than
        // parts drawn.
        if (t.qr ? vistaQr_ : vistaCpte_)
            return;
        (t.qr ? vistaQr_ : vistaCpte_) = true;
        r_.formas << (calculada ? forma::kVistaCalculada : forma::kVista);
        if (t.qr)
            r_.formas << forma::kVistaImagenes;
        const QStringList& columnas = t.qr ? kColumnasQr : kColumnasCpte;
        const QString base = t.nombre() + QStringLiteral("_BASE");
        QStringList nuevos, asigna;
        for (const QString& c : columnas) {
            nuevos << QStringLiteral("NEW.") + c;
            asigna << c + QStringLiteral(" = NEW.") + c;
        }
        // IS is used for the picture row because its key columns may be NULL, and an equality with
        // NULL would find no row.
        const QString fila = t.qr ? QStringLiteral("Usuario IS OLD.Usuario AND TC IS OLD.TC AND IdComprobante IS OLD.IdComprobante")
                                  : QStringLiteral("ID = OLD.ID");
        // A body of the shop's own in the INSTEAD OF INSERT, after the write.
        QString extra;
        // The row just written is found by last_insert_rowid(), which inside the trigger gives the
        // number of the trigger's own insert. COLUMNA17 is noted as changed, since the shop sets
        // it and not the build.
        if (!t.qr && a_.cara(30)) {
            r_.formas << QStringLiteral("INSTEAD OF INSERT con cuerpo");
            r_.cambiaCpte << QStringLiteral("COLUMNA17");
            extra = QStringLiteral(" UPDATE %1 SET COLUMNA17 = 'VISTA' WHERE ID = last_insert_rowid();").arg(base);
        }
        // The order is fixed: the table gives up its name, the view takes it, and the triggers are
        // then made on the view. The insert lists the build's columns, so the computed MOMENTO,
        // which the base table does not have, is not written.
        vistaAlFinal_ << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(t.nombre(), base)
                      << QStringLiteral("CREATE VIEW %1 AS SELECT *%2 FROM %3")
                             .arg(t.nombre(), calculada ? QStringLiteral(", strftime('%H:%M:%f', 'now') AS MOMENTO") : QString(), base)
                      << QStringLiteral("CREATE TRIGGER %1 INSTEAD OF INSERT ON %2 BEGIN INSERT INTO %3 (%4) VALUES (%5);%6 END")
                             .arg(nombre("vista_alta"), t.nombre(), base, columnas.join(QStringLiteral(", ")),
                                  nuevos.join(QStringLiteral(", ")), extra)
                      << QStringLiteral("CREATE TRIGGER %1 INSTEAD OF UPDATE ON %2 BEGIN UPDATE %3 SET %4 WHERE %5; END")
                             .arg(nombre("vista_cambio"), t.nombre(), base, asigna.join(QStringLiteral(", ")), fila)
                      << QStringLiteral("CREATE TRIGGER %1 INSTEAD OF DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4; END")
                             .arg(nombre("vista_baja"), t.nombre(), base, fila);
    }

    void cuentaConservada()
    {
        r_.formas << forma::kCuentaConservada;
        // The form is noted again but the table and trigger are made once; two counters on the
        // same rows would not be this rule any more.
        if (cuenta_)
            return;
        cuenta_ = true;
        QStringList nuevos;
        for (const QString& c : kColumnasCpte)
            nuevos << QStringLiteral("NEW.") + c;
        // The count lives in a table, so it goes on from print to print and a rollback takes it
        // back. At the third row inserted the row is deleted; at the fifth a second copy of it is
        // written, as the SELECT without a table gives one row when its condition holds and none
        // otherwise. A road that inserts a different number of rows in the shop meets these steps
        // at other rows.
        r_.pone << QStringLiteral("CREATE TABLE REGLA_CUENTA (N INTEGER)") << QStringLiteral("INSERT INTO REGLA_CUENTA (N) VALUES (0)")
                << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON AUX_MV_CPTE WHEN NEW.USUARIO <> %2 BEGIN "
                                  "UPDATE REGLA_CUENTA SET N = N + 1; "
                                  "DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID AND (SELECT N FROM REGLA_CUENTA) = 3; "
                                  "INSERT INTO AUX_MV_CPTE (%3) SELECT %4 WHERE (SELECT N FROM REGLA_CUENTA) = 5; END")
                       .arg(nombre("cuenta"), otro(), kColumnasCpte.join(QStringLiteral(", ")), nuevos.join(QStringLiteral(", ")));
    }

    void renglonAjeno()
    {
        r_.formas << forma::kRenglonAjeno;
        // The foreign row keeps its own voucher number, or is given the key's.
        const bool numero = a_.cara();
        r_.formas << (numero ? QStringLiteral("renglon ajeno con el numero de la clave") : QStringLiteral("renglon ajeno con su numero"));
        // The two rows change places, so the key still has the right number of items but not its
        // own. With the rows that DosCaminos puts in, the first item brings over 'Ajeno 1' and the
        // second, in the two-item invoice, 'Ajeno 2', each time the lowest ID the other
        // workstation has left.
        r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.USUARIO <> %2 BEGIN "
                                  "UPDATE AUX_MV_CPTE SET USUARIO = NEW.USUARIO%3 WHERE ID = (SELECT min(ID) FROM AUX_MV_CPTE "
                                  "WHERE USUARIO = %2 AND TIPO = 'IN'); "
                                  "UPDATE AUX_MV_CPTE SET USUARIO = %2 WHERE ID = NEW.ID; END")
                       .arg(nombre("ajeno"), otro(),
                            numero ? QStringLiteral(", TC = NEW.TC, IDCOMPROBANTE = NEW.IDCOMPROBANTE, IDCOMPLEMENTO = "
                                                    "NEW.IDCOMPLEMENTO")
                                   : QString());
    }

    // A rule of one table that writes in the other: the picture's insert adds ' (QR)' to the item
    // rows the workstation has at that moment, of whatever voucher. A NULL text stays NULL. The
    // change is noted for the print table, not for the picture's.
    void imagenMarcaRenglones()
    {
        r_.formas << forma::kImagenMarcaRenglones;
        r_.cambiaCpte << QStringLiteral("COLUMNA2");
        r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON AUX_MV_CPTEQR BEGIN UPDATE AUX_MV_CPTE SET COLUMNA2 = COLUMNA2 "
                                  "|| ' (QR)' WHERE USUARIO = NEW.Usuario AND TIPO = 'IN'; END")
                       .arg(nombre("imagen"));
    }

    // A row the print selects moved once inserted (either table), a picture
    // row moved and an empty one written in its place, or a row of another
    // workstation given the number of the key's item row (deleted).
    void mueveRenglon()
    {
        // Out of four: 0 moves a print row, 1 a picture row, 2 replaces the moved picture by an
        // empty one, and 3 gives a foreign row the item's number.
        const int c = a_.hasta(4);
        if (c < 2) {
            const Tabla t{c == 1};
            static const char* const cuando[] = {"NEW.TIPO = 'IN'", "NEW.TIPO IN ('IN', '1')", "NEW.USUARIO <> %1"};
            // The condition is drawn for the print table alone; the picture has one condition, a
            // row that carries a code.
            const QString w = t.qr ? QStringLiteral("NEW.QR_AFIP IS NOT NULL") : QString::fromLatin1(a_.uno(cuando)).arg(otro());
            r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN %4; END")
                           .arg(nombre("mueve"), t.nombre(), w, mueve(t, QStringLiteral("NEW")));
        } else if (c == 2) {
            r_.formas << forma::kImagenMovidaYReemplazada;
            // The key still has one picture row under its voucher, so counting rows does not show
            // the loss; the code is what is missing. The row written in its place has no QR_AFIP
            // and so does not meet the trigger's own condition.
            r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON AUX_MV_CPTEQR WHEN NEW.QR_AFIP IS NOT NULL BEGIN UPDATE "
                                      "AUX_MV_CPTEQR SET IdComprobante = '000900000009A' WHERE rowid = NEW.rowid; INSERT INTO "
                                      "AUX_MV_CPTEQR (Usuario, TC, IdComprobante, muestra_logo) VALUES (NEW.Usuario, NEW.TC, "
                                      "NEW.IdComprobante, NEW.muestra_logo); END")
                           .arg(nombre("imagen_movida"));
        } else {
            // The other workstation's item of another voucher, given the
            // number alone or the workstation too.
            r_.formas << forma::kAjenoConNumero;
            const bool usuario = a_.cara();
            // The new row is deleted first to free its ID for the other. Looking the item up by ID
            // then finds a row, but of another voucher. If the workstation is left as it was, a
            // second item gives the same foreign row its number in turn and the first number is
            // left without a row.
            r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.USUARIO <> %2 BEGIN "
                                      "DELETE FROM AUX_MV_CPTE WHERE ID = NEW.ID; UPDATE AUX_MV_CPTE SET ID = NEW.ID%3 WHERE ID = "
                                      "(SELECT min(ID) FROM AUX_MV_CPTE WHERE USUARIO = %2 AND IDCOMPROBANTE = '000900000002A'); END")
                           .arg(nombre("ajeno_numero"), otro(), usuario ? QStringLiteral(", USUARIO = NEW.USUARIO") : QString());
        }
    }

    // Inserts and deletes go through, but a row cannot be completed by a later update. It fails
    // with an error and is not noted as a BEFORE UPDATE form, so DosCaminos does not take it for
    // updates passed over in silence.
    void rechazaCambios()
    {
        r_.formas << forma::kRechazaCambios;
        r_.pone << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, 'Esta tienda no acepta "
                                  "cambios'); END")
                       .arg(nombre("rechaza"));
    }

    // Selects no row and changes nothing, yet the table now has an update trigger. The print must
    // come out whole, with no column excused.
    void cambioSinEfecto()
    {
        r_.formas << forma::kCambioSinEfecto;
        r_.pone << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON AUX_MV_CPTE BEGIN SELECT NEW.ID WHERE 0; END").arg(nombre("nada"));
    }

    // Declared first and set from the seed; the members below gather what its draws decide.
    Azar a_;
    Regla r_;
    // Statements of the views, kept apart until dibuja adds them after all the others.
    QStringList vistaAlFinal_;
    int n_ = 0;
    // What has already been made in this rule: the parent table, a view for each of the two
    // tables, and the counter.
    bool padre_ = false, vistaCpte_ = false, vistaQr_ = false, cuenta_ = false;
};

} // namespace

// A new object for each call, so the rule depends on the seed alone and not on the rules drawn
// before it.
Regla regla(std::uint64_t semilla)
{
    return Dibujo(semilla).dibuja();
}

} // namespace generador
