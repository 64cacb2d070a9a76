#pragma once
// The selections of two customer listings over CLIENTE: the customer list
// cli_liscli (every field, by code or by name, optionally one workplace) and
// the birthday alert cumplealerta (the customers born on today's day and
// month). Deleted rows are left out. No Qt: the forms read their controls
// and call these.
#include <optional>
#include <string>

#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// The option group of the customer list.
enum class CustomerOrder {
    ByCode,  // "Código Cliente", by clicod
    ByName,  // "Apellido y Nombre", by clinom
};

struct LiscliInputs {
    CustomerOrder order = CustomerOrder::ByCode;
    // The workplace chosen in the picker, as stored (Windows-1252, trailing
    // blanks included); none: every customer. A customer is kept when its
    // clitrab begins with this text less its trailing blanks, so a workplace
    // whose name begins another's also lists the other's customers.
    std::optional<std::string> workplace;
};

// tcliente: every CLIENTE field, in the order asked (rows of one code or one
// name keep their stored order). Throws TableError as the table's reads do.
table::Result selectLiscli(table::Table& cliente, const LiscliInputs& in);

// The layout's `tip_listado`: "NUMERICO" by code, "ALFABETICO" by name.
std::string tipListado(CustomerOrder order);

// cumplemes: clicod, clinom, clidom, clitel1 of the customers whose birth
// date has the day and month of `today` (yyyymmdd), in table order. One born
// on 29/02 is listed only on a 29/02; one without a birth date never.
table::Result selectCumplemes(table::Table& cliente, const std::string& today);

}  // namespace korvex::accounts
