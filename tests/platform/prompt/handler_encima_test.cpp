// A handler stacked over another: what it does not take goes to the one
// below, the one below answers its own boxes without seeing this one, and the
// one below is installed again at its end, whatever way it ends.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/prompt/Prompt.h"
#include "platform/prompt/ScriptedPrompt.h"

namespace {

class Cuenta : public prompt::HandlerEncima {
public:
    int msgBox(const QString& t, int s, const QString& ti) override
    {
        ++cajas;
        return HandlerEncima::msgBox(t, s, ti);
    }
    template <class F>
    void corre(F&& f)
    {
        debajo(std::forward<F>(f));
    }
    int cajas = 0;
};

} // namespace

TEST(HandlerEncima, PassesOnWhatItDoesNotTakeAndGivesTheScreenBackHoweverItEnds)
{
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("uno"), prompt::vbRetry, prompt::vbRetryCancel, QStringLiteral("T"));
    sp.expectMsgBox(QStringLiteral("dos"), prompt::vbOK);
    sp.expectInputBox(QStringLiteral("¿Nombre?"), QStringLiteral("Ana"));
    sp.expectEnd(3);
    prompt::Handler* const abajo = prompt::installedHandler();
    {
        Cuenta afuera;
        {
            Cuenta adentro;
            EXPECT_EQ(prompt::installedHandler(), &adentro);
            EXPECT_EQ(prompt::MsgBox(QStringLiteral("uno"), prompt::vbRetryCancel, QStringLiteral("T")), prompt::vbRetry);
            // What runs below this one is not seen by it, and an exception there
            // leaves it installed again.
            EXPECT_THROW(adentro.corre([&] {
                EXPECT_EQ(prompt::installedHandler(), &afuera);
                prompt::MsgBox(QStringLiteral("dos"));
                throw std::runtime_error("fuera");
            }),
                         std::runtime_error);
            EXPECT_EQ(prompt::installedHandler(), &adentro);
            bool ok = false;
            EXPECT_EQ(prompt::InputBox(QStringLiteral("¿Nombre?"), QString(), QString(), &ok), QStringLiteral("Ana"));
            EXPECT_TRUE(ok);
            EXPECT_EQ(adentro.cajas, 1);
        }
        EXPECT_EQ(afuera.cajas, 2);
        EXPECT_EQ(prompt::installedHandler(), &afuera);
        // The program's end goes to the handler below, with this one let go.
        try {
            prompt::EndProgram(3);
            ADD_FAILURE() << "the program did not end";
        } catch (const prompt::ProgramEnded& e) {
            EXPECT_EQ(e.exitCode, 3);
        }
        EXPECT_EQ(prompt::installedHandler(), &sp);
    }
    EXPECT_EQ(prompt::installedHandler(), abajo);
    EXPECT_TRUE(sp.verify());
}

// Handlers that end out of order (one under another still installed): an
// assertion where they are checked; elsewhere the one that ends leaves the
// chain where it stands, and the one over it puts back the handler the
// ended one stood on, never the ended one.
TEST(HandlerEncimaDeathTest, OneEndingUnderAnotherLeavesTheChainWithoutBeingPutBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("después"), prompt::vbOK);
    auto abajo = std::make_unique<Cuenta>();
    auto arriba = std::make_unique<Cuenta>();
#if defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS)
    abajo.reset();
    EXPECT_EQ(prompt::installedHandler(), &*arriba);
    arriba.reset();
#else
    EXPECT_DEATH(abajo.reset(), "stood over it");
    arriba.reset();
    abajo.reset();
#endif
    ASSERT_EQ(prompt::installedHandler(), &sp);
    EXPECT_EQ(prompt::MsgBox(QStringLiteral("después")), prompt::vbOK);
    EXPECT_TRUE(sp.verify());
}

// A question that does not wait goes, through the handlers stacked over
// another, to the one below; a handler that knows nothing of such questions
// shows them as boxes that wait, and gives the answer before it returns.
TEST(HandlerEncima, QuestionsThatDoNotWaitGoToTheHandlerBelow)
{
    class Responde : public prompt::Handler {
    public:
        int msgBox(const QString&, int, const QString&) override { return prompt::vbYes; }
        QString inputBox(const QString&, const QString&, const QString&, bool*) override { return {}; }
        [[noreturn]] void endProgram(int exitCode) override { throw prompt::ProgramEnded(exitCode); }
    } responde;
    prompt::Handler* const antes = prompt::installedHandler();
    prompt::setHandler(&responde);
    int respuesta = 0;
    {
        Cuenta encima;
        prompt::MsgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo, QString(), [&](int r) { respuesta = r; });
        EXPECT_EQ(respuesta, prompt::vbYes);
        EXPECT_EQ(encima.cajas, 0);   // not as a box that waits: it has none of its own
        EXPECT_EQ(prompt::installedHandler(), &encima);
    }
    prompt::setHandler(antes);
}
