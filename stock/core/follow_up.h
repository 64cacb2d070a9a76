#pragma once
// The product follow-up (frm_sto08 "Productos Ing./Egres.", frm_sto08v
// "Productos Vendidos"): the entry classified as the follow-up forms look it
// up, and the selection of one product's movements or sale lines over a
// period into `lsto08`. No Qt.
#include <string>
#include <string_view>

#include "platform/table/result.h"
#include "platform/table/table.h"
#include "stock/core/log_listings.h"

namespace korvex::stock {

struct FollowEntry {
    enum Kind {
        Blank,    // nothing typed: the lookup changes nothing
        Troquel,  // exactly 7 characters, no letter: STO4
        Barcode,  // any other length without a letter among the first 7: STO7, exact
        Name,     // a letter among the first 7: the active products by name prefix
    };
    Kind kind = Blank;
    // The troquel (7), the barcode (the first 13 characters, blank-padded) or
    // the name prefix (blanks at both ends removed).
    std::string key;
    bool operator==(const FollowEntry&) const = default;
};

// `entry` as stored bytes (Windows-1252), trailing blanks not counted.
FollowEntry classifyFollowEntry(std::string_view entry);

enum class FollowSource {
    Movements,  // CRITICO, opened with CRI1 (cricod, date, time) as its first order
    Sales,      // MOVIM, opened with MOV2 (movart, date) as its first order
};

// lsto08: the product's nombre, presenta, laborator, precio, precioco (its
// first live STOCK row), then for movements criope, critip, crihor, crican,
// criant, criact, crifec, critem, crinro, for sales movfec, movcan, movfra,
// movvend, movtip, movhor, movactsto, movnro, movart. One row per movement
// or line of `codigo` dated in the period, in date and time order (sought
// through the first order, never a scan of the log); every type and state.
// A code in no live STOCK row, or a blank one, selects nothing.
table::Result selectLsto08(table::Table& source, FollowSource kind, table::Table& stock,
                           std::string_view codigo, const Period& period);

}  // namespace korvex::stock
