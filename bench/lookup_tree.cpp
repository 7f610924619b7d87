// links: kelo_lookup kelo_dbschema
//
// Opening the tree dialog over 9,911 accounts whose codes nest by prefix
// (10 groups x 10 sub-groups x 98 accounts, plus the groups and sub-groups):
// the statement through the shared data-access object, each node's parent
// found by the prefixes of its code, the tree model; against the leanest
// program that builds the same tree: the rows read with the SQLite C API and
// the nodes linked to their parents in plain C++. Both trees, written out
// node by node in tree order with their parents, must be equal before
// anything is timed; the dialog must open within 10 ms.
#include <QApplication>
#include <QStandardItem>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "db/sqlite/DbSchema.h"
#include "lookup/Lib_FrmCons3Tree.h"

namespace {

const char* kSql = "SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo";

QString armaBase(const QTemporaryDir& dir)
{
    qputenv("KELO_DATADIR", dir.path().toUtf8());
    const QString archivo = dir.filePath(QStringLiteral("ARBOL.db"));
    sqlite3* db = dbschema::openDatabase(archivo, true);
    dbschema::applySchema(db, dbschema::Kind::Main);
    dbschema::exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES (?1, ?2, 'G')", -1, &st, nullptr);
    const auto agrega = [&](const QString& codigo) {
        const QByteArray c = codigo.toUtf8();
        const QByteArray d = (QStringLiteral("CUENTA ") + codigo).toUtf8();
        sqlite3_bind_text(st, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    for (int g = 1; g <= 10; ++g) {
        agrega(QString::number(g % 10));
        for (int s = 0; s < 10; ++s) {
            agrega(QStringLiteral("%1%2").arg(g % 10).arg(s));
            for (int c = 0; c < 98; ++c)
                agrega(QStringLiteral("%1%2%3").arg(g % 10).arg(s).arg(c, 2, 10, QLatin1Char('0')));
        }
    }
    sqlite3_finalize(st);
    dbschema::exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    benchcomun::abreGDB(QStringLiteral("(sqlite)"), QStringLiteral("ARBOL"));
    return archivo;
}

// The dialog's tree, node by node in tree order: key, text, parent's key.
std::string volcadoDialogo(const Lib_FrmCons3Tree& dlg)
{
    std::string out;
    for (QStandardItem* n : dlg.Nodos()) {
        out += Lib_FrmCons3Tree::Clave(n).toStdString() + '\t' + n->text().toStdString() + '\t'
               + (n->parent() ? Lib_FrmCons3Tree::Clave(n->parent()).toStdString() : std::string()) + '\n';
    }
    return out;
}

// The leanest program: the rows, each linked under the node whose key is the
// longest prefix of its own (case ignored), then written out in tree order.
struct Arbol {
    struct Nodo {
        std::string clave, texto;
        int padre = -1;
        std::vector<int> hijos;
    };
    std::vector<Nodo> nodos;
};

void arbolLean(sqlite3* db, Arbol& a, std::string& out)
{
    a.nodos.clear();
    a.nodos.push_back(Arbol::Nodo{"A", "Consulta...", -1, {}});
    std::unordered_map<std::string, int> porClave;   // upper-case key
    sqlite3_stmt* st = referencia::prepara(db, kSql);
    std::string mayus;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Arbol::Nodo n;
        const std::string codigo = referencia::texto(st, 0);
        n.clave = "A" + codigo;
        n.texto = codigo + " - " + referencia::texto(st, 1);
        mayus = referencia::mayusculas(n.clave);
        int padre = 0;
        for (size_t largo = mayus.size(); largo > 1; --largo) {
            const auto it = porClave.find(mayus.substr(0, largo));
            if (it != porClave.end()) {
                padre = it->second;
                break;
            }
        }
        n.padre = padre;
        const int i = int(a.nodos.size());
        a.nodos[size_t(padre)].hijos.push_back(i);
        porClave.emplace(mayus, i);
        a.nodos.push_back(std::move(n));
    }
    referencia::termina(st);
    out.clear();
    std::vector<int> pila{0};
    while (!pila.empty()) {
        const int i = pila.back();
        pila.pop_back();
        const Arbol::Nodo& n = a.nodos[size_t(i)];
        out += n.clave + '\t' + n.texto + '\t' + (n.padre >= 0 ? a.nodos[size_t(n.padre)].clave : std::string()) + '\n';
        for (auto h = n.hijos.rbegin(); h != n.hijos.rend(); ++h)
            pila.push_back(*h);
    }
}

void cuerpo()
{
    QTemporaryDir dir;
    const QString archivo = armaBase(dir);
    sqlite3* db = referencia::abre(archivo);
    Arbol arbol;
    std::string salida;
    {
        Lib_FrmCons3Tree dlg;
        dlg.sql = QString::fromLatin1(kSql);
        dlg.Form_Load();
        arbolLean(db, arbol, salida);
        referencia::exigeIguales(volcadoDialogo(dlg), salida, "tree dialog");
        std::fprintf(stderr, "references and program agree (%d nodes)\n", dlg.CantidadNodos());
    }
    auto abreDialogo = [] {
        Lib_FrmCons3Tree dlg;
        dlg.sql = QString::fromLatin1(kSql);
        dlg.Form_Load();
        pares::usa(dlg.CantidadNodos());
    };
    const pares::Medida m = pares::mide("dialogo de arbol de 9.911 nodos", 0, abreDialogo, [&] { arbolLean(db, arbol, salida); });
    if (!m.nombre.empty() && m.programa > 0)
        pares::informa("dialogo de arbol de 9.911 nodos, tiempo", m.programa, "ms", 10);
    referencia::cierra(db);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
