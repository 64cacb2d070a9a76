#pragma once
// The standard prompt of a refused lock in `korvex`: after each refusal a
// box with the form's own text, where Enter (Reintentar, the default) tries
// again and Esc (Cancelar) gives up, so the caller writes nothing. The box
// is modal and runs its own event loop: the windows keep painting while the
// operator decides, and the lock is asked for again only when told to. The
// unattended engine never prompts (it uses LockWait::bounded).
#include <QString>

#include "platform/forms/interaction.h"
#include "platform/table/lock_wait.h"

namespace korvex::forms {

// The policy to hand to a table call that takes a lock. `text` is the
// screen's own line ("INTENTANDO GRABAR.....AUDI.DBF..<ENTER>=ReIntenta
// <ESC>=Sale "); `title` the screen's message title. The question goes
// through interaction(), so a test answers it.
table::LockWait lockPrompt(const QString& text, const QString& title = kMensajeDelSistema);

// The line of the prompts that name only what is in use:
// "<what> <ENTER>=ReIntenta <ESC>=Sale".
QString retryLine(const QString& what);

}  // namespace korvex::forms
