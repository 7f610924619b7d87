// The amounts of the shipped forms: every amount field of every form in
// reports/ holds 999.999.999.999,99 at its own font, and every voucher form
// laid out with the largest amounts reads clean (nothing cut, nothing covered).
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "platform/report/Definicion.h"
#include "platform/report/Documento.h"
#include "report_fixture.h"

using namespace report;
using reporttest::kEquipo;

namespace {

const QString kMayor = QStringLiteral("999.999.999.999,99");

// Every object of a report file with the section it lies in, sub-reports and groups included.
void recorre(const DefinicionReporte& d, const std::function<void(const QString&, const Objeto&)>& f)
{
    const auto seccion = [&](const QString& donde, const Seccion& s) {
        for (const Objeto& o : s.objetos)
            f(donde, o);
    };
    const auto grupos = [&](const QString& donde, const QList<Grupo>& gs) {
        for (const Grupo& g : gs) {
            seccion(donde + "group header", g.encabezado);
            seccion(donde + "group footer", g.pie);
        }
    };
    seccion("reportHeader", d.encabezadoReporte);
    for (const Seccion& s : d.encabezadoPagina)
        seccion("pageHeader", s);
    grupos(QString(), d.grupos);
    for (const Seccion& s : d.detalle)
        seccion("details", s);
    seccion("reportFooter", d.pieReporte);
    seccion("pageFooter", d.piePagina);
    for (const SubReporte& sub : d.subreportes) {
        const QString donde = "subreport " + sub.nombre + " ";
        seccion(donde + "header", sub.encabezado);
        grupos(donde, sub.grupos);
        for (const Seccion& s : sub.detalle)
            seccion(donde + "details", s);
        seccion(donde + "footer", sub.pie);
    }
}

// An amount: a field, formula or sum printed with two decimals.
bool esImporte(const Objeto& o)
{
    return (o.tipo == Objeto::Tipo::Campo || o.tipo == Objeto::Tipo::Formula || o.tipo == Objeto::Tipo::Suma)
        && o.formato.startsWith(QLatin1String("#,##0.00"));
}

QString nombre(const Objeto& o)
{
    return o.tipo == Objeto::Tipo::Formula ? "{@" + o.formula + "}" : o.campo.texto();
}

} // namespace

TEST(ImportesDeLosFormularios, EveryAmountFieldHoldsTheLargestAmountAtItsFont)
{
    const QFileInfoList formas =
        QDir(QStringLiteral(KELO_REPORTS_DIR)).entryInfoList({"*.rpt", "*.RPT"}, QDir::Files, QDir::Name);
    ASSERT_GE(formas.size(), 8);
    QStringList cortados;
    int importes = 0;
    for (const QFileInfo& forma : formas) {
        SCOPED_TRACE(forma.fileName().toStdString());
        recorre(CargaReporte(forma.filePath()), [&](const QString& donde, const Objeto& o) {
            if (!esImporte(o))
                return;
            ++importes;
            if (!CabeEnLinea(o.fuente, kMayor, o.rect.width()))
                cortados << QStringLiteral("%1 %2 %3: %4 mm for %5 mm at %6 pt")
                                .arg(forma.fileName(), donde, nombre(o))
                                .arg(o.rect.width())
                                .arg(AnchoTexto(o.fuente, kMayor), 0, 'f', 2)
                                .arg(o.fuente.pointSizeF());
        });
    }
    EXPECT_GE(importes, 60);
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join('\n').toStdString();
}

class ImportesMayores : public reporttest::ReporteTest {};

