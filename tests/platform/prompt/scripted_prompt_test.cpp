/*
 * Tests a prompt handler that answers from a queue of expectations instead of showing boxes. Each
 * test queues what it expects on a ScriptedPrompt and calls the free functions of namespace
 * prompt, which reach the handler in force at that moment; it then checks the answers and the
 * record kept in shown(). A prompt that does not fit the queue is reported as a nonfatal test
 * failure, so such calls are wrapped in EXPECT_NONFATAL_FAILURE, which wants exactly one failure
 * containing the given words. Expectations still queued when the object is destroyed are a failure
 * too, so scopes matter here.
 */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QCoreApplication>
#include <QList>

#include "platform/prompt/Prompt.h"
#include "platform/prompt/ScriptedPrompt.h"

using prompt::ScriptedPrompt;

TEST(ScriptedPrompt, AnswersTheExpectedPromptsInOrder)
{
    ScriptedPrompt sp;
    // The answer is the second argument here, before the optional style and title, whereas MsgBox
    // takes text, style, title.
    sp.expectMsgBox(QStringLiteral("¿Confirma la baja?"), prompt::vbNo, prompt::vbYesNo + prompt::vbQuestion,
                    QStringLiteral("Aviso al Operador"))
        .expectInputBox(QStringLiteral("ingrese el password:"), QStringLiteral("k;ey"))
        .expectInputBoxCancel(QStringLiteral("Cantidad:"))
        .expectMsgBox(QStringLiteral("Listo"), prompt::vbOK);

    EXPECT_EQ(prompt::MsgBox(QStringLiteral("¿Confirma la baja?"), prompt::vbYesNo + prompt::vbQuestion,
                             QStringLiteral("Aviso al Operador")),
              prompt::vbNo);
    bool ok = false;
    EXPECT_EQ(prompt::InputBox(QStringLiteral("ingrese el password:"), QString(), QStringLiteral("x"), &ok),
              QStringLiteral("k;ey"));
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so the false below shows that a cancel writes it; the
    // default "1" is not handed back.
    EXPECT_EQ(prompt::InputBox(QStringLiteral("Cantidad:"), QString(), QStringLiteral("1"), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(prompt::MsgBox(QStringLiteral("Listo")), prompt::vbOK);
    EXPECT_EQ(sp.pending(), 0);

    ASSERT_EQ(sp.shown().size(), 4);
    EXPECT_EQ(sp.shown()[1].defaultText, QStringLiteral("x"));
    // An empty title is the application's title.
    EXPECT_EQ(sp.shown()[3].title, prompt::appTitle());
    EXPECT_EQ(sp.shown()[3].style, prompt::vbOKOnly);
    // Only message boxes are listed: four prompts were shown, and the two input boxes are left
    // out.
    EXPECT_EQ(sp.messages(), QStringList({QStringLiteral("¿Confirma la baja?"), QStringLiteral("Listo")}));
}

TEST(ScriptedPrompt, EndingTheProgramThrowsInsteadOfExiting)
{
    ScriptedPrompt sp;
    sp.expectEnd(2);
    // Caught by hand rather than with EXPECT_THROW, so that the exit code carried by the exception
    // can be read.
    try {
        prompt::EndProgram(2);
        FAIL() << "EndProgram returned";
    } catch (const prompt::ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 2);
    }
}

TEST(ScriptedPrompt, AnUnexpectedMessageFailsTheTest)
{
    // The process-wide scripted prompt of the test main has no expectations.
    int answer = 0;
    // answer starts at 0 so that the Cancel checked below must come from the call, even though a
    // Yes / No box has no such button.
    EXPECT_NONFATAL_FAILURE(answer = prompt::MsgBox(QStringLiteral("Error inesperado"), prompt::vbYesNo),
                            "unexpected prompt: MsgBox \"Error inesperado\"");
    EXPECT_EQ(answer, prompt::vbCancel);   // the harmless answer

    ScriptedPrompt sp;
    // Both start at values a cancel has to overwrite; the default "d" must not come back either.
    bool ok = true;
    QString text = QStringLiteral("?");
    EXPECT_NONFATAL_FAILURE(text = prompt::InputBox(QStringLiteral("Código:"), QString(), QStringLiteral("d"), &ok),
                            "unexpected prompt: InputBox \"Código:\"");
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, QString());
    // Even an unexpected end throws, so the code after it does not run. If it did not throw, the
    // inner EXPECT_THROW would add a second failure and the outer check would fail.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(prompt::EndProgram(0), prompt::ProgramEnded), "unexpected prompt: End 0");
    // Unexpected prompts are recorded as well. Index 0 is the input box, because the message box
    // above went to the process-wide handler.
    EXPECT_FALSE(sp.shown()[0].expected);
}

