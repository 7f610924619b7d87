// Fixture of the start-up tests: a scratch application folder and a scratch
// data folder holding the small demo shop (user ANA / ana, an administrator;
// JUAN / juan), TEMP pointing at a scratch folder (ZKERR.LOG), and every
// shared object of the start-up reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/prompt/Prompt.h"
#include "support/TestSupport.h"

class frmAcceso;

class InicioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void Reinicia();

    // gDB() opened on the demo database as the start-up leaves it (SQL login
    // DEMO), statement log empty.
    void abreDemo();
    // Every row of a query on the demo database, columns joined by "|".
    QStringList filas(const QString& sql) const;
    void ejecuta(const QString& sql) const;
    QStringList log() const;
    // The login form as the tests work it: each time it is shown, f runs.
    void formulario(std::function<void(frmAcceso&)> f);
    int vecesFormulario() const { return veces_; }

    // The stock card program started as a process of its own on the data
    // folder `datos` with the demo's sign-in ("@Server=(sqlite)\demo;
    // @DbName=DEMO;@Usuario=ANA;..."), driven through its start only (see
    // tests/support/programas/FichaGuiada.cpp, script "inicio"): what it
    // showed ("caja [title] text", "ventana <title>", "ficha" once the card was on
    // screen), its exit code, its error output and its ZKERR.LOG. Another
    // script may be named, and the environment changed (`ajusta`). Needs the
    // driven program (KELO_FICHA_GUIADA). A program that ends by a signal
    // fails the test unless `porSenal` says it is to end so.
    struct Corrida {
        int codigo = -1;       // -1: it did not end by itself
        int senal = 0;         // the signal that ended it
        QStringList registro;
        QString errores;
        QByteArray log;
    };
    Corrida correPrograma(const QString& datos, const QString& guion = QStringLiteral("inicio"),
                          const std::function<void(QProcessEnvironment&)>& ajusta = {}, bool porSenal = false) const;
    static bool hayProgramaGuiado();

    testsupport::ScratchDir app_;
    testsupport::ScratchDir data_;
    testsupport::ScratchDir temp_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<testsupport::EnvScope> tempdir_;
    int veces_ = 0;
};

// Answers every box with one answer (or what `responde` says of it) and keeps
// what was shown; program ends throw prompt::ProgramEnded.
class Anota : public prompt::Handler {
public:
    explicit Anota(int respuesta = prompt::vbOK) : respuesta_(respuesta), anterior_(prompt::handler())
    {
        prompt::setHandler(this);
    }
    explicit Anota(std::function<int(const QString& texto)> responde) : Anota()
    {
        responde_ = std::move(responde);
    }
    ~Anota() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int style, const QString& title) override
    {
        textos << text;
        titulos << title;
        estilos << style;
        return responde_ ? responde_(text) : respuesta_;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
    [[noreturn]] void endProgram(int code) override
    {
        salidas << code;
        throw prompt::ProgramEnded(code);
    }
    QStringList textos;
    QStringList titulos;
    QList<int> estilos;
    QList<int> salidas;

private:
    int respuesta_;
    std::function<int(const QString&)> responde_;
    prompt::Handler* anterior_;
};

