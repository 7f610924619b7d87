/*
 * Reads a selection text into a tree of conditions and then uses that tree in two ways: as SQL
 * text with a "?" for each value, or as a test on one row's values. The parser goes down from OR
 * to AND to a single comparison or a parenthesis, so AND binds tighter than OR. The literal's
 * type, text or double, is settled while parsing and later decides how both uses compare. A null
 * tree means no condition: empty SQL, and every row passes. Texts that do not parse throw
 * err::Seleccion.
 */
#include "platform/report/Seleccion.h"

#include "platform/report/Errores.h"

namespace report {

namespace {

// The dot is refused for tables only: LeeCampo splits at the first one, so {A.B.C} is table A with
// column "B.C".
bool nombreValido(const QString& s, bool tabla)
{
    if (s.trimmed().isEmpty())
        return false;
    for (QChar c : s) {
        if (c.unicode() < 32 || QStringLiteral("[]{}\"'`;").contains(c) || (tabla && c == QLatin1Char('.')))
            return false;
    }
    return true;
}

vb::VbError errorSintaxis(const QString& texto, const QString& detalle)
{
    const QString citado = texto.size() > kTextoEnMensaje ? texto.left(kTextoEnMensaje) + QStringLiteral("...") : texto;
    // Both texts go into one arg call, which fills the markers in a single pass; a "%1" or "%2"
    // inside the quoted formula is left as it is.
    return err::error(err::Seleccion,
                      QStringLiteral("Fórmula de selección no válida (%1): %2").arg(detalle, citado));
}

// Recursive-descent reader over one text, good for one call of lee. It keeps a reference, so the
// text must outlive it; i_ is the next character to read and only moves forward.
class Lector {
public:
    explicit Lector(const QString& t) : t_(t) {}

    CondicionPtr lee()
    {
        CondicionPtr c = expr(0);
        blancos();
        // A complete condition must use up the text: "{A.B} = 1 2" stops at the 2 and reports
        // position 11, counted from 1.
        if (i_ < t_.size())
            throw errorSintaxis(t_, QStringLiteral("texto de más en la posición %1").arg(i_ + 1));
        return c;
    }

private:
    const QString& t_;
    int i_ = 0;
    // Counts over the whole text, not per parenthesis.
    int comparaciones_ = 0;

    void blancos()
    {
        while (i_ < t_.size() && t_.at(i_).isSpace())
            ++i_;
    }

    // A keyword (AND / OR) followed by a non-word character.
    bool palabra(const char* p)
    {
        blancos();
        const QLatin1String w(p);
        if (t_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int fin = i_ + int(w.size());
        // Without this check a longer word such as "ORDER" would be taken for OR; "AND(" still
        // passes.
        if (fin < t_.size() && (t_.at(fin).isLetterOrNumber() || t_.at(fin) == QLatin1Char('_')))
            return false;
        i_ = fin;
        return true;
    }

    // A chain "a OR b OR c" (or of AND) is read in a loop into one node, so
    // the parser and every walk over the tree nest only as deep as the
    // parentheses do.
    static CondicionPtr junta(Condicion::Tipo tipo, std::vector<CondicionPtr> partes)
    {
        // A single part is returned as it is, so an O or Y node has at least two parts.
        if (partes.size() == 1)
            return std::move(partes.front());
        auto c = std::make_shared<Condicion>();
        c->tipo = tipo;
        c->partes = std::move(partes);
        return c;
    }

    // "a OR b AND c" becomes O(a, Y(b, c)), since each part is a whole AND chain.
    CondicionPtr expr(int nivel)
    {
        std::vector<CondicionPtr> partes{conjuncion(nivel)};
        while (palabra("OR"))
            partes.push_back(conjuncion(nivel));
        return junta(Condicion::Tipo::O, std::move(partes));
    }

    CondicionPtr conjuncion(int nivel)
    {
        std::vector<CondicionPtr> partes{termino(nivel)};
        while (palabra("AND"))
            partes.push_back(termino(nivel));
        return junta(Condicion::Tipo::Y, std::move(partes));
    }

    CondicionPtr termino(int nivel)
    {
        blancos();
        if (i_ >= t_.size())
            throw errorSintaxis(t_, QStringLiteral("falta una condición"));
        if (t_.at(i_) == QLatin1Char('(')) {
            // Each open parenthesis adds one level, so this limit also bounds the recursion of the
            // functions that walk the tree.
            if (nivel >= kProfundidadMaxima)
                throw errorSintaxis(t_, QStringLiteral("demasiados paréntesis"));
            ++i_;
            CondicionPtr c = expr(nivel + 1);
            blancos();
            if (i_ >= t_.size() || t_.at(i_) != QLatin1Char(')'))
                throw errorSintaxis(t_, QStringLiteral("falta \")\""));
            ++i_;
            return c;
        }
        if (++comparaciones_ > kComparacionesMaximas)
            throw errorSintaxis(t_, QStringLiteral("más de %1 condiciones").arg(kComparacionesMaximas));
        auto c = std::make_shared<Condicion>();
        // The three reads must stay in this order, as each one starts where the one before left
        // i_.
        c->campo = campo();
        c->op = operador();
        c->valor = literal();
        return c;
    }

    Campo campo()
    {
        blancos();
        if (i_ >= t_.size() || t_.at(i_) != QLatin1Char('{'))
            throw errorSintaxis(t_, QStringLiteral("se esperaba un campo {TABLA.COLUMNA} en la posición %1").arg(i_ + 1));
        const int fin = t_.indexOf(QLatin1Char('}'), i_);
        if (fin < 0)
            throw errorSintaxis(t_, QStringLiteral("falta \"}\""));
        // The braces go along because LeeCampo requires them; its errors quote just this field,
        // not the whole formula.
        const Campo c = LeeCampo(t_.mid(i_, fin - i_ + 1));
        i_ = fin + 1;
        return c;
    }

    QString operador()
    {
        blancos();
        // Two-character operators come first: were "<" tried before "<=", the "=" left over would
        // fail as a value.
        static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String o(op);
            if (t_.mid(i_, o.size()) == o) {
                i_ += int(o.size());
                return QString(o);
            }
        }
        throw errorSintaxis(t_, QStringLiteral("se esperaba un operador en la posición %1").arg(i_ + 1));
    }

