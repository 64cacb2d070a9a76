/*
 * Appends error rows to SYS_ERR, creating the table when it is absent, and sends the row to
 * standard error when the log refuses it. The failing_ flag ties the calls together: the first
 * failure raises the notice, later ones leave it alone, and a written row arms it again.
 */
#include "engine/core/sys_err_log.h"

#include <filesystem>
#include <iostream>

#include "platform/table/table.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"

namespace korvex::engine {

SysErrLog::SysErrLog(const os::PathMapper& mapper, table::LockWait wait)
    : mapper_(mapper), wait_(std::move(wait)), folder_(shell::kLegacyDataFolder) {}

void SysErrLog::useDataFolder(std::string_view rdbf) {
    // An empty rdbf keeps the earlier folder, so rows still have a destination.
    if (!rdbf.empty())
        folder_ = std::string(rdbf);
}

std::string SysErrLog::tablePath() const {
    std::string p = folder_;
    if (!p.empty() && p.back() != '\\')
        p += '\\';
    return p + "SYS_ERR";
}

void SysErrLog::record(const shell::ErrorRecord& r) {
    try {
        auto file = mapper_.mapFile(tablePath(), ".dbf");
        // A log that is not there is made: an error must never be lost
        // because its table was missing.
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(file.parent_path());
            table::Table::create(file, shell::tables::sysErr().fields);
        }
        if (shell::syserror(file, r, wait_) == shell::LogResult::Written) {
            failing_ = false;
            return;
        }
        std::cerr << "quillon: SYS_ERR locked, row not written: ";
        failed("bloqueado por otro programa");
    } catch (const std::exception& e) {
        std::cerr << "quillon: SYS_ERR not written (" << e.what() << "): ";
        failed(e.what());
    }
    std::cerr << r.proced << " " << r.line << " " << r.number << " " << r.message << "\n";
}

void SysErrLog::failed(const std::string& why) {
    if (failing_)
        return;
    // Set before the notice runs, so a failing record made from inside the notice cannot raise it
    // a second time.
    failing_ = true;
    if (notice_)
        notice_("NO SE PUEDE ESCRIBIR EL REGISTRO DE ERRORES " + tablePath() + " (" + why +
                "): los errores no quedan registrados");
}

}  // namespace korvex::engine
