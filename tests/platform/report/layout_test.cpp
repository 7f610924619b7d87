// Layout of the report files: texts that wrap and push what lies below them,
// texts naming fields and formulas, formulas the report reads itself,
// totals carried from page to page, sub-reports with groups, number formats
// and the check of what a reader would find cut or covered.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/report/Errores.h"
#include "platform/vb/Format.h"
#include "report_fixture.h"

using namespace report;
using reporttest::kEquipo;

namespace {

// The marks of the document's texts with their page, in order.
struct Marca {
    int pagina;
    QString texto;
    QRectF rect;
};
QList<Marca> marcas(const Documento& d)
{
    QList<Marca> r;
    for (int p = 0; p < d.paginas.size(); ++p)
        for (const Trazo& t : d.paginas[p])
            if (t.tipo == Trazo::Tipo::Texto)
                r << Marca{p, t.texto, t.rect};
    return r;
}
const Marca* busca(const QList<Marca>& ms, const QString& texto)
{
    for (const Marca& m : ms)
        if (m.texto == texto)
            return &m;
    return nullptr;
}

// The start of a small report over the print rows whose pages carry the
// items' running total: its page, data and the "Transporte:" head of every
// page but the first, its list of page heads left open for the report's own.
const char* const kConTransporte = R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 100, "height": 100, "margins": [5, 5, 5, 5]},
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "pageHeader": [
        {"height": 5, "pages": "notFirst", "objects": [
          {"type": "text", "text": "Transporte:", "x": 0, "y": 0, "w": 40, "h": 5},
          {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "running": true, "format": "#,##0.00", "when": "{AUX_MV_CPTE.TIPO} = 'IN'", "x": 50, "y": 0, "w": 40, "h": 5}]},)";

} // namespace

class Maquetacion : public reporttest::ReporteTest {};

TEST_F(Maquetacion, WrappedTextsBreakIntoLinesAndPushWhatLiesBelow)
{
    escribeReporte("Ajuste.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 120, "height": 200, "margins": [10, 10, 10, 10]},
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "details": [{"height": 10, "objects": [
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 20, "h": 5},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA2}", "x": 22, "y": 0, "w": 40, "h": 5, "wrap": true},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA6}", "x": 70, "y": 0, "w": 30, "h": 5, "align": "right"},
        {"type": "text", "text": "debajo", "x": 22, "y": 5, "w": 40, "h": 5}]}]})");
    ejecuta({"INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2, COLUMNA6) VALUES (1, 'A-1', 'corto', '10,00')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2, COLUMNA6) VALUES (2, 'A-2', 'una descripción bastante larga "
             "que no entra en cuarenta milímetros *** ENTREGADO : 4 ***', '20,00')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2, COLUMNA6) VALUES (3, 'A-3', 'otro', '30,00')"});
    const Documento d = rep.Arma("Ajuste", {""}, "");
    const QList<Marca> ms = marcas(d);
    // The long text is cut into lines at blanks, every word kept, none wider than its box.
    QStringList lineas;
    for (const Marca& m : ms)
        if (m.rect.left() == 32 && m.texto != "corto" && m.texto != "otro" && m.texto != "debajo")
            lineas << m.texto;
    ASSERT_GE(lineas.size(), 3);
    EXPECT_EQ(lineas.join(' '), "una descripción bastante larga que no entra en cuarenta milímetros *** ENTREGADO : 4 ***");
    EXPECT_TRUE(Desbordes(d).isEmpty()) << Desbordes(d).join('\n').toStdString();
    // Its row grows by the extra lines: the text below it and the next row move down as much.
    const double interlinea = busca(ms, lineas.at(1))->rect.top() - busca(ms, lineas.at(0))->rect.top();
    EXPECT_GT(interlinea, 2.5);
    EXPECT_LT(interlinea, 5);
    QList<double> debajo, filas;
    for (const Marca& m : ms) {
        if (m.texto == "debajo")
            debajo << m.rect.top();
        if (m.texto.startsWith("A-"))
            filas << m.rect.top();
    }
    ASSERT_EQ(filas.size(), 3);
    ASSERT_EQ(debajo.size(), 3);
    const double crece = busca(ms, lineas.last())->rect.bottom() - (filas[1] + 5);
    EXPECT_NEAR(crece, (lineas.size() - 1) * interlinea, interlinea / 2);
    EXPECT_NEAR(filas[1] - filas[0], 10, 0.01);
    EXPECT_NEAR(filas[2] - filas[1], 10 + crece, 0.01);
    EXPECT_NEAR(debajo[1] - filas[1], 5 + crece, 0.01);
    EXPECT_NEAR(debajo[0] - filas[0], 5, 0.01);
    EXPECT_GT(debajo[1], busca(ms, lineas.last())->rect.bottom() - 0.01);   // below the last line, not over it
    // The amount beside the long text stays on the row's first line.
    EXPECT_EQ(busca(ms, "20,00")->rect.top(), filas[1]);
}

TEST_F(Maquetacion, CutAndCoveredTextsAreFound)
{
    escribeReporte("Mal.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "reportHeader": {"height": 30, "objects": [
        {"type": "text", "text": "un texto largo en una caja chica", "x": 0, "y": 0, "w": 15, "h": 5},
        {"type": "text", "text": "izquierda", "x": 20, "y": 10, "w": 40, "h": 5},
        {"type": "text", "text": "derecha", "x": 30, "y": 11, "w": 40, "h": 5},
        {"type": "text", "text": "grande", "x": 0, "y": 20, "w": 40, "h": 2, "font": {"size": 14}},
        {"type": "text", "text": "al lado", "x": 100, "y": 10, "w": 40, "h": 5}]}})");
    const QStringList d = Desbordes(rep.Arma("Mal", {""}, ""));
    ASSERT_EQ(d.size(), 3) << d.join('\n').toStdString();
    EXPECT_TRUE(d[0].startsWith("página 1: \"un texto largo en una caja chica\" no entra en su lugar")) << d[0].toStdString();
    EXPECT_TRUE(d[1].startsWith("página 1: \"grande\" es más alto que su lugar")) << d[1].toStdString();
    EXPECT_EQ(d[2], "página 1: \"izquierda\" se superpone con \"derecha\"");
}

