/*
 * Runs a script given as JSON text and joins what its elements put out. Eval reads the text and
 * walks the top array; ExecCommand turns one value into text and calls itself for nested arrays,
 * while objects pass through comandos and comando, one command per member. Commands run most
 * arguments through ExecCommand again, so an argument may itself be a command, and profundidad_
 * bounds that recursion. The variables of "set" and "get" live in the instance and outlast one
 * Eval.
 */
#include "productweb/json/cJSONScript.h"

#include "platform/prompt/Prompt.h"
#include "platform/vb/VbError.h"
#include "productweb/json/LeeJson.h"
#include "productweb/json/cStringBuilder.h"

using json::Valor;

namespace {

// An argument of a command's argument object; empty when absent.
Valor argumento(const Valor& argumentos, const QString& nombre)
{
    // An absent argument comes back empty and later runs to "". A collection given as the argument
    // object throws 5 here.
    return argumentos.Miembro(nombre);
}

// The text of a value that is read, not run: strings as they are, numbers
// with a decimal point, Booleans "true" / "false", empty and Null "".
QString textoDe(const Valor& v)
{
    // comoTexto would give "True" or "False", while scripts use the lower-case words. Objects do
    // reach comoTexto and throw 13.
    if (v.tipo() == Valor::Tipo::Booleano)
        return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    return v.comoTexto();
}

// "Out of memory" of the runtime, with the cap.
[[noreturn]] void lanzaTope()
{
    throw vb::VbError(7, QStringLiteral("Memoria insuficiente: el texto del script pasa de %1 caracteres")
                             .arg(cJSONScript::kTopeTexto));
}

// Appends a piece of a script's output, within kTopeTexto.
void agrega(cStringBuilder& salida, const QString& pieza)
{
    // Tested before the append, so the builder is unchanged when this throws. A text of exactly
    // kTopeTexto characters still passes.
    if (qsizetype(salida.Length()) + pieza.size() > cJSONScript::kTopeTexto)
        lanzaTope();
    salida.Append(pieza);
}

} // namespace

QString cJSONScript::Eval(const QString& sJSON)
{
    const Valor raiz = json::LeeJson(sJSON);
    // The error text belongs to the last read on this thread, so it is fetched before another read
    // can replace it.
    const QString errores = json::ObtieneErroresJson();
    // A script that did not read cleanly is not run at all, even though the reader returns the
    // part it understood.
    if (!errores.isEmpty() || raiz.esNada()) {
        prompt::MsgBox(errores, prompt::vbExclamation, QStringLiteral("Parser Error"));
        return QString();
    }
    cStringBuilder salida;
    if (raiz.tipo() == Valor::Tipo::Diccionario) {
        // Elements are looked up by the numbers 1 to Count, which no member
        // of an object is named.
        if (raiz.diccionario()->Count() > 0)
            json::err::lanza(json::err::ObjectRequired);
        return QString();
    }
    const auto elementos = raiz.coleccion();
    for (int i = 1; i <= elementos->Count(); ++i) {
        const Valor& e = elementos->Item(i);
        // Numbers and Booleans are refused at this level only: [true] throws 424, while [[true]]
        // gives "true" because ExecCommand takes the inner array.
        switch (e.tipo()) {
        case Valor::Tipo::Nulo:
            agrega(salida, QStringLiteral("null"));
            break;
        case Valor::Tipo::Texto:
            agrega(salida, e.texto());
            break;
        case Valor::Tipo::Diccionario:
        case Valor::Tipo::Coleccion:
        case Valor::Tipo::Nada:
            agrega(salida, ExecCommand(e));
            break;
        default:
            json::err::lanza(json::err::ObjectRequired);
        }
    }
    return salida.toString();
}

