#pragma once
// The environment of the older generation of the system that the price and
// insurer imports run in (`setenv`, with the variables of `publicos`). It is
// a value the import holds for its own run: nothing of it reaches the rest
// of the program (the public `camino`, the function keys, the mouse and the
// menu bar stay as they were).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"
#include "platform/table/decimal.h"

namespace korvex::shell {

inline constexpr std::string_view kMonthSchemeKey = "CME000001";
inline constexpr std::string_view kMonthSchemeMissing = "NO SE ENCONTRO CONTROL DE MESES";

struct LegacyEnvironment {
    // The legacy variables the imports read or write (UTF-8).
    std::string puntero;  // the running import's program name
    std::string camino;   // the legacy data folder
    std::string camino1;  // the legacy program folder
    std::string camino2;  // the legacy copy folder
    std::string cla_mes;  // the key of the month-scheme row
    std::string con_mes;  // first character of the month-scheme row, or a blank
    std::string _tipmes;

    // Folders: a table named without a folder is looked for in the default
    // folder, then along the search path.
    std::string defaultFolder;
    std::vector<std::string> searchPath;
    std::vector<std::string> tableFolders() const;

    // Rows marked deleted are hidden from the imports' reads.
    bool showDeleted = false;

    // Dates day/month/year with four-digit year; 2 decimals, "." as decimal
    // point and "," between thousands.
    static constexpr int kDecimals = 2;
    static std::string formatDate(std::string_view yyyymmdd);  // "" for the empty date
    static std::optional<std::string> parseDate(std::string_view ddmmyyyy);  // yyyymmdd
    static std::string formatNumber(const table::Decimal& value, int decimals = kDecimals);
};

// The variables as `publicos` declares them, before `setenv` gives values.
LegacyEnvironment publicos();

// Builds the environment: folders, the switches above, and the month scheme
// from the code table TABLA (looked for in the start folder, then the legacy
// data folder). A missing month-scheme row leaves `con_mes` one blank and is
// told through `tell` with kMonthSchemeMissing. TableError when TABLA cannot
// be opened, NotFound when it is in neither folder.
LegacyEnvironment setenv(const os::PathMapper& mapper,
                         const std::function<void(std::string_view)>& tell);

}  // namespace korvex::shell
