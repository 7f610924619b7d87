// The stock card's top band laid out from what it is handed, without a shop:
// the descriptions beside the warehouse and category codes have the room the
// widest one handed in needs, in the labels' font, as far as the window
// allows once the modes have theirs; the design's room until they are handed
// in.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "data/DB_Dll.h"
#include "stockcard/BandaFicha.h"
#include "stockcard/FrmTarsel.h"

namespace {

// The band's controls, as the form hands them to its own band.
ControlesBanda controlesDe(FrmTarsel& f)
{
    ControlesBanda b;
    b.vista = f.Frame1->parentWidget();
    b.barra = b.vista->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
    b.Frame1 = f.Frame1;
    b.txtfields = f.txtfields;
    b.Label1 = f.Label1;
    b.Label2 = f.Label2;
    b.LblFecha = f.LblFecha;
    b.Label4 = f.Label4;
    b.Label6 = f.Label6;
    b.lblDep = f.lblDep;
    b.lblRubro = f.lblRubro;
    b.Option1 = f.Option1;
    b.chkSimplificado = f.chkSimplificado;
    b.cmdCancelarCarga = f.cmdCancelarCarga;
    b.Line1Modos = f.Frame1->findChildren<QFrame*>(QStringLiteral("Line1")).value(0);
    b.Line1Articulo = f.Frame1->findChildren<QFrame*>(QStringLiteral("Line1")).value(1);
    b.Line2 = f.Frame1->findChild<QFrame*>(QStringLiteral("Line2"));
    b.Line3 = f.Frame1->findChild<QFrame*>(QStringLiteral("Line3"));
    b.CmdBuscar = f.CmdBuscar;
    b.CmdConsulta = f.CmdConsulta;
    b.cmdVerCpte = f.cmdVerCpte;
    b.CmdExpExcel = f.CmdExpExcel;
    b.CmdCancelar = f.CmdCancelar;
    b.lblArt = f.lblArt;
    b.lblDatos = f.lblDatos;
    b.lblMasDatos = f.lblMasDatos;
    b.lblMasdatos2 = f.lblMasdatos2;
    b.Picture1 = f.Picture1;
    return b;
}

// The right edge of the modes (one past their last pixel).
int finModos(const FrmTarsel& f)
{
    int fin = 0;
    for (const QRadioButton* o : f.Option1)
        fin = qMax(fin, o->x() + o->width());
    return fin;
}

} // namespace

TEST(BandaFichaTest, TheDescriptionsHandedInHaveTheRoomTheWidestNeeds)
{
    ASSERT_FALSE(gDB().gOpenFlag) << "the band reads no shop";
    FrmTarsel f;
    BandaFicha banda(controlesDe(f));
    constexpr int kAncho = 1600;
    constexpr int kDiseno = 80;   // the design's room beside the codes

    // Nothing handed in: the design's room.
    ASSERT_FALSE(banda.ConDescripciones());
    banda.Dispone(kAncho, kAncho, false);
    EXPECT_EQ(f.lblDep->width(), kDiseno);
    const int modosSinDescripciones = f.Option1[0]->x();

    // The widest of those handed in, whole; the modes move right, past it,
    // beside the fields still.
    const QString larga = QStringLiteral("DEPOSITO CENTRAL DE DISTRIBUCION");
    banda.PonDescripciones({QStringLiteral("SUCURSAL"), larga, QStringLiteral("CALZADO")});
    ASSERT_TRUE(banda.ConDescripciones());
    const BandaFicha::Medidas m = banda.Dispone(kAncho, kAncho, false);
    const int entera = f.lblDep->fontMetrics().horizontalAdvance(larga) + 8;
    ASSERT_GT(entera, kDiseno);
    EXPECT_EQ(f.lblDep->width(), entera);
    EXPECT_EQ(f.lblRubro->width(), entera);
    EXPECT_EQ(f.lblRubro->x(), f.lblDep->x());
    EXPECT_FALSE(m.disposicion.modosDebajo);
    EXPECT_GT(f.Option1[0]->x(), modosSinDescripciones);
    EXPECT_EQ(f.Option1[0]->x(), f.lblDep->x() + entera + 8);   // past their line

    // A band that holds the modes beside the fields, but not the whole
    // description: the description takes what the modes leave, the modes
    // end at the band's margin.
    const int menos = (entera - kDiseno) / 2;
    const int justo = finModos(f) + 8 - menos;
    const BandaFicha::Medidas estrecha = banda.Dispone(justo, justo, false);
    EXPECT_FALSE(estrecha.disposicion.modosDebajo);
    EXPECT_EQ(f.lblDep->width(), entera - menos);
    EXPECT_EQ(finModos(f), justo - 8);

    // Measured in the labels' font: a larger one, more room.
    QFont grande = f.lblDep->font();
    grande.setPointSize(grande.pointSize() * 2);
    for (QLabel* l : {f.lblDep, f.lblRubro})
        l->setFont(grande);
    banda.Dispone(kAncho, kAncho, false);
    EXPECT_EQ(f.lblDep->width(), QFontMetrics(grande).horizontalAdvance(larga) + 8);

    // None that needs more than the design's: the design's room.
    banda.PonDescripciones({QStringLiteral("A")});
    banda.Dispone(kAncho, kAncho, false);
    EXPECT_EQ(f.lblDep->width(), kDiseno);
}
