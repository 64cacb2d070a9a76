#pragma once
// The items-bought listing cli_cli06: how the code box's text is looked up,
// and the selection of tcli06, the MOVIM lines of one customer (or of every
// customer with a blank box) in a period, of every voucher type and state,
// each with its STOCK product, by voucher number. A line whose product is
// not in STOCK is left out, as are deleted rows. No Qt.
#include <string>
#include <string_view>

#include "accounts/core/period.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

enum class Cli06Lookup {
    ByName,  // the name list from CLI2, from the first name at or after the text
    ByCode,  // the first CLI1 code that begins with the text less its blanks
};

// A blank box, or a text that padded to four with blanks lies from "AAAA"
// to "ZZZZ" in byte order, is a name ("B", "ZZZZ"); anything else is a code
// ("0012", and "A" or "A1", which sort below "AAAA").
Cli06Lookup cli06LookupOf(std::string_view typed);

struct Cli06Inputs {
    std::string code;  // the code box (Windows-1252); blank: every customer
    Period period;     // fed / feh
};

// tcli06: movfec, movnro, movcan, movfra, movpun, moviva, movdto, movart,
// movcli, codigo, nombre, presenta, laborator. A line is the customer's when
// movcli begins with the code less its blanks. `movim` is opened with MOV4
// and `stock` with STO1 (their definitions' lists): a customer's lines are
// sought through MOV4 and each product once through STO1, so one customer's
// year reads neither table whole; both are left in the order they came in.
// Throws TableError as the tables' reads do (NotFound without those indexes).
table::Result selectCli06(table::Table& movim, table::Table& stock, const Cli06Inputs& in);

}  // namespace korvex::accounts
