// "Ver Comprobante" of an invoice of 50 items printed twice, the second time
// with the shop refusing the deletion of the rows the first print left on
// the workstation (a BEFORE DELETE rule of its print table, on every row or
// on one of them). The voucher is never printed with the first print's lines
// in it: whatever the answer to the box, no PDF of 100 item lines comes out.
// Omitir tells that the voucher was not printed and why ("... sin ese paso
// no se puede imprimir"); Anular gives the print up without a word more;
// Reintentar once the shop lets the rows go prints the invoice's 50 lines.
// Read back: the PDFs (pdftotext) and the print table.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "ImpresionSalidaFixture.h"
#include "TiendaDemo.h"
#include "data/DB_Dll.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/TestSupport.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

using Usuario = testsupport::UsuarioAnteLaCaja;

constexpr int kLineas = 50;
const QString kPalabras = QStringLiteral("Esta tienda no borra los renglones impresos");
// What the print says of rows a rule of the shop's print table changed or did not keep.
const QString kAlteradas = QStringLiteral("Una regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de esta impresión.");

// The shop's rule: its print table refuses the deletion of the rows (those
// `cuando` names: "WHEN ...", or every one).
void regla(const QString& base, const QString& cuando)
{
    testsupport::ejecutaSqlite(base, {QStringLiteral("CREATE TRIGGER no_borra BEFORE DELETE ON AUX_MV_CPTE ") + cuando
                                      + QStringLiteral("BEGIN SELECT RAISE(ABORT, '%1'); END").arg(kPalabras)});
}

void sinRegla(const QString& base)
{
    testsupport::ejecutaSqlite(base, {QStringLiteral("DROP TRIGGER IF EXISTS no_borra")});
}

// The program on the small demo shop, its first invoice made kLineas items long.
struct ConUnaFactura {
    TiendaDemo tienda;
    const QString id = tienda.facturaLarga(kLineas);
    testsupport::ScratchDir cache;
    testsupport::EnvScope enCache{"XDG_CACHE_HOME", cache.path()};
    EnLaTienda programa{tienda.datos(), QStringLiteral("CAJA1|ANA")};
};

// The program on the small demo shop, its first receipt, and the count of
// the workstation's print rows.
struct ConUnRecibo {
    TiendaDemo tienda;
    testsupport::ScratchDir cache;
    testsupport::EnvScope enCache{"XDG_CACHE_HOME", cache.path()};
    EnLaTienda programa{tienda.datos(), QStringLiteral("CAJA1|ANA")};
    const QString id = programa.comprobante(QStringLiteral("CB"), 0);
    const QString filas = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'");
};

// The item lines a PDF prints (the copies' descriptions "Linea <n>").
int lineasEn(const QString& pdf)
{
    return int(TextoPdf(pdf).count(QRegularExpression(QStringLiteral("\\bLinea \\d+\\b"))));
}

} // namespace

