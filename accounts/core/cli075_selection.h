#pragma once
// The selection of the receipts listing cli_cli075: the CTACLI rows of type
// "10" (receipts) whose operation date lies in the period, both ends
// included, each with the CLIENTE row of its customer: every CTACLI field,
// then every CLIENTE field, in the order read. A receipt whose customer is
// not in CLIENTE (or deleted) is left out, as are deleted rows. No Qt.
#include "accounts/core/period.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Cli075Inputs {
    Period period;  // fed / feh, yyyymmdd
};

// Throws TableError as the tables' reads do.
table::Result selectCli075(table::Table& ctacli, table::Table& cliente, const Cli075Inputs& in);

}  // namespace korvex::accounts
