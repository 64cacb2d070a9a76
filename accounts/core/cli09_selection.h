#pragma once
// The monthly balance listing frm_cli09 ("Clientes Con Saldos Mensuales"):
// the customers of a code range whose chosen month and the three months
// before it add up to more than zero, every field of CLIENTE in stored
// order. The columns carry no year, so January takes December, November and
// October from the end of the same row.
#include <array>
#include <string>

#include "accounts/core/cli073_selection.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Month {
    const char* code;                    // "01"
    const char* entry;                   // "ENE " as the month list shows it
    const char* name;                    // "ENERO"
    std::array<const char*, 4> columns;  // the month first, then the three before
    const char* layout;                  // "\korvex\reports\inf_cli0901"
};

// The twelve months, January first.
const std::array<Month, 12>& months();

struct Cli09Inputs {
    CodeRange codes;  // cld, clh
    int month = 1;    // 1..12; std::out_of_range for another
};

// Reads `cliente` (CLIENTE, open) whole; the sums are exact.
table::Result selectCli09(table::Table& cliente, const Cli09Inputs& in);

}  // namespace korvex::accounts
