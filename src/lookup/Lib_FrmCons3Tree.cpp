/*
 * Builds a modal lookup dialog that turns the rows of an SQL statement into a tree of codes, lets
 * the user pick or tick nodes, and hands the result back to the caller. MuestraArbol copies the
 * request in, Form_Load picks a builder from the text of sql, and both builders go through
 * armaArbol, differing only in how they find a row's parent. Nodes are made first, hung under
 * their parents next, and join the model last. Node texts and the keys of the lookup table point
 * into chunks owned by the dialog, so the chunks must outlive both.
 */
#include "lookup/Lib_FrmCons3Tree.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "data/DB_Dll.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Soporte.h"
#include "platform/ado/ColumnStore.h"
#include "platform/ado/RecordsetData.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/TextoAMostrar.h"
#include "ui/Estilo.h"

using lookup::detail::comillas;
using lookup::detail::contiene;
using lookup::detail::igual;
using lookup::detail::trim;

namespace {

constexpr int kRolClave = Qt::UserRole + 1;

// A node of the tree: its key ("A" + code) and its text ("code -
// description", the key without its "A" and more) lie in the dialog's chunks
// of text; a text set later (and every other role) is the item's own.
class NodoArbol : public QStandardItem {
public:
    // clave must point at the "A", with the code, " - " and the description right after it in the
    // same chunk; only the lengths are kept. For "A11 - Caja" the key length is 3 and the text
    // length 9.
    NodoArbol(const char16_t* clave, qsizetype largoClave, qsizetype largoTexto)
        : clave_(clave), largoClave_(qint32(largoClave)), largoTexto_(qint32(largoTexto))
    {
    }
    // Both strings are built as copies on each call, so a caller may keep them after the tree is
    // emptied.
    QVariant data(int role) const override
    {
        if (role == kRolClave)
            return QStringView(clave_, largoClave_).toString();
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && !textoPropio_)
            return QStringView(clave_ + 1, largoTexto_).toString();
        return QStandardItem::data(role);
    }
    // Once a text is set, data() stops reading the chunk for good. The key is still read from the
    // chunk, so changing the text never changes the key.
    void setData(const QVariant& value, int role) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            textoPropio_ = true;
        QStandardItem::setData(value, role);
    }
    // The copy shares the same chunk pointer, so it too is usable only until limpia frees the
    // chunks.
    QStandardItem* clone() const override { return new NodoArbol(*this); }

private:
    // Not owned: it belongs to the dialog's trozos_.
    const char16_t* clave_;
    qint32 largoClave_, largoTexto_;
    bool textoPropio_ = false;
};

// Units of a chunk of the nodes' texts (a longer text gets one of its size).
constexpr qsizetype kTrozoTexto = 8192;
constexpr int kNivelesMarca = 6;
const QString kRaiz = QStringLiteral("A");

Lib_FrmCons3Tree::Mostrar& mostrar()
{
    // One function for all dialogs, made on first use. While it is empty, MuestraArbol runs the
    // dialog with exec().
    static Lib_FrmCons3Tree::Mostrar m;
    return m;
}

// Makes a runner that reports a failed step under the given routine name. The name is captured by
// value because the runner outlives this call.
vb::StepRunner trampa(const char* rutina)
{
    const QString nombre = QString::fromLatin1(rutina);
    return vb::StepRunner([nombre](const vb::VbError& e) { return lookup::detail::reportaError(e, nombre); });
}

// Raises a VbError, so it should be called inside a step whose runner or caller catches that type.
[[noreturn]] void falla(const QString& descripcion, long numero = 35602)
{
    vb::ErrInfo info;
    info.Number = numero;
    info.Description = descripcion;
    throw vb::VbError(info);
}

// The family statement: each family with its relative, the greatest family
// code before it that is shorter once blanks are trimmed.
QString sentenciaFamilias()
{
    // The column order matters: armaArbol reads code, description and relative as 0, 1 and 2. With
    // the text codes 1, 11, 111 and 12, the relative of 111 is 11 and that of 12 is 1, while 1 has
    // none and gets Null. The outer ORDER BY brings a relative before the families that hang from
    // it, which the parent search relies on.
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ")
        + QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ")
        + QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) ")
        + QStringLiteral(" ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia");
}

} // namespace

