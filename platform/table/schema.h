#pragma once
// Field layout of a DBF table, shared by the table engine and its index files.
#include <string>
#include <vector>

namespace korvex::table {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
};

struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int length = 1;
    int decimals = 0;
};

// A field as found in a table's header: its definition and where its bytes start
// in a record (the record's first byte is the deleted mark, so the first field
// starts at offset 1).
struct FieldLayout {
    FieldDef def;
    int offset = 1;
};

using Schema = std::vector<FieldDef>;

}  // namespace korvex::table
