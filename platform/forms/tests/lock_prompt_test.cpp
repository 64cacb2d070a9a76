/*
 * Checks the prompt shown when a lock is refused. run() calls the given attempt function and,
 * after each refusal, shows a Retry/Cancel box; it returns true once an attempt succeeds and false
 * once the operator cancels. The answers are scripted, and the number of attempts and boxes shows
 * that the loop neither stops early nor asks too often.
 */
#include "platform/forms/lock_prompt.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/scripted_interaction.h"

namespace korvex::forms {
namespace {

struct PromptCase {
    const char* name;
    std::vector<Answer> answers;  // the operator's keys, one per refusal
    int grantedAt;                // the attempt the lock is free at (0: never)
    bool granted;
    int attempts;
};

// In the first case attempts 1 and 2 are refused and each is answered with Retry, then attempt 3
// succeeds: three attempts, two boxes. When the operator gives up, attempts and boxes are equal in
// number.
const PromptCase kCases[] = {
    {"Enter retries until the lock is free", {Answer::Retry, Answer::Retry}, 3, true, 3},
    {"Esc at the first refusal gives up", {Answer::Cancel}, 0, false, 1},
    {"Esc after a retry gives up", {Answer::Retry, Answer::Cancel}, 0, false, 2},
    {"A lock granted at once asks nothing", {}, 1, true, 1},
};

TEST(LockPrompt, EnterRetriesAndEscGivesUpAfterEachRefusal) {
    for (const PromptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction ui;
        for (Answer a : c.answers)
            ui.answer(a);
        ScopedInteraction scope(ui);
        int attempts = 0;
        bool granted = lockPrompt(QStringLiteral("EN USO")).run([&](bool) {
            ++attempts;
            // With grantedAt 0 this is never true, since the counter is already 1 at the first
            // comparison.
            return attempts == c.grantedAt;
        });
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(attempts, c.attempts);
        // One box per refusal, and none after the attempt that succeeds.
        EXPECT_EQ(ui.shown().size(), c.answers.size());
        EXPECT_TRUE(ui.scriptDone());
    }
}

TEST(LockPrompt, TheBoxCarriesTheScreensTextAndTitleWithRetryAsEnter) {
    ScriptedInteraction ui;
    ui.answer(Answer::Cancel);
    ScopedInteraction scope(ui);
    const QString text = retryLine(QStringLiteral("INTENTANDO GRABAR...AUDI.DBF"));
    EXPECT_EQ(text, QStringLiteral("INTENTANDO GRABAR...AUDI.DBF <ENTER>=ReIntenta <ESC>=Sale"));
    // The lock is never granted, so the single scripted Cancel is what ends the loop.
    EXPECT_FALSE(lockPrompt(text, kMensajesDelSistema).run([](bool) { return false; }));
    ASSERT_EQ(ui.shown().size(), 1u);
    const Shown& box = ui.shown()[0];
    EXPECT_EQ(box.title, kMensajesDelSistema);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.icon, Icon::Warning);
    EXPECT_EQ(box.buttons, Buttons::RetryCancel);
    EXPECT_EQ(box.defaultAnswer, Answer::Retry);
}

TEST(LockPrompt, TheDefaultTitleIsTheSingularOne) {
    ScriptedInteraction ui;
    ui.answer(Answer::Cancel);
    ScopedInteraction scope(ui);
    lockPrompt(QStringLiteral("EN USO")).run([](bool) { return false; });
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, QStringLiteral("MENSAJE DEL SISTEMA"));
}

}  // namespace
}  // namespace korvex::forms
