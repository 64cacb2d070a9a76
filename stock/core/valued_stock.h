#pragma once
// The selections of the stock-difference listing (sto_difer) and of the
// valued stock listings (frm_sto04, frm_sto04t) into their work table
// TSTO04: every field of the listed table, then two values the layouts only
// add up:
//   valpub N(12,2) = stoact x precio + stofra x precio / unidades
//   valfar N(12,2) = valpub less `fri` percent
// each rounded half away from zero to the cent. unidades 0 counts, and is
// listed, as 1 (rule R6); the listed table itself is not changed here.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::stock {

enum class StockListing {
    Differences,   // sto_difer: stoact or stofra above 0, seccion equal to the section
    Detailed,      // frm_sto04: stoact above 0, seccion equal to the section
    ByLaboratory,  // frm_sto04t: stoact above 0, seccion blank or equal to the section
};

struct ValuedStockInput {
    StockListing listing = StockListing::Detailed;
    // `spro`: the section letter; blank (or empty) for every section.
    std::string section = " ";
    // `fri`: the percentage of "Dif.Público/Farmacia".
    table::Decimal fri{0, 2};
};

// The listed table lacks fields the selection or the layout reads.
class MissingStockFields : public std::runtime_error {
  public:
    MissingStockFields(std::vector<std::string> fields, const std::string& message)
        : std::runtime_error(message), fields(std::move(fields)) {}
    std::vector<std::string> fields;
};

// The fields `listing` reads from its table (the layout's included).
const std::vector<std::string>& fieldsRead(StockListing listing);

// TSTO04 from the visible rows of `listed` (deleted ones are not seen):
// sto_difer and frm_sto04 ordered by labora, nombre, presenta; frm_sto04t by
// labora, seccion, nombre, presenta. MissingStockFields before reading a row
// when the table lacks a field of fieldsRead(); ValueDoesNotFit when a value
// outgrows N(12,2).
table::Result selectValuedStock(table::Table& listed, const ValuedStockInput& input);

// valpub and valfar of one row, as TSTO04 holds them.
table::Decimal valueAtPublicPrice(std::int64_t stoact, std::int64_t stofra,
                                  const table::Decimal& precio, std::int64_t unidades);
table::Decimal valueAtPharmacyPrice(const table::Decimal& valpub, const table::Decimal& fri);

}  // namespace korvex::stock
