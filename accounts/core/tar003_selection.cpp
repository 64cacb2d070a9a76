/*
 * Adds up a period's card payments per card and puts names to the totals. The payments are
 * selected first and the totals run over that selection, so both results rest on the same rows.
 * Totals and names then meet by code in memory.
 */
#include "accounts/core/tar003_selection.h"

#include <map>
#include <string>

#include "platform/table/table_def.h"

namespace korvex::accounts {

using table::Decimal;

CardSummary selectTar003(table::Table& ventar, table::Table& tarjetas, const Tar003Inputs& in) {
    using table::fields::number;
    using table::fields::text;
    CardSummary out{
        table::selectFrom(ventar,
                          [&](const table::Record& r) {
                              // The empty date is refused before the period is asked, so an
                              // undated payment is left out whatever the period's bounds.
                              const std::string day = r.getDate("VTCFEC");
                              return !day.empty() && in.paymentDates.holds(day) &&
                                     r.isBlank("VTCEST");
                          },
                          {"VTCTAR", "VTCTOT", "VTCEST"}),
        table::Result({text("VTCTAR", 2), text("NOMBRE", 20), number("SUM_VTCTOT", 12, 2)}),
    };

    std::map<std::string, Decimal> totals;  // by the stored card code
    for (std::size_t i = 0; i < out.ctatar1.rowCount(); ++i) {
        table::RowRef row = out.ctatar1.ref(i);
        auto [it, fresh] = totals.try_emplace(row.text("VTCTAR"), Decimal(0, 2));
        it->second += row.number("VTCTOT");
    }
    // The first card row of each code, as the lookup by TAR01 finds it.
    std::map<std::string, std::string> names;
    tarjetas.scan([&](std::uint32_t, const table::Record& r) {
        names.try_emplace(std::string(table::trimRight(r.raw("CODIGO"))),
                          std::string(table::trimRight(r.raw("NOMBRE"))));
        return true;
    });
    for (const auto& [code, total] : totals) {
        // Trailing blanks are dropped on both sides, so a code stored as "5 " finds the card "5".
        auto name = names.find(std::string(table::trimRight(code)));
        if (name != names.end()) {
            out.ctatar2.addRow({table::Value::text(code), table::Value::text(name->second),
                                table::Value::number(total)});
        }
    }
    // The map gives the totals in code order; this puts them by name, with the code settling equal
    // names.
    out.ctatar2 = table::orderBy(
        out.ctatar2, {table::SortKey::column("NOMBRE"), table::SortKey::column("VTCTAR")});
    return out;
}

}  // namespace korvex::accounts
