/*
 * Joins one day's account movements to their customers in memory. Both tables are filtered and cut
 * to a few columns first, then a map from trimmed customer code to row number pairs them, and the
 * joined rows are sorted last. The workplace filter acts on customers alone; movements of other
 * workplaces fall out because the map has no entry for them.
 */
#include "accounts/core/cli080_selection.h"

#include <unordered_map>

#include "platform/table/value.h"

namespace korvex::accounts {

bool cli080TakesType(std::string_view ctatip) {
    // Byte order: digits sort before capitals, so "0I" and "0X" lie above "09".
    return ctatip == "04" || ctatip >= std::string_view("09");
}

table::Result selectCli080(table::Table& ctacli, table::Table& cliente, const Cli080Inputs& in) {
    table::Result moves =
        table::selectFrom(ctacli,
                          [&](const table::Record& r) {
                              // An empty date selects nothing; without this test it could equal
                              // the date of a row left blank.
                              return !in.date.empty() && r.getDate("CTAFECOP") == in.date &&
                                     cli080TakesType(r.raw("CTATIP"));
                          },
                          {"CTACLI", "CTATIP", "CTAFECOP", "CTAMES", "CTADEBE", "CTAHABE"});
    table::Result customers = table::selectFrom(
        cliente,
        [&](const table::Record& r) {
            return !in.workplace || table::textEqualsShorter(r.raw("CLITRAB"), *in.workplace);
        },
        {"CLICOD", "CLINOM", "CLITRAB"});
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < customers.rowCount(); ++i) {
        // emplace keeps the first row of a repeated code and ignores later ones.
        byCode.emplace(std::string(table::trimRight(customers.ref(i).text("CLICOD"))), i);
    }
    table::Schema schema = customers.schema();
    schema.insert(schema.end(), moves.schema().begin(), moves.schema().end());
    table::Result out(schema);
    for (std::size_t i = 0; i < moves.rowCount(); ++i) {
        auto found = byCode.find(std::string(table::trimRight(moves.ref(i).text("CTACLI"))));
        if (found == byCode.end()) {
            continue;
        }
        // Copied, because the movement's columns are appended to it; customer columns come first
        // to match the schema built above.
        table::Result::Row row = customers.row(found->second);
        const table::Result::Row& move = moves.row(i);
        row.insert(row.end(), move.begin(), move.end());
        out.addRow(std::move(row));
    }
    return table::orderBy(out, {table::SortKey::column("CLINOM")});
}

}  // namespace korvex::accounts