// Each voucher form with every amount at its largest, as the print hands it
// over (texts of the print tables, money columns, formulas): every amount
// prints whole at its own size and no text is cut or covered.
TEST_F(ImportesMayores, EveryVoucherFormReadsCleanWithTheLargestAmounts)
{
    const QString m = QStringLiteral("999999999999,99");
    ejecuta({
        // sales voucher of letter A: its header observation row, an item, a freight, another concept with its
        // date and trip, a payment term
        "UPDATE V_MV_CPTE SET IMPORTE = 999999999999.99 WHERE ID = 1",
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, ENCABEZADO, IDCOMPROBANTE, IDCOMPLEMENTO, IMPORTEENLETRAS, "
        "FORMADEPAGO) VALUES ('FC  ', '" + kEquipo + "', '', '.', '000100000123A', 0, 'novecientos noventa y nueve mil "
        "novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve Pesos con "
        "99/100', 'Contado')",
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, COLUMNA4, "
        "COLUMNA5, COLUMNA6) VALUES ('FC  ', '" + kEquipo + "', 'IN', '000100000123A', 0, 'ART-001', 'Tornillo 6 mm', "
        "'UN', '1', '" + m + "', '" + m + "')",
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA2, COLUMNA4, COLUMNA5, "
        "COLUMNA6) VALUES ('FC  ', '" + kEquipo + "', 'TA', '000100000123A', 0, 'Flete', '1', '" + m + "', '" + m + "')",
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA2, COLUMNA12, COLUMNA13, "
        "COLUMNA6) VALUES ('FC  ', '" + kEquipo + "', 'OC', '000100000123A', 0, 'Intereses', '2024-06-30', "
        "'Vencimiento', '" + m + "')",
        // its VAT line of one rate: the net amount and the VAT
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA6, COLUMNA7) VALUES "
        "('FC  ', '" + kEquipo + "', 'IV', '000100000123A', 0, '10,5', '" + m + "', '" + m + "')",
        "UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = (SELECT IMPORTEENLETRAS FROM AUX_MV_CPTE WHERE TIPO = ''), "
        "FORMADEPAGO = 'Contado' WHERE IDCOMPROBANTE = '000100000123A'",
        // purchase invoice
        "UPDATE C_MV_CPTE SET IMPORTE = 999999999999.99",
        "UPDATE C_MV_CPTEINSUMOS SET CANTIDAD = 1, IMPORTE = 999999999999.99, TOTAL = 999999999999.99",
        // receipt and payment: an applied voucher and a value on one row
        "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE) VALUES "
        "(10, 'CB  ', '000100000055X', 0, 'X', '2024-05-30', '000123', 'Cliente del recibo', 999999999999.99)",
        "INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, "
        "COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7, COLUMNA8, COLUMNA9, COLUMNA10, COLUMNA11, COLUMNA12, COLUMNA13) VALUES "
        "('CB  ', '" + kEquipo + "', '1', '000100000055X', 0, '2024-05-14', 'FCC 0025-00000001 A', '" + m + "', "
        "'Cheque Banco de la Nación Argentina', '00012345', 'Librado por Ferretería D''Amico', '2024-07-14', '" + m +
        "', '" + m + "', 'Dólar estadounidense', '" + m + "', '1234,5', '" + m + "')",
        // accounting entry
        "UPDATE MV_ASIENTOS SET importe = 999999999999.99, cuenta = '11101' WHERE [NUMERO ASIENTO] = 15 AND "
        "[DEBE-HABER] = 'D'",
        "UPDATE MV_ASIENTOS SET importe = 999999999999.99, MedioDePago = 'EF' WHERE [NUMERO ASIENTO] = 15 AND "
        "[DEBE-HABER] = 'H'",
    });
    const QStringList empresa = {"NombreEmpresa = 'Ferretería D'Amico SA'",
                                 "Direccion = 'Av. Colón 1234 (5000) Córdoba - Córdoba Tel:4444-5555'",
                                 "Condicion IVA= 'IVA:Responsable Inscripto'", "CUIT= 'CUIT:30-71234567-9'", ""};
    const QStringList recibo = {"Prm_ImporteMP = '" + m + "'", "Prm_RetGanancias = '" + m + "'",
                                "Prm_RetIVA = '" + m + "'", "Prm_RetIBrtos = '" + m + "'", "Prm_RetSUSS = '" + m + "'",
                                "Prm_DescuentosOtorgados = '" + m + "'", "TOTAL = '" + m + "'", "Anticipo = '" + m + "'",
                                "Prm_ImporteEnLetras = 'novecientos noventa y nueve mil millones'",
                                "Prm_Concepto = 'Pago total'"};
    const QString asiento = "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'RN' AND {MV_ASIENTOS.NUMERO ASIENTO} = 15";
    struct Caso {
        const char* archivo;
        QString seleccion;
        QStringList fijas;
        QStringList sub;
        int importes;   // how many times the largest amount prints
        QStringList enteros;   // texts beside the amounts that print whole, on one line
    };
    const Caso casos[] = {
        {"Comprobante.rpt",
         " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000123A' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 "
         "AND {Aux_MV_CPte.USUARIO} = '" + kEquipo + "'",
         empresa, {}, 8, {"Intereses", "30/06/2024", "Vencimiento"}},
        {"CpteCompras.RPT", "{C_MV_CPTE.IDCOMPROBANTE} = '000300004567B' AND {C_MV_CPTE.TC} = 'FCC'", empresa,
         {"RP_CPTESER", "", "RP_CpteObs"}, 3},
        {"Recibo.rpt", "{AUX_MV_CPTE.TC} = 'CB  ' AND {AUX_MV_CPTE.USUARIO} = '" + kEquipo + "'", empresa + recibo, {}, 14,
         {"FCC 0025-00000001 A"}},
        {"LiqOPG.rpt", "{AUX_MV_CPTE.TC} = 'CB  ' AND {AUX_MV_CPTE.USUARIO} = '" + kEquipo + "'", empresa + recibo,
         {"OPGSR", "", ""}, 15, {"FCC 0025-00000001 A"}},
        {"Asientos.rpt", asiento, {"EMPRESA = 'Ferretería D'Amico SA'", ""}, {}, 4},
        {"AsientoCCosto.rpt", asiento, {"EMPRESA = 'Ferretería D'Amico SA'", ""}, {"AsientoSueldosCC"}, 6},
        {"Asientos_80mm.rpt", asiento, {"EMPRESA = 'Ferretería D'Amico SA'", ""}, {}, 4},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.archivo);
        copiaFormulario(c.archivo);
        rep.FormulasFijas(c.fijas, 0);
        const Documento d = rep.Arma(QString::fromLatin1(c.archivo), {""}, c.seleccion, {}, c.sub);
        EXPECT_EQ(d.textos().count(kMayor), c.importes) << d.textos().join('|').toStdString();
        for (const QString& t : d.textos())
            EXPECT_FALSE(t.startsWith('#')) << t.toStdString();
        for (const QString& t : c.enteros)
            EXPECT_TRUE(d.textos().contains(t)) << t.toStdString() << '\n' << d.textos().join('|').toStdString();
        EXPECT_TRUE(Desbordes(d).isEmpty()) << Desbordes(d).join('\n').toStdString();
        // KELO_VISTA_PDF keeps the PDFs in a folder of one's choice, to look at them
        if (qEnvironmentVariableIsSet("KELO_VISTA_PDF"))
            GuardaPdf(d, QDir(qEnvironmentVariable("KELO_VISTA_PDF")).filePath(QString::fromLatin1(c.archivo) + ".pdf"));
    }
}
