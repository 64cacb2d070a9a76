#include "engine/core/engine_tables.h"

namespace korvex::engine::tables {

using korvex::table::FieldDef;
using korvex::table::FieldType;
using korvex::table::TableDef;

const TableDef& lineasf() {
    // 80 characters: a whole buyer line of the invoice open command, or an
    // expression that builds one.
    static const TableDef def{
        "LINEASF",
        {
            {"LINE1", FieldType::Character, 80, 0},
            {"LINE2", FieldType::Character, 80, 0},
            {"LINE3", FieldType::Character, 80, 0},
            {"LINE4", FieldType::Character, 80, 0},
            {"LINE5", FieldType::Character, 80, 0},
            {"LINE6", FieldType::Character, 80, 0},
            {"LINE7", FieldType::Character, 80, 0},
            {"LINE8", FieldType::Character, 80, 0},
        },
        {},
    };
    return def;
}

}  // namespace korvex::engine::tables
