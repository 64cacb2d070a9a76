/*
 * Lists customers by the balance of a chosen month plus the three before it. A fixed table maps
 * each month to its texts, report layout and four balance columns, so the filter needs only the
 * month's entry and no date arithmetic. The month is checked before the table is indexed or any
 * row is read.
 */
#include "accounts/core/cli09_selection.h"

#include <stdexcept>

namespace korvex::accounts {

const std::array<Month, 12>& months() {
    // Built once, on the first call, so the returned reference stays valid between calls. The
    // order matters: selectCli09 finds a month by position, 3 giving index 2 with CLIMAR, CLIFEB,
    // CLIENE and CLIDIC.
    static const std::array<Month, 12> m{{
        {"01",
         "ENE ",
         "ENERO",
         {"CLIENE", "CLIDIC", "CLINOV", "CLIOCT"},
         "\\korvex\\reports\\inf_cli0901"},
        {"02",
         "FEB ",
         "FEBRERO",
         {"CLIFEB", "CLIENE", "CLIDIC", "CLINOV"},
         "\\korvex\\reports\\inf_cli0902"},
        {"03",
         "MAR ",
         "MARZO",
         {"CLIMAR", "CLIFEB", "CLIENE", "CLIDIC"},
         "\\korvex\\reports\\inf_cli0903"},
        {"04",
         "ABR ",
         "ABRIL",
         {"CLIABR", "CLIMAR", "CLIFEB", "CLIENE"},
         "\\korvex\\reports\\inf_cli0904"},
        {"05",
         "MAY ",
         "MAYO",
         {"CLIMAY", "CLIABR", "CLIMAR", "CLIFEB"},
         "\\korvex\\reports\\inf_cli0905"},
        {"06",
         "JUN ",
         "JUNIO",
         {"CLIJUN", "CLIMAY", "CLIABR", "CLIMAR"},
         "\\korvex\\reports\\inf_cli0906"},
        {"07",
         "JUL ",
         "JULIO",
         {"CLIJUL", "CLIJUN", "CLIMAY", "CLIABR"},
         "\\korvex\\reports\\inf_cli0907"},
        {"08",
         "AGO ",
         "AGOSTO",
         {"CLIAGO", "CLIJUL", "CLIJUN", "CLIMAY"},
         "\\korvex\\reports\\inf_cli0908"},
        {"09",
         "SEP ",
         "SEPTIEMBRE",
         {"CLISEP", "CLIAGO", "CLIJUL", "CLIJUN"},
         "\\korvex\\reports\\inf_cli0909"},
        {"10",
         "OCT ",
         "OCTUBRE",
         {"CLIOCT", "CLISEP", "CLIAGO", "CLIJUL"},
         "\\korvex\\reports\\inf_cli0910"},
        {"11",
         "NOV ",
         "NOVIEMBRE",
         {"CLINOV", "CLIOCT", "CLISEP", "CLIAGO"},
         "\\korvex\\reports\\inf_cli0911"},
        {"12",
         "DIC ",
         "DICIEMBRE",
         {"CLIDIC", "CLINOV", "CLIOCT", "CLISEP"},
         "\\korvex\\reports\\inf_cli0912"},
    }};
    return m;
}

table::Result selectCli09(table::Table& cliente, const Cli09Inputs& in) {
    // Month 0 would become a huge index once -1 is cast to an unsigned size, so anything outside 1
    // to 12 throws here.
    if (in.month < 1 || in.month > 12) {
        throw std::out_of_range("frm_cli09: no month " + std::to_string(in.month));
    }
    const Month& month = months()[static_cast<std::size_t>(in.month - 1)];
    return table::selectFrom(cliente, [&](const table::Record& r) {
        if (!in.codes.holds(r.raw("CLICOD"))) {
            return false;
        }
        // For month 2, amounts of 10.00, 0.00, -4.00 and 0.00 total 6.00 and the row is listed; a
        // total of zero or less is not.
        table::Decimal total(0, 2);
        for (const char* column : month.columns) {
            total += r.getDecimal(column);
        }
        return total > table::Decimal(0, 2);
    });
}

}  // namespace korvex::accounts
