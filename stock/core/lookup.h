#pragma once
// The product lookup: one entry text (stored bytes, Windows-1252) turned into
// one product, by troquel, barcode or the beginning of the name, the name
// candidates going through a picker.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/table.h"

namespace korvex::stock {

// A letter of Windows-1252: A-Z, a-z, the accented vowels, Ñ/ñ, Ç/ç and the
// other letters of the upper half (Š, Œ, Ž, ß, ...).
bool isCp1252Letter(unsigned char c);

struct EntryKind {
    enum Kind {
        Blank,     // nothing typed: the lookup does nothing
        Troquel,   // 7 characters, no letter: STO4
        Barcode,   // more than 7, no letter among the first 7: STO7
        Name,      // a letter among the first 7: STO2 prefix
        TooShort,  // fewer than 7, no letter: no search, a blank code
    };
    Kind kind = Blank;
    std::string key;  // troquel (7), barcode (13, blank-padded) or name prefix (<= 6)
    bool operator==(const EntryKind&) const = default;
};

EntryKind classifyEntry(std::string_view entry);

// The messages of the lookup (message boxes without a title of their own).
inline constexpr std::string_view kNoTroquel = "NO SE ENCONTRO EN ARCHIVO TROQUEL ";
inline constexpr std::string_view kNoBarcode = "NO SE ENCONTRO EN ARCHIVO BARRA ";
inline constexpr std::string_view kNoName = "NO SE ENCONTRO EN ARCHIVO ALFA ";
inline constexpr std::string_view kNoProduct = "PRODUCTO NO ENCONTRADO......";

// One candidate of a name search, a WORKF0 row.
void fillCandidates(table::Table& stock, table::Table& workf0, std::string_view prefix);

struct LookupSteps {
    // Shows one message box (Windows-1252 text).
    std::function<void(std::string_view)> tell;
    // Opens frm_selestock over the filled WORKF0; the chosen worcod, or
    // nullopt when the operator closed it without a choice.
    std::function<std::optional<std::string>(table::Table& workf0)> pick;
};

// The whole lookup rule: the STOCK record number of the product, or nullopt
// (after its message, or when the picker closed without a choice). WORKF0
// (open exclusively) is emptied however it ends.
std::optional<std::uint32_t> lookupProduct(std::string_view entry, table::Table& stock,
                                           table::Table& workf0, const LookupSteps& steps);

}  // namespace korvex::stock
