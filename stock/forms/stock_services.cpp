#include "stock/forms/stock_services.h"

#include <chrono>
#include <system_error>

#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::stock::forms {

namespace {

class SysErr : public ErrorReporter {
public:
    void report(std::string_view procedure, int errorNumber, std::string_view message) override {
        shell::forms::logSkippedWrite(std::string(procedure), errorNumber, std::string(message));
    }
};

}  // namespace

std::filesystem::path dataTable(std::string_view name) {
    std::optional<std::filesystem::path> found =
        shell::findTable(name, {std::string(kStockDataFolder)}, os::paths());
    if (!found)
        throw table::TableError(table::ErrorCode::NotFound,
                                std::string(name) + ": not in " + std::string(kStockDataFolder));
    return *found;
}

std::filesystem::path localWorkFolder() {
    std::filesystem::path folder = os::paths().map(kLocalWorkFolder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

ErrorReporter& sysErrReporter() {
    static SysErr reporter;
    return reporter;
}

table::LockWait lockPrompt(const QString& what) {
    return table::LockWait::withPrompt([what] {
        return korvex::forms::interaction().message(
                   {korvex::forms::kMensajeDelSistema,
                    what + QStringLiteral(" <ENTER>=ReIntenta <ESC>=Sale"),
                    korvex::forms::Icon::Warning, korvex::forms::Buttons::RetryCancel,
                    korvex::forms::Answer::Retry}) == korvex::forms::Answer::Retry;
    });
}

table::LockWait shortRetry() { return table::LockWait::bounded(5, std::chrono::milliseconds(20)); }

}  // namespace korvex::stock::forms
