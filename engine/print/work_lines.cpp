/*
 * Copies the work table into memory, one SaleLine per record in the order the table gives them,
 * with no filtering.
 */
#include "engine/core/settings.h"
#include "engine/print/sale.h"
#include "platform/table/table.h"

namespace korvex::engine::print {

std::vector<SaleLine> readWorkLines(const os::PathMapper& mapper) {
    table::Table t = table::Table::open(mapper.mapFile(kWorkTable, ".dbf"));
    std::vector<SaleLine> out;
    // first() and next() both tell whether there is a record to read, so a table without records
    // gives an empty vector.
    for (bool on = t.first(); on; on = t.next()) {
        SaleLine l;
        l.presenta = t.getString("PRESENTA");
        l.nombre = t.getString("NOMBRE");
        l.movcant = t.getDecimal("MOVCANT");
        l.movpun = t.getDecimal("MOVPUN");
        l.moviva = t.getDecimal("MOVIVA");
        l.movequ = t.getDecimal("MOVEQU");
        l.movdto = t.getDecimal("MOVDTO");
        l.movdrfcia = t.getDecimal("MOVDRFCIA");
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace korvex::engine::print
