#pragma once
// The identity that ties the rows of one voucher together in the five voucher
// tables: type (2 characters), point (4 characters), number (up to 8 digits)
// and, for a line, its line number (up to 2 digits).
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::invoicing {

// Voucher types.
inline constexpr std::string_view kTypePending = "0X";     // pre-sale written at the counter
inline constexpr std::string_view kTypeFiscal = "04";      // printed, or closed as a ticket
inline constexpr std::string_view kTypeNoDocument = "0I";  // closed without a fiscal document
inline constexpr std::string_view kTypeCreditNote = "11";

// The point of a pre-sale closed as "04" at a site without a fiscal printer.
inline constexpr std::string_view kNoPrinterPoint = "0000";

inline constexpr int kTypeWidth = 2;
inline constexpr int kPointWidth = 4;
inline constexpr int kNumberWidth = 8;
inline constexpr int kLineWidth = 2;
inline constexpr std::int64_t kMaxNumber = 99999999;
inline constexpr int kMaxLine = 99;

struct VoucherId {
    std::string type;   // "0X", "04", ...
    std::string point;  // "0001", "B002", ...
    std::int64_t number = 0;

    friend bool operator==(const VoucherId&, const VoucherId&) = default;
};

// A two-character type, a four-character point and a number of 1 to 8 digits.
bool isWellFormed(const VoucherId& id);

// "04 B002 00001234", for messages and the error log.
std::string describe(const VoucherId& id);

// A point: one character, "00", then the point-of-sale digit. `first` is 'A'
// or 'B' (invoices), 'T' (the engine's tickets) or '0' (pre-sales, and the
// cash-register credit note). A digit outside 0..9 has no one-character form
// and would make a point that no other program finds: std::invalid_argument.
std::string makePoint(char first, int digit);
inline std::string presalePoint(int pprevta) {
    return makePoint('0', pprevta);
}

// The point-of-sale digit of a point: its fourth character.
char pointOfSale(std::string_view point);

// The korvex pending pre-sale form's test of the printer model code: a code
// that begins with "MATRIZ" marks a site without a fiscal printer. (The
// engine compares its codes trimmed and exactly; that test stays with it.)
bool isSiteWithoutPrinter(std::string_view sigla);

}  // namespace korvex::invoicing
