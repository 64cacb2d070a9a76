#pragma once
// The selection of the day's current-account movements frm_cli080: the
// CTACLI rows of one operation date whose type is "04" or sorts at or after
// "09" (so "09", "0I", "0X", "10", "11" and "54" and above; not "00" to "03"
// nor "05" to "08"), each with its CLIENTE row, optionally of one workplace,
// ordered by name. Deleted rows and movements of a code missing from
// CLIENTE are left out. No Qt.
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Cli080Inputs {
    std::string date;  // yyyymmdd; the form refuses an empty one first
    // The workplace box (Windows-1252) with "Si"; none with "No". It is
    // compared with clitrab over the length of the shorter of the two.
    std::optional<std::string> workplace;
};

// Whether a movement type is one the listing takes (two bytes, as stored).
bool cli080TakesType(std::string_view ctatip);

// tcli080chr: clicod, clinom, clitrab, ctacli, ctatip, ctafecop, ctames,
// ctadebe, ctahabe, by clinom (one name's rows in stored order). Throws
// TableError as the tables' reads do.
table::Result selectCli080(table::Table& ctacli, table::Table& cliente, const Cli080Inputs& in);

}  // namespace korvex::accounts
