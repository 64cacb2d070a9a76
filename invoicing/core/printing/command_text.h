#pragma once
// Pieces of the Epson command texts of the invoices: the number formats the
// fields are written in, and the cleaning of values taken from tables.
#include <string>
#include <string_view>

#include "platform/table/decimal.h"

namespace korvex::invoicing::printing {

using table::Decimal;

// The byte the driver takes as an empty text field.
inline constexpr std::string_view kDel = "\x7F";

// The number right-aligned in `width` characters with `decimals` decimals;
// decimals that are zero are dropped when the room is short (1200.00 in width
// 6 is "1200.0"), but a digit that counts never is: a number that still does
// not fit throws table::TableError(ValueDoesNotFit), so that the document is
// refused before anything is sent rather than printed with another amount.
std::string widthFormat(const Decimal& v, int width, int decimals = 2);
// The same for an amount inside a descriptive text: one that does not fit
// keeps all its digits and is wider than `width` (1234.56 in 6: "1234.56").
std::string growingFormat(const Decimal& v, int width, int decimals = 2);
// Quantity: 4 characters with up to 3 decimals, blanks removed (1 -> "1.00").
std::string quantityFormat(const Decimal& v);
// Amount: 9 characters with 2 decimals, blanks removed (1234.5 -> "1234.50").
std::string amountFormat(const Decimal& v);

// A value from a table or typed by a user: a "|" would split the command, so
// it becomes a blank. Other bytes stay as stored.
std::string fieldText(std::string_view stored);
// Leading and trailing blanks removed.
std::string trimmed(std::string_view s);
// The first `n` bytes (all when shorter).
std::string cut(std::string_view s, std::size_t n);
// Padded with blanks or cut to `n` bytes.
std::string padCut(std::string_view s, std::size_t n);

}  // namespace korvex::invoicing::printing
