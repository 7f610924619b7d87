/*
 * Saves the state of a form's controls and the window's place as rows of TA_CONFIG_FORM, and puts
 * them back. Saving deletes the earlier rows of the form key and user, has filasDe describe each
 * control and inserts the rows in batches; restoring reads the rows once into a hash and looks up
 * each control's values there. Both directions must build the same type, name, data field and
 * property for a value, so a change in filasDe needs its match in the restore. Values that share a
 * key, such as a grid's column widths, are told apart only by their order of insertion.
 */
#include "grid/UltimosValores.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRect>
#include <QStringList>
#include <QTextEdit>
#include <QTime>
#include <QTreeView>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "grid/ZkDbGrid.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Screen.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/ModGlobal.h"
#include "ui/ControlProperties.h"
#include "ui/EnPantalla.h"

namespace {

// SQL Server takes at most 1000 rows in one VALUES list. With this limit 1200 rows go out as 500,
// 500 and 200.
constexpr int kFilasPorInsert = 500;
// Least width and height a restored window gets, about 233 pixels at 15 twips each.
constexpr double kMinimoVentana = 3500;   // twips

// One row to save, without the form key and user, which agrega adds. datafield tells apart
// controls that share a name: depending on the kind it holds the DataField, the Index in a control
// array, the option's own name or a column title.
struct Fila {
    QString tipo, nombre, propiedad, datafield, valor;
};

QString mayus(const QString& s) { return s.toUpper(); }

// The key of a saved value: type, name, data field and property, trimmed
// and in upper case, joined by "|".
QString claveDe(const QString& tipo, const QString& nombre, const QString& datafield, const QString& propiedad)
{
    // Trimming and upper case make padding and case irrelevant to the look-up. An empty part keeps
    // its place: TextBox, txtNota, no data field and Text give "TEXTBOX|TXTNOTA||TEXT".
    return QStringList{vb::Trim(tipo), vb::Trim(nombre), vb::Trim(datafield), vb::Trim(propiedad)}.join(QLatin1Char('|')).toUpper();
}

QString textoDe(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->toPlainText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    // Other widgets count as text boxes through a "Text" property, the same one ponTexto writes.
    return w->property("Text").toString();
}

void ponTexto(QWidget* w, const QString& s)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(s);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(s);
    else
        w->setProperty("Text", s);
}

