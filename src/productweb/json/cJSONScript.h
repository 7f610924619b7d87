// Small scripts written in JSON: an array of texts, nulls and command
// objects whose outputs are joined. Commands: "alert" (message box),
// "input" (input box), "switch", "set" and "get" (variables of the
// instance), "if" (text comparison) and "return"; a command of any other
// name becomes the placeholder "<%NAME(arguments)%>" for the caller to
// replace.
//
// Throws vb::VbError from inside a command (424 for a value of the wrong
// kind, 91 for a command that needs an argument object and has a text, 13
// for arguments that have no text, 7 for a text past kTopeTexto); reader
// problems are not thrown but shown
// in the "Parser Error" message box. Prompts: that box, and the boxes of
// "alert" and "input".
#pragma once

#include "productweb/json/Valor.h"

#include <QString>
#include <memory>

class cJSONScript {
public:
    static constexpr int kAnidamientoMaximo = 40;
    // The most characters a script's text may grow to: the output of the
    // script or of any command, and all the instance's variables together
    // (a variable set to its own value twice over doubles at every step).
    // Past it the command throws vb::VbError 7 and the variables stay as
    // they were.
    static constexpr qsizetype kTopeTexto = 1 << 20;

    // The joined outputs of the script's elements; "" after a parser error.
    QString Eval(const QString& sJSON);
    // The output of one element. Past 40 calls in progress the call gives
    // "ERROR: Nesting level exceeded." instead.
    QString ExecCommand(const json::Valor& obj);

private:
    QString comandos(const json::Diccionario& d);
    QString comando(const QString& nombre, const json::Valor& valor);
    QString casoSwitch(const json::Valor& argumentos);

    std::unique_ptr<json::Diccionario> variables_;
    qsizetype largoVariables_ = 0;   // characters held by variables_
    int profundidad_ = 0;
};
