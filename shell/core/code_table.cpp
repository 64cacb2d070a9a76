#include "shell/core/code_table.h"

#include <algorithm>

#include "platform/os/codepage.h"

namespace korvex::shell {

CodeTable CodeTable::open(const std::filesystem::path& file) {
    return CodeTable(table::Table::open(file));
}

// Until the index files are wired into Table, the TAB1 order is had by a
// scan: the rows whose key begins with the prefix, sorted by key and then by
// record number, which is the order the index keeps duplicates in.
std::vector<CodeRow> CodeTable::rowsInKeyOrder(std::string_view keyPrefix) {
    struct Keyed {
        std::string key;
        std::uint32_t recno;
        CodeRow row;
    };
    std::vector<Keyed> found;
    const int cod = table_.fieldIndex("TABCOD");
    const int ren = table_.fieldIndex("TABREN");
    const int dat = table_.fieldIndex("TABDAT");
    table_.scan([&](std::uint32_t recno, const table::Record& r) {
        CodeRow row{std::string(r.raw(cod)), std::string(r.raw(ren)), std::string(r.raw(dat))};
        std::string key = row.tabcod + row.tabren;
        if (std::string_view(key).starts_with(keyPrefix))
            found.push_back({std::move(key), recno, std::move(row)});
        return true;
    });
    std::sort(found.begin(), found.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
    std::vector<CodeRow> out;
    out.reserve(found.size());
    for (Keyed& k : found)
        out.push_back(std::move(k.row));
    return out;
}

std::optional<std::string> CodeTable::lookup(std::string_view key) {
    std::vector<CodeRow> rows = rowsInKeyOrder(key);
    if (rows.empty())
        return std::nullopt;
    return rows.front().tabdat;
}

std::vector<CodeRow> CodeTable::rowsOfClass(std::string_view tabcod) {
    std::string prefix(tabcod.substr(0, 3));
    prefix.resize(3, ' ');
    return rowsInKeyOrder(prefix);
}

TitleLines readTitleLines(CodeTable& tabla) {
    auto line = [&](char digit) {
        std::optional<std::string> text = tabla.lookup(std::string("TTT00000") + digit);
        return text ? os::cp1252ToUtf8(table::trimRight(*text)) : std::string();
    };
    return {line('1'), line('2'), line('3')};
}

}  // namespace korvex::shell