TEST_F(Maquetacion, TextsNameFieldsAndFormulasAndFormulasReadThemselvesFromTheDatabase)
{
    escribeReporte("Plantilla.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE"},
      "formulas": {"Empresa": "",
                   "Calle": {"table": "TA_CONFIGURACION", "field": "{TA_CONFIGURACION.VALOR}",
                             "where": "{TA_CONFIGURACION.CLAVE} = 'CALLE'"},
                   "Piso": {"table": "TA_CONFIGURACION", "field": "{TA_CONFIGURACION.VALOR}",
                            "where": "{TA_CONFIGURACION.CLAVE} = 'PISO'", "default": "PB"},
                   "Iva": {"table": "TA_CONFIGURACION", "field": "{TA_CONDIVA.DESCRIPCION}",
                           "joins": [{"table": "TA_CONDIVA", "on": [["{TA_CONFIGURACION.VALOR}", "{TA_CONDIVA.Codigo}"]]}],
                           "where": "{TA_CONFIGURACION.CLAVE} = 'CONDIVAEMPRESA'"}},
      "details": {"height": 5, "objects": [
        {"type": "text", "text": "Nº {V_MV_CPTE.SUCURSAL}-{V_MV_CPTE.NUMERO} del {V_MV_CPTE.FECHA} de {@Empresa}", "x": 0, "y": 0, "w": 150, "h": 5},
        {"type": "text", "text": "{@Calle}, piso {@Piso}, {@ iva }", "x": 0, "y": 0, "w": 150, "h": 5}]}})");
    ejecuta({"INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CALLE', 'DATOS', 'Av. Colón 1234')",
             "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CONDIVAEMPRESA', 'DATOS', '1')",
             "INSERT INTO TA_CONDIVA (Codigo, DESCRIPCION) VALUES ('1', 'Responsable Inscripto')"});
    rep.FormulasFijas({"Empresa = 'D'Amico SA'", ""}, 0);
    cn.clearStatementLog();
    EXPECT_EQ(rep.Arma("Plantilla", {""}, "{V_MV_CPTE.ID} = 1").textos(),
              (QStringList{"Nº 0001-00000123 del 14/05/2024 de D'Amico SA", "Av. Colón 1234, piso PB, Responsable Inscripto"}));
    // One statement per formula read, its value bound.
    EXPECT_EQ(cn.statementLog().size(), 4);
    EXPECT_FALSE(cn.statementLog().join(' ').contains("CALLE"));
    // A formula the print assigns is not read.
    cn.clearStatementLog();
    EXPECT_EQ(rep.Arma("Plantilla", {""}, "{V_MV_CPTE.ID} = 1", {QString("Calle = 'San Martín 1'"), QString("Piso='3'")})
                  .textos()
                  .last(),
              "San Martín 1, piso 3, Responsable Inscripto");
    EXPECT_EQ(cn.statementLog().size(), 2);

    // A text naming something that is not a field, or a field of another table, is refused.
    escribeReporte("Mala.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE"},
      "details": {"height": 5, "objects": [{"type": "text", "text": "{sin punto}", "x": 0, "y": 0, "w": 50, "h": 5}]}})");
    try {
        rep.Arma("Mala", {""}, "");
        ADD_FAILURE() << "laid out";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::ReporteInvalido);
    }
    escribeReporte("Ajena.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE"},
      "details": {"height": 5, "objects": [{"type": "text", "text": "{MA_CUENTAS.Codigo}", "x": 0, "y": 0, "w": 50, "h": 5}]}})");
    EXPECT_THROW(rep.Arma("Ajena", {""}, ""), vb::VbError);
}

