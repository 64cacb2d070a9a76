/*
 * Gives the purchasing forms one way to find a table, wait for a lock, report a skipped write, and
 * convert text between the screen and the Windows-1252 tables.
 */
#include "purchasing/forms/purchasing_services.h"

#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/value.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::purchasing::forms {

using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajesDelSistema;

// "CTAPRO" becomes the legacy folder, a backslash and the name; mapFile then turns that into the
// path to open, so callers pass the bare table name.
std::filesystem::path legacyTable(std::string_view name) {
    return os::paths().mapFile(std::string(shell::kLegacyDataFolder) + "\\" + std::string(name),
                               ".dbf");
}

table::LockWait lockPrompt() {
    return korvex::forms::lockPrompt(
        korvex::forms::retryLine(QStringLiteral("REGISTRO EN USO POR OTRA TERMINAL")),
        kMensajesDelSistema);
}

void tellSkipped(const std::string& where, const QString& text, const std::string& detail,
                 table::ErrorCode code) {
    // Logged before the operator is told, because a problem text returned by the logging is added
    // below the message, after an empty line.
    const QString problem = shell::forms::logSkippedWrite(where, static_cast<long>(code), detail);
    interaction().tell(problem.isEmpty() ? text : text + QStringLiteral("\n\n") + problem,
                       kMensajesDelSistema, Icon::Warning);
}

QString shown(std::string_view s) {
    return QString::fromStdString(os::cp1252ToUtf8(table::trimRight(s)));
}

std::string stored(const QString& typed) {
    return os::utf8ToCp1252(typed.toStdString(), ' ');
}

}  // namespace korvex::purchasing::forms
