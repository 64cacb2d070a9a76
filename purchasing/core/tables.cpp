#include "purchasing/core/tables.h"

namespace korvex::purchasing::tables {

using korvex::table::TableDef;
using korvex::table::fields::number;
using korvex::table::fields::text;

const TableDef& faltas() {
    static const TableDef def{
        "FALTAS",
        {
            text("FALCOD", 7), number("FALCAN", 6),  // returns may push it below 0
            text("FALEST", 1), text("FALJUE", 1),
            text("FALJUEC", 1),                     // a level mark like faljue, copied beside it
            text("FALSEC", 1), text("FALNOM", 30),  // a product name, as wide as STOCK.nombre
        },
        {{"FAL1", "FALCOD"}},
    };
    return def;
}

const std::vector<const TableDef*>& all() {
    static const std::vector<const TableDef*> defs{&faltas()};
    return defs;
}

}  // namespace korvex::purchasing::tables
