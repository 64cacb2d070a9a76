#include "accounts/core/cli075_selection.h"

#include <unordered_map>

namespace korvex::accounts {

namespace {
constexpr std::string_view kReceipt = "10";  // CTACLI.ctatip of a receipt
}  // namespace

table::Result selectCli075(table::Table& ctacli, table::Table& cliente, const Cli075Inputs& in) {
    table::Result receipts = table::selectFrom(ctacli, [&](const table::Record& r) {
        // Two bytes compared exactly: "1" or "10 " padded would be other types.
        return r.raw("CTATIP") == kReceipt && in.period.holds(r.getDate("CTAFECOP"));
    });
    table::Result customers = table::selectFrom(cliente);
    // A code is unique in CLIENTE; should two live rows share one, the first
    // in table order is the customer, as a lookup by CLI1 would find.
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < customers.rowCount(); ++i) {
        byCode.emplace(std::string(table::trimRight(customers.ref(i).text("CLICOD"))), i);
    }
    table::Schema schema = receipts.schema();
    schema.insert(schema.end(), customers.schema().begin(), customers.schema().end());
    table::Result out(schema);
    for (std::size_t i = 0; i < receipts.rowCount(); ++i) {
        auto found = byCode.find(std::string(table::trimRight(receipts.ref(i).text("CTACLI"))));
        if (found == byCode.end()) {
            continue;
        }
        table::Result::Row row = receipts.row(i);
        const table::Result::Row& customer = customers.row(found->second);
        row.insert(row.end(), customer.begin(), customer.end());
        out.addRow(std::move(row));
    }
    return out;
}

}  // namespace korvex::accounts
