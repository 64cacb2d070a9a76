#pragma once
// Finding STOCK rows by the keys the system looks products up by: code
// (STO1, exact), troquel (STO4, 7 characters), barcode (STO7, 13 characters)
// and name (STO2, prefix, in name order). Deleted rows are never found.
//
// With the index opened on the handle (STO1, STO2, STO4, STO7) they seek;
// on a handle opened without it they read the table. The handle's order in
// use is left as it was; its current record is not.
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
// The first row, in key order, whose troquel (STO4) or barcode (STO7) begins
// with `prefix` (not padded: "1234" finds "1234567"); nullopt for an empty
// prefix or one wider than the field.
std::optional<std::uint32_t> findByTroquelPrefix(table::Table& stock, std::string_view prefix);
std::optional<std::uint32_t> findByBarcodePrefix(table::Table& stock, std::string_view prefix);
// Rows whose nombre begins with `prefix` (all rows for an empty one), in the
// name order of STO2 (name, then record number).
std::vector<std::uint32_t> findByNamePrefix(table::Table& stock, std::string_view prefix);

// `text` blank-padded (or cut) to `width`.
std::string padded(std::string_view text, std::size_t width);

}  // namespace korvex::stock
