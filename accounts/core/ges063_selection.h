#pragma once
// The sales VAT book frm_ges063 ("Iva Ventas Mensual"): per voucher date and
// point, the first and last voucher number and the sums of taxed amount,
// first VAT, second VAT and exempt amount of the DIARIO headers whose own
// date `diafec` lies in the period and whose type the choice takes; the
// result `LDIARIO` in ascending date, then point. Cancelled headers (state
// "A") count as they are: the book shows what the printer numbered.
#include <optional>
#include <string>

#include "accounts/core/caj02_selection.h"
#include "platform/table/decimal.h"
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "shell/core/code_table.h"

namespace korvex::accounts {

// The type list of the book, the hidden code of each entry.
enum class Ges063Type : char {
    Fiscal = 'F',    // "04" only: credit notes "11" are not in the book
    Todo = 'T',      // every type, credit notes with their negative amounts
    EstadoX0 = '0',  // "0X"
    EstadoXI = 'I',  // "0I"
};
// std::invalid_argument for a code the list does not have.
Ges063Type ges063Type(std::string_view code);

struct Ges063Inputs {
    Period saleDates;  // diafec
    Ges063Type type = Ges063Type::Fiscal;
};

// The schema of LDIARIO: diafec, diaptem, dianromn and dianromx N(8), and
// the four sums N(12,2), so that a month of headers fits.
const table::Schema& ldiarioSchema();

// Scans `diario` (DIARIO, open) once. TableError as its reads; a sum that
// does not fit N(12,2) is refused when the result is written or printed.
table::Result selectGes063(table::Table& diario, const Ges063Inputs& in);

// `cargoivas`: the rate at the start of `tabdat` of the first "IVA" row
// whose code begins with `code` ("001", "002"), in key order; nullopt when
// there is no such row. A text that does not start with a number gives 0,
// as the legacy reading of it did.
std::optional<table::Decimal> vatRate(shell::CodeTable& tabla, std::string_view code);

}  // namespace korvex::accounts
