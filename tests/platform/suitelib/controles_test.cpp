/*
 * Drives ClsControles with real Qt widgets: finding a field by its DataField, moving the focus on
 * Enter, filtering keys, and filling, selecting and emptying controls. The tests that need a form
 * build their own Formulario, whose DataField and Index dynamic properties tie a widget to a
 * column and to its place in a control array. The key methods change the caller's key code, and 0
 * means the key was used up or cancelled, so the tests pass a variable and read it back.
 */
#include "SuitelibFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

namespace {

// A form with the control array txtfields(0..3), a label, a disabled box, a
// check box and a button, in this tab order.
struct Formulario {
    // Parent of the widgets below and so their owner: the raw pointers are good only while this
    // Formulario lives.
    QWidget form;
    QList<QWidget*> txtfields;
    QLabel* etiqueta;
    QLineEdit* inhabilitado;
    QCheckBox* chk;
    QComboBox* combo;
    QPushButton* boton;

    // Qt's default tab order is the order of creation under the form, so moving a constructor call
    // here changes what the focus tests expect. The label and the disabled box must stay between
    // the last text field and the check box.
    Formulario()
    {
        form.setObjectName(QStringLiteral("FrmPrueba"));
        auto* capa = new QHBoxLayout(&form);
        const char* campos[] = {"IdArticulo", "IdDeposito", "Fecha", "Lote"};
        for (int i = 0; i < 4; ++i) {
            auto* e = new QLineEdit(&form);
            e->setObjectName(QStringLiteral("txtfields"));
            // The four boxes share one object name, so Index is what tells the elements of the
            // array apart.
            e->setProperty("Index", i);
            e->setProperty("DataField", QString::fromLatin1(campos[i]));
            capa->addWidget(e);
            txtfields << e;
        }
        etiqueta = new QLabel(QStringLiteral("Rubro:"), &form);
        inhabilitado = new QLineEdit(&form);
        inhabilitado->setEnabled(false);
        chk = new QCheckBox(&form);
        chk->setProperty("DataField", QStringLiteral("Pesable"));
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("UN"), QStringLiteral("KG")});
        combo->setProperty("DataField", QStringLiteral("IdUnidad"));
        boton = new QPushButton(QStringLiteral("F9 &Ejecutar"), &form);
        for (QWidget* w : {static_cast<QWidget*>(etiqueta), static_cast<QWidget*>(inhabilitado),
                           static_cast<QWidget*>(chk), static_cast<QWidget*>(combo), static_cast<QWidget*>(boton)})
            capa->addWidget(w);
        // QApplication::focusWidget() only reports a widget of the active window, so without these
        // two calls the focus checks would have nothing to look at.
        form.show();
        QApplication::setActiveWindow(&form);
    }
};

} // namespace

TEST_F(SuitelibTest, IndiceCampoBuscaElDataFieldSinMirarMayusculas)
{
    Formulario f;
    const ClsControles c;
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("idarticulo"), f.txtfields), 0);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("FECHA"), f.txtfields), 2);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("Lote"), f.txtfields), 3);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("idRubro"), f.txtfields), -1);
    // The element's Index, not its place in the list.
    QList<QWidget*> alReves(f.txtfields.rbegin(), f.txtfields.rend());
    // Reversed, IdDeposito sits at position 2 but still carries Index 1, so the answer tells the
    // two apart.
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("IdDeposito"), alReves), 1);
    // Without an Index: its place.
    QList<QWidget*> otros{f.chk, f.combo};
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("IDUNIDAD"), otros), 1);
}

TEST_F(SuitelibTest, EnterPasaAlSiguienteControlHabilitado)
{
    Formulario f;
    const ClsControles c;
    struct Tecla {
        int codigo;
        bool enter;
    };
    // Both the character code 13 and Qt's own codes for the main and keypad Enter keys count as
    // Enter; Tab does not, in either form.
    for (const Tecla t : {Tecla{13, true}, Tecla{Qt::Key_Return, true}, Tecla{Qt::Key_Enter, true}, Tecla{9, false},
                          Tecla{Qt::Key_Tab, false}, Tecla{0, false}, Tecla{65, false}})
        EXPECT_EQ(c.EsEnter(t.codigo), t.enter) << t.codigo;

    f.txtfields[0]->setFocus();
    int tecla = 13;
    c.SiguienteControl(tecla);
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[1]);
    // The key is zeroed once it has moved the focus.
    EXPECT_EQ(tecla, 0);

    // The label and the disabled box are passed over.
    f.txtfields[3]->setFocus();
    // The call before left 0 here, which is not Enter, so the key has to be set again.
    tecla = 13;
    c.SiguienteControl(tecla);
    EXPECT_EQ(QApplication::focusWidget(), f.chk);

    // Any other key leaves the focus where it is.
    tecla = 65;
    c.SiguienteControl(tecla);
    EXPECT_EQ(QApplication::focusWidget(), f.chk);
    EXPECT_EQ(tecla, 65);

    // From a given control.
    tecla = 13;
    // The focus is still on the check box, whose next control is the combo; landing on the button
    // shows that the given control is the starting point.
    c.SiguienteControl(tecla, f.combo);
    EXPECT_EQ(QApplication::focusWidget(), f.boton);
}

