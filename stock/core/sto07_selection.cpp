/*
 * Lists the log movements of one day and time window, joined to their products. selectRcritico
 * builds the schema from the two column arrays, then scans the log and appends a row for each
 * movement that passes its tests. Those arrays also fix the order of the row values, so a column
 * added to one needs no other change in the log part.
 */
#include "stock/core/sto07_selection.h"

#include <string_view>

#include "stock/core/log_join.h"

namespace korvex::stock {

namespace {

const char* const kStockColumns[] = {"NOMBRE", "PRESENTA"};
const char* const kLogColumns[] = {"CRICOD", "CRIOPE", "CRITIP", "CRIFEC", "CRIHOR", "CRIANT",
                                   "CRICAN", "CRIACT", "CRIPRO", "CRITEM", "CRINRO"};

}  // namespace

std::string storedTime(std::string_view typed) {
    std::string s(typed);
    for (char& c : s)
        if (c == '.')
            c = ':';
    return s;
}

table::Result selectRcritico(table::Table& critico, table::Table& stock, const Sto07Inputs& in) {
    table::Schema schema;
    for (const char* f : kStockColumns)
        schema.push_back(fieldOf(stock, f));
    for (const char* f : kLogColumns)
        schema.push_back(fieldOf(critico, f));
    table::Result out(schema);

    const FirstProducts products(stock);
    const int nombre = fieldIndexOf(stock, "NOMBRE"), presenta = fieldIndexOf(stock, "PRESENTA");
    std::vector<int> log;
    for (const char* f : kLogColumns)
        log.push_back(fieldIndexOf(critico, f));
    const int crifec = fieldIndexOf(critico, "CRIFEC"), crihor = fieldIndexOf(critico, "CRIHOR"),
              critip = fieldIndexOf(critico, "CRITIP"), cricod = fieldIndexOf(critico, "CRICOD");

    const std::string from = storedTime(in.horaDesde), to = storedTime(in.horaHasta);
    critico.scan([&](std::uint32_t, const table::Record& r) {
        if (rawDate(r.raw(crifec)) != in.fecha)
            return true;
        // Texts in hh:mm:ss form sort as times do. The bounds had to be converted first: '.' sorts
        // below ':', so an upper bound of "07.30.00" would shut out "07:00:00".
        const std::string_view hora = r.raw(crihor);
        if (hora < std::string_view(from) || hora > std::string_view(to))
            return true;
        if (!(r.raw(critip) < std::string_view("49")))
            return true;
        const table::Record* product = products.find(r.raw(cricod));
        if (!product)
            return true;
        // Product values come first and log values after, as in the schema.
        table::Result::Row row{product->get(nombre), product->get(presenta)};
        for (int f : log)
            row.push_back(r.get(f));
        out.addRow(std::move(row));
        return true;
    });
    return out;
}

}  // namespace korvex::stock
