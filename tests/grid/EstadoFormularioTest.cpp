// What a form remembers in TA_CONFIG_FORM: the exact statements of a save,
// the values a restore puts back (a restart of the form, not of the
// process), the window kept on the screen, and large saves in batches.
#include "GridFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "grid/UltimosValores.h"
#include "support/db/BaseEmbebida.h"
#include "startup/config/ModGlobal.h"

namespace {

// A form with one control of each kind the store saves.
struct Formulario {
    // Owns every control below through Qt parenting, so the raw pointers are valid only while this
    // widget lives.
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QLineEdit* nombre = new QLineEdit(w.get());
    QLineEdit* codigo = new QLineEdit(w.get());
    QCheckBox* chk = new QCheckBox(QStringLiteral("Buscar imagen"), w.get());
    QRadioButton* opt = new QRadioButton(QStringLiteral("Por descripción"), w.get());
    QComboBox* cbo = new QComboBox(w.get());
    QListWidget* lst = new QListWidget(w.get());

    // Each instance gets the same object names and DataField values, which is what lets a second
    // form pick up the rows a first one saved.
    Formulario()
    {
        w->setObjectName(QStringLiteral("FrmArtAlta"));
        nombre->setObjectName(QStringLiteral("TxtNombre"));
        nombre->setProperty("DataField", QStringLiteral("Descripcion"));
        codigo->setObjectName(QStringLiteral("Txtfields"));
        // This is the control the save leaves out: the first test types 123 here, then expects no
        // row for it and an empty text after the restore.
        codigo->setProperty("Index", 0);
        codigo->setProperty("DataField", QStringLiteral("Codigo"));
        chk->setObjectName(QStringLiteral("ChkBuscarImagen"));
        chk->setProperty("DataField", QStringLiteral("Imagen"));
        // No DataField on purpose: the saved row then carries the control's own name in that
        // column.
        opt->setObjectName(QStringLiteral("OptDescripcion"));
        cbo->setObjectName(QStringLiteral("CboLista"));
        cbo->setProperty("DataField", QStringLiteral("Lista"));
        cbo->addItems({QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")});
        lst->setObjectName(QStringLiteral("LstRubros"));
        auto* l = new QVBoxLayout(w.get());
        for (QWidget* c : std::initializer_list<QWidget*>{nombre, codigo, chk, opt, cbo, lst})
            l->addWidget(c);
        // Positions and sizes are stored at 15 units a pixel, so these give Left 4500, Top 3000,
        // Width 6000 and Height 5700 in the saved rows.
        w->move(300, 200);
        w->resize(400, 380);
    }
};

} // namespace

// Runs each test on a freshly created one-group database with ANA as the logged user, and reads
// the saved rows back from the database file.
class EstadoFormularioTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        creaGrupo(1);
        abre(QStringLiteral("(sqlite)\\grupo"), QStringLiteral("GRUPO"));
        gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
        // Has to come last: the tests check the first statement and the number of statements in
        // the log, so those of opening the database must not be in it.
        gDB().gCnn.clearStatementLog();
    }
    // Gives one "|"-joined line per row, in insertion order. The key columns are trimmed because
    // the save pads them with spaces; VALOR is not, so its own spaces stay visible. A NULL in any
    // column would turn the whole line into NULL.
    QStringList filas()
    {
        return testsupport::filasDe(dir_.file(QStringLiteral("grupo/GRUPO.db")),
                                    QStringLiteral("SELECT trim(FORMULARIO)||'|'||trim(USUARIO)||'|'||trim(NOMBRE)||'|'||"
                                                   "trim(PROPIEDAD)||'|'||trim(DATAFIELD)||'|'||VALOR FROM TA_CONFIG_FORM "
                                                   "ORDER BY ID"));
    }
};

