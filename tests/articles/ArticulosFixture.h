// Fixture of the article dialog's tests: a scratch data and application
// folder, the main database ARTICULOS (the program's schema) with a few
// articles, categories, brands, units, accounts and settings, gDB() open on
// it with its statement log cleared, and a loaded dialog.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>
#include <memory>

#include "articles/FrmArtAlta.h"
#include "data/DB_Dll.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "support/TestSupport.h"

class QLineEdit;

// Keeps the texts of the message boxes and answers as a user who gives up
// would: Abort to the error boxes (Abort, Retry, Ignore), OK to the others.
class Abandona : public prompt::Handler {
public:
    Abandona() : anterior_(prompt::installedHandler()) { prompt::setHandler(this); }
    ~Abandona() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int style, const QString& title) override
    {
        textos << text;
        titulos << title;
        return (style & 0x7) == prompt::vbAbortRetryIgnore ? prompt::vbAbort : prompt::vbOK;
    }
    QString inputBox(const QString& text, const QString&, const QString&, bool* ok) override
    {
        textos << text;
        if (ok)
            *ok = false;
        return QString();
    }
    [[noreturn]] void endProgram(int code) override { throw prompt::ProgramEnded(code); }
    QStringList textos, titulos;

private:
    prompt::Handler* anterior_;
};

class ArticulosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void ejecuta(const QStringList& sql);
    QStringList filas(const QString& sql);
    void config(const QString& clave, const QString& valor);
    QStringList log() const { return gDB().gCnn.statementLog(); }
    void limpiaLog() { gDB().gCnn.clearStatementLog(); }
    // The statements of the log that begin with `inicio` (case ignored).
    QStringList sentencias(const QString& inicio) const;
    // Whether the log's first statement on the articles (a barcode's lookup)
    // comes after its last read of the option boxes (TA_CONFIG_FORM, the
    // activation's), both there.
    bool buscaTrasLeerOpciones() const;
    static QString cod(const QString& c, int ancho = 25);

    // A dialog loaded (Form_Load) and shown; created on first use.
    FrmArtAlta& frm();
    QLineEdit* f(const QString& dataField) { return frm().campo(dataField); }
    // Types the text into the field and presses Enter there.
    void enter(const QString& dataField, const QString& texto);
    // A new entry of the dialog: the stored article of barcode 7790001
    // loaded by its barcode (Enter), or a new article's barcode and
    // description put in.
    void entrada(bool guardado);
    // Types the text over the field's own, as the user does: the focus in
    // it, its text selected.
    void tipea(const QString& dataField, const QString& texto);
    // The list dialog of the next lookup picks the row that shows `texto`
    // in one of its first columns.
    static void elige(const QString& texto);

    testsupport::ScratchDir dir_;
    testsupport::ScratchDir app_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
    std::unique_ptr<FrmArtAlta> frm_;
};
