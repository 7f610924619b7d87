/*
 * Turns descriptions typed for an article into the codes the database stores for them, adding a
 * row when a description is new, and proposes a free article code. ElCodigo strips separators from
 * the text and picks a routine by table name; the routines that use the database look the text up
 * first and only when it is missing derive a code from a MAX query and insert it. existeST and
 * inserta both check TransaccionArticulo::actual(): during a save they work through that
 * transaction, otherwise through gDB(). CodigoPorCrear makes the same lookup for the flat tables
 * without inserting.
 */
#include "articles/ElCodigo.h"

#include "articles/TransaccionArticulo.h"

#include <QApplication>
#include <QStringList>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "lookup/BuscaArticulo.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/TextoAMostrar.h"

namespace articulos {
namespace {

bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString q(const QString& t) { return textosql::ComillasSql(t); }

// Blanks are removed because candidato judges a code by its length and its first character.
QString numero(const vb::Currency& c) { return c.toString().remove(QLatin1Char(' ')); }

vb::Currency aNumero(const QString& t) { return gUtiles().TextoAMoneda(t); }

// The "Maximo" of a statement; nullopt when no row came back.
std::optional<QVariant> maximo(const QString& sql)
{
    ado::Recordset rs = LeeEnGrabacion(sql);
    if (rs.Eof())
        return std::nullopt;
    // MAX over no matching rows still returns one row holding NULL, so callers must tell a null
    // value (empty group) from nullopt (no row at all).
    return rs(QStringLiteral("Maximo")).Value();
}

// Native number of a duplicate key.
constexpr long kClaveDuplicada = 2627;

// Runs an insert; the native number of the database's first error (0 when
// the statement went through). With `avisa` the error is shown. Inside a
// save the refusal is the save's failure (thrown), except a duplicate code
// that is to be computed again.
long inserta(const QString& sql, bool avisa = true)
{
    if (TransaccionArticulo* t = TransaccionArticulo::actual()) {
        try {
            t->ejecuta(sql);
            return 0;
        } catch (const vb::VbError& e) {
            // Only a duplicate key with avisa off is turned into a return value, which lets
            // tablaLlana try another code; everything else propagates and ends the save.
            if (avisa || e.info().NativeError != kClaveDuplicada)
                throw;
            // Cleared so that a later look at the connection's error list, like the one further
            // down, does not find this handled duplicate.
            gDB().gCnn.errors().Clear();
            return kClaveDuplicada;
        }
    }
    DB_Dll& db = gDB();
    db.EjecutaConsultaSQL(sql);
    const ado::Error* err = db.gCnn.errors().Count() > 0 ? &db.gCnn.errors().Item(0) : nullptr;
    if (!err)
        return 0;
    // A copy, since err points into the connection's error list and that list may change while the
    // message box is open; the native number is still needed afterwards.
    const ado::Error primero = *err;
    if (avisa || primero.NativeError != kClaveDuplicada)
        prompt::MsgBox(vb::textoAMostrar(primero.Description), prompt::vbOKOnly);
    // An error without a native number becomes -1, because callers read 0 as a successful insert.
    return primero.NativeError ? primero.NativeError : -1;
}

// The rows of the table whose column equals the text (ExisteEnTablaST with a
// text value, or its condition), the first left in rs.
bool existeST(const QString& tabla, const QString& valor, const QString& campo, const QString& condicion,
              ado::Recordset& rs)
{
    TransaccionArticulo* t = TransaccionArticulo::actual();
    if (!t)
        return gDB().ExisteEnTablaST(tabla, valor, campo, &rs, 8, condicion, false);
    // With an empty condicion the row is matched on campo = valor. Otherwise condicion replaces
    // that test entirely, and WHERE is added only if the text does not already hold " WHERE " in
    // any case; the condition familias builds starts with " where ", so it is used as it is.
    const QString sql =
        condicion.isEmpty()
            ? QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)   WHERE ") + campo
                  + QStringLiteral(" ='") + q(valor) + QStringLiteral("'")
            : QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock)  ")
                  + (condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" ")
                                                                                      : QStringLiteral(" WHERE "))
                  + condicion;
    rs = t->lee(sql, false, false);
    // A freshly opened recordset stands at Bof only when it has no rows, so this means at least
    // one row was found.
    return !rs.Bof();
}

