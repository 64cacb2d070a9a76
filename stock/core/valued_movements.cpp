/*
 * Sums voucher lines or stock entries per product within a period and sets product data and a unit
 * price beside the sums. Both selections lay out a schema, number the products through
 * FirstProducts, gather groups in one scan, then turn the groups into rows and sort them. Rows are
 * filled by position, so values have to be pushed in the order in which the schema was built.
 * selectTest011 keeps one group per product, selectTest012 one per product and CRIFRAENT. A
 * product without a counted movement gives no row.
 */
#include "stock/core/valued_movements.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/table/value.h"
#include "stock/core/log_join.h"

namespace korvex::stock {

namespace {

const char* const kProductColumns[] = {"CODIGO", "NOMBRE",  "PRESENTA", "LABORATOR",
                                       "LABORA", "SECCION", "UNIDADES", "PRECIO"};

// A sum column: the summed field's width plus 4, as the table engine's group
// gives it, at most 20.
table::FieldDef sumColumn(const char* name, const table::FieldDef& summed) {
    // A field of length 5 gives a sum of length 9, and one of 18 stops at 20.
    return {name, table::FieldType::Numeric, std::min(summed.length + 4, 20), summed.decimals};
}

// The price per unit of a product row.
table::Value perUnit(const table::Record& product, int precio, int unidades, int scale) {
    const table::Decimal price = product.getDecimal(precio);
    const table::Decimal units = product.getDecimal(unidades);
    // Catches zero, which could not be divided by, and anything else below one; the price then
    // stands as the unit price. Otherwise 10.00 over 3 units gives 3.33 at scale 2.
    if (units < table::Decimal::fromInt(1))
        return table::Value::number(price.rescaled(scale));
    return table::Value::number(table::Decimal::divide(price, units, scale));
}

// One group being summed: the earliest member's record and the two sums.
struct Group {
    // Points into the selection's FirstProducts, which has to outlive the groups; the record below
    // is a copy, so it stays good when the scan moves on.
    const table::Record* product;
    table::Record first;
    std::string firstDate;
    table::Decimal packs, loose;
};

// For yyyymmdd, text order is date order. An empty fed sets no lower bound, but an empty feh
// admits only an empty date, since any other text sorts after it.
bool inPeriod(std::string_view date, const Period& p) {
    return date >= std::string_view(p.fed) && date <= std::string_view(p.feh);
}

// Adds the product columns and PRXUNID to `row`.
void addProduct(table::Result::Row& row, const table::Record& product,
                const std::vector<int>& productFields, int precio, int unidades, int scale) {
    for (int f : productFields)
        row.push_back(product.get(f));
    row.push_back(perUnit(product, precio, unidades, scale));
}

// Constructing this appends the product columns and PRXUNID to the schema, so it has to come after
// the columns that precede them. addProduct pushes its values in the same order, and the 2
// decimals set here match the scale its callers pass.
struct ProductFields {
    std::vector<int> fields;
    int precio, unidades;
    table::FieldDef prxunid;
    ProductFields(table::Table& stock, table::Schema& schema) {
        for (const char* f : kProductColumns) {
            schema.push_back(fieldOf(stock, f));
            fields.push_back(fieldIndexOf(stock, f));
        }
        precio = fieldIndexOf(stock, "PRECIO");
        unidades = fieldIndexOf(stock, "UNIDADES");
        const table::FieldDef price = fieldOf(stock, "PRECIO");
        prxunid = {"PRXUNID", table::FieldType::Numeric, price.length, 2};
        schema.push_back(prxunid);
    }
};

// byFraent needs CRICOD and CRIFRAENT among the columns, which the rows of selectTest012 have and
// those of selectTest011 lack.
table::Result ordered(table::Result rows, bool byFraent) {
    std::vector<table::SortKey> keys{table::SortKey::column("NOMBRE"),
                                     table::SortKey::column("PRESENTA")};
    if (byFraent) {
        // A product's pack and loose rows stand together; without this two
        // products of one name and presentation would interleave.
        keys.push_back(table::SortKey::column("CRICOD"));
        keys.push_back(table::SortKey::column("CRIFRAENT"));
    }
    return table::orderBy(rows, keys);
}

}  // namespace

table::Result selectTest011(table::Table& movim, table::Table& stock, const Period& period) {
    const char* const lineColumns[] = {"MOVART", "MOVCAN", "MOVFEC", "MOVPUN", "MOVEST"};
    table::Schema schema;
    std::vector<int> lineFields;
    for (const char* f : lineColumns) {
        schema.push_back(fieldOf(movim, f));
        lineFields.push_back(fieldIndexOf(movim, f));
    }
    schema.push_back(sumColumn("CANT1", fieldOf(movim, "MOVCAN")));
    schema.push_back(sumColumn("CANT2", fieldOf(movim, "MOVFRA")));
    ProductFields pf(stock, schema);

    const FirstProducts products(stock);
    const int movart = fieldIndexOf(movim, "MOVART"), movfec = fieldIndexOf(movim, "MOVFEC"),
              movcan = fieldIndexOf(movim, "MOVCAN"), movfra = fieldIndexOf(movim, "MOVFRA");
    // The group of each product, by its number.
    std::vector<std::size_t> groupOf(products.size(), FirstProducts::npos);
    std::vector<Group> groups;
    movim.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view code = r.raw(movart);
        if (table::trimRight(code).empty())
            return true;
        const std::string_view date = rawDate(r.raw(movfec));
        if (!inPeriod(date, period))
            return true;
        // A code without an entry in FirstProducts drops the line, so this is an inner join.
        const std::size_t p = products.indexOf(code);
        if (p == FirstProducts::npos)
            return true;
        // Groups are found by index because push_back may move them; the reference g is taken only
        // after the push.
        if (groupOf[p] == FirstProducts::npos) {
            groupOf[p] = groups.size();
            groups.push_back({&products.at(p), r, std::string(date), {}, {}});
        }
        Group& g = groups[groupOf[p]];
        // The test is strict, so among lines of one date the first scanned stays. Lines dated the
        // 5th, the 1st and the 1st leave the second one's columns in the row, while the sums take
        // in all three.
        if (date < std::string_view(g.firstDate)) {
            g.first = r;
            g.firstDate = date;
        }
        g.packs += r.getDecimal(movcan);
        g.loose += r.getDecimal(movfra);
        return true;
    });
    table::Result out(schema);
    out.reserve(groups.size());
    for (const Group& g : groups) {
        table::Result::Row row;
        for (int f : lineFields)
            row.push_back(g.first.get(f));
        row.push_back(table::Value::number(g.packs));
        row.push_back(table::Value::number(g.loose));
        addProduct(row, *g.product, pf.fields, pf.precio, pf.unidades, 2);
        out.addRow(std::move(row));
    }
    return ordered(std::move(out), false);
}

