#pragma once
// The insurer's non-fiscal document, printed on the same printer after the
// fiscal document it belongs to, and only once that document's number is
// known: it carries that number as the voucher number.
#include <cstdint>
#include <string>

#include "engine/core/presale.h"

namespace korvex::engine::print {

// Whether the sale gets one: an insurer whose plan asks for documents.
bool insurerDocumentDue(const LoadedPresale& p);

// "@DNFHOBRASOCIAL" with its 18 fields; `number` is the fiscal number.
std::string insurerDocumentCommand(const LoadedPresale& p, std::int64_t number);

}  // namespace korvex::engine::print