int valorCheck(const QCheckBox* c)
{
    // The restore maps these numbers back, so both must agree: 1 checked, 2 partially checked,
    // anything else unchecked.
    switch (c->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// A property that was never set reads as an empty text, which simply leaves that part of the key
// empty.
QString datafield(const QWidget* w) { return w->property("DataField").toString(); }
QString indice(const QWidget* w) { return w->property("Index").toString(); }

// The rows a control gives, in the order they are written; empty for a kind
// that is not saved.
QList<Fila> filasDe(QWidget* w, bool listas)
{
    ClsUtiles& u = gUtiles();
    const QString tipo = ui::TypeName(w);
    const QString t = mayus(tipo);
    const QString nombre = w->objectName();
    const bool matriz = u.EsMatrizControl(w);
    QList<Fila> filas;
    if (t == QLatin1String("TEXTBOX")) {
        const QString df = datafield(w);
        // Element 0 of Txtfields is not saved when it is bound to Codigo, Cuenta or a field
        // beginning with ID. The restore has no such test: it leaves the box alone because it
        // finds no row for it.
        if (nombre.compare(QLatin1String("Txtfields"), Qt::CaseInsensitive) == 0 && matriz && indice(w) == QLatin1String("0")
            && (u.EstaEnLista(df, QStringList{QStringLiteral("Codigo"), QStringLiteral("Cuenta")})
                || u.EstaEnLista(df.left(2), QStringList{QStringLiteral("ID")})))
            return filas;
        filas << Fila{tipo, nombre, QStringLiteral("Text"), df, textoDe(w)};
    } else if (t == QLatin1String("CHECKBOX")) {
        auto* c = qobject_cast<QCheckBox*>(w);
        // The members of a control array share their name, so the Index takes the data field's
        // place in the key. The restore makes the same choice.
        filas << Fila{tipo, nombre, QStringLiteral("Value"), matriz ? indice(w) : datafield(w),
                      QString::number(c ? valorCheck(c) : w->property("Value").toInt())};
    } else if (t == QLatin1String("OPTIONBUTTON")) {
        auto* r = qobject_cast<QRadioButton*>(w);
        // Outside an array an option button repeats its own name as data field; the restore has to
        // do likewise to find it.
        filas << Fila{tipo, nombre, QStringLiteral("Value"), matriz ? indice(w) : nombre,
                      vb::CStr(QVariant(r ? r->isChecked() : w->property("Value").toBool()))};
    } else if (t == QLatin1String("COMBOBOX")) {
        auto* c = qobject_cast<QComboBox*>(w);
        filas << Fila{tipo, nombre, QStringLiteral("ListIndex"), datafield(w), QString::number(c ? c->currentIndex() : -1)};
    } else if (t == QLatin1String("LISTBOX")) {
        auto* l = qobject_cast<QListWidget*>(w);
        // Each item gives two rows, text and then selection. All items of a list share those two
        // keys, so only the row order ties a selection to its item.
        if (listas && l)
            for (int i = 0; i < l->count(); ++i) {
                filas << Fila{tipo, nombre, QStringLiteral("List"), datafield(w), l->item(i)->text()};
                filas << Fila{tipo, nombre, QStringLiteral("Selected"), datafield(w),
                              vb::CStr(QVariant(l->item(i)->isSelected()))};
            }
    } else if (t == QLatin1String("LISTVIEW")) {
        auto* v = qobject_cast<QTreeView*>(w);
        if (v && v->model()) {
            QHeaderView* h = v->header();
            const int n = v->model()->columnCount();
            const auto titulo = [&](int i) { return v->model()->headerData(i, Qt::Horizontal).toString(); };
            // Widths are stored in twips, under the column's title in place of a data field, so
            // they do not depend on the column's number.
            for (int i = 0; i < n; ++i)
                filas << Fila{tipo, nombre, QStringLiteral("ColWidth"), titulo(i), QString::number(vb::pixelsToTwips(h->sectionSize(i)))};
            // The place on screen, counted from 1: a column dragged to the far left has visual
            // index 0 and is saved as 1.
            for (int i = 0; i < n; ++i)
                filas << Fila{tipo, nombre, QStringLiteral("ColPosition"), titulo(i), QString::number(h->visualIndex(i) + 1)};
        }
    } else if (t == QLatin1String("ZKDBGRID")) {
        auto* g = qobject_cast<ZkDbGrid*>(w);
        if (g) {
            filas << Fila{tipo, nombre, QStringLiteral("PageSize"), QString(), QString::number(g->PageSize())};
            filas << Fila{tipo, nombre, QStringLiteral("CamposSel"), QString(), g->CamposSel()};
            const int cols = g->MsFlexGrid->Cols();
            // All widths share one key, so a column is known only by its turn. The last one is
            // written as 0 whatever its real width, and the restore also ends by setting the last
            // width to 0.
            for (int i = 0; i < cols; ++i)
                filas << Fila{tipo, nombre, QStringLiteral("ColWidth"), QString(),
                              i == cols - 1 ? QStringLiteral("0") : QString::number(long(g->MsFlexGrid->ColWidth(i)))};
        }
    }
    return filas;
}

// Form key and user of a call (unfitted).
void claveFormulario(QWidget* f, const QString& otros, QString& clave, QString& usuario)
{
    clave = f->objectName() + otros;
    // An "@" in the extra parameters leaves the user out, so those values are shared by all
    // logins. A form FrmX with "@1" is stored under "FrmX@1" and no user.
    usuario = otros.contains(QLatin1Char('@')) ? QString() : gGlobal().gUsuarioLogeado;
}

bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Seconds since midnight, starting again from 0 there. Late in the day a float resolves only about
// 8 ms, which bounds the precision of the timings.
float segundos() { return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f; }

} // namespace

void RecuperaColorDB(QWidget*, const QString&) {}

void GuardaUltimosValoresDB(QWidget* Formulario, const QString& OtrosParametros, const QString& OnlyObjectName,
                            bool IncluirListas)
{
    using textosql::ComillasSql;
    ClsUtiles& u = gUtiles();
    QString clave, usuario;
    claveFormulario(Formulario, OtrosParametros, clave, usuario);

    // The old rows have to go first: what follows only inserts, and a row left behind would come
    // earlier in ID order and be the one restored. With OnlyObjectName only that object's rows are
    // removed.
    QString borra = QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = '") + ComillasSql(clave)
        + QStringLiteral("' AND USUARIO= '") + ComillasSql(usuario) + QLatin1Char('\'');
    if (!OnlyObjectName.isEmpty())
        borra += QStringLiteral(" and Nombre = '") + ComillasSql(OnlyObjectName) + QLatin1Char('\'');
    prompt::Ignora([&] { gDB().EjecutaConsultaSQL(borra); });

    QString pendientes;
    int cuantas = 0;
    const auto escribe = [&] {
        // The closing call may find nothing pending, and an INSERT with an empty VALUES list is
        // not valid SQL.
        if (cuantas == 0)
            return;
        prompt::Ignora([&] {
            gDB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,"
                                                    "PROPIEDAD,DATAFIELD,VALOR) VALUES ")
                                     + pendientes);
        });
        // cuantas counts the rows held in pendientes, so the two are reset together; agrega relies
        // on it to know when a comma is due.
        pendientes.clear();
        cuantas = 0;
    };
    const auto agrega = [&](const Fila& f) {
        // The name given may be a control's or a type's, without regard to case: "TextBox" lets
        // every text box through.
        if (!OnlyObjectName.isEmpty() && !igual(OnlyObjectName, f.tipo) && !igual(OnlyObjectName, f.nombre))
            return;
        if (cuantas > 0)
            pendientes += QLatin1Char(',');
        // Texts are fitted to the column width first and quoted afterwards. The other way round,
        // the quoting would count towards the width and could be cut in half. VALOR is not fitted.
        pendientes += QStringLiteral("('") + ComillasSql(u.AjustaAncho(clave, 100)) + QStringLiteral("','")
            + ComillasSql(u.AjustaAncho(usuario, 50)) + QStringLiteral("','") + ComillasSql(u.AjustaAncho(f.tipo, 50))
            + QStringLiteral("','") + ComillasSql(u.AjustaAncho(f.nombre, 50)) + QStringLiteral("','")
            + ComillasSql(u.AjustaAncho(f.propiedad, 50)) + QStringLiteral("','")
            + ComillasSql(u.AjustaAncho(f.datafield, 50)) + QStringLiteral("','") + ComillasSql(f.valor)
            + QStringLiteral("')");
        if (++cuantas == kFilasPorInsert)
            escribe();
    };

    for (QWidget* w : ui::Controls(Formulario)) {
        QList<Fila> filas;
        // The rows are assigned only when filasDe returns, so a control that fails half way adds
        // none rather than a part of its rows.
        prompt::Ignora([&] { filas = filasDe(w, IncluirListas); });
        for (const Fila& f : filas)
            agrega(f);
    }
    // The window's place belongs to the plain form key only; the restore tests the same condition.
    if (OtrosParametros.isEmpty()) {
        const QString n = Formulario->objectName();
        const QPoint p = Formulario->pos();
        // The form's name serves as type and as name. When a single object is being saved, agrega
        // therefore drops these four rows unless that object is the form itself.
        agrega(Fila{n, n, QStringLiteral("Top"), QString(), QString::number(vb::pixelsToTwips(p.y()))});
        agrega(Fila{n, n, QStringLiteral("Left"), QString(), QString::number(vb::pixelsToTwips(p.x()))});
        agrega(Fila{n, n, QStringLiteral("Width"), QString(), QString::number(vb::pixelsToTwips(Formulario->width()))});
        agrega(Fila{n, n, QStringLiteral("Height"), QString(), QString::number(vb::pixelsToTwips(Formulario->height()))});
    }
    // Writes the last batch, the one that did not reach kFilasPorInsert.
    escribe();
}