    QVariant literal()
    {
        blancos();
        if (i_ >= t_.size())
            throw errorSintaxis(t_, QStringLiteral("falta un valor"));
        const QChar q = t_.at(i_);
        if (q == QLatin1Char('\'') || q == QLatin1Char('"')) {
            // Either quote may open the value and the same one must close it; the other kind is
            // plain text inside. 'a''b' gives a'b.
            QString v;
            ++i_;
            for (;;) {
                if (i_ >= t_.size())
                    throw errorSintaxis(t_, QStringLiteral("falta la comilla de cierre"));
                const QChar c = t_.at(i_++);
                if (c == q) {
                    if (i_ < t_.size() && t_.at(i_) == q) {   // doubled quote inside the value
                        v += q;
                        ++i_;
                        continue;
                    }
                    return v;
                }
                v += c;
            }
        }
        // Takes a sign, digits and points only. "1.2.3" or a bare "-" fails the conversion, and
        // "1e5" reads as 1 and leaves "e5" behind as surplus text.
        int fin = i_;
        if (fin < t_.size() && (t_.at(fin) == QLatin1Char('-') || t_.at(fin) == QLatin1Char('+')))
            ++fin;
        while (fin < t_.size() && (t_.at(fin).isDigit() || t_.at(fin) == QLatin1Char('.')))
            ++fin;
        bool ok = false;
        const double n = t_.mid(i_, fin - i_).toDouble(&ok);
        if (!ok)
            throw errorSintaxis(t_, QStringLiteral("valor no válido en la posición %1").arg(i_ + 1));
        i_ = fin;
        return n;
    }
};

QString sinBlancosFinales(const QString& s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Null and blank text count as 0; other text that is not a number sets ok to false.
double comoNumero(const QVariant& v, bool* ok)
{
    if (v.isNull()) {
        *ok = true;
        return 0;
    }
    if (v.typeId() != QMetaType::QString)
        return v.toDouble(ok);
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) {
        *ok = true;
        return 0;
    }
    return s.toDouble(ok);
}

bool cumple(const QString& op, int cmp)
{
    if (op == QLatin1String("="))
        return cmp == 0;
    if (op == QLatin1String("<>"))
        return cmp != 0;
    if (op == QLatin1String("<"))
        return cmp < 0;
    if (op == QLatin1String(">"))
        return cmp > 0;
    if (op == QLatin1String("<="))
        return cmp <= 0;
    // Only ">=" is left of the six operators the parser yields.
    return cmp >= 0;
}

} // namespace

Campo LeeCampo(const QString& texto)
{
    const QString t = texto.trimmed();
    // Five characters is the shortest field, "{A.B}".
    if (t.size() < 5 || !t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}')))
        throw errorSintaxis(texto, QStringLiteral("campo no válido"));
    const QString dentro = t.mid(1, t.size() - 2);
    const int punto = dentro.indexOf(QLatin1Char('.'));
    Campo c;
    // With no dot, or with one in first place, both names stay empty and the check below refuses
    // the field.
    if (punto > 0) {
        c.tabla = dentro.left(punto).trimmed();
        c.columna = dentro.mid(punto + 1).trimmed();
    }
    if (!nombreValido(c.tabla, true) || !nombreValido(c.columna, false))
        throw errorSintaxis(texto, QStringLiteral("campo no válido"));
    return c;
}

CondicionPtr LeeSeleccion(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return nullptr;
    return Lector(texto).lee();
}

// Appends in reading order without clearing the list; a field compared twice appears twice.
void CamposDe(const CondicionPtr& c, QList<Campo>& campos)
{
    if (!c)
        return;
    if (c->tipo == Condicion::Tipo::Compara) {
        campos << c->campo;
        return;
    }
    for (const CondicionPtr& p : c->partes)
        CamposDe(p, campos);
}

namespace {

// Each part stands in its own parentheses, so mixed levels keep their grouping: Y(O(a, b), c)
// gives "((a) OR (b)) AND (c)". The result has no outer pair, so a caller that joins it to other
// conditions must add one.
void sqlDe(const Condicion& c, const std::function<QString(const Campo&)>& columna, const QString& collate,
           SqlSeleccion& s)
{
    if (c.tipo != Condicion::Tipo::Compara) {
        const QString union_ = c.tipo == Condicion::Tipo::Y ? QStringLiteral(") AND (") : QStringLiteral(") OR (");
        s.sql += QLatin1Char('(');
        for (size_t i = 0; i < c.partes.size(); ++i) {
            if (i > 0)
                s.sql += union_;
            sqlDe(*c.partes[i], columna, collate, s);
        }
        s.sql += QLatin1Char(')');
        return;
    }
    const bool texto = c.valor.typeId() == QMetaType::QString;
    s.sql += columna(c.campo) + QLatin1Char(' ') + c.op + QStringLiteral(" ?");
    // The collation follows the marker directly, so it has to bring its own leading blank; numbers
    // go without it.
    if (texto)
        s.sql += collate;
    // Values are added in the order their "?" is written, which positional binding relies on.
    s.valores << c.valor;
}

} // namespace

SqlSeleccion aSql(const CondicionPtr& c, const std::function<QString(const Campo&)>& columna, const QString& collate)
{
    SqlSeleccion s;
    if (c)
        sqlDe(*c, columna, collate, s);
    return s;
}

// Case and trailing spaces do not count: "AB  " equals "ab". Leading spaces do.
int comparaTexto(const QString& a, const QString& b)
{
    return QString::compare(sinBlancosFinales(a), sinBlancosFinales(b), Qt::CaseInsensitive);
}

// Asks for values by the field's clave() and stops at the first part that settles an AND or OR, so
// later fields may not be asked for.
bool evalua(const CondicionPtr& c, const std::function<QVariant(const QString&)>& valor)
{
    if (!c)
        return true;
    switch (c->tipo) {
    case Condicion::Tipo::Y:
        for (const CondicionPtr& p : c->partes)
            if (!evalua(p, valor))
                return false;
        return true;
    case Condicion::Tipo::O:
        for (const CondicionPtr& p : c->partes)
            if (evalua(p, valor))
                return true;
        return false;
    case Condicion::Tipo::Compara:
        break;
    }
    const QVariant v = valor(c->campo.clave());
    // A text literal makes it a text comparison whatever the field's type, with Null taken as
    // empty text.
    if (c->valor.typeId() == QMetaType::QString)
        return cumple(c->op, comparaTexto(v.isNull() ? QString() : v.toString(), c->valor.toString()));
    bool ok = false;
    const double n = comoNumero(v, &ok);
    // Text that is not a number differs from every number: "abc" <> 5 holds, while =, < and > do
    // not.
    if (!ok)
        return c->op == QLatin1String("<>");
    const double m = c->valor.toDouble();
    return cumple(c->op, n < m ? -1 : (n > m ? 1 : 0));
}

} // namespace report