TEST(BorradoRechazado, UnComprobanteNuncaSeImprimeConLosRenglonesDeOtraImpresion)
{
    ConUnaFactura con;
    EnLaTienda& programa = con.programa;
    const QString& id = con.id;
    ASSERT_EQ(id.size(), 13);
    const QString items = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' AND TIPO = 'IN'");

    // The first print: the invoice's lines, once.
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const int lineas = lineasEn(programa.rep->ArchivosPdf().first());
    ASSERT_GT(lineas, kLineas / 2);
    ASSERT_EQ(programa.valor(items).toInt(), kLineas);
    const QString numero = QStringLiteral("El comprobante FC %1-%2 %3 no se imprimió").arg(id.left(4), id.mid(4, 8), id.mid(12));

    struct Regla {
        const char* que;
        QString cuando;
    };
    const Regla reglas[] = {
        {"every row", QString()},
        {"one row", QStringLiteral("WHEN OLD.COLUMNA2 = 'Linea 25' ")},
    };
    struct Caso {
        const char* que;
        int respuesta;
    };
    const Caso casos[] = {{"Omitir", prompt::vbIgnore}, {"Anular", prompt::vbAbort}};
    for (const Regla& r : reglas) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(r.que) + ", " + c.que);
            regla(programa.base, r.cuando);
            const qsizetype pdfs = programa.rep->ArchivosPdf().size();
            QList<Usuario::Caja> cajas;
            bool impreso = true;
            {
                Usuario usuario([&](const Usuario::Caja& caja) {
                    cajas << caja;
                    return caja.texto.startsWith(QLatin1String("El comprobante ")) ? int(prompt::vbOK) : c.respuesta;
                });
                impreso = VerComprobante(QStringLiteral("FC"), id);
            }
            sinRegla(programa.base);
            EXPECT_FALSE(impreso);
            // Nothing printed: no PDF of the first print's lines and this one's.
            EXPECT_EQ(programa.rep->ArchivosPdf().size(), pdfs);
            for (const QString& pdf : programa.rep->ArchivosPdf())
                EXPECT_EQ(lineasEn(pdf), lineas) << pdf.toStdString();
            ASSERT_GE(cajas.size(), 1);
            EXPECT_TRUE(cajas.first().texto.endsWith(kPalabras)) << cajas.first().texto.toStdString();
            if (c.respuesta == prompt::vbIgnore) {
                // Told as a step the print cannot go without.
                ASSERT_EQ(cajas.size(), 2);
                EXPECT_EQ(cajas.last().texto, impresion::TextoNoImpreso(QStringLiteral("FC"), id, cajas.first().texto));
                EXPECT_TRUE(cajas.last().texto.startsWith(numero)) << cajas.last().texto.toStdString();
                EXPECT_TRUE(cajas.last().texto.contains(QStringLiteral("sin ese paso no se puede imprimir")));
            } else {
                EXPECT_EQ(cajas.size(), 1);   // given up: nothing more said
            }
            // The workstation's rows are the first print's, once.
            EXPECT_EQ(programa.valor(items).toInt(), kLineas);
            EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        }
    }

    // Reintentar once the shop lets the rows go: the invoice's lines, once.
    regla(programa.base, QString());
    QList<Usuario::Caja> cajas;
    {
        Usuario usuario([&](const Usuario::Caja& caja) {
            cajas << caja;
            sinRegla(programa.base);
            return int(prompt::vbRetry);
        });
        EXPECT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    }
    EXPECT_EQ(cajas.size(), 1);
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 2);
    EXPECT_EQ(lineasEn(programa.rep->ArchivosPdf().last()), lineas);
    EXPECT_EQ(programa.valor(items).toInt(), kLineas);
}

// "Ver Comprobante" of an invoice printed again under a foreign key of the
// shop that refuses the print: another table's rows referencing the first
// print's rows (checked at once, or deferred to the commit), or one the
// print rows' own column breaks as they are inserted. The box names the
// statement refused (the deletion of the first print's rows, an insert),
// however late the shop checks it; Omitir is told once more, that the
// voucher was not printed and why, and nothing else: no PDF; the first
// print's rows kept where their deletion was refused, none where each row
// of the new one was.
TEST(BorradoRechazado, UnaClaveForaneaQueRechazaLaImpresionSeDiceUnaVez)
{
    ConUnaFactura con;
    EnLaTienda& programa = con.programa;
    const QString& id = con.id;
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const QString filas = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'");
    const int renglones = programa.valor(filas).toInt();
    ASSERT_GT(renglones, 0);
    const QString borrado = QStringLiteral("La instrucción DELETE entró en conflicto con la restricción REFERENCE. El conflicto se "
                                           "produjo en la tabla 'AUX_MV_CPTE': otras filas hacen referencia a las que se borran.");
    const QString alta = QStringLiteral("La instrucción INSERT entró en conflicto con la restricción FOREIGN KEY. El conflicto se "
                                        "produjo en la tabla 'AUX_MV_CPTE': un valor no está en la tabla a la que hace referencia.");
    const struct {
        const char* que;
        QStringList pone, quita;
        QString palabras;   // what the refusal's box ends with
        bool quedanLasPrimeras = true;   // the workstation's rows the first print's, else none
    } reglas[] = {
        {"another table's rows referencing the print rows",
         {QStringLiteral("CREATE TABLE HIJA (FILA INTEGER REFERENCES AUX_MV_CPTE (ID))"),
          QStringLiteral("INSERT INTO HIJA SELECT ID FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'")},
         {QStringLiteral("DROP TABLE HIJA")},
         borrado},
        {"the same, checked at the commit",
         {QStringLiteral("CREATE TABLE HIJA (FILA INTEGER REFERENCES AUX_MV_CPTE (ID) DEFERRABLE INITIALLY DEFERRED)"),
          QStringLiteral("INSERT INTO HIJA SELECT ID FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA'")},
         {QStringLiteral("DROP TABLE HIJA")},
         borrado},
        {"a column of the print rows referencing a value no table holds",
         {QStringLiteral("CREATE TABLE TIPOS_CPTE (TC TEXT PRIMARY KEY)"),
          QStringLiteral("ALTER TABLE AUX_MV_CPTE ADD COLUMN TCREF TEXT DEFAULT 'XX' REFERENCES TIPOS_CPTE (TC)")},
         {},
         alta, false},
    };
    for (const auto& r : reglas) {
        SCOPED_TRACE(r.que);
        testsupport::ejecutaSqlite(programa.base, r.pone);
        QList<Usuario::Caja> cajas;
        bool impreso = true;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja;
                return caja.texto.startsWith(QLatin1String("El comprobante ")) ? int(prompt::vbOK) : int(prompt::vbIgnore);
            });
            impreso = VerComprobante(QStringLiteral("FC"), id);
        }
        testsupport::ejecutaSqlite(programa.base, r.quita);
        EXPECT_FALSE(impreso);
        EXPECT_EQ(programa.rep->ArchivosPdf().size(), 1);
        ASSERT_EQ(cajas.size(), 2);
        EXPECT_TRUE(cajas.first().texto.endsWith(r.palabras)) << cajas.first().texto.toStdString();
        EXPECT_EQ(cajas.last().texto, impresion::TextoNoImpreso(QStringLiteral("FC"), id, cajas.first().texto));
        EXPECT_EQ(programa.valor(filas).toInt(), r.quedanLasPrimeras ? renglones : 0);
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
    }
}

