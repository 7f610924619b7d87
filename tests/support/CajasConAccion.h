// The script of the boxes (prompt::ScriptedPrompt), running `antes` as each
// box is shown: what the user does meanwhile (frees memory, say).
#pragma once

#include <functional>

#include "platform/prompt/ScriptedPrompt.h"

namespace testsupport {

class CajasConAccion : public prompt::ScriptedPrompt {
public:
    std::function<void()> antes;
    int msgBox(const QString& text, int style, const QString& title) override
    {
        if (antes)
            antes();
        return ScriptedPrompt::msgBox(text, style, title);
    }
};

} // namespace testsupport