TEST(ScriptedPrompt, MismatchesFailTheTest)
{
    // Each row departs from the expectation in one field only; "Grabado" merely lacks the full
    // stop, so texts must match exactly.
    const struct {
        const char* name;
        QString text;
        int style;
        QString title;
    } shown[] = {
        {"other text", QStringLiteral("Grabado"), prompt::vbOKOnly, QStringLiteral("T")},
        {"other style", QStringLiteral("Grabado."), prompt::vbOKCancel, QStringLiteral("T")},
        {"other title", QStringLiteral("Grabado."), prompt::vbOKOnly, QStringLiteral("Otro")},
    };
    for (const auto& s : shown) {
        ScriptedPrompt sp;
        // The scripted answer is Yes, so the Cancel below shows that a mismatch does not give it
        // out. The mismatch also uses the expectation up, or the destructor would report it as
        // left over.
        sp.expectMsgBox(QStringLiteral("Grabado."), prompt::vbYes, prompt::vbOKOnly, QStringLiteral("T"));
        int answer = 0;
        SCOPED_TRACE(s.name);
        EXPECT_NONFATAL_FAILURE(answer = prompt::MsgBox(s.text, s.style, s.title), "prompt mismatch");
        EXPECT_EQ(answer, prompt::vbCancel) << s.name;
    }
    // Style and title are only checked when given.
    {
        ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Grabado."), prompt::vbYes);
        EXPECT_EQ(prompt::MsgBox(QStringLiteral("Grabado."), prompt::vbYesNo + prompt::vbCritical,
                                 QStringLiteral("Cualquiera")),
                  prompt::vbYes);
    }
    // A prompt of another kind does not match.
    {
        ScriptedPrompt sp;
        sp.expectInputBox(QStringLiteral("Grabado."), QStringLiteral("x"));
        EXPECT_NONFATAL_FAILURE(prompt::MsgBox(QStringLiteral("Grabado.")), "expected InputBox \"Grabado.\"");
    }
}

TEST(ScriptedPrompt, ExpectationsLeftOverFailTheTest)
{
    // The failure comes from the destructor at the inner closing brace: one message listing both
    // leftovers in the order they were queued.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompt sp;
            sp.expectMsgBox(QStringLiteral("Nunca mostrado"), prompt::vbOK);
            sp.expectEnd(1);
        },
        "2 expected prompt(s) not shown:\n  MsgBox \"Nunca mostrado\"\n  End 1");

    ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("A"), prompt::vbOK);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(sp.verify()), "MsgBox \"A\"");
    EXPECT_TRUE(sp.verify());   // reported once
}

TEST(ScriptedPrompt, InstallsForItsLifetimeAndRestoresThePreviousHandler)
{
    prompt::Handler* before = prompt::installedHandler();
    ASSERT_NE(before, nullptr);   // the test main's
    {
        ScriptedPrompt outer;
        EXPECT_EQ(prompt::handler(), &outer);
        {
            ScriptedPrompt inner;
            inner.expectMsgBox(QStringLiteral("adentro"), prompt::vbOK);
            EXPECT_EQ(prompt::MsgBox(QStringLiteral("adentro")), prompt::vbOK);
            EXPECT_TRUE(outer.shown().isEmpty());
        }
        EXPECT_EQ(prompt::handler(), &outer);
        // With false the object is built without being installed, so outer stays in force until
        // install() is called.
        ScriptedPrompt later(false);
        EXPECT_EQ(prompt::handler(), &outer);
        later.install();
        EXPECT_EQ(prompt::handler(), &later);
    }
    // Locals go in reverse order: later gives way to outer, then outer to the handler found at the
    // start.
    EXPECT_EQ(prompt::installedHandler(), before);
}

TEST(ScriptedPrompt, TheApplicationTitleIsSettable)
{
    const QString saved = prompt::appTitle();
    prompt::setAppTitle(QStringLiteral("Ficha de Stock"));
    {
        ScriptedPrompt sp;
        // The nullopt leaves the style unchecked. The title is compared after the empty one has
        // been replaced by the application's title.
        sp.expectMsgBox(QStringLiteral("Hola"), prompt::vbOK, std::nullopt, QStringLiteral("Ficha de Stock"));
        prompt::MsgBox(QStringLiteral("Hola"));
    }
    prompt::setAppTitle(QString());
    EXPECT_EQ(prompt::appTitle(), QStringLiteral("fichastock"));   // the application's name
    // A saved title equal to the application's name is put back as empty, so that it goes on
    // following the name instead of being fixed.
    prompt::setAppTitle(saved == QStringLiteral("fichastock") ? QString() : saved);
}

