#pragma once
// The start-up and main loop of `korvex`, for the program's main and for
// tests that run it in-process.
#include <QApplication>

#include "shell/forms/form_registry.h"

namespace korvex::shell::forms {

// The shell's own forms: the error log viewer, the data-folder map editor
// and the about box.
void registerShellForms(FormRegistry& registry);

// Runs the program: the single-instance check (a second instance shows the
// message and returns kAlreadyRunning), the data folder and title lines,
// the error log as the handler of the error boundary, the main window with
// its menu, and the event loop until "Salir del Sistema". Returns the
// program's exit code; the instance lock is let go on return.
inline constexpr int kAlreadyRunning = 1;
int runKorvex(QApplication& app, const FormRegistry& registry);

// `korvex --run NAME [ARGS]`: the same start-up without the main window,
// then the program or form `name` (FormRegistry::run); the program ends when
// its last window closes, or at once when it leaves none open. An unknown
// name is told and gives kUnknownProgram; an error of the program goes to
// the error log and gives kProgramFailed.
inline constexpr int kUnknownProgram = 2;
inline constexpr int kProgramFailed = 3;
int runKorvexProgram(QApplication& app, const FormRegistry& registry, const QString& name,
                     const QStringList& arguments);

}  // namespace korvex::shell::forms