table::Result selectTest012(table::Table& critico, table::Table& stock, const Period& period) {
    table::Schema schema;
    for (const char* f : {"CRITIP", "CRICOD", "CRIFEC"})
        schema.push_back(fieldOf(critico, f));
    // Both sums take their width from CRICAN, since that one field feeds either of them.
    schema.push_back(sumColumn("CANT1", fieldOf(critico, "CRICAN")));
    schema.push_back(sumColumn("CANT2", fieldOf(critico, "CRICAN")));
    schema.push_back(fieldOf(critico, "CRIFRAENT"));
    ProductFields pf(stock, schema);

    const FirstProducts products(stock);
    const int critip = fieldIndexOf(critico, "CRITIP"), cricod = fieldIndexOf(critico, "CRICOD"),
              crifec = fieldIndexOf(critico, "CRIFEC"), crican = fieldIndexOf(critico, "CRICAN"),
              criant = fieldIndexOf(critico, "CRIANT"), criact = fieldIndexOf(critico, "CRIACT"),
              crifraent = fieldIndexOf(critico, "CRIFRAENT");
    // A group per product number and crifraent byte.
    std::unordered_map<std::uint64_t, std::size_t> byKey;
    std::vector<Group> groups;
    critico.scan([&](std::uint32_t, const table::Record& r) {
        if (!table::textEquals(r.raw(critip), "40"))
            return true;
        const std::string_view code = r.raw(cricod);
        if (table::trimRight(code).empty())
            return true;
        const std::string_view date = rawDate(r.raw(crifec));
        if (!inPeriod(date, period))
            return true;
        if (r.getDecimal(criact) < r.getDecimal(criant))
            return true;  // a unit taken out
        const std::size_t p = products.indexOf(code);
        if (p == FirstProducts::npos)
            return true;
        // The product number sits above the low byte and CRIFRAENT fills it: product 3 with 'F'
        // (70) gives 3 * 256 + 70 = 838. The cast to unsigned char keeps a byte of 128 or more
        // from sign-extending over the product's bits.
        const std::uint64_t key =
            static_cast<std::uint64_t>(p) << 8 | static_cast<unsigned char>(r.raw(crifraent)[0]);
        auto [it, added] = byKey.try_emplace(key, groups.size());
        if (added)
            groups.push_back({&products.at(p), r, std::string(date), {}, {}});
        Group& g = groups[it->second];
        if (date < std::string_view(g.firstDate)) {
            g.first = r;
            g.firstDate = date;
        }
        (r.raw(crifraent) == std::string_view("F") ? g.loose : g.packs) += r.getDecimal(crican);
        return true;
    });
    table::Result out(schema);
    out.reserve(groups.size());
    for (const Group& g : groups) {
        // The order repeats that of the schema above. All rows of a group add to the same side, so
        // one of its two sums stays zero.
        table::Result::Row row{g.first.get(critip),           g.first.get(cricod),
                               g.first.get(crifec),           table::Value::number(g.packs),
                               table::Value::number(g.loose), g.first.get(crifraent)};
        addProduct(row, *g.product, pf.fields, pf.precio, pf.unidades, 2);
        out.addRow(std::move(row));
    }
    return ordered(std::move(out), true);
}

}  // namespace korvex::stock
