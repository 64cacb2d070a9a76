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

}  // namespace korvex::table
