#pragma once
// The selection of the insurer presentation frm_ges01 ("Presentacion por
// Plan"): the insurer shares (VTAMUT) of one insurer and plan over a period
// whose three amounts do not add up to zero, every field of VTAMUT, by
// voucher number and then prescription number. No Qt: the form reads its
// boxes and calls this.
#include <string>

#include "accounts/core/period.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Ges01Inputs {
    std::string cdmu = "   ";  // insurer code, stored bytes; compared padded to 3
    // Plan code, stored bytes: three characters once a plan is chosen, one
    // blank before. `vmtcob` is compared over its length only, so one blank
    // selects the shares whose plan code begins with a blank.
    std::string tpla = " ";
    Period dates;  // both ends inclusive; an empty start selects from the earliest
};

// Reads `vtamut` (VTAMUT, open) whole; vmtot + vmtos + vmafi is summed
// exactly. Throws TableError as the table's reads do.
table::Result selectGes01(table::Table& vtamut, const Ges01Inputs& in);

}  // namespace korvex::accounts
