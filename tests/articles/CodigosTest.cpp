// Codes of typed descriptions and the free article code.
#include "ArticulosFixture.h"

#include "articles/ElCodigo.h"

using articulos::ElCodigo;

TEST_F(ArticulosTest, GeneradorDeCodigosDeTablasLlanas)
{
    struct Caso { const char* nombre; QStringList codigos; const char* tabla; const char* esperado; };
    const QStringList llenos{"1999", "2999", "3999", "4999", "5999", "6999", "7999", "8999", "9999"};
    // Codes are four characters whose first one marks a group that counts to 999. A full group
    // passes on to the next: 1999 gives 2000, and once the digits are used up the letters begin at
    // A001. The blank group pads its number to three digits, so "   9" is followed by " 010".
    // These nine codes fill every digit group from 1 to 9.
    const Caso casos[] = {
        {"tabla vacia marcas", {}, "V_TA_TipoArticulo", "1000"},
        {"tabla vacia rubros", {}, "v_ta_rubros", "1000"},
        {"grupo de blancos", {"   9"}, "v_ta_tipoarticulo", " 010"},
        {"1999 pasa a 2000", {"1999"}, "V_TA_TipoArticulo", "2000"},
        {"digitos llenos da A001", llenos, "V_TA_TipoArticulo", "A001"},
        {"A012 da A013", llenos + QStringList{"A012"}, "V_TA_TipoArticulo", "A013"},
        {"A999 pasa a B", llenos + QStringList{"A999"}, "V_TA_TipoArticulo", "B001"},
        {"rubros en su forma guardada", {"   9"}, "V_TA_RUBROS", " 010"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The rows of SetUp() would take part in the numbering, so both tables are emptied before
        // each case.
        ejecuta({"DELETE FROM V_TA_TIPOARTICULO", "DELETE FROM V_TA_RUBROS"});
        const QString tabla = QString::fromLatin1(c.tabla);
        const bool marcas = tabla.contains("Tipo", Qt::CaseInsensitive);
        for (const QString& k : c.codigos)
            ejecuta({QStringLiteral("INSERT INTO %1 VALUES ('%2', 'X%2'%3)")
                         .arg(marcas ? "V_TA_TIPOARTICULO (idTipo, Descripcion)" : "V_TA_RUBROS (idRubro, Descripcion)",
                              k, marcas ? "" : "")});
        limpiaLog();
        // Declared inside the loop because ElCodigo() takes it by reference and may rewrite it.
        QString valor = QStringLiteral("NUEVA");
        EXPECT_EQ(ElCodigo(tabla, valor), QString::fromLatin1(c.esperado).rightJustified(marcas ? 0 : 4));
        // The table is named in the SQL as the caller spelled it.
        EXPECT_TRUE(log().last().startsWith(QStringLiteral("insert into ") + tabla)) << log().last().toStdString();
    }
}

TEST_F(ArticulosTest, ElCodigoLimpiaLaDescripcionYReusaLaExistente)
{
    limpiaLog();
    // Quotes and the comma are removed before any SQL is built, and the cleaned text is handed
    // back through the argument, so the caller sees the description that was stored.
    QString valor = QStringLiteral("D'ALESSIO, \"PREMIUM\"");
    const QString codigo = ElCodigo(QStringLiteral("V_TA_TipoArticulo"), valor);
    EXPECT_EQ(valor, QStringLiteral("DALESSIO PREMIUM"));
    // Comparing the whole log fixes both the number and the order of the statements: look for the
    // description, take the greatest code of the blank group, insert. The greatest seeded type is
    // "   2", so the new one is " 003".
    EXPECT_EQ(log(), QStringList({
        "SELECT * FROM V_TA_TipoArticulo with(nolock)   WHERE descripcion ='DALESSIO PREMIUM'",
        "SELECT MAX(IdTipo) AS Maximo From V_TA_TipoArticulo WHERE (SUBSTRING(IdTipo, 1, 1) = ' ') ",
        "insert into V_TA_TipoArticulo(idtipo,descripcion) values(' 003','DALESSIO PREMIUM')",
    })) << log().join('\n').toStdString();
    EXPECT_EQ(codigo, QStringLiteral(" 003"));
    // Found again: its code as stored, nothing written.
    limpiaLog();
    QString otra = QStringLiteral("NATURA");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_tipoarticulo"), otra), QStringLiteral("   2"));
    EXPECT_EQ(log().size(), 1);
    // Units in their stored form.
    QString unidad = QStringLiteral("CAJA");
    // The seeded units have letter codes (UN, LT, KG), which do not affect the numbering: it
    // starts at 1000 as in an empty table.
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_Unidad"), unidad), QStringLiteral("1000"));
    EXPECT_EQ(filas("SELECT idunidad FROM V_TA_UNIDAD WHERE Descripcion = 'CAJA'"), QStringList({"1000"}));
}

TEST_F(ArticulosTest, FamiliasPorNiveles)
{
    // Character 255 separates the levels of a family. The missing parent ROPA is created first as
    // 01, then HOMBRE below it with two more digits, 0101. The argument comes back holding just
    // the last level.
    QString valor = QStringLiteral("ROPA") + QChar(255) + QStringLiteral("HOMBRE");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), valor), QStringLiteral("0101"));
    EXPECT_EQ(valor, QStringLiteral("HOMBRE"));
    EXPECT_EQ(filas("SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS ORDER BY IdFamilia"),
              QStringList({"01|ROPA", "0101|HOMBRE"}));
    // MUJER is inserted behind the generator's back to show that the next number comes from the
    // table: after 0102 follows 0103. Its prefix 01 also shows that the existing ROPA was reused.
    ejecuta({"INSERT INTO V_TA_FAMILIAS VALUES ('0102', 'MUJER')"});
    QString nino = QStringLiteral("ROPA") + QChar(255) + QStringLiteral("NINO");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), nino), QStringLiteral("0103"));
    limpiaLog();
    // When both levels are blank the result is an empty code, and no statement reaches the
    // database.
    QString blancos = QStringLiteral("  ") + QChar(255) + QStringLiteral(" ");
    EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_familias"), blancos), QString());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ArticulosTest, TallesYColoresEnLaConfiguracion)
{
    limpiaLog();
    QString talle = QStringLiteral(" XL ");
    // Sizes have no table of their own: the trimmed text goes into Valor and into the key after
    // TALLE_ART_, and the number into Descripcion. XL gets 1, L gets 2, and asking for XL again
    // returns 1.
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), talle), cod("1"));
    EXPECT_EQ(log(), QStringList({
        "SELECT * FROM TA_CONFIGURACION WHERE VALOR = 'XL' AND CLAVE LIKE 'TALLE_ART_%'",
        "SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE 'Talle_ART_%' ",
        "insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) values('DATOS','TALLE_ART_XL','XL','" + cod("1")
            + "')",
    })) << log().join('\n').toStdString();
    QString l = QStringLiteral("L");
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), l), cod("2"));
    QString xl = QStringLiteral("XL");
    EXPECT_EQ(ElCodigo(QStringLiteral("Talle"), xl), cod("1"));
    QString rojo = QStringLiteral(" ROJO");
    // Colours are numbered apart from sizes, so the first one gets 1 although size 2 exists.
    // Blanks on either side are ignored, which is why the second ROJO adds no row.
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), rojo), cod("1"));
    QString rojoOtraVez = QStringLiteral("ROJO ");
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), rojoOtraVez), cod("1"));
    EXPECT_EQ(filas("SELECT CLAVE, VALOR FROM TA_CONFIGURACION WHERE CLAVE LIKE 'COLOR_ART_%'"),
              QStringList({"COLOR_ART_ROJO|ROJO"}));
    limpiaLog();
    QString vacio = QStringLiteral("   ");
    EXPECT_EQ(ElCodigo(QStringLiteral("Color"), vacio), QString());
    QString otro = QStringLiteral("ROJO");
    // A table name the function does not handle yields an empty code without touching the
    // database, even for a text that exists as a colour.
    EXPECT_EQ(ElCodigo(QStringLiteral("Marcas"), otro), QString());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ArticulosTest, SexoYLado)
{
    struct Caso { const char* texto; const char* codigo; };
    // Case does not matter, and an empty text counts as F rather than as unknown. Blanks are not
    // trimmed here, unlike for sizes: " M" falls to U.
    for (const Caso& c : {Caso{"masculino", "M"}, Caso{"MEN", "M"}, Caso{"", "F"}, Caso{"Female", "F"},
                          Caso{"derecha", "D"}, Caso{"IZQUIERDO", "I"}, Caso{" M", "U"}, Caso{"otro", "U"}}) {
        QString v = QString::fromLatin1(c.texto);
        EXPECT_EQ(ElCodigo(QStringLiteral("Sexo"), v), QString::fromLatin1(c.codigo)) << c.texto;
    }
}