// Candidate code of the group of codes beginning with L.
QString candidato(const QString& tabla, const QString& columna, QChar L, bool letras)
{
    // The highest code of the group plus one. An empty result means the group offers nothing: no
    // row came back, the blank group is unused, or the next code no longer fits in four
    // characters.
    const auto m = maximo(QStringLiteral("SELECT MAX(") + columna + QStringLiteral(") AS Maximo From ") + tabla
                          + QStringLiteral(" WHERE (SUBSTRING(") + columna + QStringLiteral(", 1, 1) = '") + L
                          + QStringLiteral("') "));
    if (!m)
        return QString();
    if (m->isNull()) {
        // First code of an unused group: "A1" for letters, padded later by conFormato000, and
        // "1000" for the digit 1. The blank group is never started here, only continued if it
        // already has codes.
        if (letras)
            return QString(L) + QStringLiteral("1");
        return L == QLatin1Char(' ') ? QString() : QString(L) + QStringLiteral("000");
    }
    const QString max = m->toString();
    QString c;
    if (L == QLatin1Char(' '))
        c = QStringLiteral(" ") + numero(aNumero(max) + vb::Currency(1));
    else if (L.isDigit())
        c = numero(aNumero(max) + vb::Currency(1));
    else
        c = QString(L) + numero(aNumero(max.mid(1)) + vb::Currency(1));
    // Marks a full group: " 999" would give " 1000", "9999" would give "10000" and "A999" would
    // give "A1000", each five characters long.
    return c.size() > 4 ? QString() : c;
}

QString conFormato000(const QString& c)
{
    // Keeps the first character and pads the rest to three digits, so "A10" becomes "A010". A code
    // already in that shape, such as "1001", comes out unchanged.
    return c.left(1) + QStringLiteral("%1").arg(int(aNumero(c.mid(1)).toDouble()), 3, 10, QLatin1Char('0'));
}

// Tries the groups in order (blank, 1 to 9, A to Z, a to z) and keeps the first that still has
// room; the result is empty when none has.
QString siguienteCodigo(const QString& tabla, const QString& columna)
{
    QString c = candidato(tabla, columna, QLatin1Char(' '), false);
    const bool deBlancos = !c.isEmpty();
    for (char L = '1'; L <= '9' && !deBlancos; ++L) {
        if (c.isEmpty())
            c = candidato(tabla, columna, QLatin1Char(L), false);
        if (!c.isEmpty()) {
            // A full digit group runs over into the next one: "1999" gives "2000", which does not
            // start with 1. It is dropped so that group 2 is asked for its own maximum, as "2000"
            // may already be in use.
            if (c.at(0) != QLatin1Char(L))
                c.clear();
            else
                break;
        }
    }
    // These loops also run when a code was already found, since they apply the padding: a
    // blank-group " 13" leaves as " 013". The second group of letters formats the code again
    // without changing it.
    for (const char* grupo : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"}) {
        for (const char* L = grupo; *L; ++L) {
            if (c.isEmpty())
                c = candidato(tabla, columna, QLatin1Char(*L), true);
            if (!c.isEmpty()) {
                c = conFormato000(c);
                break;
            }
        }
    }
    return c;
}

// The code column of a category, brand or unit table.
QString columnaLlana(const QString& Tabla)
{
    if (igual(Tabla, QStringLiteral("v_ta_tipoarticulo")))
        return QStringLiteral("IdTipo");
    if (igual(Tabla, QStringLiteral("v_ta_rubros")))
        return QStringLiteral("IdRubro");
    // Any other name falls through to the unit column, so callers check esTablaLlana first.
    return QStringLiteral("IdUnidad");
}

