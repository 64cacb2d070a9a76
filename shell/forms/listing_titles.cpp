/*
 * Finds and opens TABLA anew in each read(), as a local CodeTable, so neither its path nor its
 * rows are kept between listings.
 */
#include "shell/forms/listing_titles.h"

#include "platform/table/errors.h"
#include "platform/table/value.h"
#include "shell/core/code_table.h"
#include "shell/core/folders.h"

namespace korvex::shell::forms {

// The mapper is held as a bare pointer and not owned, so one that is given must outlive this
// object.
CodeTableTitles::CodeTableTitles(std::vector<std::string> folders, const os::PathMapper* mapper)
    : folders_(std::move(folders)), mapper_(mapper) {}

korvex::forms::TitleLines CodeTableTitles::read() {
    const os::PathMapper& mapper = mapper_ ? *mapper_ : os::paths();
    auto file = findTable("TABLA", folders_, mapper);
    if (!file) {
        std::string where;
        for (const std::string& f : folders_) {
            where += (where.empty() ? "" : ", ") + f;
        }
        throw table::TableError(table::ErrorCode::NotFound, "TABLA.DBF: not in " + where);
    }
    CodeTable tabla = CodeTable::open(*file);
    korvex::forms::TitleLines lines;
    // i is zero-based but the row keys start at 1: i = 0 looks up "TTT000001" and fills lines[0].
    for (int i = 0; i < 3; ++i) {
        std::optional<std::string> text = tabla.lookup("TTT00000" + std::to_string(i + 1));
        lines[i] = text ? std::string(table::trimRight(*text)) : std::string();
    }
    return lines;
}

CodeTableTitles& legacyTitles() {
    static CodeTableTitles titles({std::string(kLegacyDataFolder)});
    return titles;
}

}  // namespace korvex::shell::forms