TEST_F(EstadoFormularioTest, SaveWritesOneRowPerValueAndRestoreBringsThemBack)
{
    {
        // The block destroys the first form before the second is built, so the values can only
        // come back through the table.
        Formulario f;
        f.nombre->setText(QStringLiteral("  Tornillo O'Brien 8 mm  "));
        f.codigo->setText(QStringLiteral("123"));
        f.chk->setChecked(true);
        f.opt->setChecked(true);
        f.cbo->setCurrentIndex(2);
        GuardaUltimosValoresDB(f.w.get());
    }
    const QStringList sql = log();
    // One DELETE clears the form's old rows for this user, and a single INSERT carries all the new
    // ones.
    ASSERT_EQ(sql.size(), 2);
    EXPECT_EQ(sql[0], QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO= 'ANA'"));
    // The key columns are padded to a fixed width: 100 for the form and 50 for the others, as in
    // TextBox (7) plus 43 spaces or Descripcion (11) plus 39. The value keeps its outer spaces and
    // has its quote doubled.
    const QString fila = QStringLiteral("('%1','%2','TextBox%3','TxtNombre%4','Text%5','Descripcion%6',"
                                        "'  Tornillo O''Brien 8 mm  ')")
                             .arg(QStringLiteral("FrmArtAlta").leftJustified(100), QStringLiteral("ANA").leftJustified(50),
                                  QString(43, QLatin1Char(' ')), QString(41, QLatin1Char(' ')),
                                  QString(46, QLatin1Char(' ')), QString(39, QLatin1Char(' ')));
    // The trailing comma shows that more rows follow in the same statement.
    EXPECT_TRUE(sql[1].startsWith(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,"
                                                 "DATAFIELD,VALOR) VALUES ") + fila + QLatin1Char(',')))
        << sql[1].left(400).toStdString();
    // A check box is saved as 1 but an option button as Verdadero, and the window's four rows come
    // after the controls with an empty DATAFIELD.
    EXPECT_EQ(filas(), (QStringList{
                           "FrmArtAlta|ANA|TxtNombre|Text|Descripcion|  Tornillo O'Brien 8 mm  ",
                           "FrmArtAlta|ANA|ChkBuscarImagen|Value|Imagen|1",
                           "FrmArtAlta|ANA|OptDescripcion|Value|OptDescripcion|Verdadero",
                           "FrmArtAlta|ANA|CboLista|ListIndex|Lista|2",
                           "FrmArtAlta|ANA|FrmArtAlta|Top||3000",
                           "FrmArtAlta|ANA|FrmArtAlta|Left||4500",
                           "FrmArtAlta|ANA|FrmArtAlta|Width||6000",
                           "FrmArtAlta|ANA|FrmArtAlta|Height||5700",
                       }));

    // The form again, as the program opens it the next time.
    Formulario f;
    // The constructor already places the form at 300, 200, so without this move the position check
    // below would pass even if nothing were restored.
    f.w->move(0, 0);
    RecuperaUltimosValoresDB(f.w.get());
    // The outer spaces were stored, but the restore trims them.
    EXPECT_EQ(f.nombre->text(), QStringLiteral("Tornillo O'Brien 8 mm"));
    EXPECT_TRUE(f.codigo->text().isEmpty());
    EXPECT_TRUE(f.chk->isChecked());
    EXPECT_TRUE(f.opt->isChecked());
    EXPECT_EQ(f.cbo->currentIndex(), 2);
    EXPECT_EQ(f.w->pos(), QPoint(300, 200));
    EXPECT_EQ(f.w->size(), QSize(400, 380));
    // The restore looks the rows up by the padded names and reads them in the order they were
    // saved.
    EXPECT_EQ(log().last(), QStringLiteral("SELECT TIPOOBJETO, NOMBRE, DATAFIELD, PROPIEDAD, VALOR FROM TA_CONFIG_FORM "
                                           "with(nolock) WHERE FORMULARIO = '")
                                + QStringLiteral("FrmArtAlta").leftJustified(100) + QStringLiteral("' AND USUARIO = '")
                                + QStringLiteral("ANA").leftJustified(50) + QStringLiteral("' ORDER BY ID"));
}

