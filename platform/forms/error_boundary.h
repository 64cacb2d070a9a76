#pragma once
// Every button action of a form runs inside one error boundary: an error
// ends that action and goes to the handler, and the event loop goes on. The
// shell installs the handler that appends the SYS_ERR row; until then the
// error is shown to the operator.
#include <exception>
#include <functional>
#include <string>

namespace korvex::forms {

using ErrorHandler = std::function<void(const std::string& where, const std::exception& error)>;

// Installs the program-wide handler; returns the one before. An empty
// handler puts back the default (a message box "MENSAJE DEL SISTEMA").
ErrorHandler setErrorHandler(ErrorHandler h);

// Runs `action`; an exception it throws goes to the handler with `where`
// (the form and control, "frm_cli073.Command2").
void guarded(const std::string& where, const std::function<void()>& action);

}  // namespace korvex::forms
