#pragma once
// The selection of the total balance listing frm_cli073: the customers of a
// code range whose twelve month-balance columns add up to more than zero,
// every field of CLIENTE, in the order the table stores them. Deleted rows
// are left out. No Qt: the form reads its boxes and calls this.
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// A customer code range as the "Desde" / "Hasta" boxes give it: the stored
// bytes (Windows-1252), at most four characters. Codes compare as the stored
// bytes, each side padded with blanks to the field's width, so "A001" lies
// above "9999" and "1" above "0001".
struct CodeRange {
    std::string desde = "0001";
    std::string hasta = "9999";
    // Whether the customer code `clicod` (as stored, padded) lies in the range.
    bool holds(std::string_view clicod) const;
};

struct Cli073Inputs {
    CodeRange codes;
};

// Reads `cliente` (a CLIENTE table, open) from its first row; the sums are
// exact, so 0.10 + 0.20 - 0.30 is zero and not listed. Throws TableError as
// the table's reads do.
table::Result selectCli073(table::Table& cliente, const Cli073Inputs& in);

}  // namespace korvex::accounts
