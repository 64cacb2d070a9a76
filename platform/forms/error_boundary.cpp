/*
 * Turns an exception from a form's action into a call of one replaceable handler, which by default
 * shows the error to the operator.
 */
#include "platform/forms/error_boundary.h"

#include "platform/forms/interaction.h"
#include "platform/table/operator_text.h"

namespace korvex::forms {

namespace {

void showError(const std::string& where, const std::exception& e) {
    // The operator reads the Spanish text; `where` names the form for support.
    interaction().tell(QString::fromStdString(where + ": " + table::operatorText(e)),
                       kMensajeDelSistema, Icon::Critical);
}

ErrorHandler& handler() {
    // Made on first use, so it is ready however early it is asked for.
    static ErrorHandler h = showError;
    return h;
}

}  // namespace

ErrorHandler setErrorHandler(ErrorHandler h) {
    ErrorHandler before = handler();
    handler() = h ? std::move(h) : ErrorHandler(showError);
    return before;
}

// Only exceptions derived from std::exception stop here; others pass to the caller.
void guarded(const std::string& where, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        handler()(where, e);
    }
}

}  // namespace korvex::forms
