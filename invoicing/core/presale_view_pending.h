#pragma once
// `thisventa`: the pending pre-sales of the open cash as one table of rows,
// one per pre-sale and seller of its lines, and the one change a row allows,
// its voucher type.
//
// The selection is the cancel's search (sale_search.h): headers "0X" of the
// cash date joined to their own lines by type, point and number, so two
// points' pre-sales with one number keep their lines apart.
#include <cstddef>
#include <string>
#include <string_view>

#include "invoicing/core/rekey.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/lock_wait.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::invoicing {

inline constexpr std::string_view kPendingViewName = "thisventa";

// diafec, diahora, diatip, diaptem, dianro, dianom, movvend, diacui, the six
// totals and diacaj01..diacaj07, typed as the view declares them.
const table::Schema& pendingViewSchema();

enum class ViewOrder { Sorted /* diafec, then diahora */, AsFound /* record order */ };

// The distinct rows of the pending pre-sales whose diafectur is `cashDate`.
table::Result pendingView(table::Table& diario, table::Table& movim, const std::string& cashDate,
                          ViewOrder order = ViewOrder::Sorted);
// The same over a folder, for the cash date of its TURNOS row. TableError
// when a table cannot be opened or read.
table::Result pendingView(const VoucherFolder& folder, ViewOrder order = ViewOrder::Sorted);

enum class ViewUpdateStatus {
    Done,        // the pre-sale's header holds the new type
    NotPending,  // no longer there as a pending pre-sale: nothing written
    Locked,      // the header could not be had under its lock: nothing written
    Failed,      // the table refused the read or the write: nothing written
};

struct ViewUpdateResult {
    ViewUpdateStatus status = ViewUpdateStatus::NotPending;
    std::string message;  // for the operator (UTF-8); empty when done
};

// Writes `diatip` through row `row` of a view read earlier: the DIARIO header
// of that pre-sale alone (date, type, point and number; the number by itself
// is shared by other vouchers), under its record lock taken with `wait` (the
// forms pass the standard retry prompt), read again once locked and changed
// only while it is still "0X". Only DIARIO changes: the lines keep their type.
// std::invalid_argument for a row out of range or a type that is not two
// characters.
ViewUpdateResult updatePendingType(table::Table& diario, const table::Result& view, std::size_t row,
                                   std::string_view type,
                                   const table::LockWait& wait = table::LockWait::tryOnce());

}  // namespace korvex::invoicing
