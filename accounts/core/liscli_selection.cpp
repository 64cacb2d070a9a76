/*
 * Builds each listing as a filter over the customer table; the customer list is then sorted, while
 * the birthday list keeps the table's order.
 */
#include "accounts/core/liscli_selection.h"

namespace korvex::accounts {

table::Result selectLiscli(table::Table& cliente, const LiscliInputs& in) {
    std::function<bool(const table::Record&)> where;
    // Without a workplace `where` stays empty and no customer is filtered out.
    if (in.workplace) {
        // A workplace of blanks alone leaves an empty prefix, which every customer matches.
        const std::string prefix(table::trimRight(*in.workplace));
        where = [prefix](const table::Record& r) { return r.raw("CLITRAB").starts_with(prefix); };
    }
    table::Result all = table::selectFrom(cliente, where);
    return table::orderBy(
        all, {table::SortKey::column(in.order == CustomerOrder::ByCode ? "CLICOD" : "CLINOM")});
}

std::string tipListado(CustomerOrder order) {
    return order == CustomerOrder::ByCode ? "NUMERICO" : "ALFABETICO";
}

table::Result selectCumplemes(table::Table& cliente, const std::string& today) {
    // mmdd of yyyymmdd; an empty date has none and matches nothing.
    const std::string monthDay = today.size() == 8 ? today.substr(4) : std::string();
    return table::selectFrom(cliente,
                             [&](const table::Record& r) {
                                 // With `today` "20240315", `monthDay` is "0315" and a birth date
                                 // of "19800315" matches; the length test keeps substr off an
                                 // empty date.
                                 const std::string born = r.getDate("CLIFECNAC");
                                 return !monthDay.empty() && born.size() == 8 &&
                                        born.substr(4) == monthDay;
                             },
                             {"CLICOD", "CLINOM", "CLIDOM", "CLITEL1"});
}

}  // namespace korvex::accounts
