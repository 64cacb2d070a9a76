/*
 * Picks customer rows in a single pass: a row must first pass the padded code range test, and only
 * then are its twelve month balances summed and compared with zero. A code outside the range costs
 * no decimal reads.
 */
#include "accounts/core/cli073_selection.h"

#include <array>

#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {

constexpr int kCodeWidth = 4;  // clicod

constexpr std::array<const char*, 12> kMonthColumns{"CLIENE", "CLIFEB", "CLIMAR", "CLIABR",
                                                    "CLIMAY", "CLIJUN", "CLIJUL", "CLIAGO",
                                                    "CLISEP", "CLIOCT", "CLINOV", "CLIDIC"};

}  // namespace

bool CodeRange::holds(std::string_view clicod) const {
    const std::string code = table::keyText(clicod, kCodeWidth);
    return code >= table::keyText(desde, kCodeWidth) && code <= table::keyText(hasta, kCodeWidth);
}

table::Result selectCli073(table::Table& cliente, const Cli073Inputs& in) {
    return table::selectFrom(cliente, [&](const table::Record& r) {
        if (!in.codes.holds(r.raw("CLICOD"))) {
            return false;
        }
        table::Decimal total(0, 2);
        for (const char* column : kMonthColumns) {
            total += r.getDecimal(column);
        }
        // Strictly above zero: 50.00 in CLIENE and -50.00 in CLIFEB total 0.00 and the row is
        // dropped, as is a negative total.
        return total > table::Decimal(0, 2);
    });
}

}  // namespace korvex::accounts
