#include "accounts/core/cli06_selection.h"

#include <unordered_map>

#include "platform/table/seek_key.h"

namespace korvex::accounts {

namespace {
constexpr int kCodeWidth = 4;  // clicod
}  // namespace

Cli06Lookup cli06LookupOf(std::string_view typed) {
    const std::string padded = table::keyText(typed, kCodeWidth);
    if (padded == std::string(kCodeWidth, ' ')) {
        return Cli06Lookup::ByName;
    }
    return padded >= "AAAA" && padded <= "ZZZZ" ? Cli06Lookup::ByName : Cli06Lookup::ByCode;
}

table::Result selectCli06(table::Table& movim, table::Table& stock, const Cli06Inputs& in) {
    std::string code = in.code;
    std::erase(code, ' ');
    table::Result lines = table::selectFrom(
        movim,
        [&](const table::Record& r) {
            return r.raw("MOVCLI").starts_with(code) && in.period.holds(r.getDate("MOVFEC"));
        },
        {"MOVFEC", "MOVNRO", "MOVCAN", "MOVFRA", "MOVPUN", "MOVIVA", "MOVDTO", "MOVART", "MOVCLI"});
    table::Result products =
        table::selectFrom(stock, {}, {"CODIGO", "NOMBRE", "PRESENTA", "LABORATOR"});
    std::unordered_map<std::string, std::size_t> byCode;
    for (std::size_t i = 0; i < products.rowCount(); ++i) {
        byCode.emplace(std::string(table::trimRight(products.ref(i).text("CODIGO"))), i);
    }
    table::Schema schema = lines.schema();
    schema.insert(schema.end(), products.schema().begin(), products.schema().end());
    table::Result out(schema);
    for (std::size_t i = 0; i < lines.rowCount(); ++i) {
        auto found = byCode.find(std::string(table::trimRight(lines.ref(i).text("MOVART"))));
        if (found == byCode.end()) {
            continue;
        }
        table::Result::Row row = lines.row(i);
        const table::Result::Row& product = products.row(found->second);
        row.insert(row.end(), product.begin(), product.end());
        out.addRow(std::move(row));
    }
    return table::orderBy(out, {table::SortKey::column("MOVNRO")});
}

}  // namespace korvex::accounts