// A question that does not wait: scripted with an answer, the answer comes
// from the event loop, after the call has returned; scripted without one, the
// box stays up (whatever runs meanwhile) until the test answers it, the
// oldest first. A box that waits where one that does not is expected, or the
// other way round, is a mismatch (the harmless answer, Cancel); answering with
// no question up fails. The words of a box left up can be changed while it
// is up, and read as they are; once it is answered, changing them does
// nothing.
TEST(ScriptedPrompt, QuestionsThatDoNotWaitAreAnsweredFromTheEventLoopOrByTheTest)
{
    ScriptedPrompt sp;
    sp.expectMsgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYes, prompt::vbYesNo, QStringLiteral("T"))
        .expectMsgBoxSinEspera(QStringLiteral("¿Seguro?"), std::nullopt)
        .expectMsgBoxSinEspera(QStringLiteral("¿Y esto?"), std::nullopt, prompt::vbYesNoCancel);
    QList<int> respuestas;
    const auto anota = [&](int r) { respuestas << r; };
    prompt::MsgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo, QStringLiteral("T"), anota);
    EXPECT_TRUE(respuestas.isEmpty());
    const prompt::Pregunta seguro = prompt::MsgBoxSinEspera(QStringLiteral("¿Seguro?"), prompt::vbYesNo, QString(), anota);
    prompt::MsgBoxSinEspera(QStringLiteral("¿Y esto?"), prompt::vbYesNoCancel, QString(), anota);
    // Only the first question was scripted with an answer, so this delivers one Yes and leaves the
    // other two up.
    QCoreApplication::processEvents();
    EXPECT_EQ(respuestas, QList<int>{prompt::vbYes});
    EXPECT_EQ(sp.abiertas(), 2);
    ASSERT_NE(seguro, nullptr);
    seguro->cambiaTexto(QStringLiteral("¿Muy seguro?"));
    EXPECT_EQ(sp.textoAbierta(0), QStringLiteral("¿Muy seguro?"));
    EXPECT_EQ(sp.textoAbierta(1), QStringLiteral("¿Y esto?"));
    // Answers the oldest, "¿Muy seguro?", and calls its callback directly; "¿Y esto?" then moves
    // from index 1 to 0.
    sp.responde(prompt::vbNo);
    // The handle outlives its question, and this change must not land on the box now at index 0.
    seguro->cambiaTexto(QStringLiteral("¿Otra vez?"));
    EXPECT_EQ(sp.textoAbierta(0), QStringLiteral("¿Y esto?"));
    sp.responde(prompt::vbCancel);
    EXPECT_EQ(respuestas, (QList<int>{prompt::vbYes, prompt::vbNo, prompt::vbCancel}));
    EXPECT_EQ(sp.abiertas(), 0);
    // The record keeps the words each question was asked with, not the changed ones.
    EXPECT_EQ(sp.messages(), (QStringList{QStringLiteral("¿Cerrar?"), QStringLiteral("¿Seguro?"), QStringLiteral("¿Y esto?")}));
    ASSERT_EQ(sp.shown().size(), 3);
    EXPECT_EQ(sp.shown()[1].kind, ScriptedPrompt::Kind::MsgBoxSinEspera);
    EXPECT_EQ(sp.shown()[1].title, prompt::appTitle());
    EXPECT_NONFATAL_FAILURE(sp.responde(prompt::vbYes), "no question is up");

    respuestas.clear();
    sp.expectMsgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYes);
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(prompt::MsgBox(QStringLiteral("¿Cerrar?"), prompt::vbYesNo), prompt::vbCancel),
                            "prompt mismatch");
    sp.expectMsgBox(QStringLiteral("¿Cerrar?"), prompt::vbYes);
    EXPECT_NONFATAL_FAILURE(prompt::MsgBoxSinEspera(QStringLiteral("¿Cerrar?"), prompt::vbYesNo, QString(), anota),
                            "prompt mismatch");
    QCoreApplication::processEvents();
    // Just one entry after two mismatches: the box that waits returned its Cancel to the caller,
    // and only the other reports through the callback.
    EXPECT_EQ(respuestas, QList<int>{prompt::vbCancel});
    EXPECT_EQ(sp.abiertas(), 0);
}
