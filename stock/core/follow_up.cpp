/*
 * Works out what a typed product entry is to be looked up by, and gathers one product's log rows
 * over a period into a result table. The selection takes the product's data from a scan of the
 * stock table, then seeks the code in the log and walks forward while the code stays the same.
 * Both steps compare codigo with the stored bytes, so it has to come at the full width of the
 * field.
 */
#include "stock/core/follow_up.h"

#include <optional>
#include <vector>

#include "platform/table/value.h"
#include "stock/core/log_join.h"
#include "stock/core/lookup.h"

namespace korvex::stock {

FollowEntry classifyFollowEntry(std::string_view entry) {
    entry = table::trimRight(entry);
    if (entry.empty())
        return {};
    const std::string_view first = entry.substr(0, 7);
    for (unsigned char c : first) {
        if (isCp1252Letter(c))
            return {FollowEntry::Name, std::string(table::trim(entry))};
    }
    // Trailing blanks are already gone, so seven digits followed by spaces still count as 7
    // characters.
    if (entry.size() == 7)
        return {FollowEntry::Troquel, std::string(entry)};
    // Cut and then padded to exactly 13 characters: 12345 becomes 12345 and 8 blanks, and an entry
    // of 15 digits loses its last 2.
    std::string barcode(entry.substr(0, 13));
    barcode.resize(13, ' ');
    return {FollowEntry::Barcode, barcode};
}

table::Result selectLsto08(table::Table& source, FollowSource kind, table::Table& stock,
                           std::string_view codigo, const Period& period) {
    static const char* const kProduct[] = {"NOMBRE", "PRESENTA", "LABORATOR", "PRECIO", "PRECIOCO"};
    static const char* const kMovements[] = {"CRIOPE", "CRITIP", "CRIHOR", "CRICAN", "CRIANT",
                                             "CRIACT", "CRIFEC", "CRITEM", "CRINRO"};
    static const char* const kSales[] = {"MOVFEC", "MOVCAN",    "MOVFRA", "MOVVEND", "MOVTIP",
                                         "MOVHOR", "MOVACTSTO", "MOVNRO", "MOVART"};
    const bool sales = kind == FollowSource::Sales;
    table::Schema schema;
    std::vector<int> productFields, sourceFields;
    for (const char* f : kProduct) {
        schema.push_back(fieldOf(stock, f));
        productFields.push_back(fieldIndexOf(stock, f));
    }
    for (const char* f :
         sales ? std::vector<const char*>(std::begin(kSales), std::end(kSales))
               : std::vector<const char*>(std::begin(kMovements), std::end(kMovements))) {
        schema.push_back(fieldOf(source, f));
        sourceFields.push_back(fieldIndexOf(source, f));
    }
    // Built before the early returns, so a blank or unknown code still yields a table with its
    // columns and no rows.
    table::Result out(schema);
    if (table::trimRight(codigo).empty())
        return out;

    // The product's first live row.
    std::optional<table::Record> product;
    const int stockCode = fieldIndexOf(stock, "CODIGO");
    stock.scan([&](std::uint32_t, const table::Record& r) {
        if (r.raw(stockCode) == codigo) {
            product = r;
            return false;
        }
        return true;
    });
    if (!product)
        return out;

    const int code = fieldIndexOf(source, sales ? "MOVART" : "CRICOD");
    const int date = fieldIndexOf(source, sales ? "MOVFEC" : "CRIFEC");
    // This order keeps a product's rows together and sorted by date; the seek and the early stop
    // below both depend on it.
    source.setOrder(1);
    for (bool on = source.seek(codigo); on && source.record().raw(code) == codigo;
         on = source.next()) {
        const std::string_view d = rawDate(source.record().raw(date));
        if (d > std::string_view(period.feh))
            break;  // the key orders a product's rows by date
        // Rows before the period are skipped, not stopped at, because later dates follow. An
        // undated row reads as an empty text, below any date, so it is taken only when fed is
        // empty too.
        if (d < std::string_view(period.fed))
            continue;
        table::Result::Row row;
        row.reserve(schema.size());
        for (int f : productFields)
            row.push_back(product->get(f));
        for (int f : sourceFields)
            row.push_back(source.record().get(f));
        out.addRow(std::move(row));
    }
    return out;
}

}  // namespace korvex::stock