TEST_F(ArticulosTest, CodigoLibreDeArticulo)
{
    auto conCodigos = [&](const QStringList& codigos) {
        ejecuta({"DELETE FROM V_MA_ARTICULOS"});
        for (const QString& c : codigos)
            ejecuta({"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('" + cod(c) + "', 'A" + c + "')"});
    };
    QString caja;
    auto pon = [&](const QString& c) { caja = c; };
    // The result comes back twice, in the argument and through the callback. The incoming 9 is
    // free but is not kept, because the gap after 3 gives 4.
    conCodigos({"1", "2", "3", "5"});
    QString c = QStringLiteral("9");
    articulos::BuscaCodigoLibre(c, pon);
    EXPECT_EQ(c, QStringLiteral("4"));
    EXPECT_EQ(caja, QStringLiteral("4"));
    // Gaps are looked for after codes above 1, so the free 2 is passed over: 5 is followed by 6,
    // and the first free code after that is 7.
    conCodigos({"1", "5", "6"});
    articulos::BuscaCodigoLibre(c, pon);
    EXPECT_EQ(c, QStringLiteral("7"));
    // No code above 1: the candidate stays, or becomes the greatest code plus 1 when an article has it.
    conCodigos({"1"});
    c = QStringLiteral("1");
    articulos::BuscaCodigoLibre(c, pon);
    EXPECT_EQ(c, QStringLiteral("2"));
}