void Lib_FrmCons3Tree::setMostrar(Mostrar m) { mostrar() = std::move(m); }

// Only creates and wires the controls; no data is read until Form_Load.
Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setModal(true);
    resize(480, 540);

    auto* picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    lblFieldName = new QLabel(QStringLiteral("Buscar:"), picFields);
    lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
    CmbSearch = new QComboBox(picFields);
    CmbSearch->setObjectName(QStringLiteral("CmbSearch"));
    CmbSearch->setEditable(true);
    // Text typed for a search must not become an entry of the list when Enter is pressed.
    CmbSearch->setInsertPolicy(QComboBox::NoInsert);
    CmbSearch->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    // Both the box and its inner editor are watched, since a key press may reach either object.
    CmbSearch->installEventFilter(this);
    CmbSearch->lineEdit()->installEventFilter(this);
    auto* filaBusqueda = new QHBoxLayout(picFields);
    filaBusqueda->setContentsMargins(0, 0, 0, 0);
    filaBusqueda->addWidget(lblFieldName);
    filaBusqueda->addWidget(CmbSearch, 1);

    modelo_ = new QStandardItemModel(this);
    TreeV = new QTreeView(this);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setModel(modelo_);
    TreeV->setHeaderHidden(true);
    // Lets the view take one row's height for all of them instead of measuring each, which counts
    // in a large tree.
    TreeV->setUniformRowHeights(true);
    TreeV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeV->setSelectionMode(QAbstractItemView::SingleSelection);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), Frame1);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    CmdNueva = new QPushButton(QStringLiteral("&Nueva Busqueda"), Frame1);
    CmdNueva->setObjectName(QStringLiteral("CmdNueva"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the search box
    // would then press one.
    for (QPushButton* b : {CmdAceptar, cmdCancelar, CmdNueva})
        b->setAutoDefault(false);
    auto* botones = new QHBoxLayout(Frame1);
    botones->setContentsMargins(0, 0, 0, 0);
    botones->addWidget(CmdNueva);
    botones->addStretch(1);
    botones->addWidget(CmdAceptar);
    botones->addWidget(cmdCancelar);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(picFields);
    todo->addWidget(TreeV, 1);
    todo->addWidget(Frame1);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(TreeV, &QTreeView::doubleClicked, this, [this] { CmdAceptar_Click(); });
    connect(CmbSearch, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(); });
    // The signal also fires for changes made by code, so propagando_ tells a user's tick from the
    // dialog's own work.
    connect(modelo_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!propagando_ && item->isCheckable())
            TreeV_NodeCheck(item);
    });
}

// The tree is emptied when the form unloads; a failure there is only shown.
Lib_FrmCons3Tree::~Lib_FrmCons3Tree()
{
    // The model is a child object, deleted by the base destructor after the members are gone.
    // Emptying the tree here destroys the nodes while the chunks they point into still exist. The
    // catch keeps a VbError from leaving the destructor.
    try {
        limpia();
    } catch (const vb::VbError& e) {
        prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbCritical, QStringLiteral("Aviso al Operador"));
    }
}

int Lib_FrmCons3Tree::exec()
{
    Form_Load();
    return QDialog::exec();
}

// Escape and closing the window arrive here, so they clear the results just as the cancel button
// does. cmdCancelar_Click ends with done(), not reject(), so there is no recursion.
void Lib_FrmCons3Tree::reject() { cmdCancelar_Click(); }

// Returns the dialog to the state before any build. The order matters: nodes go first, then the
// table whose keys are views into the chunks, and the chunks last.
void Lib_FrmCons3Tree::limpia()
{
    propagando_ = true;
    modelo_->clear();
    propagando_ = false;
    // Set only while a root has not joined the model; after that the model owns it and this is
    // null.
    delete raizNueva_;
    raizNueva_ = nullptr;
    nodos_.clear();
    // These nodes have no parent item yet, so nothing else would delete them.
    for (const auto& [padre, hijo] : sinColgar_)
        delete hijo;
    sinColgar_.clear();
    trozos_.clear();
    // With no room left, the next call to lugar has to start a new chunk.
    siguiente_ = nullptr;
    libre_ = 0;
}

