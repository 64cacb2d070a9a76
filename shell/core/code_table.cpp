/*
 * Reads the code table through its index. Every search is a seek by key prefix that moves the one
 * table cursor, and results are returned as stored bytes; only readTitleLines trims and converts
 * them.
 */
#include "shell/core/code_table.h"

#include "platform/os/codepage.h"
#include "platform/table/seek_key.h"
#include "shell/core/tables.h"

namespace korvex::shell {

CodeTable CodeTable::open(const std::filesystem::path& file) {
    return CodeTable(table::Table::open(file, tables::tabla()));
}

std::vector<CodeRow> CodeTable::rowsInKeyOrder(std::string_view keyPrefix) {
    std::vector<CodeRow> out;
    if (!table_.seek(keyPrefix))
        return out;
    do {
        // Keys with the same prefix lie together in key order, so the first different key ends the
        // walk.
        if (!std::string_view(table_.currentKey()).starts_with(keyPrefix))
            break;
        out.push_back(
            {table_.getString("TABCOD"), table_.getString("TABREN"), table_.getString("TABDAT")});
    } while (table_.next());
    return out;
}

std::optional<std::string> CodeTable::lookup(std::string_view key) {
    if (!table_.seek(key))
        return std::nullopt;
    return table_.getString("TABDAT");
}

std::vector<CodeRow> CodeTable::rowsOfClass(std::string_view tabcod) {
    return rowsInKeyOrder(table::keyText(tabcod, 3));
}

TitleLines readTitleLines(CodeTable& tabla) {
    auto line = [&](char digit) {
        std::optional<std::string> text = tabla.lookup(std::string("TTT00000") + digit);
        // Trimmed as stored bytes, then converted.
        return text ? os::cp1252ToUtf8(table::trimRight(*text)) : std::string();
    };
    return {line('1'), line('2'), line('3')};
}

}  // namespace korvex::shell
