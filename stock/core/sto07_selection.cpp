#include "stock/core/sto07_selection.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace korvex::stock {

namespace {

const char* const kStockColumns[] = {"NOMBRE", "PRESENTA"};
const char* const kLogColumns[] = {"CRICOD", "CRIOPE", "CRITIP", "CRIFEC", "CRIHOR", "CRIANT",
                                   "CRICAN", "CRIACT", "CRIPRO", "CRITEM", "CRINRO"};

table::FieldDef fieldOf(const table::Table& t, std::string_view name) {
    const int i = t.fieldIndex(name);
    if (i < 0)
        throw table::TableError(table::ErrorCode::NotFound,
                                t.path().filename().string() + ": no field " + std::string(name));
    return t.fields()[static_cast<std::size_t>(i)].def;
}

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

    // The first live row of each code: a code held twice must not list a
    // movement twice.
    std::unordered_map<std::string, std::pair<table::Value, table::Value>> products;
    const int codigo = stock.fieldIndex("CODIGO");
    stock.scan([&](std::uint32_t, const table::Record& r) {
        products.try_emplace(std::string(r.raw(codigo)), r.get(kStockColumns[0]),
                             r.get(kStockColumns[1]));
        return true;
    });

    const std::string from = storedTime(in.horaDesde), to = storedTime(in.horaHasta);
    critico.scan([&](std::uint32_t, const table::Record& r) {
        if (r.getDate("CRIFEC") != in.fecha)
            return true;
        const std::string_view hora = r.raw("CRIHOR");
        if (hora < std::string_view(from) || hora > std::string_view(to))
            return true;
        if (!(r.raw("CRITIP") < std::string_view("49")))
            return true;
        auto product = products.find(std::string(r.raw("CRICOD")));
        if (product == products.end())
            return true;
        table::Result::Row row{product->second.first, product->second.second};
        for (const char* f : kLogColumns)
            row.push_back(r.get(f));
        out.addRow(std::move(row));
        return true;
    });
    return out;
}

}  // namespace korvex::stock