TEST_F(Maquetacion, TotalsCarriedFromPageToPageAndSumsOfProducts)
{
    escribeReporte("Transporte.rpt", QByteArray(kConTransporte) + R"(
        {"height": 5, "objects": [{"type": "text", "text": "Cabecera", "x": 0, "y": 0, "w": 40, "h": 5}]}],
      "details": [{"height": 5, "visibleWhen": "{AUX_MV_CPTE.TIPO} = 'M'", "objects": [{"type": "field", "field": "{AUX_MV_CPTE.SECCION}", "x": 0, "y": 0, "w": 40, "h": 5}]},
                  {"height": 5, "objects": [{"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 40, "h": 5}]}],
      "reportFooter": {"height": 15, "objects": [
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "factor": "{AUX_MV_CPTE.COLUMNA17}", "scale": 0.01, "format": "#,##0.00", "x": 0, "y": 0, "w": 40, "h": 5},
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "minus": "{AUX_MV_CPTE.COLUMNA5}", "format": "#,##0.00", "x": 0, "y": 5, "w": 40, "h": 5},
        {"type": "field", "field": "{AUX_MV_CPTE.PIEDEPAGINA}", "when": "{AUX_MV_CPTE.TIPO} = ''", "x": 0, "y": 10, "w": 90, "h": 5}]},
      "pageFooter": {"height": 5, "objects": [
        {"type": "text", "text": "Subtotal:", "pages": "notLast", "x": 0, "y": 0, "w": 40, "h": 5},
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "running": true, "pages": "notLast", "format": "#,##0.00", "when": "{AUX_MV_CPTE.TIPO} = 'IN'", "x": 50, "y": 0, "w": 40, "h": 5}]}})");
    itemsAux("FC  ", "A", kEquipo, 1, 30);   // amounts (i % 7 + 1) * (100 + i) + 0,50, as texts "1234,50"
    ejecuta({"UPDATE AUX_MV_CPTE SET COLUMNA17 = '10.5'",
             "INSERT INTO AUX_MV_CPTE (ID, TIPO, COLUMNA6, PIEDEPAGINA) VALUES (100, '', '', 'Gracias por su compra')"});
    const Documento d = rep.Arma("Transporte", {""}, "");
    ASSERT_GE(d.paginas.size(), 3);
    // Per page: the items it shows, the subtotal at its foot, the carried total at its head.
    QList<double> hasta;   // the amounts of the items up to the end of each page
    QList<QStringList> textos;
    double acumulado = 0;
    for (int p = 0; p < d.paginas.size(); ++p) {
        QStringList t;
        for (const Trazo& m : d.paginas[p])
            if (m.tipo == Trazo::Tipo::Texto) {
                t << m.texto;
                const auto art = QRegularExpression("^ART-(\\d+)$").match(m.texto);
                if (art.hasMatch()) {
                    const int i = art.captured(1).toInt();
                    acumulado += (i % 7 + 1) * (100 + i) + 0.5;
                }
            }
        hasta << acumulado;
        textos << t;
    }
    for (int p = 0; p < d.paginas.size(); ++p) {
        SCOPED_TRACE(p);
        const bool ultima = p == d.paginas.size() - 1;
        EXPECT_EQ(textos[p].contains("Subtotal:"), !ultima);
        EXPECT_EQ(textos[p].contains("Transporte:"), p > 0);
        if (!ultima)
            EXPECT_TRUE(textos[p].contains(vb::Format(hasta[p], "#,##0.00"))) << textos[p].join('|').toStdString();
        if (p > 0)
            EXPECT_EQ(textos[p].at(1), vb::Format(hasta[p - 1], "#,##0.00"));
    }
    // Sums of a product and of a difference over texts written with a decimal comma.
    double iva = 0, diferencia = 0;
    for (int i = 1; i <= 30; ++i) {
        const double importe = (i % 7 + 1) * (100 + i) + 0.5;
        iva += importe * 10.5 / 100;
        diferencia += importe - (100 + i + 0.5);
    }
    const QStringList ultima = textos.last();
    EXPECT_TRUE(ultima.contains(vb::Format(std::round(iva * 100) / 100, "#,##0.00"))) << ultima.join('|').toStdString();
    EXPECT_TRUE(ultima.contains(vb::Format(diferencia, "#,##0.00"))) << ultima.join('|').toStdString();
    // The report footer shows the first row where its condition holds.
    EXPECT_TRUE(ultima.contains("Gracias por su compra"));
}