// From here until the root joins the model, Raiz() answers with this new root, so the parent
// searches can use it. It is a plain item, which keeps its own key and text, and it is not entered
// in nodos_.
QStandardItem* Lib_FrmCons3Tree::agregaRaiz()
{
    limpia();
    raizNueva_ = new QStandardItem(QStringLiteral("Consulta..."));
    raizNueva_->setData(kRaiz, kRolClave);
    if (CheckBoxes)
        raizNueva_->setCheckable(true);
    return raizNueva_;
}

// Hands out consecutive pieces of the last chunk. With 192 units left, a request for 200 starts a
// new chunk and the 192 stay unused; a request for 9000 gets a chunk of exactly that size. Growing
// trozos_ moves only the pointers, never the text. The memory is not initialised, so the caller
// must fill all it asked for.
char16_t* Lib_FrmCons3Tree::lugar(qsizetype largo)
{
    if (largo > libre_) {
        const qsizetype tamano = qMax(kTrozoTexto, largo);
        trozos_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(tamano)));
        siguiente_ = trozos_.back().get();
        libre_ = tamano;
    }
    char16_t* p = siguiente_;
    siguiente_ += largo;
    libre_ -= largo;
    return p;
}

// Creates the node and records it, but does not hang it; cuelgaNodos does that later. The parent
// may itself still be waiting, since only its pointer is needed.
void Lib_FrmCons3Tree::agregaNodo(QStandardItem* padre, QStringView codigo, QStringView claveMayus, QStringView desc)
{
    // Checked before anything is allocated, so a rejected row leaves no trace. Keys are compared
    // in capitals: "a1" after "A1" is a duplicate.
    if (busca(claveMayus))
        falla(QStringLiteral("La clave no es única en la colección"));
    // "A" + code + " - " + description in the chunks: the key is its start,
    // the text all but the "A". The key in capitals lies before it only when
    // it differs from the key (a code with small letters).
    const qsizetype largoClave = codigo.size() + 1;
    const qsizetype largoTexto = codigo.size() + 3 + desc.size();
    // The lengths are compared too because capitals can be longer: "ß" becomes "SS", giving a key
    // of 3 units against 2.
    const bool mayusAparte = claveMayus.size() != largoClave || claveMayus.mid(1) != codigo;
    // For code "11" and description "Caja" this asks for 10 units, "A11 - Caja". For code "1a" it
    // asks for 3 more, to put "A1A" in front.
    char16_t* p = lugar((mayusAparte ? claveMayus.size() : 0) + 1 + largoTexto);
    auto copia = [&p](QStringView t) {
        for (const QChar c : t)
            *p++ = c.unicode();
    };
    const char16_t* const mayus = p;
    if (mayusAparte)
        copia(claveMayus);
    char16_t* const clave = p;
    *p++ = u'A';
    copia(codigo);
    copia(u" - ");
    copia(desc);
    auto* nodo = new NodoArbol(clave, largoClave, largoTexto);
    if (CheckBoxes)
        nodo->setCheckable(true);
    // Until it is hung, the node is owned through this list, and limpia deletes it from there.
    sinColgar_.emplace_back(padre, nodo);
    // The table's key must view the chunk, not claveMayus, whose buffer armaArbol reuses for the
    // next row.
    nodos_.insert(ClaveNodo{QStringView(mayusAparte ? mayus : clave, claveMayus.size())}, nodo);
}

// Groups the waiting nodes by parent so that each parent receives its children in a single call.
// padres keeps the order in which parents first appeared, because a QHash has no order of its own.
void Lib_FrmCons3Tree::cuelgaNodos()
{
    QHash<QStandardItem*, QList<QStandardItem*>> hijos;
    QList<QStandardItem*> padres;
    for (const auto& [padre, hijo] : sinColgar_) {
        QList<QStandardItem*>& lista = hijos[padre];
        if (lista.isEmpty())
            padres.append(padre);
        lista.append(hijo);
    }
    // The parents take ownership below, so the list must no longer claim these nodes.
    sinColgar_.clear();
    propagando_ = true;
    for (QStandardItem* padre : std::as_const(padres))
        padre->appendRows(hijos.value(padre));
    propagando_ = false;
}

