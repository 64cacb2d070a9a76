#include "stock/forms/stock_services.h"

#include <chrono>
#include <system_error>

#include "platform/forms/lock_prompt.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/folders.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::stock::forms {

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

shell::ErrorLog& sysErrReporter() {
    return shell::forms::sysErrLog();
}

table::LockWait lockPrompt(const QString& what) {
    return korvex::forms::lockPrompt(korvex::forms::retryLine(what));
}

table::LockWait shortRetry() {
    return table::LockWait::bounded(5, std::chrono::milliseconds(20));
}

}  // namespace korvex::stock::forms