QString cJSONScript::ExecCommand(const Valor& obj)
{
    // Tested before this call is counted, so starting from zero 41 nested calls run and the 42nd
    // gives the message. It is ordinary text and joins the output like any other.
    if (profundidad_ > kAnidamientoMaximo)
        return QStringLiteral("ERROR: Nesting level exceeded.");
    // A run-time error leaves this call counted, as the calls it interrupted.
    ++profundidad_;
    cStringBuilder salida;
    switch (obj.tipo()) {
    case Valor::Tipo::Nulo:
        agrega(salida, QStringLiteral("null"));
        break;
    case Valor::Tipo::Texto:
        agrega(salida, obj.texto());
        break;
    case Valor::Tipo::Booleano:
        agrega(salida, obj.booleano() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case Valor::Tipo::Diccionario:
        agrega(salida, comandos(*obj.diccionario()));
        break;
    case Valor::Tipo::Coleccion: {
        const auto c = obj.coleccion();
        for (int i = 1; i <= c->Count(); ++i)
            agrega(salida, ExecCommand(c->Item(i)));
        break;
    }
    case Valor::Tipo::Nada:
        break;
    // Absent arguments arrive here as empty values and give "".
    case Valor::Tipo::Vacio:
    case Valor::Tipo::Numero:
        agrega(salida, obj.comoTexto().replace(QLatin1Char(','), QLatin1Char('.')));
        break;
    }
    --profundidad_;
    return salida.toString();
}

QString cJSONScript::comandos(const json::Diccionario& d)
{
    // Members run in entry order, so an earlier one can prepare a later one:
    // {"set":{"name":"x","value":"1"},"get":{"name":"x"}} gives "1".
    cStringBuilder salida;
    for (int i = 0; i < d.Count(); ++i)
        agrega(salida, comando(d.Clave(i), d.ValorEn(i)));
    return salida.toString();
}

// One command: a text value is the command's text argument, an object its
// argument object.
QString cJSONScript::comando(const QString& nombre, const Valor& valor)
{
    const bool esTexto = valor.tipo() == Valor::Tipo::Texto;
    if (!esTexto && valor.tipo() != Valor::Tipo::Diccionario && valor.tipo() != Valor::Tipo::Coleccion)
        json::err::lanza(json::err::ObjectRequired);
    const QString orden = nombre.toLower();
    const bool necesitaObjeto = orden == QLatin1String("alert") || orden == QLatin1String("input")
        || orden == QLatin1String("switch") || orden == QLatin1String("set") || orden == QLatin1String("get")
        || orden == QLatin1String("if");
    // Without this test the text would only fail later, in Miembro, with 424 instead of 91.
    if (necesitaObjeto && esTexto)
        json::err::lanza(json::err::ObjectVariableNotSet);
    // Each use runs the argument, including its message boxes and variable changes, so a command
    // must ask for an argument once and keep the result.
    const auto E = [&](const char* arg) { return ExecCommand(argumento(valor, QLatin1String(arg))); };

    if (orden == QLatin1String("alert")) {
        // Separate statements fix the order in which the arguments run; inside a single argument
        // list C++ would leave it open.
        const QString mensaje = E("message");
        const QString titulo = E("title");
        prompt::MsgBox(mensaje, prompt::vbInformation | prompt::vbOKOnly, titulo);
        return QString();
    }
    if (orden == QLatin1String("input")) {
        const QString pregunta = E("prompt");
        const QString titulo = E("title");
        const QString defecto = E("default");
        return prompt::InputBox(pregunta, titulo, defecto);
    }
    if (orden == QLatin1String("switch"))
        return casoSwitch(valor);
    if (orden == QLatin1String("set")) {
        const QString nombreVariable = textoDe(argumento(valor, QStringLiteral("name")));
        // The value runs before any size is taken, because it may hold a "set" of its own that
        // changes variables_ and largoVariables_.
        const QString contenido = E("value");
        if (!variables_)
            variables_ = std::make_unique<json::Diccionario>();
        // Names and values count alike.
        const qsizetype anterior = variables_->Exists(nombreVariable)
            ? nombreVariable.size() + variables_->Item(nombreVariable).comoTexto().size()
            : 0;
        // With "ab" holding "xyz" as the only variable, setting it to "q" gives 5 - 5 + 2 + 1 = 3.
        // The test comes before Pone, so a refused "set" changes neither the variable nor the
        // count.
        const qsizetype largo = largoVariables_ - anterior + nombreVariable.size() + contenido.size();
        if (largo > kTopeTexto)
            lanzaTope();
        variables_->Pone(nombreVariable, contenido);
        largoVariables_ = largo;
        return QString();
    }
    if (orden == QLatin1String("get")) {
        const QString nombreVariable = textoDe(argumento(valor, QStringLiteral("name")));
        if (!variables_)
            variables_ = std::make_unique<json::Diccionario>();
        // Stored values are texts, so within the nesting limit they come back as they are and are
        // not run as commands. An unset variable and one set to "" both fall to the default, which
        // runs only then.
        QString v = ExecCommand(variables_->Item(nombreVariable));
        if (v.isEmpty())
            v = E("default");
        return v;
    }
    if (orden == QLatin1String("if")) {
        const QString a = E("value1");
        const QString b = E("value2");
        const QString tipo = textoDe(argumento(valor, QStringLiteral("type"))).toLower();
        bool prueba = false;
        // Only "eq" ignores letter case. The others compare character codes and not numbers, so
        // "10" is not "gt" "9". An unknown type leaves the test false.
        if (tipo == QLatin1String("eq"))
            prueba = a.compare(b, Qt::CaseInsensitive) == 0;
        else if (tipo == QLatin1String("gt"))
            prueba = a > b;
        else if (tipo == QLatin1String("lt"))
            prueba = a < b;
        else if (tipo == QLatin1String("gte"))
            prueba = a >= b;
        else if (tipo == QLatin1String("lte"))
            prueba = a <= b;
        // Only the chosen branch runs, so the other one shows no boxes and sets no variables.
        return prueba ? E("true") : E("false");
    }
    if (orden == QLatin1String("return"))
        return esTexto ? valor.texto() : QString();

    // Any other name: a placeholder for the caller.
    QString argumentos;
    // {"Foo":{"a":1.5,"b":true}} puts FOO(1.5,true) between the markers: the values alone, in
    // entry order, read and not run. An array leaves the parentheses empty, and a nested object or
    // array among the values throws 13.
    if (esTexto) {
        argumentos = valor.texto();
    } else if (valor.tipo() == Valor::Tipo::Diccionario) {
        const auto d = valor.diccionario();
        QStringList textos;
        for (int i = 0; i < d->Count(); ++i)
            textos << textoDe(d->ValorEn(i));
        argumentos = textos.join(QLatin1Char(','));
    }
    return QStringLiteral("<%") + nombre.toUpper() + QLatin1Char('(') + argumentos + QStringLiteral(")%>");
}

// "switch": the default first, then the "return" of the first item whose
// own "case" (read, not run, in lower case) equals the selector.
QString cJSONScript::casoSwitch(const Valor& argumentos)
{
    // The default runs even when an item matches later, so its boxes and variable changes happen
    // in both cases; a match replaces only its text.
    QString resultado = ExecCommand(argumento(argumentos, QStringLiteral("default")));
    const QString selector = ExecCommand(argumento(argumentos, QStringLiteral("case"))).toLower();
    const Valor items = argumento(argumentos, QStringLiteral("items"));
    if (items.tipo() == Valor::Tipo::Diccionario) {
        // Walking an object walks its keys, which are texts, not items.
        if (items.diccionario()->Count() > 0)
            json::err::lanza(json::err::ObjectRequired);
        return resultado;
    }
    // Absent "items" is an empty value, which throws 424 here.
    const auto lista = items.coleccion();
    for (int i = 1; i <= lista->Count(); ++i) {
        const Valor& item = lista->Item(i);
        if (!item.esObjeto() || item.esNada())
            json::err::lanza(json::err::ObjectRequired);
        const Valor caso = argumento(item, QStringLiteral("case"));
        // Null in lower case stays Null, which equals nothing.
        if (caso.esNulo())
            continue;
        // An item without a "case" reads as "" and so matches an empty selector. The first match
        // ends the walk, and only its "return" is run.
        if (textoDe(caso).toLower() == selector) {
            resultado = ExecCommand(argumento(item, QStringLiteral("return")));
            break;
        }
    }
    return resultado;
}
