// Which answer to a box gives up what the box is part of, for every style of
// buttons: one rule, whatever icon and default button the box has; and the
// answer a handler gives in the user's place when he gave up is one that
// gives up (but the lone OK of a notice).
#include <gtest/gtest.h>

#include "platform/prompt/Prompt.h"

TEST(Abandona, OneAnswerPerStyleGivesUpAndTheKeptAnswerIsIt)
{
    using namespace prompt;
    struct Caso {
        const char* botones;
        int estilo;
        int abandona;   // the answer that gives up; 0: none
    };
    const Caso casos[] = {
        {"OK", vbOKOnly, 0},
        {"OK / Cancel", vbOKCancel, vbCancel},
        {"Abort / Retry / Ignore", vbAbortRetryIgnore, vbAbort},
        {"Yes / No / Cancel (No goes on: a choice, as the printer box's preview)", vbYesNoCancel, vbCancel},
        {"Yes / No", vbYesNo, vbNo},
        {"Retry / Cancel", vbRetryCancel, vbCancel},
        {"no such style", 6, 0},
        {"no such style", 7, 0},
    };
    const int respuestas[] = {vbOK, vbCancel, vbAbort, vbRetry, vbIgnore, vbYes, vbNo};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.botones);
        for (const int adornos : {0, int(vbCritical), vbQuestion + vbDefaultButton2, vbExclamation + vbDefaultButton3}) {
            const int estilo = c.estilo + adornos;
            for (const int r : respuestas)
                EXPECT_EQ(Abandona(estilo, r), r == c.abandona) << "answer " << r << ", style " << estilo;
            // What a handler that keeps boxes answers gives up, but for a notice.
            EXPECT_EQ(Abandona(estilo, RespuestaQueAbandona(estilo)), c.abandona != 0);
        }
    }
}
