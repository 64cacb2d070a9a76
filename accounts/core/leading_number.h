#pragma once
// The number written at the start of a text field of an outside file or
// table, as the legacy VAL() read it: after any blanks, an optional minus,
// digits, a point and digits; the first character that cannot continue it
// ends it. Kept digit for digit (table::Decimal), never through a double.
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/decimal.h"

namespace korvex::accounts {

// The number's text as read ("", "-" or "." when no digit follows).
std::string leadingNumberText(std::string_view s);

// Its value: 0 when it holds no digit; nullopt for more digits than a
// Decimal holds.
std::optional<table::Decimal> leadingNumber(std::string_view s);

}  // namespace korvex::accounts