// Both trees: the root, the rows of sql read at once, then one node per row
// under the parent padreDe gives it; the tree joins the model (and the view)
// once built, whatever stopped it. A failing row is reported as the
// builders' error ("ArmarTreeVAutomatico").
void Lib_FrmCons3Tree::armaArbol(const std::function<QStandardItem*(QStringView, const QVariant&)>& padreDe)
{
    // Its destructor runs on every way out of armaArbol, early returns included, so a build cut
    // short still shows the nodes made so far. The nodes are hung before the root enters the
    // model; the other way round, the view would be told of each group of children separately.
    struct Une {
        Lib_FrmCons3Tree* d;
        ~Une()
        {
            d->cuelgaNodos();
            // No root was made, so there is nothing to show.
            if (!d->raizNueva_)
                return;
            QStandardItem* raiz = std::exchange(d->raizNueva_, nullptr);
            d->propagando_ = true;
            d->modelo_->appendRow(raiz);
            d->propagando_ = false;
            d->TreeV->setExpanded(raiz->index(), true);
        }
    } une{this};
    auto run = trampa("ArmarTreeVAutomatico");
    // The rows, all read at once: the recordset's snapshot.
    ado::Recordset rs;
    run([&] { agregaRaiz(); });
    bool hay = false;
    run([&] {
        gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        // Bof and Eof both true means there are no rows.
        hay = rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof());
    });
    // With no rows the tree is left with its root alone.
    if (!hay || !run.active())
        return;
    nodos_.reserve(rs.RecordCount());
    sinColgar_.reserve(size_t(rs.RecordCount()));
    const int columnas = rs.fields().Count();
    // The code and the description are read where the recordset keeps its
    // texts; a value of another kind (a number, a date, a Null code) as its
    // field gives it.
    ado::CellView celda;
    QString codigoPropio, descPropia, mayus;
    // Each row is a step of its own, so a failure is tied to one row and the runner's state
    // decides whether the loop goes on.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        run([&] {
            QStringView codigo;
            if (columnas > 0 && rs.peek(0, celda) && celda.kind == ado::CellView::Text) {
                codigo = celda.text();
            } else {
                const QVariant valor = columnas > 0 ? rs(0).Value() : QVariant();
                // A statement without columns also ends here, since it yields an empty QVariant.
                if (valor.isNull())
                    falla(QStringLiteral("Uso no válido de Null"), 94);
                // Kept outside the step because codigo is only a view and needs a string that
                // stays alive behind it.
                codigoPropio = valor.toString();
                codigo = codigoPropio;
            }
            // "A" + code in capitals: plain ASCII here, any other text as
            // QString::toUpper gives it.
            mayus.resize(codigo.size() + 1);
            char16_t* m = reinterpret_cast<char16_t*>(mayus.data());
            *m++ = u'A';
            char16_t unidades = 0;
            for (const QChar c : codigo) {
                const char16_t u = c.unicode();
                // Collects the bits of all units: the result reaches 0x80 exactly when some unit
                // is not ASCII. "1b" gives 0x73 and keeps the quick result; "1ñ" gives 0xF1 and is
                // converted again below.
                unidades |= u;
                *m++ = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
            }
            if (unidades >= 0x80)
                mayus = (kRaiz + codigo.toString()).toUpper();
            // The parent is sought before the node is entered in the table, so a row cannot find
            // itself.
            QStandardItem* padre = padreDe(mayus, columnas > 2 ? rs(2).Value() : QVariant());
            // A Null description reads as empty.
            QStringView desc;
            if (columnas > 1 && rs.peek(1, celda)
                && (celda.kind == ado::CellView::Text || celda.kind == ado::CellView::Null)) {
                desc = celda.kind == ado::CellView::Text ? celda.text() : QStringView();
            } else {
                descPropia = gUtiles().SinNuloTexto(columnas > 1 ? rs(1).Value() : QVariant());
                desc = descPropia;
            }
            agregaNodo(padre, codigo, mayus, desc);
        });
        if (!run.active())
            return;
    }
    gDB().CierraRecordset(rs);
}

