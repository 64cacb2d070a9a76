#pragma once
// The code table TABLA: short texts under a class (`tabcod`) and a code
// (`tabren`). Looked up by the key of TAB1, class followed by code; a
// shorter key finds the first row in key order whose key begins with it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table.h"

namespace korvex::shell {

struct CodeRow {
    std::string tabcod;  // as stored, padded to its width
    std::string tabren;
    std::string tabdat;  // the stored bytes (Windows-1252), padded
};

class CodeTable {
  public:
    // Opens the table shared with TAB1; TableError as Table::open.
    static CodeTable open(const std::filesystem::path& file);
    explicit CodeTable(table::Table t) : table_(std::move(t)) {}

    // `tabdat` of the first row in key order whose key begins with `key`
    // ("TTT000001", or the partial "IVA001"); nullopt when there is none.
    // The key is compared byte for byte against the padded fields, so
    // blanks in `key` count.
    std::optional<std::string> lookup(std::string_view key);
    // The rows of one class in key order ("REP").
    std::vector<CodeRow> rowsOfClass(std::string_view tabcod);

  private:
    // The rows whose key begins with the prefix, in TAB1 order.
    std::vector<CodeRow> rowsInKeyOrder(std::string_view keyPrefix);
    table::Table table_;
};

// The site's title lines, trailing blanks removed, converted to UTF-8; a
// missing row gives an empty line.
struct TitleLines {
    std::string rn1, rn2, rn3;
};
TitleLines readTitleLines(CodeTable& tabla);

}  // namespace korvex::shell
