#pragma once
// The data-folder map MAPPATH: the folders the data tables lie in. Read
// without an index, in record order, afresh by each user.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::shell {

struct DataFolderRow {
    int item = 0;        // level: 1 or 2
    std::string unidad;  // drive as stored (UTF-8); nothing applies it
    std::string path;    // folder as stored, padded (UTF-8)
    // The folder as its users take it: blanks at both ends removed, the
    // drive not applied.
    std::string folder() const;
};

// Every row in record order; TableError when the map cannot be read.
std::vector<DataFolderRow> readDataFolderMap(const std::filesystem::path& file);
// The path of the first row of level `item`, trimmed; empty when there is no
// such row (the search path of a form is then empty).
std::string folderOfItem(const std::vector<DataFolderRow>& rows, int item);

// The map's file at its fixed path.
std::filesystem::path dataFolderMapFile(const os::PathMapper& mapper);

// The widest path the map's `path` field holds.
int pathWidth(const table::Table& mappath);

enum class MapWrite { Written, Refused, NoRow };
// Writes `windowsPath` (UTF-8) into `path` of the first row, under the lock
// of the whole table, reading the row again once the lock is had. Refused:
// the lock was not granted and nothing was written. NoRow: the map has no
// row to write into. TableError ValueDoesNotFit for a path wider than the
// field (nothing written).
MapWrite writeFirstRowPath(table::Table& mappath, std::string_view windowsPath,
                           const table::LockWait& wait);

}  // namespace korvex::shell