// Replaces whatever sql held with the fixed family statement. The new text contains v_ta_familias
// as well, so a later rebuild comes back to this builder.
void Lib_FrmCons3Tree::ArmarTreeVFamilias()
{
    sql = sentenciaFamilias();
    armaArbol([this](QStringView, const QVariant& relativo) {
        if (relativo.isNull())
            return Raiz();
        // The relative must already have its node; a relative that has none makes this row fail.
        QStandardItem* padre = Nodo(kRaiz + relativo.toString());
        if (!padre)
            falla(QStringLiteral("Elemento no encontrado"));
        return padre;
    });
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico()
{
    // With A1 and A11 present, the key A1123 tries A1123, A112 and then A11, which becomes the
    // parent. The row order matters: if 11 arrives before 1, it hangs from the root and is not
    // moved later. A repeated key finds its twin here, and agregaNodo then rejects it.
    armaArbol([this](QStringView clave, const QVariant&) {
        // The node whose key is the longest prefix of the new key, ignoring
        // case (the root's "A" is a prefix of every key).
        for (qsizetype largo = clave.size(); largo > 1; --largo)
            if (QStandardItem* padre = busca(clave.left(largo)))
                return padre;
        return Raiz();
    });
}

void Lib_FrmCons3Tree::armaSegunSql()
{
    if (contiene(sql, QStringLiteral("v_ta_familias")))
        ArmarTreeVFamilias();
    else
        ArmarTreeVAutomatico();
}

void Lib_FrmCons3Tree::Form_Load()
{
    auto run = trampa("FORM_LOAD");
    // cmdCancelar_Click leaves Valores without a value, and accepting ticks appends to it, so a
    // list must exist first.
    run([&] { Valores = QVariantList(); });
    run([&] { limpia(); });
    run([&] { armaSegunSql(); });
    if (!run.ok())
        AplicarEstilo(this, true, -1);
}

// Collects the result and closes as accepted. If a failure stops the runner, the method returns
// early and the dialog stays open.
void Lib_FrmCons3Tree::CmdAceptar_Click()
{
    auto run = trampa("HScroll1_Change");
    DB_Dll& db = gDB();
    ClsUtiles& u = gUtiles();
    // Finds the row of tabla whose campo equals the code and gives its CampoDevuelto column. When
    // there is no such row, valor is left untouched.
    const auto busca = [&](const QString& tabla, const QString& campo, const QString& codigo, QVariant& valor) {
        ado::Recordset rs;
        if (!db.ExisteEnTabla(tabla, codigo, campo, &rs, 8, QString(), true))
            return false;
        valor = u.SinNulo(rs(CampoDevuelto).Value());
        return true;
    };
    if (CheckBoxes) {
        // Nodes come in tree order, so Valores has that order too.
        for (QStandardItem* nodo : Nodos()) {
            run([&] {
                // Leaves only this step; the loop goes on with the next node.
                if (nodo->checkState() != Qt::Checked)
                    return;
                // Drops the leading "A". Clave gives the code in its own case, not in capitals.
                const QString codigo = Clave(nodo).mid(1);
                if (igual(CampoDevuelto, QStringLiteral("IDFAMILIA")) || igual(CampoDevuelto, QStringLiteral("CODIGO"))) {
                    // Here the code itself is the result and no table is read.
                    Valores->append(trim(codigo));
                } else if (igual(CampoDevuelto, QStringLiteral("IDPOSICION"))) {
                    QVariant v;
                    // A position missing from the table adds nothing to Valores.
                    if (busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, v))
                        Valores->append(v);
                }
            });
            if (!run.active())
                return;
        }
    } else {
        run([&] {
            QStandardItem* nodo = NodoSeleccionado();
            if (!nodo)
                falla(QStringLiteral("Variable de objeto o bloque With no establecido"), 91);
            const QString codigo = Clave(nodo).mid(1);
            QVariant v;
            bool reconocido = true, hallado = false;
            if (igual(CampoDevuelto, QStringLiteral("IDFAMILIA")))
                hallado = busca(QStringLiteral("@admin_V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA"), codigo, v);
            else if (igual(CampoDevuelto, QStringLiteral("IDPOSICION")))
                hallado = busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, v);
            else if (igual(CampoDevuelto, QStringLiteral("CODIGO")))
                hallado = busca(QStringLiteral("TA_CCOSTO"), QStringLiteral("CODIGO"), codigo, v)
                    || busca(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), codigo, v);
            else
                reconocido = false;
            // A known field whose code is not found gives an empty string; an unknown field leaves
            // ValorDevuelto as the caller set it.
            if (reconocido)
                ValorDevuelto = hallado ? v : QVariant(QString());
        });
        if (!run.active())
            return;
    }
    hide();
    done(QDialog::Accepted);
}