// Returns the code of the row holding valor, or inserts a new row. creado is written only when an
// insert was tried and did not end in a duplicate key, so the caller must initialise it.
QString tablaLlana(const QString& Tabla, const QString& valor, bool& creado)
{
    const QString columna = columnaLlana(Tabla);
    QString lista;
    bool cuatro = true;
    if (igual(Tabla, QStringLiteral("v_ta_tipoarticulo"))) {
        lista = QStringLiteral("(idtipo,descripcion) values('");
        // Brand codes are inserted exactly as siguienteCodigo gives them; categories and units
        // first go through FormatoCodigo with a width of 4.
        cuatro = false;
    } else if (igual(Tabla, QStringLiteral("v_ta_rubros"))) {
        lista = QStringLiteral("(idrubro,descripcion) values('");
    } else {
        lista = QStringLiteral("(idUnidad,descripcion) values('");
    }
    ado::Recordset rs;
    if (existeST(Tabla, valor, QStringLiteral("descripcion"), QString(), rs)) {
        const QVariant v = rs(columna).Value();
        if (v.isNull())
            throw vb::VbError(94, QStringLiteral("Uso no válido de Null"));
        return v.toString();
    }
    // A code another workstation inserted since it was computed is computed again.
    // After the last try the duplicate is shown and no code is handed out.
    constexpr int kIntentos = 3;
    for (int i = 1; i <= kIntentos; ++i) {
        QString codigo = siguienteCodigo(Tabla, columna);
        if (cuatro)
            codigo = gUtiles().FormatoCodigo(codigo, 4);
        const long nativo = inserta(QStringLiteral("insert into ") + Tabla + lista + q(codigo) + QStringLiteral("','")
                                        + q(valor) + QStringLiteral("')"),
                                    i == kIntentos);
        if (nativo != kClaveDuplicada) {
            creado = nativo == 0;
            return codigo;
        }
    }
    return QString();
}

// Next code of length largo under padre, or at the top level when padre is empty. With padre "01"
// and largo 4, a maximum of "0103" gives "0104"; with no children yet the result is "0101". At the
// top level with largo 2, "07" gives "08".
QString siguienteFamilia(const QString& tabla, const QString& padre, int largo)
{
    const QString col = QStringLiteral("Idfamilia");
    const QString len = QStringLiteral("LEN(LTRIM(RTRIM(") + col + QStringLiteral("))) = ") + QString::number(largo)
                        + QStringLiteral(" ");
    const QString sql = padre.isEmpty()
                            ? QStringLiteral("SELECT MAX(") + col + QStringLiteral(") AS Maximo From ") + tabla
                                  + QStringLiteral(" WHERE ") + len
                            : QStringLiteral("SELECT MAX(") + col + QStringLiteral(") AS Maximo From ") + tabla
                                  + QStringLiteral(" WHERE substring(idfamilia,1,") + QString::number(padre.size())
                                  + QStringLiteral(") = '") + q(padre) + QStringLiteral("' and ") + len;
    const auto m = maximo(sql);
    if (!m)
        return QString();
    if (m->isNull())
        return padre.isEmpty() ? QStringLiteral("%1").arg(1, largo, 10, QLatin1Char('0')) : padre + QStringLiteral("01");
    const QString max = m->toString().trimmed();
    if (padre.isEmpty())
        return QStringLiteral("%1").arg(int(aNumero(max).toDouble()) + 1, largo, 10, QLatin1Char('0'));
    return padre + QStringLiteral("%1").arg(int(aNumero(max.mid(padre.size())).toDouble()) + 1, 2, 10, QLatin1Char('0'));
}

// Walks the levels from the root down, finding or inserting each one, and returns the code of the
// last. Each code found or made becomes the prefix for the next level: a new root "03" is followed
// by "0301" for its first child. If every part is blank, the code is empty and nothing is read or
// written.
QString familias(const QString& Tabla, QString& valor)
{
    const QStringList partes = valor.split(QChar(255));
    QString codigo, padre;
    for (int k = 1; k <= partes.size(); ++k) {
        const QString parte = partes[k - 1].trimmed();
        if (parte.isEmpty())
            continue;
        // Overwritten at each level, so the caller ends up with the last non-blank part.
        valor = parte;
        // Looked up under the parent found so far, so each level stays in its branch.
        QString condicion = QStringLiteral(" where Descripcion = '") + q(parte)
                            + QStringLiteral("' and len(ltrim(rtrim(idfamilia))) = ") + QString::number(2 * k);
        if (!padre.isEmpty())
            condicion += QStringLiteral(" and substring(idfamilia,1,") + QString::number(padre.size())
                         + QStringLiteral(") = '") + q(padre) + QStringLiteral("'");
        ado::Recordset rs;
        if (existeST(Tabla, valor, QStringLiteral("descripcion"), condicion, rs)) {
            codigo = rs(QStringLiteral("IdFamilia")).Value().toString();
            padre = codigo;
            continue;
        }
        codigo = siguienteFamilia(Tabla, padre, 2 * k).trimmed();
        padre = codigo;
        // Unlike tablaLlana there is no retry: avisa keeps its default, so a duplicate key is
        // shown, or thrown during a save.
        inserta(QStringLiteral("insert into ") + Tabla + QStringLiteral("(idfamilia,descripcion) values('") + q(codigo)
                + QStringLiteral("','") + q(parte) + QStringLiteral("')"));
    }
    return codigo;
}