TEST_F(ArticulosTest, UnaAltaRechazadaMuestraElErrorDeLaBase)
{
    // A refused insert shows the database's error; the computed code is returned.
    ejecuta({"CREATE TRIGGER rechaza BEFORE INSERT ON V_TA_UNIDAD BEGIN SELECT RAISE(ABORT, 'unidad rechazada'); END"});
    QString valor = QStringLiteral("CAJA");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("unidad rechazada", prompt::vbOK, prompt::vbOKOnly);
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_unidad"), valor), QStringLiteral("1000"));
    }
    // A code that another workstation takes each time is computed again, a few times, then given up.
    ejecuta({"DROP TRIGGER rechaza",
             "CREATE TRIGGER ocupa BEFORE INSERT ON V_TA_RUBROS WHEN NEW.Descripcion = 'NUEVO' BEGIN "
             "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES (NEW.idRubro, 'OTRO PUESTO'); END"});
    limpiaLog();
    QString rubro = QStringLiteral("NUEVO");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Infracción de la restricción PRIMARY KEY 'PK_V_TA_RUBROS'. No se puede insertar "
                                       "una clave duplicada en el objeto 'V_TA_RUBROS': ya hay una fila con el mismo valor "
                                       "en la columna 'idRubro'."),
                        prompt::vbOK, prompt::vbOKOnly);
        // Unlike the refused unit above, a code that stays taken is not returned: the result is
        // empty, and the message box appears once, not at each attempt.
        EXPECT_EQ(ElCodigo(QStringLiteral("v_ta_rubros"), rubro), QString());
    }
    // Failed inserts are logged too, so the three entries count the attempts.
    EXPECT_EQ(sentencias("insert into v_ta_rubros").size(), 3);
}
