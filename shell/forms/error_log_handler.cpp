#include "shell/forms/error_log_handler.h"

#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/operator_text.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"

namespace korvex::shell::forms {

namespace {

using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::kMensajeDelSistema;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// An error while the log is written is not logged again.
bool inLogger = false;

LogFolders& installedFolders() {
    static LogFolders folders;
    return folders;
}

// Appends the row; empty when written, else why not.
QString append(const LogFolders& folders, const ErrorRecord& record) {
    if (inLogger)
        return QStringLiteral("No se registró en SYS_ERR.");
    inLogger = true;
    QString outcome;
    try {
        std::optional<std::filesystem::path> file =
            findTable("SYS_ERR", folders ? folders() : std::vector<std::string>{}, os::paths());
        if (!file)
            throw table::TableError(table::ErrorCode::NotFound,
                                    "SYS_ERR.DBF is in none of the program's folders");
        if (syserror(*file, record,
                     korvex::forms::lockPrompt(QString::fromUtf8(
                         kLogRetryPrompt.data(),
                         static_cast<qsizetype>(kLogRetryPrompt.size())))) == LogResult::GaveUp)
            outcome = QStringLiteral("No se registró en SYS_ERR.");
    } catch (const std::exception& e) {
        outcome =
            QStringLiteral("No se pudo registrar en SYS_ERR: %1").arg(qs(table::operatorText(e)));
    }
    inLogger = false;
    return outcome;
}

}  // namespace

void logActionError(const LogFolders& folders, const std::string& where,
                    const std::exception& error) {
    ErrorRecord record = errorRecord(where, error);
    // SYS_ERR keeps the engine's technical text; the operator reads Spanish.
    QString told = QStringLiteral("Error %1 en %2:\n%3")
                       .arg(record.number)
                       .arg(qs(record.proced), qs(table::operatorText(error)));
    QString outcome = append(folders, record);
    if (!outcome.isEmpty())
        told += QStringLiteral("\n\n") + outcome;
    interaction().tell(told, kMensajeDelSistema, Icon::Critical);
}

void installErrorLog(LogFolders folders) {
    installedFolders() = folders;
    korvex::forms::setErrorHandler(
        [folders = std::move(folders)](const std::string& where, const std::exception& error) {
            logActionError(folders, where, error);
        });
}

}  // namespace korvex::shell::forms

namespace korvex::shell::forms {

QString logSkippedWrite(const std::string& where, long number, const std::string& message,
                        std::source_location at) {
    return append(installedFolders(),
                  ErrorRecord{where, static_cast<long>(at.line()), number, message});
}

namespace {

class SysErrRows : public ErrorLog {
  public:
    void record(const ErrorRecord& row) override { append(installedFolders(), row); }
};

}  // namespace

ErrorLog& sysErrLog() {
    static SysErrRows rows;
    return rows;
}

}  // namespace korvex::shell::forms
