#pragma once
// The folders of the main program and how a table named without a folder is
// found. There is no process-wide search path: each caller says which
// folders it looks in, in order.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"

namespace korvex::shell {

// The program's start folder: the default folder when the data-folder map
// names none.
inline constexpr std::string_view kStartFolder = "c:\\korvex";
// The data folder of the older generation of the system, where the shared
// tables live.
inline constexpr std::string_view kLegacyDataFolder = "\\oldsys\\prg\\dbf";
// The data-folder map, always at this path.
inline constexpr std::string_view kDataFolderMapPath = "c:\\korvex\\data\\mappath";
// The code table as the start-up opens it.
inline constexpr std::string_view kStartupCodeTablePath = "\\oldsys\\prg\\dbf\\tabla";

// The search path the start-up sets, in order.
const std::vector<std::string>& startupSearchPath();

// The first of `folders` (Windows-style) that holds the table `name`
// (".dbf" added when it has no extension), mapped to a local path; nullopt
// when none does. A folder that does not map (a malformed path from a
// table) is passed over.
std::optional<std::filesystem::path> findTable(std::string_view name,
                                               const std::vector<std::string>& folders,
                                               const os::PathMapper& mapper);

// The same for a table the caller cannot go without: TableError(NotFound)
// when no folder holds it, naming the file where the last folder would hold
// it ("\oldsys\prg\dbf\TURNOS.DBF: ..."), so that the operator is told
// which table is missing, and the folders looked in before it.
std::filesystem::path requireTable(std::string_view name, const std::vector<std::string>& folders,
                                   const os::PathMapper& mapper);

// The Windows-style path of a local folder under the mapper's root
// ("<root>/c/Korvex/Data" -> "c:\Korvex\Data"); nullopt for a folder
// outside every drive of the root.
std::optional<std::string> windowsPathOf(const std::filesystem::path& local,
                                         const os::PathMapper& mapper);

}  // namespace korvex::shell
