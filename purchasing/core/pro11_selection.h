#pragma once
// The purchase VAT book's selection: the vouchers of one type dated in a
// range, each with its supplier, for the work table tpro11.
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::purchasing {

// The types the book lists: invoices and credit or debit notes.
inline constexpr const char* kVatBookTypes[] = {"07", "08", "21", "22"};

struct Pro11Inputs {
    std::string tipo;  // the chosen type code as stored
    std::string fed;   // yyyymmdd, included
    std::string feh;   // yyyymmdd, included
};

// Every CTAPRO field then every PROVE field: one row per live voucher of the
// type dated from fed to feh whose supplier is in PROVE (its first row by
// code), ordered by ctafecop and, within a date, in CTAPRO's stored order.
// A type outside kVatBookTypes selects nothing. Both tables are opened by the
// caller.
table::Result pro11Selection(table::Table& ctapro, table::Table& prove, const Pro11Inputs& in);

}  // namespace korvex::purchasing
