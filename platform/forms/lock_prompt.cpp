/*
 * Wraps a Retry/Cancel question in a lock-wait policy.
 */
#include "platform/forms/lock_prompt.h"

namespace korvex::forms {

table::LockWait lockPrompt(const QString& text, const QString& title) {
    // Text and title are captured by copy, because the question can be asked after this function
    // has returned.
    return table::LockWait::withPrompt([text, title] {
        return interaction().message({title, text, Icon::Warning, Buttons::RetryCancel,
                                      Answer::Retry}) == Answer::Retry;
    });
}

QString retryLine(const QString& what) {
    return what + QStringLiteral(" <ENTER>=ReIntenta <ESC>=Sale");
}

}  // namespace korvex::forms
