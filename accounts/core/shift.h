#pragma once
// The current cash shift (the one row of TURNOS) and the stamp it leaves on
// every voucher header.
#include <filesystem>
#include <string>

#include "platform/table/record.h"

namespace korvex::accounts {

// The values as stored (texts padded to their widths, so that cash numbers
// order as the cash change orders them); all blank when the table has no row.
struct Shift {
    std::string turnro;   // cash number, text 2
    std::string turfec;   // cash date, yyyymmdd or "" for the empty date
    std::string turope;   // operator, text 2
    std::string tursino;  // "S": the cash change asks for the date; "N": today
    std::string turmov;   // "0X" or "04"; nothing acts on it
};

// `leoturnos`: the first row of the table at `file`, read without a lock.
// TableError when the table cannot be opened or read.
Shift leoturnos(const std::filesystem::path& file);

// The stamp of a voucher header (a DIARIO record being written): diafectur,
// diacajnro and diacajaro from the shift. Written once with the header and
// never changed afterwards, re-keying included.
void stampHeader(table::Record& diarioRecord, const Shift& shift);

}  // namespace korvex::accounts
