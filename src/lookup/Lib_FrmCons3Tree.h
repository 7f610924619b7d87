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
#include <memory>
#include <optional>
#include <vector>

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
    int CantidadNodos() const { return int(nodos_.size()) + 1; }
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
    // A node under padre; `mayus` is its key in capitals ("A" + code).
    void agregaNodo(QStandardItem* padre, QStringView codigo, QStringView mayus, QStringView descripcion);
    void ArmarTreeVAutomatico();
    // padreDe gets the row's key in capitals and its relative (the third column).
    void armaArbol(const std::function<QStandardItem*(QStringView, const QVariant&)>& padreDe);
    // Hangs the nodes made so far under their parents (in the order they
    // were made), each parent's at once.
    void cuelgaNodos();
    // Room for `largo` units of text that never moves.
    char16_t* lugar(qsizetype largo);
    void armaSegunSql();
    // A key in capitals as the table of nodes holds it: hashed by the
    // dialog itself (a short code hashes in a few nanoseconds), not by
    // Qt's seeded string hash, which costs far more for keys this short.
    struct ClaveNodo {
        QStringView texto;
        friend bool operator==(ClaveNodo a, ClaveNodo b) noexcept { return a.texto == b.texto; }
        // FNV-1a over the UTF-16 units, started from the table's seed, then
        // mixed so that the low bits the table picks its bucket with depend
        // on every unit.
        friend size_t qHash(ClaveNodo clave, size_t semilla) noexcept
        {
            quint64 h = 0xcbf29ce484222325ULL ^ quint64(semilla);
            for (const QChar c : clave.texto)
                h = (h ^ c.unicode()) * 0x100000001b3ULL;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
            return size_t(h);
        }
    };
    QStandardItem* busca(QStringView claveMayus) const { return nodos_.value(ClaveNodo{claveMayus}, nullptr); }

    QStandardItemModel* modelo_ = nullptr;
    // The root being built (filled before it joins the model, so that the
    // views hear of the whole tree once).
    QStandardItem* raizNueva_ = nullptr;
    // The nodes' keys and texts (each node reads its own from here) and
    // those keys in upper case that differ from them, in chunks that never
    // move.
    std::vector<std::unique_ptr<char16_t[]>> trozos_;
    char16_t* siguiente_ = nullptr;   // where the next text goes in the last chunk
    qsizetype libre_ = 0;             // units left there
    // Key in upper case -> first node with it.
    QHash<ClaveNodo, QStandardItem*> nodos_;
    // Nodes made and not yet under their parents.
    std::vector<std::pair<QStandardItem*, QStandardItem*>> sinColgar_;
    QString SqlSinOrden_;
    QString OrdenSql_;
    QString columnaBusqueda_;
    bool propagando_ = false;
};

// Shows the tree dialog for a tree lookup of the lookup object.
void MuestraArbol(PedidoArbol& pedido);