TEST_F(Maquetacion, SubReportsGroupTheirRowsAndCanFollowTheReportFooter)
{
    escribeReporte("Alicuotas.rpt", R"({"format": "kelo-report", "version": 1,
      "data": {"table": "V_MV_CPTE"},
      "details": {"height": 5, "objects": [{"type": "field", "field": "{V_MV_CPTE.NOMBRE}", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "reportFooter": {"height": 5, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "subreports": [
        {"name": "IVA", "data": {"table": "V_MV_CPTEINSUMOS"},
         "link": [["{V_MV_CPTE.IDCOMPROBANTE}", "{V_MV_CPTEINSUMOS.IDCOMPROBANTE}"]],
         "groups": [{"field": "{V_MV_CPTEINSUMOS.AlicIVA}",
           "footer": {"height": 5, "objects": [
             {"type": "text", "text": "IVA {V_MV_CPTEINSUMOS.AlicIVA} %", "x": 0, "y": 0, "w": 40, "h": 5},
             {"type": "sum", "field": "{V_MV_CPTEINSUMOS.TOTAL}", "factor": "{V_MV_CPTEINSUMOS.AlicIVA}", "scale": 0.01,
              "format": "#,##0.00", "x": 40, "y": 0, "w": 40, "h": 5}]}}]},
        {"name": "Pie", "afterReportFooter": true, "data": {"table": "MA_CUENTAS", "where": "{MA_CUENTAS.Codigo} = '11101'"},
         "details": {"height": 5, "objects": [{"type": "field", "field": "{MA_CUENTAS.Descripcion}", "x": 0, "y": 0, "w": 80, "h": 5}]}}]})");
    ejecuta({"INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, TOTAL, AlicIVA) VALUES "
             "('FC  ', '000100000123A', 0, 100, 21), ('FC  ', '000100000123A', 0, 1000, 10.5), "
             "('FC  ', '000100000123A', 0, 200, 21), ('FC  ', '000100000124A', 0, 5000, 21)"});
    EXPECT_EQ(rep.Arma("Alicuotas", {""}, "{V_MV_CPTE.ID} = 1").textos(),
              (QStringList{"Ferretería D'Amico", "IVA 10,5 %", "105,00", "IVA 21 %", "63,00", "Total", "Caja en pesos"}));
}

// A page that a sub-report or the report footer opens still heads with the
// main report's row.
TEST_F(Maquetacion, PagesOpenedBySubReportsHeadWithTheMainRow)
{
    escribeReporte("Cabeza.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 100, "height": 40, "margins": [5, 5, 5, 5]},
      "data": {"table": "V_MV_CPTE"},
      "pageHeader": {"height": 5, "objects": [{"type": "text", "text": "Nº {V_MV_CPTE.SUCURSAL}-{V_MV_CPTE.NUMERO}", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "details": {"height": 5, "objects": [{"type": "field", "field": "{V_MV_CPTE.NOMBRE}", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "reportFooter": {"height": 5, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "subreports": [{"name": "Lineas", "data": {"table": "V_MV_CPTEINSUMOS", "sort": ["+{V_MV_CPTEINSUMOS.ID}"]},
         "link": [["{V_MV_CPTE.IDCOMPROBANTE}", "{V_MV_CPTEINSUMOS.IDCOMPROBANTE}"]],
         "details": {"height": 5, "objects": [{"type": "field", "field": "{V_MV_CPTEINSUMOS.TOTAL}", "x": 0, "y": 0, "w": 40, "h": 5}]}}]})");
    for (int i = 1; i <= 12; ++i)
        ejecuta({QString("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, TOTAL, AlicIVA) VALUES "
                         "('FC  ', '000100000123A', 0, %1, 21)").arg(i)});
    const Documento d = rep.Arma("Cabeza", {""}, "{V_MV_CPTE.ID} = 1");
    ASSERT_GE(d.paginas.size(), 3);
    for (const auto& p : d.paginas)
        EXPECT_EQ(p.first().texto, "Nº 0001-00000123");
}

TEST_F(Maquetacion, NumberFormatsOfFieldsAndFormulas)
{
    struct Caso {
        QVariant valor;
        const char* formato;
        const char* texto;
    };
    const Caso casos[] = {
        {QString("3"), "#,##0.###", "3"},          {QString("2,5"), "#,##0.###", "2,5"},
        {1234.5678, "#,##0.###", "1.234,568"},     {QString("1234,5"), "#,##0.00", "1.234,50"},
        {QString("0"), "#,##0.00", "0,00"},         {21.0, "0.## \"%\"", "21 %"},
        {QString(""), "#,##0.00", ""},              {QString("no es un número"), "#,##0.00", "no es un número"},
        // Codes laid into a pattern of "@", one character each; another length prints as stored.
        {QString("000100000052A"), "@@@@-@@@@@@@@ @", "0001-00000052 A"},
        {QString("000100000052A  "), "@@@@-@@@@@@@@ @", "0001-00000052 A"},
        {QString("0001000052A"), "@@@@-@@@@@@@@ @", "0001000052A"},
        {1, "\"COD. \"00", "COD. 01"},             {201, "\"COD. \"00", "COD. 201"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoCampo(c.valor, QString::fromLatin1(c.formato)), QString::fromUtf8(c.texto)) << c.formato;

    escribeReporte("Formato.rpt", R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
      "formulas": {"Anticipo": ""},
      "reportHeader": {"height": 5, "objects": [{"type": "formula", "name": "Anticipo", "format": "#,##0.00", "x": 0, "y": 0, "w": 40, "h": 5}]}})");
    rep.FormulasFijas({"Anticipo =  '0'", ""}, 0);
    EXPECT_EQ(rep.Arma("Formato", {""}, "").textos(), QStringList{"0,00"});
    rep.FormulasFijas({"Anticipo =  '12.345,5'", ""}, 0);
    EXPECT_EQ(rep.Arma("Formato", {""}, "").textos(), QStringList{"12.345,50"});
}

// A number is never drawn cut: one wider than its box is drawn smaller,
// and one that not even the smallest allowed size holds shows a row of "#".
// Fields, formulas and sums alike; a number in a wrapping box stays whole on
// one line.
TEST_F(Maquetacion, NumbersThatDoNotFitAreDrawnSmallerOrMarkedNeverCut)
{
    escribeReporte("Estrecho.rpt", R"({"format": "kelo-report", "version": 1,
      "font": {"family": "DejaVu Sans", "size": 8},
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "formulas": {"Total": ""},
      "details": [{"height": 5, "objects": [
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 30, "h": 5},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA6}", "format": "#,##0.00", "x": 40, "y": 0, "w": 20, "h": 5, "align": "right"},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA7}", "x": 70, "y": 0, "w": 20, "h": 5, "align": "right", "wrap": true},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA2}", "x": 100, "y": 0, "w": 15, "h": 5, "wrap": true}]}],
      "reportFooter": {"height": 10, "objects": [
        {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "format": "#,##0.00", "x": 40, "y": 0, "w": 20, "h": 5,
         "align": "right", "when": "{AUX_MV_CPTE.COLUMNA1} = 'chico'"},
        {"type": "formula", "name": "Total", "format": "#,##0.00", "x": 40, "y": 5, "w": 20, "h": 5, "align": "right"}]}})");
    ejecuta({"INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2, COLUMNA6, COLUMNA7) VALUES (1, 'chico', "
             "'77900012345678901234', '1234,56', '1.234,56')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA6, COLUMNA7) VALUES (2, 'mediano', '12345678,9', '12.345.678,90')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA6, COLUMNA7) VALUES (3, 'grande', '999999999999,99', "
             "'999.999.999.999,99')"});
    rep.FormulasFijas({"Total = '12345678,9'", ""}, 0);
    const Documento d = rep.Arma("Estrecho", {""}, "");
    ASSERT_EQ(d.paginas.size(), 1);

    // Every number as drawn: its text, its size, and it fits its box at that size.
    struct Dibujo {
        QString texto;
        double puntos;
    };
    QList<Dibujo> numeros;
    QStringList codigo;
    for (const Trazo& t : d.paginas.first()) {
        if (t.tipo == Trazo::Tipo::Texto && t.rect.left() >= 110)
            codigo << t.texto;
        if (t.tipo != Trazo::Tipo::Texto || t.rect.left() < 50 || t.rect.left() >= 110)
            continue;
        const QFont& f = d.fuentes.at(t.fuente);
        EXPECT_LE(AnchoTexto(f, t.texto), t.rect.width()) << t.texto.toStdString();
        EXPECT_TRUE(CabeEnLinea(f, t.texto, t.rect.width())) << t.texto.toStdString();
        numeros << Dibujo{t.texto, f.pointSizeF()};
    }
    const QList<Dibujo> esperados = {
        {"1.234,56", 8}, {"1.234,56", 8},                 // fits: its own size
        {"12.345.678,90", -1}, {"12.345.678,90", -1},     // smaller, whole
        {"#", 8}, {"#", 8},                               // not even at the smallest size: marked
        {"1.234,56", 8},                                  // the sum of the row that fits
        {"12.345.678,90", -1},                            // the formula
    };
    ASSERT_EQ(numeros.size(), esperados.size());
    for (qsizetype i = 0; i < numeros.size(); ++i) {
        SCOPED_TRACE(i);
        const Dibujo& n = numeros.at(i);
        const Dibujo& e = esperados.at(i);
        if (e.texto == "#") {
            EXPECT_GE(n.texto.size(), 5);
            EXPECT_EQ(n.texto, QString(n.texto.size(), '#')) << n.texto.toStdString();   // no digit drawn
            EXPECT_EQ(n.puntos, 8);
        } else if (e.puntos < 0) {
            EXPECT_EQ(n.texto, e.texto);
            EXPECT_LT(n.puntos, 8);
            EXPECT_GE(n.puntos, 8 * 0.7 - 1e-9);
        } else {
            EXPECT_EQ(n.texto, e.texto);
            EXPECT_EQ(n.puntos, e.puntos);
        }
    }
    // Digits alone are a code (a bar code), not a number: they wrap as a text does.
    EXPECT_GE(codigo.size(), 2);
    EXPECT_EQ(codigo.join(QString()), "77900012345678901234");
    EXPECT_TRUE(Desbordes(d).isEmpty()) << Desbordes(d).join('\n').toStdString();
}

TEST_F(Maquetacion, BadLayoutMembersAreRefused)
{
    const char* miembros[] = {R"("pages": "segunda")", R"("wrap": "si")", R"("running": 1)", R"("factor": "sin llaves")"};
    for (const char* m : miembros) {
        SCOPED_TRACE(m);
        escribeReporte("Malo.rpt", QByteArray(R"({"format": "kelo-report", "version": 1, "data": {"table": "MA_CUENTAS"},
          "reportHeader": {"height": 5, "objects": [{"type": "sum", "field": "{MA_CUENTAS.Codigo}", "x": 0, "y": 0, "w": 40, "h": 5, )")
                                       + m + "}]}}");
        try {
            rep.Arma("Malo", {""}, "");
            ADD_FAILURE() << "laid out";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), err::ReporteInvalido);
        }
    }
}

namespace {

// The lines of the wrapped texts at x of a document, in order.
QStringList lineasEn(const Documento& d, double x, QList<int>* paginas = nullptr)
{
    QStringList r;
    for (const Marca& m : marcas(d))
        if (qAbs(m.rect.left() - x) < 1e-6) {
            r << m.texto;
            if (paginas)
                *paginas << m.pagina;
        }
    return r;
}

QFont fuenteDe(const Documento& d)
{
    return d.fuentes.value(0);
}

} // namespace

// Lines break at blanks, and inside a word only when the word alone is wider
// than the box; every line fits and none could hold the next word (or, inside
// a word, the next letter), so the lines are those a reader would write.
TEST_F(Maquetacion, EachWrappedLineFitsAndIsAsFullAsItCanBe)
{
    escribeReporte("Lineas.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 120, "height": 400, "margins": [10, 10, 10, 10]},
      "data": {"table": "MA_CUENTAS"}, "formulas": {"Texto": ""},
      "reportHeader": {"height": 5, "objects": [{"type": "formula", "name": "Texto", "x": 0, "y": 0, "w": 40, "h": 5, "wrap": true}]}})");
    QString texto;
    for (int i = 0; i < 40; ++i)
        texto += QStringLiteral("palabra%1 ").arg(i * 37 % 1000) + (i % 7 == 0 ? QStringLiteral("AV ") : QString());
    texto += QString(150, QLatin1Char('W')) + QStringLiteral(" y el final con ñandú");
    const Documento d = rep.Arma("Lineas", {""}, "", {QStringLiteral("Texto = '") + texto + QStringLiteral("'")});
    const QStringList ls = lineasEn(d, 10);
    ASSERT_GT(ls.size(), 10);
    EXPECT_EQ(ls.join(QString()).remove(QLatin1Char(' ')), QString(texto).remove(QLatin1Char(' ')));
    const double lugar = 40 * 0.97;
    const QFont f = fuenteDe(d);
    for (int i = 0; i < ls.size(); ++i) {
        EXPECT_LE(AnchoTexto(f, ls[i]), lugar + 1e-9) << ls[i].toStdString();
        if (i + 1 == ls.size())
            break;
        const qsizetype dondeSigue = texto.indexOf(ls[i + 1], texto.indexOf(ls[i]) + ls[i].size() - 1);
        const bool enPalabra = dondeSigue > 0 && texto.at(dondeSigue - 1) != QLatin1Char(' ');
        const QString mas = enPalabra ? ls[i] + ls[i + 1].left(1) : ls[i] + QLatin1Char(' ') + ls[i + 1].section(QLatin1Char(' '), 0, 0);
        EXPECT_GT(AnchoTexto(f, mas), lugar) << ls[i].toStdString() << " | " << ls[i + 1].toStdString();
    }
}

// A wrapped text taller than the page goes on to the next pages below their
// heads, every word kept and none below the foot; what lies below the text
// comes after its last line.
TEST_F(Maquetacion, ATextTallerThanThePageGoesOnToTheNextPages)
{
    escribeReporte("Largo.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "custom", "width": 100, "height": 50, "margins": [10, 10, 10, 10]},
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "pageHeader": {"height": 5, "objects": [{"type": "text", "text": "Cabecera", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "pageFooter": {"height": 5, "objects": [{"type": "special", "value": "pageNumber", "x": 0, "y": 0, "w": 80, "h": 5}]},
      "details": [{"height": 10, "objects": [
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 15, "h": 5},
        {"type": "field", "field": "{AUX_MV_CPTE.COLUMNA2}", "x": 20, "y": 0, "w": 20, "h": 5, "wrap": true},
        {"type": "text", "text": "debajo", "x": 20, "y": 5, "w": 20, "h": 5}]}]})");
    QStringList palabras;
    for (int i = 0; i < 60; ++i)
        palabras << QStringLiteral("p%1").arg(i);
    ejecuta({"INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2) VALUES (1, 'A-1', 'corto')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2) VALUES (2, 'A-2', '" + palabras.join(' ') + "')",
             "INSERT INTO AUX_MV_CPTE (ID, COLUMNA1, COLUMNA2) VALUES (3, 'A-3', 'otro')"});
    const Documento d = rep.Arma("Largo", {""}, "");
    QList<int> paginas;
    const QStringList ls = lineasEn(d, 30, &paginas);
    ASSERT_GE(d.paginas.size(), 3);
    EXPECT_EQ(ls.join(' '), "corto debajo " + palabras.join(' ') + " debajo otro debajo");
    for (int p = 0; p < d.paginas.size(); ++p) {
        QStringList textos;
        for (const Trazo& t : d.paginas[p]) {
            if (t.tipo != Trazo::Tipo::Texto)
                continue;
            textos << t.texto;
            EXPECT_GE(t.rect.top(), 10 - 1e-6);
            if (t.especial == Trazo::Especial::Ninguno)
                EXPECT_LE(t.rect.bottom(), 35 + 1e-6) << "página " << p + 1 << ": " << t.texto.toStdString();
        }
        EXPECT_EQ(textos.first(), "Cabecera");
        EXPECT_EQ(d.paginas[p].last().especial, Trazo::Especial::Pagina);
    }
    // The row does not fit below the first one: it starts the next page, right below its head.
    EXPECT_EQ(paginas.at(1), 0);
    EXPECT_EQ(paginas.at(2), 1);
    EXPECT_EQ(busca(marcas(d), "A-2")->rect.top(), 15);
    EXPECT_TRUE(Desbordes(d).isEmpty()) << Desbordes(d).join('\n').toStdString();
}

// One word of ten million letters wraps, in a box 80 mm wide, into lines
// that each fit, all of its letters kept.
TEST_F(Maquetacion, TenMillionLettersWithoutABlankWrap)
{
    escribeReporte("Enorme.rpt", R"({"format": "kelo-report", "version": 1,
      "page": {"size": "A4", "margins": [10, 10, 10, 10]},
      "data": {"table": "MA_CUENTAS", "where": "{MA_CUENTAS.Codigo} = '11101'"}, "formulas": {"Texto": ""},
      "details": {"height": 5, "objects": [{"type": "formula", "name": "Texto", "x": 0, "y": 0, "w": 80, "h": 5, "wrap": true}]}})");
    const qsizetype n = 10 * 1000 * 1000;
    const Documento d = rep.Arma("Enorme", {""}, "", {QStringLiteral("Texto = '") + QString(n, QLatin1Char('x')) + QStringLiteral("'")});
    const QStringList ls = lineasEn(d, 10);
    qsizetype letras = 0;
    for (const QString& l : ls)
        letras += l.size();
    EXPECT_EQ(letras, n);
    ASSERT_GT(ls.size(), 2);
    EXPECT_LE(AnchoTexto(fuenteDe(d), ls[0]), 80 * 0.97);
    EXPECT_GT(AnchoTexto(fuenteDe(d), ls[0] + QLatin1Char('x')), 80 * 0.97);
    EXPECT_EQ(ls[1].size(), ls[0].size());
    EXPECT_GT(d.paginas.size(), 1000);
}

namespace {

// The item codes (COLUMNA1) each page of a document shows, and the page of a text.
QList<QStringList> articulosPorPagina(const Documento& d)
{
    QList<QStringList> r(d.paginas.size());
    for (const Marca& m : marcas(d))
        if (m.texto.startsWith(QLatin1String("ART-")))
            r[m.pagina] << m.texto;
    return r;
}
int paginaDe(const Documento& d, const QString& texto)
{
    const auto todas = marcas(d);   // kept: busca points into it
    const Marca* m = busca(todas, texto);
    return m ? m->pagina : -1;
}

} // namespace

// The report footer (and the sub-reports before and after it) keeps the last
// rows on its page: when it does not fit under them, as many of the last rows
// as asked (fewer when those leave no room) start the next page with it.
TEST_F(Maquetacion, TheReportFooterKeepsTheLastRowsOnItsPage)
{
    // 80 mm between the page header and the page footer: 16 rows of 5 mm fill a page.
    const auto forma = [&](const QString& pie) {
        escribeReporte("Junto.rpt", (R"({"format": "kelo-report", "version": 1,
          "page": {"size": "custom", "width": 100, "height": 100, "margins": [5, 5, 5, 5]},
          "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
          "pageHeader": {"height": 5, "objects": [{"type": "text", "text": "Columnas", "x": 0, "y": 0, "w": 40, "h": 5}]},
          "details": [{"height": 5, "visibleWhen": "{AUX_MV_CPTE.TIPO} = 'IN'",
                       "objects": [{"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 40, "h": 5}]}],
          "reportFooter": )" + pie + R"(,
          "pageFooter": {"height": 5, "objects": [{"type": "special", "value": "pageNofM", "x": 0, "y": 0, "w": 60, "h": 5}]}})")
                                        .toUtf8());
    };
    itemsAux("FC  ", "A", kEquipo, 1, 16);
    // A row that prints nothing after the last item does not count as one.
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA1) VALUES ('FC  ', 'x', 'ZZ', 'A', 'oculta')"});
    const auto articulos = [](int desde, int hasta) {
        QStringList r;
        for (int i = desde; i <= hasta; ++i)
            r << QStringLiteral("ART-%1").arg(i, 3, 10, QLatin1Char('0'));
        return r;
    };
    struct Caso {
        const char* pie;
        QList<QStringList> paginas;   // the rows of each page
    };
    const Caso casos[] = {
        // Without the member the footer goes alone under the column heads.
        {R"({"height": 20, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]})",
         {articulos(1, 16), {}}},
        {R"({"height": 20, "keepWithRows": 3, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]})",
         {articulos(1, 13), articulos(14, 16)}},
        // 72 mm of footer leave room for one row only.
        {R"({"height": 72, "keepWithRows": 3, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]})",
         {articulos(1, 15), articulos(16, 16)}},
        // A footer taller than a page's room can keep no row: the layout stays as it was.
        {R"({"height": 85, "keepWithRows": 3, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]})",
         {articulos(1, 16), {}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pie);
        forma(QString::fromUtf8(c.pie));
        const Documento d = rep.Arma("Junto", {""}, "");
        ASSERT_GE(d.paginas.size(), 2);
        const QList<QStringList> ps = articulosPorPagina(d);
        EXPECT_EQ(ps.mid(0, c.paginas.size()), c.paginas);
        EXPECT_EQ(paginaDe(d, "Total"), int(c.paginas.size()) - 1);
        EXPECT_EQ(Desbordes(d), QStringList());
    }
    // Asked for more rows than leave room: as many as fit with the footer go along,
    // and a voucher that fits stays on one page.
    forma(R"({"height": 20, "keepWithRows": 40, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]})");
    EXPECT_EQ(articulosPorPagina(rep.Arma("Junto", {""}, "")), (QList<QStringList>{articulos(1, 4), articulos(5, 16)}));
    ejecuta({"DELETE FROM AUX_MV_CPTE WHERE COLUMNA1 > 'ART-010'"});
    EXPECT_EQ(articulosPorPagina(rep.Arma("Junto", {""}, "")), (QList<QStringList>{articulos(1, 10)}));

    for (const char* malo : {"-1", "2.5", "\"3\"", "101"}) {
        SCOPED_TRACE(malo);
        forma(QStringLiteral(R"({"height": 20, "keepWithRows": %1})").arg(QLatin1String(malo)));
        try {
            rep.Arma("Junto", {""}, "");
            ADD_FAILURE() << "laid out";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), err::ReporteInvalido);
        }
    }
}

// A long report whose footer takes its last rows along: only its end is laid
// out again. Everything before the row that now starts a page stays as the
// layout without the footer's wish left it; after it the totals carried from
// page to page, the group's sum and the page numbers are those of the new
// pages.
TEST_F(Maquetacion, AFooterThatTakesTheLastRowsAlongLeavesTheStartOfALongReportAsItWas)
{
    const auto forma = [&](int filasConPie) {
        escribeReporte("Largo.rpt", QString::fromUtf8(QByteArray(kConTransporte) + R"(
            {"height": 5, "objects": [{"type": "text", "text": "Columnas", "x": 0, "y": 0, "w": 40, "h": 5}]}],
          "groups": [{"field": "{AUX_MV_CPTE.IDCOMPROBANTE}",
            "header": {"height": 5, "objects": [{"type": "text", "text": "Comprobante {AUX_MV_CPTE.IDCOMPROBANTE}", "x": 0, "y": 0, "w": 60, "h": 5}]},
            "footer": {"height": 5, "objects": [
              {"type": "text", "text": "Suma {AUX_MV_CPTE.IDCOMPROBANTE}", "x": 0, "y": 0, "w": 40, "h": 5},
              {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "format": "#,##0.00", "x": 50, "y": 0, "w": 40, "h": 5}]}}],
          "details": [{"height": 5, "objects": [{"type": "field", "field": "{AUX_MV_CPTE.COLUMNA1}", "x": 0, "y": 0, "w": 40, "h": 5}]}],
          "reportFooter": {"height": 20, "keepWithRows": %1, "objects": [{"type": "text", "text": "Total", "x": 0, "y": 0, "w": 40, "h": 5}]},
          "pageFooter": {"height": 10, "objects": [
            {"type": "text", "text": "Subtotal:", "pages": "notLast", "x": 0, "y": 0, "w": 40, "h": 5},
            {"type": "sum", "field": "{AUX_MV_CPTE.COLUMNA6}", "running": true, "pages": "notLast", "format": "#,##0.00", "when": "{AUX_MV_CPTE.TIPO} = 'IN'", "x": 50, "y": 0, "w": 40, "h": 5},
            {"type": "special", "value": "pageNofM", "x": 0, "y": 5, "w": 60, "h": 5}]}})")
                                       .arg(filasConPie)
                                       .toUtf8());
    };
    const auto importe = [](int i) { return (i % 7 + 1) * (100 + i) + 0.5; };
    itemsAux("FC  ", "A", kEquipo, 1, 150);
    int movidos = 0;
    // Voucher B's rows one by one: the footer fits under its last row or not.
    for (int n = 151; n <= 170; ++n) {
        SCOPED_TRACE(n);
        itemsAux("FC  ", "B", kEquipo, n, 1);
        forma(0);
        const Documento solo = rep.Arma("Largo", {""}, "");
        forma(3);
        const Documento d = rep.Arma("Largo", {""}, "");
        EXPECT_EQ(Desbordes(d), QStringList());
        const QList<QStringList> antes = articulosPorPagina(solo), ahora = articulosPorPagina(d);
        if (ahora == antes)
            continue;
        ++movidos;
        // The last three rows start the last page, with the footer.
        ASSERT_EQ(ahora.size(), antes.size());
        const QStringList ultimos = ahora.last();
        ASSERT_EQ(ultimos.size(), 3);
        EXPECT_EQ(ultimos.last(), QStringLiteral("ART-%1").arg(n, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(paginaDe(d, "Total"), d.paginas.size() - 1);
        // The pages before the one it breaks are the very same.
        const int rota = int(d.paginas.size()) - 2;
        for (int p = 0; p < rota; ++p) {
            ASSERT_EQ(d.paginas[p].size(), solo.paginas[p].size()) << p;
            for (int k = 0; k < d.paginas[p].size(); ++k) {
                EXPECT_EQ(d.paginas[p][k].texto, solo.paginas[p][k].texto);
                EXPECT_EQ(d.paginas[p][k].rect, solo.paginas[p][k].rect);
            }
        }
        // The total carried over the break, the group's sum and the pages' numbers.
        double hasta = 0, grupo = 0;
        for (int i = 1; i <= n; ++i) {
            if (i <= n - 3)
                hasta += importe(i);
            if (i > 150)
                grupo += importe(i);
        }
        const auto textos = [&](int p) {
            QStringList t;
            for (const Trazo& m : d.paginas[p])
                if (m.tipo == Trazo::Tipo::Texto)
                    t << (m.especial == Trazo::Especial::PaginaDeTotal
                              ? QStringLiteral("Página %1 de %2").arg(p + 1).arg(d.paginas.size())
                              : m.texto);
            return t;
        };
        const QStringList penultima = textos(rota), ultima = textos(rota + 1);
        EXPECT_TRUE(penultima.contains(vb::Format(hasta, "#,##0.00"))) << penultima.join('|').toStdString();
        EXPECT_EQ(ultima.mid(0, 3), (QStringList{"Transporte:", vb::Format(hasta, "#,##0.00"), "Columnas"}));
        EXPECT_TRUE(ultima.contains(vb::Format(grupo, "#,##0.00"))) << ultima.join('|').toStdString();
        for (int p = 0; p < d.paginas.size(); ++p)
            EXPECT_TRUE(textos(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(d.paginas.size())));
    }
    EXPECT_GE(movidos, 2);
}

// "visibleWhenAnyRow" and "visibleWhenNoRow" look at every row of the scope:
// the group's in its footer, the whole report's in the report footer.
TEST_F(Maquetacion, SectionsAndObjectsShownWhenSomeOrNoRowOfTheScopeMeetsACondition)
{
    escribeReporte("Alguna.rpt", R"({"format": "kelo-report", "version": 1,
      "data": {"table": "AUX_MV_CPTE", "sort": ["+{AUX_MV_CPTE.ID}"]},
      "groups": [{"field": "{AUX_MV_CPTE.IDCOMPROBANTE}",
        "footer": {"height": 5, "objects": [
          {"type": "text", "text": "{AUX_MV_CPTE.IDCOMPROBANTE} con cabecera", "x": 0, "y": 0, "w": 60, "h": 5,
           "visibleWhenAnyRow": "{AUX_MV_CPTE.TIPO} = ''"},
          {"type": "text", "text": "{AUX_MV_CPTE.IDCOMPROBANTE} sin cabecera", "x": 60, "y": 0, "w": 60, "h": 5,
           "visibleWhenNoRow": "{AUX_MV_CPTE.TIPO} = ''"}]}}],
      "reportFooter": {"height": 5, "visibleWhenNoRow": "{AUX_MV_CPTE.TIPO} = 'ZZ'",
        "objects": [{"type": "text", "text": "sin lotes", "x": 0, "y": 0, "w": 60, "h": 5}]}})");
    itemsAux("FC  ", "A", kEquipo, 1, 2);
    itemsAux("FC  ", "B", kEquipo, 3, 2);
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, ENCABEZADO) VALUES ('FC  ', 'x', '', 'A', '.')"});
    QStringList t = rep.Arma("Alguna", {""}, "").textos();
    EXPECT_EQ(t, (QStringList{"A con cabecera", "B sin cabecera", "sin lotes"}));
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE) VALUES ('FC  ', 'x', 'ZZ', 'B')"});
    t = rep.Arma("Alguna", {""}, "").textos();
    EXPECT_EQ(t, (QStringList{"A con cabecera", "B sin cabecera"}));
}