// Sizes and colours share TA_CONFIGURACION and are told apart by the prefix of Clave. The text is
// kept in Valor and the code in Descripcion, so the lookup matches Valor but returns Descripcion.
QString talleOColor(const QString& Tabla, const QString& valor)
{
    // Colours and sizes are looked up and stored by the same trimmed text.
    const QString t = valor.trimmed();
    if (t.isEmpty())
        return QString();
    const bool talle = igual(Tabla, QStringLiteral("Talle"));
    const QString prefijo = talle ? QStringLiteral("TALLE_ART_") : QStringLiteral("COLOR_ART_");
    ado::Recordset rs = LeeEnGrabacion(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE VALOR = '") + q(t)
                                       + QStringLiteral("' AND CLAVE LIKE '") + prefijo + QStringLiteral("%'"));
    if (!rs.Eof())
        return rs(QStringLiteral("Descripcion")).Value().toString();
    ClsUtiles& u = gUtiles();
    const auto m = maximo(QStringLiteral("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE '")
                          + q(Tabla) + QStringLiteral("_ART_%' "));
    // Numbering starts at 1 for an empty group. Otherwise the first character of the highest
    // stored code is left out, the rest is read as a number and increased by one.
    QString codigo = (!m || m->isNull())
                         ? u.FormatoCodigo(QStringLiteral("1"), 25)
                         : u.FormatoCodigo(numero(aNumero(m->toString().mid(1)) + vb::Currency(1)), 25);
    codigo = u.FormatoCodigo(codigo, 25);
    const QString inicio = talle ? QStringLiteral("insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) values('DATOS','TALLE_ART_")
                                 : QStringLiteral("insert into TA_CONFIGURACION(Grupo,Clave,Valor,Descripcion) values('DATOS','COLOR_ART_");
    // For the size "XL" this stores Clave TALLE_ART_XL and Valor XL, with the new code in
    // Descripcion.
    inserta(inicio + q(t) + QStringLiteral("','") + q(t) + QStringLiteral("','") + codigo + QStringLiteral("')"));
    return codigo;
}

// Compares whole words in upper case, so "men" gives "M". Empty text counts as "F" and text
// outside the lists gives "U".
QString sexo(const QString& valor)
{
    const QString v = valor.toUpper();
    auto en = [&](std::initializer_list<const char*> l) {
        for (const char* s : l)
            if (v == QLatin1String(s))
                return true;
        return false;
    };
    if (en({"M", "MASCULINO", "MAN", "MEN"}))
        return QStringLiteral("M");
    if (v.isEmpty() || en({"F", "FEMENINO", "FEMALE"}))
        return QStringLiteral("F");
    if (en({"D", "DERECHO", "DERECHA"}))
        return QStringLiteral("D");
    if (en({"I", "IZQUIERDO", "IZQUIERDA"}))
        return QStringLiteral("I");
    return QStringLiteral("U");
}

bool esTablaLlana(const QString& Tabla)
{
    return igual(Tabla, QStringLiteral("v_ta_tipoarticulo")) || igual(Tabla, QStringLiteral("v_ta_rubros"))
           || igual(Tabla, QStringLiteral("v_ta_Unidad"));
}

QString sinSeparadores(const QString& valor)
{
    return gUtiles().QuitaCaracteres(valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
}

} // namespace

