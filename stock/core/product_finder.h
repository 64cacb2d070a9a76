#pragma once
// Finding STOCK rows by the keys the system looks products up by: code
// (STO1, exact), troquel (STO4, 7 characters), barcode (STO7, 13 characters)
// and name (STO2, prefix, in name order). Deleted rows are never found.
//
// Kept behind these few functions so that the rule and the lookup do not
// depend on how the table is searched: they read the table until the
// engine's index seeks are wired into Table, then seek.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/table.h"

namespace korvex::stock {

// `key` is blank-padded (or compared as given when it is as wide as the field).
std::optional<std::uint32_t> findByCode(table::Table& stock, std::string_view codigo);
std::optional<std::uint32_t> findByTroquel(table::Table& stock, std::string_view troquel);
std::optional<std::uint32_t> findByBarcode(table::Table& stock, std::string_view codbarra);
// Rows whose nombre begins with `prefix` (all rows for an empty one), in the
// name order of STO2 (name, then record number).
std::vector<std::uint32_t> findByNamePrefix(table::Table& stock, std::string_view prefix);

// `text` blank-padded (or cut) to `width`.
std::string padded(std::string_view text, std::size_t width);

}  // namespace korvex::stock