void RecuperaUltimosValoresDB(QWidget* Formulario, const QString& OtrosParametros, const QString& OnlyObjectName)
{
    using textosql::ComillasSql;
    ClsUtiles& u = gUtiles();
    const QString nombreForm = Formulario->objectName();
    const float inicio = segundos();
    RegistraPerf(QStringLiteral("RecuperaUltimosValoresDB inicio"), inicio,
                 QStringLiteral("Form=") + nombreForm + QStringLiteral(" OtrosParametros=") + OtrosParametros
                     + QStringLiteral(" OnlyObjectName=") + OnlyObjectName);
    const float antesColor = segundos();
    RecuperaColorDB(Formulario, OtrosParametros);
    RegistraPerf(QStringLiteral("RecuperaUltimosValoresDB despues RecuperaColorDB"), antesColor,
                 QStringLiteral("Form=") + nombreForm);

    QString clave, usuario;
    claveFormulario(Formulario, OtrosParametros, clave, usuario);
    // Fitted as agrega fits them when saving, so the WHERE compares like with like.
    clave = u.AjustaAncho(clave, 100);
    usuario = u.AjustaAncho(usuario, 50);

    // A list for each key, because grid widths and list items repeat theirs; kinds with a single
    // value use the first.
    QHash<QString, QStringList> valores;
    long filasPrecargadas = 0, controles = 0, consultas = 0, hallados = 0, errores = 0;
    // Stays false when the recordset does not open, and then no control is touched. An open
    // recordset without rows does go on, and each look-up misses.
    bool leido = false;
    prompt::Ignora([&] {
        ado::Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT TIPOOBJETO, NOMBRE, DATAFIELD, PROPIEDAD, VALOR FROM TA_CONFIG_FORM "
                                            "with(nolock) WHERE FORMULARIO = '")
                                 + ComillasSql(clave) + QStringLiteral("' AND USUARIO = '") + ComillasSql(usuario)
                                 + QStringLiteral("' ORDER BY ID"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        if (rs.State() != ado::adStateOpen)
            return;
        leido = true;
        while (!rs.Eof()) {
            ++filasPrecargadas;
            const auto campo = [&](const char* n) { return u.SinNuloTexto(rs(QLatin1String(n)).Value()); };
            // Appending in ID order keeps the n-th saved width at position n of its list.
            valores[claveDe(campo("TIPOOBJETO"), campo("NOMBRE"), campo("DATAFIELD"), campo("PROPIEDAD"))]
                << campo("VALOR");
            rs.MoveNext();
        }
        gDB().CierraRecordset(rs);
    });
    if (!leido)
        return;

    // Looks a key up, counting the lookup and the find; the values saved
    // under it, in ID order.
    const auto busca = [&](const QString& k, QStringList& lista) {
        ++consultas;
        const auto it = valores.constFind(k);
        // On a miss lista still holds what an earlier look-up left there, so it may be read only
        // after a true.
        if (it == valores.constEnd())
            return false;
        ++hallados;
        lista = it.value();
        return true;
    };

    for (QWidget* w : ui::Controls(Formulario)) {
        ++controles;
        // Declared outside the try so that the catch can tell which property was being restored.
        QString propiedad;
        try {
            const QString tipo = ui::TypeName(w);
            const QString t = mayus(tipo);
            const QString nombre = w->objectName();
            if (!OnlyObjectName.isEmpty() && !igual(OnlyObjectName, nombre))
                continue;
            const bool matriz = u.EsMatrizControl(w);
            QStringList lista;
            if (t == QLatin1String("TEXTBOX")) {
                propiedad = QStringLiteral("Text");
                // The saved value loses its leading and trailing blanks here, so a text that had
                // them does not come back exactly.
                if (busca(claveDe(tipo, nombre, datafield(w), propiedad), lista))
                    ponTexto(w, vb::Trim(lista.first()));
            } else if (t == QLatin1String("CHECKBOX")) {
                propiedad = QStringLiteral("Value");
                if (busca(claveDe(tipo, nombre, matriz ? indice(w) : datafield(w), propiedad), lista)) {
                    const int v = int(vb::Val(lista.first()));
                    if (auto* c = qobject_cast<QCheckBox*>(w))
                        c->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                }
            } else if (t == QLatin1String("OPTIONBUTTON")) {
                propiedad = QStringLiteral("Value");
                // Qt ignores setChecked(false) on the checked button of an exclusive group. There
                // the saved choice comes back through the button stored as checked, which clears
                // the others.
                if (busca(claveDe(tipo, nombre, matriz ? indice(w) : nombre, propiedad), lista))
                    if (auto* r = qobject_cast<QRadioButton*>(w))
                        r->setChecked(vb::CBool(QVariant(lista.first().remove(QLatin1Char(' ')))));
            } else if (t == QLatin1String("COMBOBOX")) {
                propiedad = QStringLiteral("ListIndex");
                // CboPlantilla is looked up, and so counted, but its index is never applied.
                if (busca(claveDe(tipo, nombre, datafield(w), propiedad), lista)
                    && !igual(nombre, QStringLiteral("CboPlantilla"))) {
                    const int i = int(vb::Val(lista.first()));
                    auto* c = qobject_cast<QComboBox*>(w);
                    // Saved indexes 0 and -1 leave the combo as it stands. Qt would take an index
                    // past the end as no selection, so that case raises error 380 instead: with
                    // three items, 2 is set and 3 ends in the catch.
                    if (i > 0 && c) {
                        if (i >= c->count())
                            throw vb::VbError(380, QStringLiteral("Valor de propiedad no válido"));
                        c->setCurrentIndex(i);
                    }
                }
            } else if (t == QLatin1String("LISTVIEW")) {
                // Widths and positions are matched back by the column's title.
                auto* v = qobject_cast<QTreeView*>(w);
                // A list with check boxes keeps its present widths and order, although filasDe
                // saves them.
                if (v && v->model() && !w->property("CheckBoxes").toBool()) {
                    QHeaderView* h = v->header();
                    for (int i = 0; i < v->model()->columnCount(); ++i) {
                        const QString titulo = v->model()->headerData(i, Qt::Horizontal).toString();
                        propiedad = QStringLiteral("ColWidth");
                        if (busca(claveDe(tipo, nombre, titulo, propiedad), lista))
                            h->resizeSection(i, vb::twipsToPixels(vb::Val(lista.first())));
                    }
                    // Positions are applied one by one in logical order, each move shifting the
                    // others. For A, B, C saved at 2, 3, 1 the header goes through B A C and A C B
                    // to C A B.
                    for (int i = 0; i < v->model()->columnCount(); ++i) {
                        const QString titulo = v->model()->headerData(i, Qt::Horizontal).toString();
                        propiedad = QStringLiteral("ColPosition");
                        if (busca(claveDe(tipo, nombre, titulo, propiedad), lista)) {
                            // Back from counting from 1. A missing number gives -1 and, like a
                            // place beyond the present columns, is passed over.
                            const int destino = int(vb::Val(lista.first())) - 1;
                            if (destino >= 0 && destino < h->count())
                                h->moveSection(h->visualIndex(i), destino);
                        }
                    }
                }
            } else if (t == QLatin1String("ZKDBGRID")) {
                auto* g = qobject_cast<ZkDbGrid*>(w);
                if (g) {
                    propiedad = QStringLiteral("PageSize");
                    if (busca(claveDe(tipo, nombre, QString(), propiedad), lista))
                        g->setPageSize(long(vb::Val(lista.first().remove(QLatin1Char(' ')))));
                    // The chosen fields are handed over before the widths, which are matched to
                    // the grid's columns by position alone.
                    propiedad = QStringLiteral("CamposSel");
                    if (busca(claveDe(tipo, nombre, QString(), propiedad), lista))
                        g->setCamposSel(lista.first().remove(QLatin1Char(' ')));
                    propiedad = QStringLiteral("ColWidth");
                    if (busca(claveDe(tipo, nombre, QString(), propiedad), lista)) {
                        int c = 0;
                        for (const QString& ancho : lista) {
                            // Handlers of waiting events can run here, in the middle of the
                            // restore. The column count is read afresh on each turn, right after
                            // this call.
                            QCoreApplication::processEvents();
                            if (c >= g->MsFlexGrid->Cols())
                                break;
                            g->MsFlexGrid->setColWidth(c++, int(vb::Val(ancho)));
                        }
                        // The last column given a width ends at 0. Saved widths 1200, 900, 0 leave
                        // columns 0 and 1 as saved and column 2 at 0; with more widths than
                        // columns it is the grid's last column.
                        if (c > 0)
                            g->MsFlexGrid->setColWidth(c - 1, 0);
                    }
                }
            }
        } catch (const vb::VbError& e) {
            // An error costs only the rest of this control: it is counted and logged, and the loop
            // goes on with the next one.
            ++errores;
            RegistraPerf(QStringLiteral("RecuperaUltimosValoresDB error control"), inicio,
                         QStringLiteral("Err=") + QString::number(e.number()) + QLatin1Char(' ') + e.description()
                             + QStringLiteral(" Control=") + w->objectName() + QStringLiteral(" Propiedad=") + propiedad);
        }
    }

    // Reads the counters when called, so the closing log line also includes the look-ups of the
    // window's place.
    const auto contadores = [&] {
        return QStringLiteral(" Controles=") + QString::number(controles) + QStringLiteral(" Consultas=")
            + QString::number(consultas) + QStringLiteral(" Valores=") + QString::number(hallados)
            + QStringLiteral(" Errores=") + QString::number(errores);
    };
    if (OtrosParametros.isEmpty()) {
        try {
            QStringList lista;
            bool guardado = false;   // a value of the window's place was saved
            const auto valor = [&](const char* p, double& destino) {
                // A value that was not saved leaves destino alone, so the window's present measure
                // stands in for it.
                if (busca(claveDe(nombreForm, nombreForm, QString(), QLatin1String(p)), lista)) {
                    destino = float(vb::Val(lista.first()));
                    guardado = true;
                }
            };
            double top = vb::pixelsToTwips(Formulario->y()), left = vb::pixelsToTwips(Formulario->x());
            double ancho = vb::pixelsToTwips(Formulario->width()), alto = vb::pixelsToTwips(Formulario->height());
            valor("Top", top);
            valor("Left", left);
            // A form without the property counts as 2, sizable. In Visual Basic's numbering 1, 3
            // and 4 are borders the user cannot resize, so those forms keep their own size and
            // take only the saved position.
            const int borde = Formulario->property("BorderStyle").isValid() ? Formulario->property("BorderStyle").toInt() : 2;
            if (borde != 1 && borde != 3 && borde != 4) {
                valor("Width", ancho);
                valor("Height", alto);
            }
            // Applies to a saved size and to the present one alike: a stored width of 1500 opens
            // at 3500.
            if (ancho < kMinimoVentana)
                ancho = kMinimoVentana;
            if (alto < kMinimoVentana)
                alto = kMinimoVentana;
            // Only a window that is opening takes its saved place; a restore
            // while it is on the screen (the article form restores its option
            // boxes at every activation) leaves it where it is, and one with
            // no place saved opens where it would. The place is brought inside
            // this screen's free area, made smaller first when it was saved on
            // a larger screen.
            if (guardado && !Formulario->isVisible())
                ui::ColocaEnPantalla(Formulario, QRect(vb::twipsToPixels(left), vb::twipsToPixels(top),
                                                       vb::twipsToPixels(ancho), vb::twipsToPixels(alto)));
        } catch (const vb::VbError& e) {
            RegistraPerf(QStringLiteral("RecuperaUltimosValoresDB error final"), inicio,
                         QStringLiteral("Err=") + QString::number(e.number()) + QLatin1Char(' ') + e.description()
                             + QStringLiteral(" Form=") + nombreForm + contadores());
            // Leaves without the closing "fin" line; the error line already carries the counters.
            return;
        }
    }
    RegistraPerf(QStringLiteral("RecuperaUltimosValoresDB fin"), inicio,
                 QStringLiteral("Form=") + nombreForm + contadores() + QStringLiteral(" FilasPrecargadas=")
                     + QString::number(filasPrecargadas));
}
