/*
 * Plays the part of the user from a script. The expect methods queue expectations in expected_.
 * Each prompt or program end that arrives takes the first one off, is compared with it, and is
 * recorded in shown_ whether it matched or not. Message boxes share checkBox for this, while
 * inputBox and end do their own comparison. A box scripted to stay up also leaves its callback and
 * words in abiertas_, where responde later finds them. Expectations must be queued before the code
 * under test prompts, in the order the prompts will come.
 */
#include "platform/prompt/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QTimer>

namespace prompt {

namespace {

// Held in a function so that it is built on first use, whatever the order in which static objects
// of other files are set up. The reference returned is what setFailureSink assigns to.
FailureSink& sink()
{
    static FailureSink s;
    return s;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

void setFailureSink(FailureSink s)
{
    sink() = std::move(s);
}

void reportFailure(const QString& message)
{
    if (sink())
        sink()(message);
    else
        qWarning().noquote() << message;
}

ScriptedPrompt::ScriptedPrompt(bool installNow) : contexto_(std::make_unique<QObject>())
{
    if (installNow)
        install();
}

// verify comes first, so leftovers are reported while this handler is still in place. uninstall
// does nothing if the object was never installed.
ScriptedPrompt::~ScriptedPrompt()
{
    verify();
    uninstall();
}

void ScriptedPrompt::install()
{
    // A second install must not read previous_ again: by then this object has taken the place of
    // the handler to be restored.
    if (installed_)
        return;
    previous_ = installedHandler();
    setHandler(this);
    installed_ = true;
}

void ScriptedPrompt::uninstall()
{
    if (!installed_)
        return;
    // Puts the earlier handler back only while this one is still the current one. A handler set
    // since then stays, and this object just counts itself as uninstalled.
    if (handler() == this)
        setHandler(previous_);
    installed_ = false;
}

ScriptedPrompt& ScriptedPrompt::expectMsgBox(const QString& text, int answer, std::optional<int> style,
                                             std::optional<QString> title)
{
    Expectation e;
    e.kind = Kind::MsgBox;
    e.text = text;
    e.style = style;
    e.title = std::move(title);
    e.answer = answer;
    expected_.append(e);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::expectMsgBoxSinEspera(const QString& text, std::optional<int> answer,
                                                      std::optional<int> style, std::optional<QString> title)
{
    Expectation e;
    e.kind = Kind::MsgBoxSinEspera;
    e.text = text;
    e.style = style;
    e.title = std::move(title);
    e.answer = answer.value_or(0);
    // Tests whether an answer was given, not its value: std::nullopt leaves the box up, while an
    // answer of 0 is still an answer and is delivered.
    e.open = !answer;
    expected_.append(e);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::expectInputBox(const QString& text, const QString& answer,
                                               std::optional<QString> title)
{
    Expectation e;
    e.kind = Kind::InputBox;
    e.text = text;
    e.title = std::move(title);
    e.answerText = answer;
    expected_.append(e);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::expectInputBoxCancel(const QString& text, std::optional<QString> title)
{
    Expectation e;
    e.kind = Kind::InputBox;
    e.text = text;
    e.title = std::move(title);
    e.cancel = true;
    expected_.append(e);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::expectEnd(int exitCode)
{
    return expectEndOf(Kind::End, exitCode);
}

ScriptedPrompt& ScriptedPrompt::expectEndFromLoop(int exitCode)
{
    return expectEndOf(Kind::EndFromLoop, exitCode);
}

ScriptedPrompt& ScriptedPrompt::expectEndOf(Kind kind, int exitCode)
{
    Expectation e;
    e.kind = kind;
    e.exitCode = exitCode;
    expected_.append(e);
    return *this;
}

// The style and title appear only when the expectation fixes them, so a mismatch report shows just
// what was compared.
QString ScriptedPrompt::describe(const Expectation& e)
{
    switch (e.kind) {
    case Kind::MsgBox:
    case Kind::MsgBoxSinEspera: {
        QString s = QString::fromLatin1(e.kind == Kind::MsgBox ? "MsgBox " : "MsgBoxSinEspera ") + quoted(e.text);
        if (e.style)
            s += QStringLiteral(" style %1").arg(*e.style);
        if (e.title)
            s += QStringLiteral(" title ") + quoted(*e.title);
        return s;
    }
    case Kind::InputBox:
        return QStringLiteral("InputBox ") + quoted(e.text) + (e.title ? QStringLiteral(" title ") + quoted(*e.title) : QString());
    case Kind::End:
        return QStringLiteral("End %1").arg(e.exitCode);
    case Kind::EndFromLoop:
        return QStringLiteral("End from the event loop %1").arg(e.exitCode);
    }
    return {};
}

bool ScriptedPrompt::verify()
{
    if (expected_.isEmpty())
        return true;
    QStringList left;
    for (const auto& e : expected_)
        left << QStringLiteral("  ") + describe(e);
    reportFailure(QStringLiteral("%1 expected prompt(s) not shown:\n").arg(expected_.size()) +
                  left.join(QLatin1Char('\n')));
    // Forgotten once reported, so the destructor's own verify does not report them a second time.
    expected_.clear();
    return false;
}

QStringList ScriptedPrompt::messages() const
{
    QStringList out;
    for (const auto& s : shown_)
        if (s.kind == Kind::MsgBox || s.kind == Kind::MsgBoxSinEspera)
            out << s.text;
    return out;
}

// Only the style and title can be left open; the kind and text must always match. The style is
// compared as one whole number, so an expected 36 does not accept a shown 4.
std::optional<ScriptedPrompt::Expectation> ScriptedPrompt::checkBox(Shown& shown)
{
    const QString actual = QString::fromLatin1(shown.kind == Kind::MsgBox ? "MsgBox " : "MsgBoxSinEspera ")
                           + quoted(shown.text) + QStringLiteral(" style %1 title ").arg(shown.style) + quoted(shown.title);
    // Set for failure first: both early returns leave the record as unexpected and answered with
    // vbCancel.
    shown.expected = false;
    shown.answer = vbCancel;
    if (expected_.isEmpty()) {
        reportFailure(QStringLiteral("unexpected prompt: ") + actual);
        return std::nullopt;
    }
    // Taken off before it is compared, so a mismatch uses it up too. With A and B expected and X
    // then B shown, X is reported against A and B still matches.
    const Expectation e = expected_.takeFirst();
    if (e.kind != shown.kind || e.text != shown.text || (e.style && *e.style != shown.style)
        || (e.title && *e.title != shown.title)) {
        reportFailure(QStringLiteral("prompt mismatch:\n  expected ") + describe(e) + QStringLiteral("\n  shown    ")
                      + actual);
        return std::nullopt;
    }
    shown.expected = true;
    shown.answer = e.answer;
    return e;
}

int ScriptedPrompt::msgBox(const QString& text, int style, const QString& title)
{
    Shown shown;
    shown.kind = Kind::MsgBox;
    shown.text = text;
    shown.style = style;
    shown.title = title;
    checkBox(shown);
    shown_.append(shown);
    return shown.answer;
}

namespace {

// A box left up: its words, while it is.
class PreguntaGuionada : public PreguntaAbierta {
public:
    // Holds the words weakly: abiertas_ owns them, so once the box is answered cambiaTexto does
    // nothing.
    explicit PreguntaGuionada(std::weak_ptr<QString> texto) : texto_(std::move(texto)) {}
    void cambiaTexto(const QString& texto) override
    {
        if (const auto t = texto_.lock())
            *t = texto;
    }

private:
    std::weak_ptr<QString> texto_;
};

} // namespace

// Returns a handle only for a box left up. A mismatched or unexpected box takes the other path and
// its callback gets vbCancel. shown_ keeps the words as first shown, since later changes go to the
// separate copy made here.
Pregunta ScriptedPrompt::msgBoxSinEspera(const QString& text, int style, const QString& title, AlResponder alResponder)
{
    Shown shown;
    shown.kind = Kind::MsgBoxSinEspera;
    shown.text = text;
    shown.style = style;
    shown.title = title;
    const std::optional<Expectation> e = checkBox(shown);
    shown_.append(shown);
    if (e && e->open) {
        auto texto = std::make_shared<QString>(text);
        abiertas_.append(Abierta{std::move(alResponder), texto});
        return std::make_shared<PreguntaGuionada>(texto);
    }
    if (!alResponder)
        return nullptr;
    // Answered at once, from the event loop: what asked has gone on.
    const int respuesta = shown.answer;
    // The timer is tied to contexto_, so an answer still on its way is dropped when this object is
    // destroyed. With no application object there is no event loop to deliver it, so the callback
    // runs before this returns.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, contexto_.get(), [alResponder = std::move(alResponder), respuesta] { alResponder(respuesta); });
    else
        alResponder(respuesta);
    return nullptr;
}

// The index counts the boxes still up, so it shifts down by one after each responde.
QString ScriptedPrompt::textoAbierta(int i) const
{
    return i >= 0 && i < abiertas_.size() ? *abiertas_.at(i).texto : QString();
}

void ScriptedPrompt::responde(int answer)
{
    if (abiertas_.isEmpty()) {
        reportFailure(QStringLiteral("no question is up to answer %1").arg(answer));
        return;
    }
    // Taken off the list before the callback runs, so a callback that opens another box or calls
    // responde again does not meet this one.
    const AlResponder f = abiertas_.takeFirst().alResponder;
    if (f)
        f(answer);
}

// The default text is recorded but not compared. Only a match that is not a scripted cancel sets
// ok to true; a scripted cancel returns empty text like a failure does, but its record stays
// marked as expected.
QString ScriptedPrompt::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    Shown shown;
    shown.kind = Kind::InputBox;
    shown.text = text;
    shown.title = title;
    shown.defaultText = defaultText;
    const QString actual = QStringLiteral("InputBox ") + quoted(text) + QStringLiteral(" title ") + quoted(title);
    bool accepted = false;
    if (expected_.isEmpty()) {
        reportFailure(QStringLiteral("unexpected prompt: ") + actual);
        shown.expected = false;
    } else {
        const Expectation e = expected_.takeFirst();
        if (e.kind != Kind::InputBox || e.text != text || (e.title && *e.title != title)) {
            reportFailure(QStringLiteral("prompt mismatch:\n  expected ") + describe(e) +
                          QStringLiteral("\n  shown    ") + actual);
            shown.expected = false;
        } else if (!e.cancel) {
            accepted = true;
            shown.answerText = e.answerText;
        }
    }
    if (ok)
        *ok = accepted;
    shown_.append(shown);
    return shown.answerText;
}

// What came is put in an Expectation so that describe words both sides of a report alike. The exit
// code always has to match.
void ScriptedPrompt::end(Kind kind, int exitCode)
{
    Shown shown;
    shown.kind = kind;
    shown.exitCode = exitCode;
    Expectation as;
    as.kind = kind;
    as.exitCode = exitCode;
    const QString actual = describe(as);
    if (expected_.isEmpty()) {
        reportFailure(QStringLiteral("unexpected prompt: ") + actual);
        shown.expected = false;
    } else {
        const Expectation e = expected_.takeFirst();
        if (e.kind != kind || e.exitCode != exitCode) {
            reportFailure(QStringLiteral("prompt mismatch:\n  expected ") + describe(e) +
                          QStringLiteral("\n  shown    ") + actual);
            shown.expected = false;
        }
    }
    shown_.append(shown);
}

void ScriptedPrompt::endProgram(int exitCode)
{
    end(Kind::End, exitCode);
    // Thrown even when the end was unexpected, because the caller counts on this never returning.
    // The record is already in shown_ by then.
    throw ProgramEnded(exitCode);
}

void ScriptedPrompt::endProgramFromLoop(int exitCode)
{
    end(Kind::EndFromLoop, exitCode);
}

} // namespace prompt