TEST_F(SuitelibTest, FiltraTeclaCancelaLoQueLaBaseNoGuarda)
{
    QLineEdit caja;
    const ClsControles c;
    struct Caso {
        int tecla, esperado;
    };
    // A character that Windows-1252 can hold comes back unchanged and so do the control codes 8, 9
    // and 13; any other case here becomes 0.
    const Caso casos[] = {
        {'a', 'a'}, {'7', '7'}, {',', ','}, {'\'', '\''}, {'?', '?'},
        {0xF1, 0xF1},        // ñ
        {0x20AC, 0x20AC},    // € is in Windows-1252
        {8, 8}, {13, 13}, {9, 9},
        {0x4E2D, 0},         // 中
        {0x0394, 0},         // Δ
    };
    for (const Caso& k : casos) {
        int tecla = k.tecla;
        c.FiltraTecla(&caja, tecla);
        EXPECT_EQ(tecla, k.esperado) << k.tecla;
    }
}

TEST_F(SuitelibTest, CargarLimpiarYSeleccionar)
{
    Formulario f;
    const ClsControles c;
    QList<QWidget*> todos = f.txtfields;
    todos << f.chk << f.combo;
    // Set beforehand because the row has no LOTE column: a load that blanked unmatched controls
    // would erase this text.
    qobject_cast<QLineEdit*>(f.txtfields[3])->setText(QStringLiteral("sin columna"));

    const QMap<QString, QVariant> fila{
        {QStringLiteral("IDARTICULO"), QStringLiteral("   1")},
        {QStringLiteral("IDDEPOSITO"), QVariant()},
        {QStringLiteral("FECHA"), QVariant(12.5)},
        {QStringLiteral("PESABLE"), QVariant(1)},
        {QStringLiteral("IDUNIDAD"), QStringLiteral("kg")},
    };
    // The reader gives two kinds of nothing: nullopt means there is no such column and the control
    // keeps its content, while a null QVariant is a Null value and empties it. The name is
    // upper-cased because QMap compares its keys exactly.
    c.CargaControles(todos, [&](const QString& columna) -> std::optional<QVariant> {
        const auto it = fila.find(columna.toUpper());
        if (it == fila.end())
            return std::nullopt;
        return *it;
    });
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[0]), QStringLiteral("   1"));
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[1]), QString());            // Null
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[2]), QStringLiteral("12,5"));
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[3]), QStringLiteral("sin columna"));   // no such column: left alone
    EXPECT_TRUE(f.chk->isChecked());
    // The value "kg" picks the existing item whatever its case, and the text shown is the item's
    // own.
    EXPECT_EQ(f.combo->currentText(), QStringLiteral("KG"));

    // From a recordset-like object.
    struct Campo {
        QVariant v;
        QVariant Value() const { return v; }
    };
    // The least a recordset must offer for this overload: fields().contains(name), and a call with
    // the name whose result has Value(). It only knows Lote, so the other controls must keep what
    // the first load gave them.
    struct Registros {
        struct Campos {
            QStringList nombres;
            bool contains(const QString& n) const { return nombres.contains(n, Qt::CaseInsensitive); }
        } campos{{QStringLiteral("Lote")}};
        Campos& fields() { return campos; }
        Campo operator()(const QString&) const { return Campo{QStringLiteral("L-77")}; }
    } rs;
    c.CargaControles(todos, rs);
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[3]), QStringLiteral("L-77"));
    EXPECT_EQ(ClsControles::textoDe(f.txtfields[0]), QStringLiteral("   1"));

    // Selection before the focus.
    c.SeleccionaTexto(f.txtfields[3]);
    EXPECT_EQ(qobject_cast<QLineEdit*>(f.txtfields[3])->selectedText(), QStringLiteral("L-77"));

    // Emptying the form.
    auto* notas = new QPlainTextEdit(QStringLiteral("notas"), &f.form);
    auto* cantidad = new QSpinBox(&f.form);
    cantidad->setValue(5);
    auto* editable = new QComboBox(&f.form);
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("x"));
    c.LimpiaControles(&f.form);
    for (QWidget* w : f.txtfields)
        EXPECT_EQ(ClsControles::textoDe(w), QString());
    EXPECT_FALSE(f.chk->isChecked());
    // A fixed list is emptied by selecting no item, whereas the editable combo below loses its
    // typed text.
    EXPECT_EQ(f.combo->currentIndex(), -1);
    EXPECT_EQ(notas->toPlainText(), QString());
    // A spin box always holds some number, so being empty can only be seen in its text.
    EXPECT_EQ(cantidad->text(), QString());
    EXPECT_EQ(editable->currentText(), QString());
    EXPECT_EQ(f.etiqueta->text(), QStringLiteral("Rubro:"));   // not a data-entry control
}
