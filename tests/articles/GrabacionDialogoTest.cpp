// Grabar (F2) in the article dialog saves through the save paths.
#include "ArticulosFixture.h"

#include <QLabel>
#include <QLineEdit>

TEST_F(ArticulosTest, GrabacionDesdeElDialogoGuardaElArticuloNuevo)
{
    FrmArtAlta& d = frm();
    f(QStringLiteral("Codigo"))->setText(QStringLiteral("7790555"));
    f(QStringLiteral("Descripcion"))->setText(QStringLiteral("GALLETITAS DE AGUA"));
    f(QStringLiteral("Costo"))->setText(QStringLiteral("50"));
    f(QStringLiteral("Utl_P1"))->setText(QStringLiteral("40"));
    f(QStringLiteral("Precio"))->setText(QStringLiteral("70"));
    f(QStringLiteral("IdUnidad"))->setText(QStringLiteral("UN"));
    d.desc(QStringLiteral("IdUnidad"))->setText(QStringLiteral("UNIDAD"));
    f(QStringLiteral("IdRubro"))->setText(QStringLiteral("1"));
    d.desc(QStringLiteral("IdRubro"))->setText(QStringLiteral("ALMACEN"));
    d.Form_KeyDown(113);   // F2
    EXPECT_FALSE(d.mError);
    EXPECT_TRUE(d.pAceptar);
    EXPECT_EQ(d.LblProceso->text(), QStringLiteral("Se ha grabado correctamente el articulo ") + cod("4"));
    EXPECT_EQ(filas("SELECT Descripcion, CodigoBarra, precio1 FROM V_MA_ARTICULOS WHERE IdArticulo = '" + cod("4") + "'"),
              QStringList{"GALLETITAS DE AGUA|" + cod("7790555") + "|70"});
    EXPECT_EQ(filas("SELECT IDLISTA, PRECIO1, Costo FROM V_MA_PRECIOS WHERE IDARTICULO = '" + cod("4") + "'"),
              QStringList{QStringLiteral("   1|70|50")});
}
