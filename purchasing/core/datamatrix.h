#pragma once
// Reading what a pack scanner types into the product entry box: a plain
// barcode, or the GS1 element string of a DataMatrix code. The element
// string is parsed element by element, so that the serial (the unit's
// identity) is right whatever its length and whatever order the elements
// come in; fixed positions would cut it.
#include <string>
#include <string_view>

namespace korvex::purchasing {

// The group separator a DataMatrix code puts after a variable-length field.
inline constexpr char kGroupSeparator = '\x1d';

struct ScanResult {
    enum class Kind {
        Barcode,        // 13 characters or fewer: `barcode` is the text
        DataMatrix,     // every field below filled from the elements
        NotRecognised,  // "CODIGO DATAMATRIX NO RECONOCIDO"
    };
    Kind kind = Kind::NotRecognised;
    std::string barcode;  // Barcode: the trimmed text; DataMatrix: GTIN digits 2-14
    std::string gtin;     // AI 01, 14 digits
    std::string serie;    // AI 21, as typed (serials are case-sensitive)
    std::string lote;     // AI 10
    std::string vence;    // AI 17 as yyyymmdd; empty without it or for an impossible date
};

// ingmatrix: blanks at both ends dropped; 13 characters or fewer is a
// barcode. Otherwise a leading symbology mark ("]d2", "]C1", "]Q3") and one
// group separator are dropped and the elements read in turn: 01 + 14 digits,
// 17 + 6 digits, 10 and 21 with 1-20 characters up to a group separator or
// the end; other elements are skipped by their length (00: 18 after the
// first two digits; 02-03: 14; 04: 16; 11-16, 18-19: 6; 20: 2; 31-36: 8;
// 41: 14) or, for the rest, up to the next group separator. No 01, a
// repeated element, a short fixed field or a variable one over 20 characters
// is not recognised. Expiry years are 20YY and day 00 is the month's last.
ScanResult ingmatrix(std::string_view scan);

}  // namespace korvex::purchasing
