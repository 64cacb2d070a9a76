#pragma once
// The audit tape of frm_testigo ("Testigo de Ticket/Facturas"): every line
// of every voucher of one cash (cash date and number, as stamped), with the
// voucher's payment amounts, its insurer and card rows, and the names of
// product, seller and customer; then the rows of the chosen type and point,
// which the report lists. No Qt: the form reads its boxes and calls this.
#include <string>

#include "accounts/core/caj02_selection.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct TestigoInputs {
    std::string cashDate;  // `fed`: yyyymmdd or ""
    std::string cashNro;   // `tur`: as typed; padded with blanks to two characters
    Caj02mType type = Caj02mType::Fiscal;
    int point = 0;  // the chosen point digit 1..9; 0 for no choice
};

// The tables the tape reads, open, each with the index it seeks by in use
// or at least opened: DIARIO (read whole), MOVIM (MOV1), VTAMUT (VMT1),
// VENTAR (read whole), MUTUAL (MUT1), TARJETAS (TAR01), STOCK (STO1),
// VENDE (VEN1), CLIENTE (CLI1).
struct TestigoTables {
    table::Table& diario;
    table::Table& movim;
    table::Table& vtamut;
    table::Table& ventar;
    table::Table& mutual;
    table::Table& tarjetas;
    table::Table& stock;
    table::Table& vende;
    table::Table& cliente;
};

struct AuditTape {
    table::Result ttestigo;  // the tape of the run
    table::Result testigo;   // its rows of the chosen type and point
};

// The headers of the cash whose point has the chosen digit as fourth
// character (no choice: every point) and of the type (FISCAL "04" and
// "11"); each with its lines (none: the header gives no row), each line
// once per combination of the voucher's insurer and card rows (none: once,
// codes blank); ordered by point and number, within a voucher by line
// number, then insurer row, then card row. A code its master table lacks
// leaves the name blank. `testigo` keeps the rows of the type whose point
// digit has the numeric value of the chosen one (no choice: 0, a "0" or a
// character that is not a digit). Copied fields keep their source's width
// and decimals; `efectivo`, `ctacte` and `tarjeta` are 10,2, `producto`
// the product name's first 20 characters and the whole presentation. Only
// `vennom` is taken from VENDE. TableError as the tables' reads, NotFound
// when a table was opened without the index named above.
AuditTape selectTestigo(const TestigoTables& tables, const TestigoInputs& in);

}  // namespace korvex::accounts
