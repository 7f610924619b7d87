// Lib_FrmCons3Tree: the lookup dialog that shows a code table as a tree.
//
// Two trees: product families (a statement over V_TA_FAMILIAS: each family
// hangs from its "relative", the greatest shorter family code before it), and
// any other code table whose codes nest by prefix (1, 11, 111). The root is
// "Consulta..."; every other node is "code - description" with the key "A" +
// code. With CheckBoxes the user ticks nodes (a tick reaches six levels down)
// and "&Aceptar" returns the ticked codes in Valores; otherwise the chosen
// node's code, looked up in its table by CampoDevuelto (IDFAMILIA,
// IDPOSICION or CODIGO), comes back in ValorDevuelto. F5 in the search box
// narrows the statement on "Descripcion"; typing selects the first node whose
// code or description begins with the text.
//
// Failures go to ReportaError under the form's routine names ("FORM_LOAD",
// "ArmarTreeVAutomatico", "HScroll1_Change").
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
struct PedidoArbol;

class Lib_FrmCons3Tree : public QDialog {
    Q_OBJECT
public:
    explicit Lib_FrmCons3Tree(QWidget* parent = nullptr);
    ~Lib_FrmCons3Tree() override;

    // ---- public variables (those the dialog uses) ---------------------------
    QString sql;
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos = QStringList();
    bool CheckBoxes = false;
    QVariant ValorDevuelto;
    std::optional<QVariantList> Valores;

    // ---- controls (objectName = the suite's name) -----------------------------
    QTreeView* TreeV = nullptr;
    QComboBox* CmbSearch = nullptr;
    QLabel* lblFieldName = nullptr;
    QFrame* Frame1 = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* cmdCancelar = nullptr;
    QPushButton* CmdNueva = nullptr;

    // ---- building ---------------------------------------------------------------
    // New empty Valores, the tree rebuilt from sql (the family tree when sql
    // names v_ta_familias).
    void Form_Load();
    void ArmarTreeVFamilias();
    // Shows modally (building first); returns when the dialog hides.
    int exec() override;

    // ---- event handlers -----------------------------------------------------------
    void CmdAceptar_Click();
    void cmdCancelar_Click();
    void CmdNueva_Click();
    void CmbSearch_Change();
    void CmbSearch_KeyDown(int KeyCode);
    // A node ticked or unticked: its descendants down to six levels take its state.
    void TreeV_NodeCheck(QStandardItem* nodo);

    // ---- the tree as the tests read it ---------------------------------------
    // Node of a key ("A" + code), nullptr when absent.
    QStandardItem* Nodo(const QString& clave) const;
    QStandardItem* Raiz() const;
    // Key of a node ("A" for the root).
    static QString Clave(const QStandardItem* nodo);
    // Every node, root first, in tree order.
    QList<QStandardItem*> Nodos() const;
    QStandardItem* NodoSeleccionado() const;
    void SeleccionaNodo(QStandardItem* nodo);
    int CantidadNodos() const { return claves_.size() + 1; }
    // Text of the box's search column ("Descripcion" after F5).
    const QString& ColumnaBusqueda() const { return columnaBusqueda_; }

    // How the lookup object shows the dialog: by default exec(). Tests install
    // a function that works the real dialog and then accepts or cancels it.
    using Mostrar = std::function<void(Lib_FrmCons3Tree& dlg)>;
    static void setMostrar(Mostrar mostrar);

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limpia();
    QStandardItem* agregaRaiz();
    void agregaNodo(QStandardItem* padre, const QString& codigo, const QVariant& descripcion);
    void ArmarTreeVAutomatico();
    void armaArbol(int columnas, const std::function<QStandardItem*(const QVariantList&)>& padreDe);
    bool leeFilas(QList<QVariantList>& filas, int columnas);
    void armaSegunSql();

    QStandardItemModel* modelo_ = nullptr;
    QHash<QString, QStandardItem*> claves_;        // key in upper case -> first node with it
    QString SqlSinOrden_;
    QString OrdenSql_;
    QString columnaBusqueda_;
    bool propagando_ = false;
};

// Shows the tree dialog for a tree lookup of the lookup object.
void MuestraArbol(PedidoArbol& pedido);
