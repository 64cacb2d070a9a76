#pragma once
// The working texts of the buyer blocks, shared by the openings and the
// insurer document.
#include <string>

#include "engine/print/sale.h"

namespace korvex::engine::print {

inline constexpr std::string_view kWco = "WCO";
inline const std::string kF4(1, '\xF4');

bool hasInsurer(const LoadedPresale& p);    // cdmu is not "999"
bool hasCoinsurer(const LoadedPresale& p);  // cdmu2 is not "999"
// A co-insurer that is not there has no share, whatever the row held.
table::Decimal coinsurerShare(const LoadedPresale& p);

// "1-O.S.:" / "2-O.S.:", the first 15 characters of the name, "-", the
// percent in 6 with 2 and "%", cut to 30; `none` without that insurer.
std::string insurerLine(const LoadedPresale& p, std::string_view none);
std::string coinsurerLine(const LoadedPresale& p, std::string_view none);

// The buyer category of the invoices B: the customer's VAT class, 4 without
// a customer, and 4 for any sale with a cash amount.
int buyerCategory(const LoadedPresale& p);

// The insurer's share of one line, to the cent: movpun * movcant * movequ
// / 100.
table::Decimal lineInsurerShare(const SaleLine& l);

// The pharmacy copies a printed document gets: the insurer plan's when the
// sale has an insurer, and the customer's when it has a customer.
int pharmacyCopies(const LoadedPresale& p);

// The insurer-document mark: "G" when the plan asks for insurer documents.
std::string habDnfh(const LoadedPresale& p);

}  // namespace korvex::engine::print
