// Fixture of the replication tests: a scratch data folder for the embedded
// engine with the main database KELO on "(sqlite)", two point-of-sale
// databases TPV1 and TPV2 on their own servers "(sqlite)\tpv1" and
// "(sqlite)\tpv2", and the group company's database GRUPO on
// "(sqlite)\grupo"; the register V_TA_TPV and the group settings in KELO;
// gDB() open on KELO, signed in as ANA (administrator everywhere).
// The statement log of each destination is kept per server.
#pragma once

#include <gtest/gtest.h>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/prompt/Prompt.h"
#include "support/TestSupport.h"

class DB_Dll;

// Records every message box and answers OK (for the fault loops, where the
// text depends on the failing step).
class AnotaMensajes : public prompt::Handler {
public:
    AnotaMensajes();
    ~AnotaMensajes() override;
    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override;
    [[noreturn]] void endProgram(int code) override;
    struct Mensaje {
        QString texto;
        int estilo = 0;
        QString titulo;
    };
    QList<Mensaje> mensajes;

private:
    prompt::Handler* anterior_;
};

class ReplicacionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the databases again from nothing and opens gDB on KELO.
    void creaBases();
    // The file of a database: "KELO", "TPV1", "TPV2", "GRUPO".
    QString archivo(const QString& base) const;
    void ejecuta(const QString& base, const QStringList& sql);
    QStringList filas(const QString& base, const QString& sql);
    QVariant valor(const QString& base, const QString& sql);
    void config(const QString& clave, const QVariant& valor, const QVariant& aux = QVariant());
    // The main connection's statements, without the settings reads.
    QStringList logPrincipal() const;

    testsupport::ScratchDir dir_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    QMap<QString, QStringList> logs_;       // server -> statements of its copy
};

inline const QString kTpv1 = QStringLiteral("(sqlite)\\tpv1");
inline const QString kTpv2 = QStringLiteral("(sqlite)\\tpv2");
inline const QString kGrupo = QStringLiteral("(sqlite)\\grupo");
