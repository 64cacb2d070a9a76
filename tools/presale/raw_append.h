#pragma once
// Appending to a table file the way a program that knows nothing of our index
// files does: the record bytes at the end, the count and date in the header,
// and nothing else. Used by the counter-sale stand-in to leave the indexes
// behind their tables, as the real counter program does.
#include <filesystem>
#include <string>
#include <vector>

namespace korvex::presale {

// Appends `records` (each one record long, deleted mark first) at the end of
// the table at `file`, under the table engine's header lock, so that appends
// of engine users and of this writer never land on the same record number.
// Refuses (TableError) a table held exclusively, a file whose record length
// is not that of the records, and a damaged header.
void appendRaw(const std::filesystem::path& file, const std::vector<std::string>& records);

}  // namespace korvex::presale
