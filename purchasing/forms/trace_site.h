#pragma once
// What the three traceability forms share when they open: the data folder
// named by the marked printer configuration, the shared tables opened from
// it, and the stock movement's problems logged in SYS_ERR.
#include <QString>
#include <optional>
#include <string>

#include "platform/table/table.h"
#include "stock/core/movement.h"

namespace korvex::purchasing::forms {

// `rutadbf` of the first row marked "X" of the data folder's conffis, blanks at both ends
// removed; nullopt (after telling the operator why) when no row is marked,
// the folder is blank or the configuration cannot be read.
std::optional<std::string> traceDataFolder();

// STOCK, CRITICO and PRMALOTE of the data folder, opened shared with their
// owners' indexes.
struct TraceShared {
    explicit TraceShared(const std::string& folder);
    table::Table stock, critico, prmalote;
};

// A work table of c:\korvex\data opened exclusively (created with `def` when
// it is missing); nullopt, after telling the operator, while another window
// or station holds it.
std::optional<table::Table> exclusiveWorkTable(const table::TableDef& def);

}  // namespace korvex::purchasing::forms
