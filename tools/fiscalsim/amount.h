#pragma once
// Numbers as the printer reads them off the wire: Epson fields carry implied
// decimals and no sign, Hasar fields a decimal point. Both end up as
// micro-units so that quantity × price is exact before it is rounded to cents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::fiscalsim {

using Micro = std::int64_t;  // value × 1 000 000
using Cents = std::int64_t;

// Epson: digits only, the last `decimals` of them after the implied point.
std::optional<Micro> parseImplied(std::string_view digits, int decimals);
// Hasar (and the control file): an optional sign, digits, an optional point and digits.
std::optional<Micro> parsePointed(std::string_view text);
std::optional<long> parseInt(std::string_view text);  // blanks around are skipped

// quantity × price, rounded half away from zero to cents.
Cents productCents(Micro quantity, Micro price);
// value × rate / 100, rounded to cents (rate in micro-percent).
Cents percentOf(Cents value, Micro ratePercent);
Cents microToCents(Micro m);

// "12.50", "-3.75": `decimals` places of a micro value, rounded.
std::string formatMicro(Micro m, int decimals);
std::string formatCents(Cents c);

}  // namespace korvex::fiscalsim