// Valores without a value tells a cancel from an accept with nothing ticked, which gives an empty
// list.
void Lib_FrmCons3Tree::cmdCancelar_Click()
{
    ValorDevuelto = QString();
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
    done(QDialog::Rejected);
}

// Rebuilds from the current sql but, unlike Form_Load, does not start a new Valores.
void Lib_FrmCons3Tree::CmdNueva_Click()
{
    prompt::Ignora([&] { armaSegunSql(); });
}

void Lib_FrmCons3Tree::TreeV_NodeCheck(QStandardItem* nodo)
{
    const Qt::CheckState estado = nodo->checkState();
    // Without this flag each setCheckState below would come back through itemChanged and spread
    // six more levels from every child, down to the bottom of the tree.
    propagando_ = true;
    QList<QStandardItem*> nivel{nodo};
    // Goes down level by level: children are the first level and the seventh is left alone.
    // Ancestors are not changed.
    for (int n = 0; n < kNivelesMarca && !nivel.isEmpty(); ++n) {
        QList<QStandardItem*> siguiente;
        for (QStandardItem* padre : nivel)
            for (int i = 0; i < padre->rowCount(); ++i) {
                QStandardItem* hijo = padre->child(i);
                hijo->setCheckState(estado);
                siguiente << hijo;
            }
        nivel = siguiente;
    }
    propagando_ = false;
}

