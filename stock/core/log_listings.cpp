/*
 * Selects rows of the movement log into result tables, each selection with its own filter. They
 * share one path: Columns collects the output columns, a FirstProducts index is built from the
 * stock table, and a single scan of the log tests each row, looks its product up by CRICOD and
 * adds the joined row. Field positions are resolved before that scan, so a missing field raises
 * its error before any log row is read.
 */
#include "stock/core/log_listings.h"

#include <string_view>
#include <vector>

#include "platform/table/value.h"
#include "stock/core/log_join.h"

namespace korvex::stock {

namespace {

// A work-table column list over two tables: each named field's column and
// where its value comes from.
struct Columns {
    table::Schema schema;
    struct From {
        bool product;  // STOCK; else CRITICO
        int field;
    };
    std::vector<From> from;

    // Extends schema and from together, so output column i is always filled from from[i]. The
    // order of the add calls is the order of the columns in the result.
    void add(table::Table& t, bool product, const char* name) {
        schema.push_back(fieldOf(t, name));
        from.push_back({product, fieldIndexOf(t, name)});
    }
    table::Result::Row row(const table::Record& log, const table::Record& product) const {
        table::Result::Row out;
        out.reserve(from.size());
        for (const From& f : from)
            out.push_back(f.product ? product.get(f.field) : log.get(f.field));
        return out;
    }
};

// Texts in yyyymmdd form sort as their dates do, so comparing them as text is enough. With both
// ends empty only an undated row passes, since any other text is above the empty feh.
bool inPeriod(std::string_view date, const Period& p) {
    return date >= std::string_view(p.fed) && date <= std::string_view(p.feh);
}

// The first `n` characters of a stored text, blank-padded to `n`.
std::string padded(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, n));
    out.resize(n, ' ');
    return out;
}

}  // namespace

table::Result selectRvencido(table::Table& critico, table::Table& stock, const Period& period) {
    Columns c;
    for (const char* f : {"NOMBRE", "PRESENTA", "LABORATOR", "STOACT"})
        c.add(stock, true, f);
    for (const char* f : {"CRICOD", "CRIOPE", "CRITIP", "CRIHOR", "CRIFEC", "CRIANT", "CRICAN",
                          "CRIACT", "CRIPRO", "CRITEM", "CRINRO", "CRIVEN"})
        c.add(critico, false, f);
    table::Result out(c.schema);
    const FirstProducts products(stock);
    const int stoact = fieldIndexOf(stock, "STOACT"), stofra = fieldIndexOf(stock, "STOFRA");
    const int criven = fieldIndexOf(critico, "CRIVEN"), cricod = fieldIndexOf(critico, "CRICOD");
    const table::Decimal zero;
    critico.scan([&](std::uint32_t, const table::Record& r) {
        // Returning true moves the scan on to the next row; false would end it and lose the rest
        // of the log.
        if (!inPeriod(rawDate(r.raw(criven)), period))
            return true;
        const table::Record* p = products.find(r.raw(cricod));
        // A product drops out only when both quantities are zero or less: 0 in STOACT with 3 in
        // STOFRA stays in.
        if (!p || (p->getDecimal(stoact) <= zero && p->getDecimal(stofra) <= zero))
            return true;
        out.addRow(c.row(r, *p));
        return true;
    });
    return out;
}

table::Result selectLcritico(table::Table& critico, table::Table& stock, const Lsto013Inputs& in) {
    Columns c;
    for (const char* f : {"CRITIP", "CRICAN", "CRIANT", "CRIACT"})
        c.add(critico, false, f);
    for (const char* f : {"NOMBRE", "PRESENTA"})
        c.add(stock, true, f);
    table::Result out(c.schema);
    const FirstProducts products(stock);
    const int crifec = fieldIndexOf(critico, "CRIFEC"), critem = fieldIndexOf(critico, "CRITEM"),
              crinro = fieldIndexOf(critico, "CRINRO"), cricod = fieldIndexOf(critico, "CRICOD");
    // Both sides are brought to 4 characters, so a typed 1 matches a stored 1 followed by blanks.
    const std::string tem = padded(in.tem, 4);
    critico.scan([&](std::uint32_t, const table::Record& r) {
        if (rawDate(r.raw(crifec)) != in.fecha)
            return true;
        if (padded(r.raw(critem), 4) != tem)
            return true;
        // Compared as numbers, not as text, so a stored 00001234 equals 1234.
        if (!(legacyVal(r.raw(crinro).substr(0, 8)) == in.nrof))
            return true;
        const table::Record* p = products.find(r.raw(cricod));
        if (!p)
            return true;
        out.addRow(c.row(r, *p));
        return true;
    });
    // The sort names columns of the result, so NOMBRE and PRESENTA have to stay among those added
    // above.
    return table::orderBy(out,
                          {table::SortKey::column("NOMBRE"), table::SortKey::column("PRESENTA")});
}

Critian selectCritian(table::Table& critico, table::Table& stock, const Period& period) {
    table::Schema all;
    // The columns come from the opened file itself, and the copy loop below must run through the
    // same fields in the same order.
    for (const table::FieldLayout& f : critico.fields())
        all.push_back(f.def);
    Columns c;
    for (const char* f : {"CRITIP", "CRICOD", "CRICAN", "CRIFEC", "CRIHOR", "CRIOPE", "CRINRO"})
        c.add(critico, false, f);
    for (const char* f : {"CODIGO", "NOMBRE", "PRESENTA"})
        c.add(stock, true, f);
    Critian out{table::Result(all), table::Result(c.schema)};
    const FirstProducts products(stock);
    const int crifec = fieldIndexOf(critico, "CRIFEC"), critip = fieldIndexOf(critico, "CRITIP"),
              cricod = fieldIndexOf(critico, "CRICOD");
    const std::size_t fields = critico.fields().size();
    critico.scan([&](std::uint32_t, const table::Record& r) {
        if (!table::textEquals(r.raw(critip), "AN") || !inPeriod(rawDate(r.raw(crifec)), period))
            return true;
        table::Result::Row copy;
        copy.reserve(fields);
        for (std::size_t f = 0; f < fields; ++f)
            copy.push_back(r.get(static_cast<int>(f)));
        // Added before the product is looked up, so a row whose code is in no live stock row is
        // still kept here and is absent only from critian2.
        out.critian1.addRow(std::move(copy));
        if (const table::Record* p = products.find(r.raw(cricod)))
            out.critian2.addRow(c.row(r, *p));
        return true;
    });
    return out;
}

}  // namespace korvex::stock
