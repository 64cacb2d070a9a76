#pragma once
// A table as its owner subsystem defines it: file name, fields and the index
// files that keep it ordered. Owners declare one TableDef per table; every
// other subsystem uses the owner's definition.
#include <string>
#include <vector>

#include "platform/table/schema.h"

namespace korvex::table {

struct IndexDef {
    std::string name;        // index file name as the system names it ("DIA1")
    std::string expression;  // key expression text ("DTOS(DIAFEC)+DIATIP+DIAPTO+STR(DIANUM,8)")
};

struct TableDef {
    std::string name;  // table name as the system names it ("DIARIO"), without ".dbf"
    Schema fields;
    std::vector<IndexDef> indexes;  // in the order the system opens them
};

// Shorthands for the fields of a definition, so that every owner spells a
// field the same way: a date is always 8 wide, a logical 1, text never has
// decimals.
namespace fields {

inline FieldDef text(const char* name, int length) {
    return {name, FieldType::Character, length, 0};
}
inline FieldDef number(const char* name, int length, int decimals = 0) {
    return {name, FieldType::Numeric, length, decimals};
}
inline FieldDef date(const char* name) {
    return {name, FieldType::Date, 8, 0};
}
inline FieldDef logical(const char* name) {
    return {name, FieldType::Logical, 1, 0};
}

}  // namespace fields

}  // namespace korvex::table
