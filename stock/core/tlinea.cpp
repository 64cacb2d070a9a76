/*
 * Builds a pick list of products from STOCK, then totals what was sold of the picked ones.
 * selectTlinea gives rows in the column order of tlineaDef, with a blank mark and a zero quantity.
 * Once such rows stand in a table and some carry an X, fillVend sums the movement lines and writes
 * the totals into VEND. markedRows copies VEND as it stands, so it shows the totals only after
 * fillVend has run.
 */
#include "stock/core/tlinea.h"

#include <unordered_map>

#include "platform/table/value.h"
#include "stock/core/log_join.h"

namespace korvex::stock {

using table::fields::number;
using table::fields::text;

const table::TableDef& tlineaDef() {
    static const table::TableDef def{
        "tlinea",
        {text("X", 1), text("NOMBRE", 30), text("PRESENTA", 24), text("LABORATOR", 12),
         text("LABORA", 3), number("PRECIO", 9, 2), text("CODIGO", 7), number("STOACT", 5),
         number("VEND", 10)},
        {},
    };
    return def;
}

table::Result selectTlinea(table::Table& stock, std::string_view entry) {
    const int nombre = fieldIndexOf(stock, "NOMBRE");
    table::Result picked = table::selectFrom(
        stock,
        [&](const table::Record& r) {
            // The name is cut or blank-padded to the entry's length, so both sides of the
            // comparison are equally long. With entry "CA", CABLE gives CA and passes, DADO gives
            // DA and passes, BOTE gives BO and fails.
            std::string name(r.raw(nombre).substr(0, entry.size()));
            name.resize(entry.size(), ' ');
            return !(name < entry);
        },
        {"NOMBRE", "PRESENTA", "LABORATOR", "LABORA", "PRECIO", "CODIGO", "STOACT"});
    picked = table::orderBy(table::distinct(picked), {table::SortKey::column("NOMBRE")});
    table::Result out(tlineaDef().fields);
    out.reserve(picked.rowCount());
    for (const table::Result::Row& r : picked.rows()) {
        table::Result::Row row{table::Value::text(" ")};
        row.insert(row.end(), r.begin(), r.end());
        row.push_back(table::Value::number(table::Decimal()));
        out.addRow(std::move(row));
    }
    return out;
}

bool isMarked(const table::Record& row) {
    return row.raw("X") == std::string_view("X");
}

void fillVend(table::Table& tlinea, table::Table& movim, const Period& period) {
    // One pass over the lines for every marked product.
    std::unordered_map<std::string, table::Decimal> sums;
    tlinea.scan([&](std::uint32_t, const table::Record& r) {
        // The key is the raw field text, blanks included, so MOVART has to match it byte for byte.
        // Two marked rows of one CODIGO share a sum.
        if (isMarked(r))
            sums.try_emplace(std::string(r.raw("CODIGO")));
        return true;
    });
    if (sums.empty())
        return;
    const int movart = fieldIndexOf(movim, "MOVART"), movfec = fieldIndexOf(movim, "MOVFEC"),
              movcan = fieldIndexOf(movim, "MOVCAN");
    movim.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view d = rawDate(r.raw(movfec));
        if (d < std::string_view(period.fed) || d > std::string_view(period.feh))
            return true;
        auto it = sums.find(std::string(r.raw(movart)));
        if (it != sums.end())
            it->second += r.getDecimal(movcan);
        return true;
    });
    for (bool on = tlinea.first(); on; on = tlinea.next()) {
        if (!isMarked(tlinea.record()))
            continue;
        if (!tlinea.lockRecord())
            throw table::TableError(table::ErrorCode::Locked, "tlinea: row held elsewhere");
        table::Record r = tlinea.record();
        // A marked product without a line in the period is written as zero, replacing any earlier
        // total.
        r.setDecimal("VEND", sums[std::string(r.raw("CODIGO"))]);
        tlinea.write(r);
        tlinea.unlockRecord(tlinea.recno());
    }
}

table::Result markedRows(table::Table& tlinea) {
    return table::selectFrom(tlinea, [](const table::Record& r) { return isMarked(r); });
}

}  // namespace korvex::stock
