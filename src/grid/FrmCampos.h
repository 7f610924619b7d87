// FrmCampos: the paged grid's column chooser. A list of the query's columns
// with check boxes, arrows that move the selected column up or down, "Todos"
// (every column) and "Aplicar" (the ticked ones); the close image leaves
// without a choice (Cancelar).
//
// In: gCampos ("[A]|[B]|...|[Key]|"), gCamposSel and gOrdinalSel (the earlier
// choice), gCamposCheck. Out: gCamposSel ("[A], [C], [Key]"), gOrdinalSel
// ("1|3|"), gCamposOrden (every column in list order, key last), Cancelar.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

class FrmCampos : public QDialog {
    Q_OBJECT
public:
    explicit FrmCampos(QWidget* parent = nullptr);

    QString gCampos;
    QString gCamposSel;
    QString gOrdinalSel;
    QString gCamposCheck;
    QString gCamposOrden;
    bool Cancelar = false;

    QLabel* Label1 = nullptr;
    QToolButton* ImgCancelar = nullptr;
    QFrame* Shape1 = nullptr;
    QListWidget* LstLista = nullptr;
    QToolButton* ImgSube = nullptr;
    QToolButton* ImgBaja = nullptr;
    QPushButton* CmdAll = nullptr;
    QPushButton* CmdAplica = nullptr;

    // Builds the list from the in-variables (the form's Load).
    void Form_Load();
    void CmdAplica_Click();
    void CmdAll_Click();
    void ImgCancelar_Click();
    void ImgSube_Click();
    void ImgBaja_Click();
    // The key column taken from the list.
    const QString& CampoClave() const { return mCampoClave; }
    // Texts and ticks of the list, for tests.
    QStringList Entradas() const;
    QList<bool> Marcas() const;

    // Shows modally (after Form_Load); by default exec(). Tests install a
    // function that works the real form and then applies or closes it.
    using Mostrar = std::function<void(FrmCampos&)>;
    static void setMostrar(Mostrar mostrar);
    void muestra();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void agrega(const QString& texto, bool marcada, int fila = -1);
    void mueve(int desde, int hasta);
    QString mCampoClave;
};