bool CodigoPorCrear(const QString& Tabla, QString& valor, QString* codigo)
{
    // The same stripping as in ElCodigo, so both look up the same text and the answer given here
    // holds for the later call.
    valor = sinSeparadores(valor);
    if (!esTablaLlana(Tabla))
        return false;
    ado::Recordset rs;
    if (!existeST(Tabla, valor, QStringLiteral("descripcion"), QString(), rs))
        return true;
    if (codigo)
        *codigo = rs(columnaLlana(Tabla)).Value().toString();
    return false;
}

QString ElCodigo(const QString& Tabla, QString& valor, bool* creado)
{
    // Only the flat tables set this to true. For families, sizes and colours it stays false even
    // when a row was inserted.
    if (creado)
        *creado = false;
    valor = sinSeparadores(valor);
    if (esTablaLlana(Tabla)) {
        bool nuevo = false;
        const QString codigo = tablaLlana(Tabla, valor, nuevo);
        if (creado)
            *creado = nuevo;
        return codigo;
    }
    if (igual(Tabla, QStringLiteral("v_ta_familias")))
        return familias(Tabla, valor);
    if (igual(Tabla, QStringLiteral("Talle")) || igual(Tabla, QStringLiteral("Color")))
        return talleOColor(Tabla, valor);
    if (igual(Tabla, QStringLiteral("Sexo")))
        return sexo(valor);
    return QString();
}

// Walks the blank-led codes in order until the numbers skip, then proposes the last code before
// the gap plus one. With 2, 3 and 5 stored, the search stops at 5 and proposes 4; without a gap it
// proposes the last code plus one. If no rows are found, CodigoPropuesto keeps the value the
// caller passed.
void BuscaCodigoLibre(QString& CodigoPropuesto, const std::function<void(const QString&)>& ponCodigo)
{
    ClsUtiles& u = gUtiles();
    DB_Dll& db = gDB();
    TransaccionArticulo* t = TransaccionArticulo::actual();
    // Each step that fails is passed over; inside a save a failure is the save's.
    const auto paso = [&](const std::function<void()>& f) {
        if (t)
            f();
        else
            prompt::Ignora(f);
    };
    const QString inicio = u.FormatoCodigo(QStringLiteral("1"), 25);
    ado::Recordset rs;
    QString previo;
    paso([&] {
        // Starting strictly after code 1 makes the second code the earliest one read. The
        // ascending order is essential, because each row is compared only with the one before it.
        rs = LeeEnGrabacion(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS where idarticulo > '") + inicio
                            + QStringLiteral("' and (left(idarticulo,1) = ' ') ORDER BY IDARTICULO ASC"));
        while (!rs.Eof()) {
            QApplication::processEvents();
            const QString codigo = rs(QStringLiteral("IdArticulo")).Value().toString();
            bool esNumero = false;
            codigo.trimmed().toLongLong(&esNumero);
            // Codes that are not whole numbers are not tested for a gap, yet they still become
            // previo for the next row.
            if (esNumero && u.TextoAMoneda(codigo) != aNumero(previo) + vb::Currency(1)) {
                if (ponCodigo)
                    ponCodigo(numero(aNumero(previo) + vb::Currency(1)));
                // The first row read has no predecessor, so a difference there does not end the
                // search.
                if (!previo.isEmpty())
                    break;
            }
            previo = codigo;
            rs.MoveNext();
        }
    });
    paso([&] {
        if (!previo.isEmpty())
            CodigoPropuesto = numero(aNumero(previo) + vb::Currency(1));
    });
    // Checks that the proposal is really free, as the walk saw only blank-led codes. If an article
    // already answers to it, the proposal becomes the value from BuscaUltimoCodigo plus one.
    paso([&] {
        if (CodigoPropuesto.isEmpty())
            return;
        QString c = CodigoPropuesto;
        ado::Recordset art;
        bool tomado = false;
        if (t)
            t->ajeno([&] { tomado = BuscaArticulo(c, art); });
        else
            tomado = BuscaArticulo(c, art);
        if (tomado) {
            const QVariant m = db.BuscaUltimoCodigo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"), 8);
            CodigoPropuesto = numero(aNumero(m.toString()) + vb::Currency(1));
        }
    });
    // Uses Ignora directly rather than paso, so a failure to close the recordset does not fail a
    // running save.
    prompt::Ignora([&] { db.CierraRecordset(rs); });
}

} // namespace articulos