// "Ver Comprobante" of the demo shop's first receipt printed twice, the
// second time with the shop's print table passing over the deletion of the
// rows the first print left (RAISE(IGNORE), on every row or on one), and,
// as the control, refusing it with an error. The receipt is never printed
// with the first print's rows in it (its payment lines twice, its total
// doubled): Omitir tells that it was not printed and why; the workstation
// keeps the first print's rows, once; and once the shop lets them go the
// receipt prints as the first time. Read back: the PDFs and the print table.
TEST(BorradoRechazado, UnReciboNuncaSeImprimeConLosRenglonesDeOtraImpresion)
{
    ConUnRecibo con;
    EnLaTienda& programa = con.programa;
    const QString& id = con.id;
    ASSERT_EQ(id.size(), 13);
    const QString& filas = con.filas;

    // The first print: the receipt, its rows once.
    ASSERT_TRUE(VerComprobante(QStringLiteral("CB"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const QString primero = programa.rep->ArchivosPdf().first();
    programa.esDe(primero, QStringLiteral("CB"), id);
    const int renglones = programa.valor(filas).toInt();
    ASSERT_GT(renglones, 0);
    const QString numero = QStringLiteral("El comprobante CB %1-%2 %3 no se imprimió").arg(id.left(4), id.mid(4, 8), id.mid(12));
    const auto quedaron = [](int n) {
        return QStringLiteral("Esta impresión no pudo borrar renglones de una impresión anterior de este equipo (%1 en la "
                              "tabla AUX_MV_CPTE).")
            .arg(n);
    };

    struct Regla {
        const char* que;
        QString disparador;
        QString palabras;   // what the build's box ends with
    };
    const Regla reglas[] = {
        {"every row passed over", QStringLiteral("BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END"),
         quedaron(renglones)},
        {"one row passed over",
         QStringLiteral("BEFORE DELETE ON AUX_MV_CPTE WHEN OLD.ID = (SELECT MIN(ID) FROM AUX_MV_CPTE WHERE USUARIO = OLD.USUARIO) "
                        "BEGIN SELECT "
                        "RAISE(IGNORE); END"),
         quedaron(1)},
        {"every row refused", QStringLiteral("BEFORE DELETE ON AUX_MV_CPTE BEGIN SELECT RAISE(ABORT, '%1'); END").arg(kPalabras),
         kPalabras},
    };
    for (const Regla& r : reglas) {
        SCOPED_TRACE(r.que);
        testsupport::ejecutaSqlite(programa.base, {QStringLiteral("CREATE TRIGGER no_borra ") + r.disparador});
        QList<Usuario::Caja> cajas;
        bool impreso = true;
        {
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja;
                return caja.texto.startsWith(QLatin1String("El comprobante ")) ? int(prompt::vbOK) : int(prompt::vbIgnore);
            });
            impreso = VerComprobante(QStringLiteral("CB"), id);
        }
        sinRegla(programa.base);
        EXPECT_FALSE(impreso);
        EXPECT_EQ(programa.rep->ArchivosPdf().size(), 1);
        ASSERT_EQ(cajas.size(), 2);
        EXPECT_TRUE(cajas.first().texto.endsWith(r.palabras)) << cajas.first().texto.toStdString();
        EXPECT_EQ(cajas.last().texto, impresion::TextoNoImpreso(QStringLiteral("CB"), id, cajas.first().texto));
        EXPECT_TRUE(cajas.last().texto.startsWith(numero)) << cajas.last().texto.toStdString();
        // The workstation's rows are the first print's, once.
        EXPECT_EQ(programa.valor(filas).toInt(), renglones);
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
    }

    // The rule gone: the receipt as the first time.
    EXPECT_TRUE(VerComprobante(QStringLiteral("CB"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 2);
    programa.esDe(programa.rep->ArchivosPdf().last(), QStringLiteral("CB"), id);
    EXPECT_EQ(TextoPdf(programa.rep->ArchivosPdf().last()), TextoPdf(primero));
    EXPECT_EQ(programa.valor(filas).toInt(), renglones);
}

// "Ver Comprobante" of an invoice of 50 items printed again under a rule of
// the shop's print table that acts on a row as it is inserted. Where the
// build in the shop never meets the rule (an item row passed over when it
// carries the amount in words; the amount in words written on the insert,
// which the later step writes over), the invoice prints whole, its rows as
// the rule-free print's, with no box. A value the rule sets (a price no later
// step writes, changed on the insert) prints as the shop's table holds it,
// with no box: the print reads the rows the shop's table holds, and finds
// them its own. Where the rule does not keep a row (an item row passed
// over), the print says so once, as a notice (no Reintentar, no other
// programs blamed: nothing else wrote), builds once, and prints nothing.
// Read back: the PDFs and the print table.
TEST(ReglasDeAlta, UnComprobanteSeImprimeComoLoArmaLaTiendaOSeDiceQueUnaReglaCambioSusRenglones)
{
    ConUnaFactura con;
    EnLaTienda& programa = con.programa;
    const QString& id = con.id;
    ASSERT_EQ(id.size(), 13);
    const QString renglones = QStringLiteral("SELECT group_concat(TIPO || '|' || coalesce(COLUMNA2, '') || '|' || coalesce(COLUMNA5, '') "
                                             "|| '|' || coalesce(IMPORTEENLETRAS, ''), '/') FROM (SELECT * FROM AUX_MV_CPTE WHERE "
                                             "USUARIO = 'CAJA1|ANA' ORDER BY ID)");
    ASSERT_TRUE(VerComprobante(QStringLiteral("FC"), id));
    ASSERT_EQ(programa.rep->ArchivosPdf().size(), 1);
    const int lineas = lineasEn(programa.rep->ArchivosPdf().first());
    ASSERT_GT(lineas, kLineas / 2);
    const QString filas = programa.valor(renglones).toString();
    ASSERT_TRUE(filas.contains(QLatin1String("Pesos"))) << filas.toStdString();

    enum class Queda { Entero, ComoLaTienda, Dicho };
    struct Regla {
        const char* que;
        QString disparador;
        Queda queda;
    };
    const Regla reglas[] = {
        {"a finished item row passed over",
         QStringLiteral("BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.IMPORTEENLETRAS IS NOT NULL BEGIN SELECT "
                        "RAISE(IGNORE); END"),
         Queda::Entero},
        {"the amount in words written on the insert",
         QStringLiteral("AFTER INSERT ON AUX_MV_CPTE BEGIN UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = '(SIN LETRAS)' WHERE ID = "
                        "NEW.ID; END"),
         Queda::Entero},
        {"a value no later step writes, changed on the insert",
         QStringLiteral("AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN UPDATE AUX_MV_CPTE SET COLUMNA5 = 'x' WHERE ID = "
                        "NEW.ID; END"),
         Queda::ComoLaTienda},
        {"an item row passed over",
         QStringLiteral("BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND (SELECT count(*) FROM AUX_MV_CPTE WHERE USUARIO "
                        "= NEW.USUARIO AND TIPO = 'IN') = 2 BEGIN SELECT RAISE(IGNORE); END"),
         Queda::Dicho},
    };
    const QString borrado = QStringLiteral("DELETE Aux_MV_Cpte where USUARIO = 'CAJA1|ANA' ");
    for (const Regla& r : reglas) {
        SCOPED_TRACE(r.que);
        const QString antes = programa.valor(renglones).toString();
        testsupport::ejecutaSqlite(programa.base, {QStringLiteral("CREATE TRIGGER regla ") + r.disparador});
        const qsizetype pdfs = programa.rep->ArchivosPdf().size();
        QList<Usuario::Caja> cajas;
        bool impreso = false;
        gDB().gCnn.clearStatementLog();
        {
            // A notice read; a question answered Reintentar once (what a user
            // who sees it offered does), then Cancelar.
            Usuario usuario([&](const Usuario::Caja& caja) {
                cajas << caja;
                if ((caja.estilo & 7) == prompt::vbOKOnly)
                    return int(prompt::vbOK);
                return cajas.size() == 1 ? int(prompt::vbRetry) : int(prompt::vbCancel);
            });
            impreso = VerComprobante(QStringLiteral("FC"), id);
        }
        testsupport::ejecutaSqlite(programa.base, {QStringLiteral("DROP TRIGGER regla")});
        EXPECT_EQ(gDB().gCnn.statementLog().count(borrado), 1);
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
        if (r.queda != Queda::Dicho) {
            EXPECT_TRUE(cajas.isEmpty()) << (cajas.isEmpty() ? std::string() : cajas.first().texto.toStdString());
            EXPECT_TRUE(impreso);
            ASSERT_EQ(programa.rep->ArchivosPdf().size(), pdfs + 1);
            EXPECT_EQ(lineasEn(programa.rep->ArchivosPdf().last()), lineas);
            if (r.queda == Queda::Entero) {
                // The workstation's rows are the first print's, whole.
                EXPECT_EQ(programa.valor(renglones).toString(), filas);
            } else {
                // The prices the rule wrote, on the page and in the rows.
                EXPECT_TRUE(TextoPdf(programa.rep->ArchivosPdf().last()).contains(QRegularExpression(QStringLiteral("\\bx\\b"))));
                EXPECT_EQ(programa.valor(QStringLiteral("SELECT count(*) FROM AUX_MV_CPTE WHERE USUARIO = 'CAJA1|ANA' AND TIPO = "
                                                        "'IN' AND COLUMNA5 IS NOT 'x'"))
                              .toInt(),
                          0);
            }
            continue;
        }
        // The workstation's rows are the last print's, whole.
        EXPECT_EQ(programa.valor(renglones).toString(), antes);
        ASSERT_EQ(cajas.size(), 1);
        EXPECT_TRUE(cajas.first().texto.endsWith(kAlteradas)) << cajas.first().texto.toStdString();
        EXPECT_EQ(cajas.first().estilo, prompt::vbOKOnly + prompt::vbCritical);
        EXPECT_FALSE(impreso);
        EXPECT_EQ(programa.rep->ArchivosPdf().size(), pdfs);
    }
}

// "Ver Comprobante" of the demo shop's first receipt under a rule of the
// shop's print table that passes over every row as it is saved: the print
// says, once and as a notice, that a rule of the table did not keep the
// print's rows, and prints nothing; the workstation keeps its rows.
TEST(ReglasDeAlta, UnReciboCuyosRenglonesLaTablaNoGuardaLoDice)
{
    ConUnRecibo con;
    EnLaTienda& programa = con.programa;
    const QString& id = con.id;
    ASSERT_EQ(id.size(), 13);
    const QString& filas = con.filas;
    ASSERT_TRUE(VerComprobante(QStringLiteral("CB"), id));
    const int renglones = programa.valor(filas).toInt();
    ASSERT_GT(renglones, 0);
    testsupport::ejecutaSqlite(programa.base,
                               {QStringLiteral("CREATE TRIGGER regla BEFORE INSERT ON AUX_MV_CPTE BEGIN SELECT RAISE(IGNORE); END")});
    QList<Usuario::Caja> cajas;
    bool impreso = true;
    {
        Usuario usuario([&](const Usuario::Caja& caja) {
            cajas << caja;
            return int(prompt::vbOK);
        });
        impreso = VerComprobante(QStringLiteral("CB"), id);
    }
    testsupport::ejecutaSqlite(programa.base, {QStringLiteral("DROP TRIGGER regla")});
    EXPECT_FALSE(impreso);
    EXPECT_EQ(programa.rep->ArchivosPdf().size(), 1);
    ASSERT_EQ(cajas.size(), 1);
    EXPECT_TRUE(cajas.first().texto.endsWith(kAlteradas)) << cajas.first().texto.toStdString();
    EXPECT_EQ(cajas.first().estilo, prompt::vbOKOnly + prompt::vbCritical);
    EXPECT_EQ(programa.valor(filas).toInt(), renglones);
    EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
}