TEST_F(EstadoFormularioTest, OneControlSharedSuffixAndTheWindowKeptOnScreen)
{
    Formulario f;
    f.chk->setChecked(true);
    f.cbo->setCurrentIndex(0);
    // Naming a control limits both the DELETE and the INSERT to it: the combo box and the window
    // leave no rows.
    GuardaUltimosValoresDB(f.w.get(), QString(), QStringLiteral("ChkBuscarImagen"));
    EXPECT_EQ(log().first(), QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO= 'ANA' and "
                                            "Nombre = 'ChkBuscarImagen'"));
    EXPECT_EQ(filas(), QStringList{"FrmArtAlta|ANA|ChkBuscarImagen|Value|Imagen|1"});

    // A suffix with "@" is every user's.
    GuardaUltimosValoresDB(f.w.get(), QStringLiteral("@Todos"), QStringLiteral("CboLista"));
    // The suffix is joined to the form's name and the user column stays empty, which is how JUAN
    // can read below what ANA saved.
    EXPECT_EQ(filas().last(), QStringLiteral("FrmArtAlta@Todos||CboLista|ListIndex|Lista|0"));
    gGlobal().gUsuarioLogeado = QStringLiteral("JUAN");
    Formulario otro;
    // Index 1 differs from the saved 0, so a restore that applied the 0 would show.
    otro.cbo->setCurrentIndex(1);
    RecuperaUltimosValoresDB(otro.w.get(), QStringLiteral("@Todos"));
    EXPECT_EQ(otro.cbo->currentIndex(), 1) << "a saved index 0 is not applied";

    // A window saved off the screen and too small comes back inside and at
    // the least size.
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    // Written straight to the file, with names that are not padded; the restore still finds them.
    // Left is given twice, first -200 and later 900, and the test expects x to end at 0.
    testsupport::ejecutaEn(dir_.file(QStringLiteral("grupo/GRUPO.db")),
                           QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,PROPIEDAD,"
                                           "DATAFIELD,VALOR) VALUES ('FrmArtAlta','ANA','FrmArtAlta','FrmArtAlta','Left','',"
                                           "'-200'), ('FrmArtAlta','ANA','FrmArtAlta','FrmArtAlta','Width','','2000'), "
                                           "('FrmArtAlta','ANA','FrmArtAlta','FrmArtAlta','Left','','900')"));
    Formulario g;
    RecuperaUltimosValoresDB(g.w.get());
    EXPECT_EQ(g.w->x(), 0);
    // The least width is 3500 units, 233 pixels in whole numbers; the saved 2000 would have given
    // only 133.
    EXPECT_EQ(g.w->width(), 3500 / 15);
    // ANA's check box row from the first save is still there, since the later save under the
    // suffix deleted only rows of its own form name.
    EXPECT_TRUE(g.chk->isChecked());
}

TEST_F(EstadoFormularioTest, LargeSavesGoInBatchesOfFiveHundredRows)
{
    Formulario f;
    for (int i = 0; i < 600; ++i)
        f.lst->addItem(QStringLiteral("Rubro %1").arg(i));
    // Lists only when asked; no window rows with a suffix: 600 items give 1,200 rows.
    GuardaUltimosValoresDB(f.w.get(), QStringLiteral("x"), QStringLiteral("LstRubros"), true);
    // Rows in each INSERT, counted by the separators between them plus one: 499 separators make
    // 500 rows.
    QList<int> porInsert;
    for (const QString& s : log())
        if (s.startsWith(QStringLiteral("INSERT")))
            porInsert << int(s.count(QStringLiteral("),('"))) + 1;
    // The 1,200 rows split into two full batches and a remainder of 200.
    EXPECT_EQ(porInsert, (QList<int>{500, 500, 200}));
    // The later batches add to the first instead of replacing it.
    EXPECT_EQ(filas().size(), 1200);
}
