#pragma once
// The account statements cli_cli03ne2 ("Resumen de Cuenta II") and
// cli_cli03nt2 ("Resumen de Cuenta III"): the billing-period scheme
// (`tipo_mes`), the chosen month's row of TABLAMES (`car_mes`) turned into
// the period's two dates, and the selection of one billing month's CTACLI
// movements joined to their customers (`cli0301`). No Qt.
//
// Neither statement computes a balance: debit and credit go out as stored,
// and a credit note keeps its credit negated, so debit minus credit would add
// credit notes instead of taking them off.
#include <optional>
#include <string>
#include <string_view>

#include "accounts/core/cli073_selection.h"
#include "accounts/core/period.h"
#include "platform/table/result.h"
#include "platform/table/table.h"
#include "shell/core/code_table.h"

namespace korvex::accounts {

// The scheme word and whether the code table's "CME000001" row was there
// (the forms tell "NO SE ENCONTRO CONTROL DE MESES" when it is not).
struct MonthScheme {
    std::string word;  // "DIA" or "MES"
    bool found = false;
};

// "DIA" when the row's text begins with "S", otherwise (and without the row)
// "MES".
MonthScheme tipo_mes(shell::CodeTable& tabla);

// The period's first and last day as TABLAMES stores them, DDMM.
struct MonthRow {
    std::string tabfed, tabfeh;
};

// The row of `scheme` ("DIA" / "MES"), "0" and `mes` ("01".."12") in
// TABLAMES (open with TABMES); nullopt when there is none.
std::optional<MonthRow> car_mes(table::Table& tablames, std::string_view scheme,
                                std::string_view mes);

// The dates ("yyyymmdd") of a period row in the year `aa` (four digits). A
// period whose first day and month come after its last runs over the year
// end: its first date falls in the year before (a day-scheme January from
// 26/12 to 25/01). A day past its month's end is that month's last day
// (29/02 in a common year is 28/02); a day or month that is no number, or a
// month outside 01..12, leaves that date empty.
Period statementPeriod(const MonthRow& row, std::string_view aa);

enum class Statement { II, III };

struct Cli0301Inputs {
    Statement statement = Statement::II;
    CodeRange codes;  // clD, clH
    // The "Reparticion" box (Windows-1252) with "Si"; none with "No". It is
    // compared with clitrab over the length of the shorter of the two.
    std::optional<std::string> workplace;
    // fed / feh; an empty first date admits every older movement, an empty
    // last date none of the types bounded by it.
    Period period;
    std::string billingMonth;  // aa followed by mes, "202603"
};

// Whether a movement of type `ctatip` (two bytes as stored), operation date
// `ctafecop` ("yyyymmdd"; "" or blanks when empty) and billing month `ctames` belongs
// to the statement's month. Types compare byte by byte: "04", "0X" and "54"
// and above ("A1" too) by operation date within the period; "09" and "10" to
// "20" ("1A" too) by billing month, dated on or after the first date; every
// other type ("0I", "05", "21", "53") never.
bool cli0301Takes(std::string_view ctatip, std::string_view ctafecop, std::string_view ctames,
                  const Cli0301Inputs& in);

// tcli03chr: clicod, clinom, clitrab, ctacli, [ctanro,] ctatip, ctafecop,
// ctames, ctadebe, ctahabe[, detalle] (the bracketed ones Statement III's
// only), with the sources' widths. Statement II orders by clinom (one
// customer's rows in stored order); Statement III keeps only types with a code-table
// row "TIP" + "0000" + type, whose text's first 30 characters are
// `detalle`, and orders by clinom and then ctafecop. Customers of one name
// follow each other by code, so that no customer's rows are split. `tabla` is read for
// Statement III only (may be nullptr for II). Deleted rows and movements of
// a code missing from CLIENTE are left out. Throws TableError as the tables'
// reads do.
table::Result cli0301(table::Table& ctacli, table::Table& cliente, shell::CodeTable* tabla,
                      const Cli0301Inputs& in);

}  // namespace korvex::accounts
