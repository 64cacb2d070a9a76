/*
 * Reads the current shift from its table and copies three of its values into a voucher header.
 */
#include "accounts/core/shift.h"

#include "platform/table/table.h"

namespace korvex::accounts {

Shift leoturnos(const std::filesystem::path& file) {
    table::Table t = table::Table::open(file);
    // The blanks have the width of the stored texts, so a missing row looks like a blank one.
    Shift s{std::string(2, ' '), "", std::string(2, ' '), " ", std::string(2, ' ')};
    if (!t.first())
        return s;
    s.turnro = t.getString("TURNRO");
    s.turfec = t.getDate("TURFEC");
    s.turope = t.getString("TUROPE");
    s.tursino = t.getString("TURSINO");
    s.turmov = t.getString("TURMOV");
    return s;
}

void stampHeader(table::Record& header, const Shift& shift) {
    header.setDate("DIAFECTUR", shift.turfec);
    header.setString("DIACAJNRO", shift.turnro);
    header.setString("DIACAJARO", shift.turope);
}

}  // namespace korvex::accounts