void Lib_FrmCons3Tree::CmbSearch_Change()
{
    prompt::Ignora([&] {
        const QString buscado = CmbSearch->currentText();
        // The first match in tree order wins, whether by code or by description. An empty text
        // matches at once and so selects the root.
        for (QStandardItem* nodo : Nodos()) {
            const QString texto = nodo->text();
            // "11 - Caja" splits into "11" and "Caja". The root's text has no hyphen and counts as
            // a description only.
            const int guion = texto.indexOf(QLatin1Char('-'));
            const QString codigo = guion < 0 ? QString() : trim(texto.left(guion));
            const QString descripcion = trim(guion < 0 ? texto : texto.mid(guion + 1));
            if ((guion >= 0 && codigo.startsWith(buscado, Qt::CaseInsensitive))
                || descripcion.startsWith(buscado, Qt::CaseInsensitive)) {
                SeleccionaNodo(nodo);
                return;
            }
        }
    });
}

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int KeyCode)
{
    switch (KeyCode) {
    case Qt::Key_F5:
        prompt::Ignora([&] {
            columnaBusqueda_ = QStringLiteral("Descripcion");
            OrdenSql_.clear();
            // The statement's own ORDER BY and WHERE (never words inside a
            // literal, a name, a comment or a subquery).
            const lookup::detail::ClausulasConsulta partes = lookup::detail::partirClausulas(sql, true);
            // A negative corte means there is no tail to set aside; otherwise the condition must
            // go in before that tail.
            if (partes.corte >= 0) {
                OrdenSql_ = sql.mid(partes.corte);
                SqlSinOrden_ = sql.left(partes.corte);
            } else {
                SqlSinOrden_ = sql;
            }
            // Typing "caja" over "SELECT * FROM T ORDER BY Codigo" gives "SELECT * FROM T  where
            // Descripcion like '%caja%' ORDER BY Codigo". The result is stored in sql, so a second
            // F5 joins its condition to the first with "and".
            sql = SqlSinOrden_ + (partes.tieneWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + columnaBusqueda_
                + QStringLiteral(" like '%") + comillas(CmbSearch->currentText()) + QStringLiteral("%' ") + OrdenSql_;
        });
        prompt::Ignora([&] {
            // Emptying the box would otherwise run CmbSearch_Change. It is done after the
            // statement is built, which still needs the typed text.
            const QSignalBlocker bloqueo(CmbSearch);
            CmbSearch->setEditText(QString());
        });
        Form_Load();
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // The key is consumed by eventFilter, so the first press only moves the focus and the next
        // one moves within the tree.
        TreeV->setFocus();
        break;
    default: break;
    }
}

bool Lib_FrmCons3Tree::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == CmbSearch || watched == CmbSearch->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_F5 || tecla == Qt::Key_Down || tecla == Qt::Key_Up || tecla == Qt::Key_PageDown
            || tecla == Qt::Key_PageUp) {
            CmbSearch_KeyDown(tecla);
            // Stops the combo box from handling the key itself, as arrows and page keys would
            // change its current entry.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStandardItem* Lib_FrmCons3Tree::Nodo(const QString& clave) const
{
    // The root is not in nodos_, so it is answered separately.
    if (igual(clave, kRaiz))
        return Raiz();
    return busca(clave.toUpper());
}

QStandardItem* Lib_FrmCons3Tree::Raiz() const
{
    // The root under construction comes first, then the model's first row; null before any build.
    return raizNueva_ ? raizNueva_ : modelo_->rowCount() ? modelo_->item(0) : nullptr;
}

QString Lib_FrmCons3Tree::Clave(const QStandardItem* nodo) { return nodo ? nodo->data(kRolClave).toString() : QString(); }

// Walks the tree with a stack instead of recursion. Children are pushed last to first so that the
// first is taken next: a root with 1 (11, 12) and 2 gives root, 1, 11, 12, 2. Nodes not yet hung
// are not reached.
QList<QStandardItem*> Lib_FrmCons3Tree::Nodos() const
{
    QList<QStandardItem*> todos;
    QList<QStandardItem*> pila;
    if (Raiz())
        pila << Raiz();
    while (!pila.isEmpty()) {
        QStandardItem* n = pila.takeLast();
        todos << n;
        for (int i = n->rowCount() - 1; i >= 0; --i)
            pila << n->child(i);
    }
    return todos;
}

QStandardItem* Lib_FrmCons3Tree::NodoSeleccionado() const
{
    const QModelIndexList sel = TreeV->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? nullptr : modelo_->itemFromIndex(sel.first());
}

void Lib_FrmCons3Tree::SeleccionaNodo(QStandardItem* nodo)
{
    if (!nodo)
        return;
    TreeV->setCurrentIndex(nodo->index());
    TreeV->selectionModel()->select(nodo->index(), QItemSelectionModel::ClearAndSelect);
    // Also opens collapsed ancestors, so a match deep in the tree becomes visible.
    TreeV->scrollTo(nodo->index());
}

void MuestraArbol(PedidoArbol& pedido)
{
    Lib_FrmCons3Tree dlg;
    dlg.sql = pedido.sql;
    dlg.CampoDevuelto = pedido.CampoDevuelto;
    dlg.CheckBoxes = pedido.CheckBoxes;
    dlg.ValorDevuelto = pedido.ValorDevuelto;
    if (mostrar()) {
        // exec() would do the loading, but the installed function takes its place here.
        dlg.Form_Load();
        mostrar()(dlg);
        if (dlg.isVisible())
            dlg.hide();
    } else {
        dlg.exec();
    }
    // Copied back after a cancel as well: the caller then gets an empty string and a Valores
    // without a value.
    pedido.ValorDevuelto = dlg.ValorDevuelto;
    pedido.Valores = dlg.Valores;
}
