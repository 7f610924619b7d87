// Formula assignments as the callers write them, and how fixed formulas
// and the per-print ones combine.
#include <gtest/gtest.h>

#include "platform/report/Formulas.h"
#include "support/TestSupport.h"

using report::LeeFormula;

// Checks how an assignment text such as "Name = 'value'" is split into name and value, and how a
// set of such assignments is then queried. The first test runs LeeFormula over a table of accepted
// and refused texts; the second feeds ValoresFormula a list, then single assignments, and reads
// the values back by name.
TEST(Formulas, ReadsTheTextsTheCallersBuild)
{
    struct Caso {
        QString texto;
        bool leida;
        QString nombre, valor;
    };
    // The first "=" divides name from value, so the one inside the Telefono value stays. Only the
    // outer quotes go: 'D'Amico SA' gives D'Amico SA, while an unclosed quote is kept. An empty
    // value is accepted, an empty name is not.
    const Caso casos[] = {
        {"NombreEmpresa = 'Ferretería Centro'", true, "NombreEmpresa", "Ferretería Centro"},
        {"Condicion IVA= 'IVA:Responsable Inscripto'", true, "Condicion IVA", "IVA:Responsable Inscripto"},
        {" Localidad= 'Cordoba'", true, "Localidad", "Cordoba"},
        {"CodigoPostal='ORIGINAL' ", true, "CodigoPostal", "ORIGINAL"},
        {"NombreEmpresa = 'D'Amico SA'", true, "NombreEmpresa", "D'Amico SA"},
        {"Prm_Concepto = 'pago 'a cuenta''", true, "Prm_Concepto", "pago 'a cuenta'"},
        {"TOTAL =  '1.234,50'", true, "TOTAL", "1.234,50"},
        {"PieDePagina = '       '", true, "PieDePagina", "       "},
        {"Encabezado = ''", true, "Encabezado", ""},
        {"Telefono= 'Telefono:4444-5555 = int. 2'", true, "Telefono", "Telefono:4444-5555 = int. 2"},
        {"ENQUEMONEDA = 1", true, "ENQUEMONEDA", "1"},
        {"Direccion = 'sin cierre", true, "Direccion", "'sin cierre"},
        {"", false, "", ""},
        {"   ", false, "", ""},
        {"sin igual 'x'", false, "", ""},
        {" = 'sin nombre'", false, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const auto f = LeeFormula(c.texto);
        ASSERT_EQ(f.has_value(), c.leida);
        if (f) {
            EXPECT_EQ(f->nombre, c.nombre);
            EXPECT_EQ(f->valor, c.valor);
        }
    }
}

TEST(Formulas, LaterAssignmentsWinWithoutRegardToCase)
{
    report::ValoresFormula v;
    // The list may hold empty entries, which must not disturb the others.
    v.asignaTodas({"NombreEmpresa = 'Fija'", "", "Empresa='Fija'"});
    v.asigna("EMPRESA = 'Por impresion'");
    v.asigna("nombreempresa='Otra'");
    EXPECT_EQ(v.valor("Empresa"), "Por impresion");
    // Written as NombreEmpresa, replaced as nombreempresa, read in capitals: all one name.
    EXPECT_EQ(v.valor("NOMBREEMPRESA"), "Otra");
    EXPECT_FALSE(v.contiene("Direccion"));
}
