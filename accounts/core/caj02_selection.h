#pragma once
// The selections of the cash listings over the voucher headers, the form
// procedure `ordeno_diario` of frm_caj02m ("Listado Mensual de Caja") and
// frm_caj02 ("Listado de Caja"): every field of the DIARIO headers whose cash
// date `diafectur` lies in the period (both ends included) and that meet the
// type chosen, in ascending cash date (stored order within one date), with
// the title `XX` of that choice. The period is the cash's, never the
// voucher's own date: a voucher goes with the cash that recorded it.
#include <string>

#include "accounts/core/period.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

// "Tipo Cpbt" of frm_caj02m, the hidden code of the list.
enum class Caj02mType : char {
    Fiscal = 'F',    // "04" and "11": tickets, invoices and credit notes
    Todo = 'T',      // every type
    EstadoX0 = '0',  // "0X", pending pre-sales
    EstadoXI = 'I',  // "0I", closed without a fiscal document
};

// "Tipo de Cpbt" of frm_caj02.
enum class Caj02Type : char {
    Todos = 'T',     // every header
    Anulados = 'A',  // state "A", whatever the type
    Tickets = 'K',   // "04" only
};

// The hidden code of a list entry; std::invalid_argument for another.
Caj02mType caj02mType(std::string_view code);
Caj02Type caj02Type(std::string_view code);

struct Caj02mInputs {
    Period cashDates;
    Caj02mType type = Caj02mType::Todo;
};
struct Caj02Inputs {
    Period cashDates;
    Caj02Type type = Caj02Type::Todos;
};

// The result `tdiario` and the listing title.
struct CashListing {
    table::Result tdiario;
    std::string XX;
};

// Read `diario` (DIARIO, open) whole; TableError as its reads.
CashListing selectCaj02m(table::Table& diario, const Caj02mInputs& in);
CashListing selectCaj02(table::Table& diario, const Caj02Inputs& in);

}  // namespace korvex::accounts
