#pragma once
// What the pending pre-sale form lists and shows, without widgets: the list
// of pending pre-sales in either list source, and one pre-sale gathered from
// its header, seller, customer, insurer and plan, card and lines, with the
// work table MIMOVIM rebuilt from the lines whose product is in STOCK.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/operator.h"
#include "invoicing/core/rekey.h"
#include "invoicing/core/voucher_rows.h"

namespace korvex::invoicing::printing {

inline constexpr const char* kSellerNotFound = "vendedor no encontrador";
inline constexpr const char* kNoPresaleToShow = "NO EXISTE PREVENTA PARA VISUALIZAR";

// One row of the list, texts as stored.
struct PendingRow {
    std::string date;  // yyyymmdd
    std::string time, type, point;
    std::int64_t number = 0;
    std::string name;      // buyer name
    std::string seller;    // the line's seller (from the vouchers), vendedor (from tmpdia)
    std::string customer;  // the line's customer; empty from tmpdia
    // recordedMark of a pre-sale recorded among the documents to settle;
    // empty for the others.
    std::string settle;
};

// FromVouchers: every "0X" header of the cash date on the pre-sale point
// "000" + pprevta, once per distinct seller and customer among its lines
// (a header without lines is not listed), in order of date and time.
// FromPendingList: the tmpdia rows as they stand. Either way a recorded
// pre-sale carries its mark.
std::vector<PendingRow> pendingList(const VoucherFolder& folder, ListMode mode,
                                    std::string_view cashDate, int pprevta);

struct ShowOutcome {
    std::optional<ShownPresale> shown;  // nullopt: the header is not there as "0X"
    std::vector<Notice> notices;        // in the order they are shown
};

// "Visualiza" on a list row. Every showing starts from an empty state, so
// nothing of a pre-sale shown before reaches this one's document. The
// customer and seller are the row's (FromVouchers) or the first line's
// (FromPendingList); a customer code that finds no customer becomes blank
// (a walk-in buyer). `mimovim` is rebuilt with the lines shown.
ShowOutcome showPresale(const VoucherFolder& folder, const PendingRow& row, ListMode mode,
                        const std::filesystem::path& mimovim);

// The plan row's TABREN for an insurer and plan code: the insurer, then the
// plan code without blanks right-aligned in three characters with zeros
// ("001" and "A" give "00100A").
std::string planKey(std::string_view insurer, std::string_view plan);

}  // namespace korvex::invoicing::printing
