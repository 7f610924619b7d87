#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/prompt/Prompt.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/StepRunner.h"

namespace {

const vb::VbError kLost(vb::hresult(0x80004005), QStringLiteral("Se perdió la conexión"));

// Three steps; the second fails `failures` times. Returns which steps ran.
QString runThree(int failures, QList<int> answers, bool* ok)
{
    QString trace;
    int failed = 0;
    vb::StepRunner run([&](const vb::VbError&) { return answers.isEmpty() ? 3 : answers.takeFirst(); });
    run([&] { trace += QLatin1Char('a'); });
    run([&] {
        trace += QLatin1Char('b');
        if (failed < failures) {
            ++failed;
            throw kLost;
        }
        trace += QLatin1Char('B');
    });
    run([&] { trace += QLatin1Char('c'); });
    *ok = run.ok();
    return trace;
}

} // namespace

TEST(StepRunner, TheHandlersAnswerDecidesWhatFollows)
{
    const struct {
        const char* name;
        int failures;
        QList<int> answers;
        const char* trace;
        bool ok;
    } cases[] = {
        {"no failure", 0, {}, "abBc", true},
        {"retry once", 1, {4}, "abbBc", true},
        {"retry twice", 2, {4, 4}, "abbbBc", true},
        {"retry then ignore", 2, {4, 5}, "abbc", true},
        {"ignore", 1, {5}, "abc", true},
        {"abort", 1, {3}, "ab", false},
        {"cancel leaves too", 1, {2}, "ab", false},
        {"ok leaves too", 1, {1}, "ab", false},
        {"retry then abort", 3, {4, 3}, "abb", false},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(runThree(c.failures, c.answers, &ok), QString::fromLatin1(c.trace)) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
}

TEST(StepRunner, ExitEndsTheRoutineSuccessfully)
{
    QString trace;
    vb::StepRunner run([](const vb::VbError&) { return 3; });
    run([&] { trace += QLatin1Char('a'); })([&] {
        trace += QLatin1Char('b');
        return trace.isEmpty() ? vb::Step::Next : vb::Step::Exit;
    })([&] { trace += QLatin1Char('c'); });
    EXPECT_EQ(trace, QStringLiteral("ab"));
    EXPECT_TRUE(run.ok());
    EXPECT_TRUE(run.exited());
    EXPECT_FALSE(run.active());
    EXPECT_EQ(run.failures(), 0);
}

TEST(StepRunner, KeepsTheFailureAndTheLabelOfItsStep)
{
    vb::VbError seen;
    vb::StepRunner run([&](const vb::VbError& e) {
        seen = e;
        return 5;
    });
    run("abrir", [] {});
    run("grabar", [] { throw kLost; });
    run([] {});
    EXPECT_EQ(seen.number(), kLost.number());
    ASSERT_TRUE(run.lastError().has_value());
    EXPECT_EQ(run.lastError()->description(), kLost.description());
    EXPECT_EQ(run.failedLabel(), QStringLiteral("grabar"));
    EXPECT_EQ(run.lastAnswer(), 5);
    EXPECT_EQ(run.failures(), 1);
    EXPECT_TRUE(run.ok());
}

TEST(StepRunner, OnlyRuntimeFailuresAreTrapped)
{
    int asked = 0;
    auto handler = [&](const vb::VbError&) {
        ++asked;
        return 5;
    };
    {
        vb::StepRunner run(handler);
        EXPECT_THROW(run([] { throw prompt::ProgramEnded(3); }), prompt::ProgramEnded);
    }
    {
        vb::StepRunner run(handler);
        EXPECT_THROW(run([] { throw std::runtime_error("x"); }), std::runtime_error);
    }
    EXPECT_EQ(asked, 0);
}

TEST(StepRunner, WithTheScriptedPromptAsReporter)
{
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(kLost.description(), prompt::vbRetry, prompt::vbAbortRetryIgnore + prompt::vbCritical)
        .expectMsgBox(kLost.description(), prompt::vbAbort);
    int attempts = 0;
    bool after = false;
    const bool ok = vb::runSteps({[&] {
                                      ++attempts;
                                      throw kLost;
                                  },
                                  [&] { after = true; }},
                                 [](const vb::VbError& e) {
                                     return prompt::MsgBox(e.description(),
                                                           prompt::vbAbortRetryIgnore + prompt::vbCritical);
                                 });
    EXPECT_FALSE(ok);
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(after);
}

// A failure the user was shown already leaves the routine without asking
// the handler: one failure, one message.
TEST(StepRunner, AFailureShownAlreadyLeavesWithoutAskingAgain)
{
    int asked = 0;
    bool after = false;
    vb::StepRunner run([&](const vb::VbError&) {
        ++asked;
        return vb::StepIgnore;
    });
    run([] { throw vb::VbError::reported(vb::ErrInfo{3704, QStringLiteral("cerrado"), QString(), QString(), 0}); });
    run([&] { after = true; });
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(after);
    EXPECT_FALSE(run.ok());
    ASSERT_TRUE(run.lastError().has_value());
    EXPECT_TRUE(run.lastError()->wasReported());
    EXPECT_EQ(run.lastError()->number(), 3704);
}
