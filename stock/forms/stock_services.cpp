/*
 * Locates the tables of the stock forms and gives them their shared log and lock waits. Of the two
 * lookups, dataTable() searches the fixed data folder and throws when the table is missing, so its
 * caller needs an error boundary; mappedDataTable() takes the folder from the data-folder map,
 * reports a failure itself and returns nullopt, so its caller only has to stop.
 */
#include "stock/forms/stock_services.h"

#include <chrono>
#include <system_error>

#include "platform/forms/interaction.h"
#include "platform/forms/lock_prompt.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/data_folder_map.h"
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

std::optional<std::filesystem::path> mappedDataTable(const std::string& procedure,
                                                     std::string_view name) {
    std::string folder;
    std::string detail;
    // A map that cannot be read is handled like one without an item 1 row: `folder` stays empty,
    // and the error text is kept for the log.
    try {
        folder =
            shell::folderOfItem(shell::readDataFolderMap(shell::dataFolderMapFile(os::paths())), 1);
    } catch (const table::TableError& e) {
        detail = e.what();
    }
    if (folder.empty()) {
        sysErrReporter().log(procedure, static_cast<int>(table::ErrorCode::NotFound),
                             "MAPPATH: no row of item 1" + (detail.empty() ? "" : ": " + detail));
        korvex::forms::interaction().tell(
            QStringLiteral("NO ESTA DEFINIDA LA CARPETA DE DATOS (MAPPATH ITEM 1)"),
            korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
        // Without a folder there is nowhere to search, so the lookup below is not attempted.
        return std::nullopt;
    }
    std::optional<std::filesystem::path> found = shell::findTable(name, {folder}, os::paths());
    if (!found) {
        sysErrReporter().log(procedure, static_cast<int>(table::ErrorCode::NotFound),
                             std::string(name) + ": not in " + folder);
        korvex::forms::interaction().tell(
            QStringLiteral("NO SE ENCUENTRA LA TABLA ") +
                QString::fromStdString(std::string(name)) + QStringLiteral(" EN LA CARPETA ") +
                QString::fromStdString(folder),
            korvex::forms::kMensajesDelSistema, korvex::forms::Icon::Warning);
    }
    // Empty when the table was not found; the operator has been told by then, so a caller need not
    // repeat it.
    return found;
}

std::filesystem::path localWorkFolder() {
    std::filesystem::path folder = os::paths().map(kLocalWorkFolder);
    std::error_code ec;
    // The error_code overload reports a failure in `ec` instead of throwing, so the path is
    // returned either way.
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
