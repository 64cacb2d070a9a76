/*
 * Reads the folder map into plain rows and rewrites the path of its first row. Readers get copies
 * from readDataFolderMap and pick a level with folderOfItem, so a later write does not show in
 * rows already read. writeFirstRowPath works on a table its caller has opened.
 */
#include "shell/core/data_folder_map.h"

#include "platform/os/codepage.h"
#include "platform/table/value.h"
#include "shell/core/folders.h"

namespace korvex::shell {

std::string DataFolderRow::folder() const {
    return std::string(table::trim(path));
}

std::vector<DataFolderRow> readDataFolderMap(const std::filesystem::path& file) {
    table::Table t = table::Table::open(file);
    const int item = t.fieldIndex("ITEM");
    const int unidad = t.fieldIndex("UNIDAD");
    const int path = t.fieldIndex("PATH");
    std::vector<DataFolderRow> rows;
    t.scan([&](std::uint32_t, const table::Record& r) {
        DataFolderRow row;
        // A blank level becomes 0, which a search for level 1 or 2 passes over.
        row.item = r.isBlank(item) ? 0 : static_cast<int>(r.getDecimal(item).toInt64());
        row.unidad = os::cp1252ToUtf8(r.raw(unidad));
        row.path = os::cp1252ToUtf8(r.raw(path));
        rows.push_back(std::move(row));
        return true;
    });
    return rows;
}

std::string folderOfItem(const std::vector<DataFolderRow>& rows, int item) {
    for (const DataFolderRow& r : rows) {
        // With duplicate levels the first in record order wins.
        if (r.item == item)
            return r.folder();
    }
    return {};
}

std::filesystem::path dataFolderMapFile(const os::PathMapper& mapper) {
    return mapper.mapFile(kDataFolderMapPath, ".dbf");
}

int pathWidth(const table::Table& mappath) {
    return mappath.fields()[static_cast<std::size_t>(mappath.fieldIndex("PATH"))].def.length;
}

MapWrite writeFirstRowPath(table::Table& mappath, std::string_view windowsPath,
                           const table::LockWait& wait) {
    // The width is checked on the converted bytes: an accented letter takes two bytes in UTF-8 but
    // one in the table. The check comes before the lock, so a path too wide never waits for it.
    std::string bytes = os::utf8ToCp1252(windowsPath);
    if (static_cast<int>(bytes.size()) > pathWidth(mappath))
        throw table::TableError(table::ErrorCode::ValueDoesNotFit,
                                "the path \"" + std::string(windowsPath) + "\" is wider than " +
                                    std::to_string(pathWidth(mappath)) + " characters");
    if (!mappath.lockFile(wait))
        return MapWrite::Refused;
    // Releases the lock on every way out, including NoRow and a throwing setString.
    struct Unlock {
        table::Table& t;
        ~Unlock() { t.unlockFile(); }
    } unlock{mappath};
    if (!mappath.first())
        return MapWrite::NoRow;
    mappath.setString("PATH", bytes);
    return MapWrite::Written;
}

}  // namespace korvex::shell
