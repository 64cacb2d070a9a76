/*
 * Builds two sales tables by joining voucher lines to products held in memory. Each selection
 * first takes its schema from the opened tables, then scans MOVIM once, and must push row values
 * in the order the schema columns were added. selectTvtavend also joins sellers and sorts its
 * matches before it builds rows; selectTmplab instead adds the lines up into one group per
 * product. Both refer back to their FirstProducts object while building rows, so it has to live
 * until the end.
 */
#include "stock/core/sales_statistics.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/table/value.h"
#include "stock/core/log_join.h"

namespace korvex::stock {

namespace {

// Texts in yyyymmdd form sort as dates do, so "20240131" lies before "20240201". An empty date
// sorts below every other and passes only when `fed` is empty too.
bool inPeriod(std::string_view date, const Period& p) {
    return date >= std::string_view(p.fed) && date <= std::string_view(p.feh);
}

// `s` cut or blank-padded to `n`, as a code of that width is stored.
std::string padded(std::string_view s, std::size_t n) {
    // product_finder.h declares a function of this name and these parameters in the enclosing
    // namespace; including it here would make the calls below ambiguous.
    std::string out(s.substr(0, n));
    out.resize(n, ' ');
    return out;
}

// The order is that of text, not of numbers: "10 " lies between "1  " and "2  ". A lower bound
// above the upper one lets nothing through.
bool between(std::string_view code, const std::string& from, const std::string& to) {
    return code >= std::string_view(from) && code <= std::string_view(to);
}

}  // namespace

table::Result selectTvtavend(table::Table& movim, table::Table& stock, table::Table& vende,
                             const VtavendInputs& in) {
    table::Schema schema;
    for (const table::FieldLayout& f : movim.fields())
        schema.push_back(f.def);
    schema.push_back(fieldOf(vende, "VENCOD"));
    schema.push_back(fieldOf(vende, "VENNOM"));
    for (const table::FieldLayout& f : stock.fields())
        schema.push_back(f.def);
    table::Result out(schema);

    const FirstProducts products(stock);
    const int vencod = fieldIndexOf(vende, "VENCOD"), vennom = fieldIndexOf(vende, "VENNOM");
    // Sellers by code: the first live row, its code and name only (VENDE
    // holds the passwords, which no work table copies).
    std::vector<std::pair<std::string, table::Value>> sellers;
    vende.scan([&](std::uint32_t, const table::Record& r) {
        const std::string code(r.raw(vencod));
        // A code already in the list is passed over, which is how its first row wins.
        if (std::none_of(sellers.begin(), sellers.end(),
                         [&](const auto& s) { return s.first == code; }))
            sellers.emplace_back(code, r.get(vennom));
        return true;
    });
    const int movart = fieldIndexOf(movim, "MOVART"), movfec = fieldIndexOf(movim, "MOVFEC"),
              movvend = fieldIndexOf(movim, "MOVVEND"), labora = fieldIndexOf(stock, "LABORA");
    const int nombre = fieldIndexOf(stock, "NOMBRE"), presenta = fieldIndexOf(stock, "PRESENTA");
    const std::size_t lineFields = movim.fields().size(), productFields = stock.fields().size();
    // Bounds are padded like the stored codes so that equal codes compare equal. An empty upper
    // bound becomes blanks and still limits the range; it does not mean "no limit".
    const std::string sellerFrom = padded(in.sellerFrom, 2), sellerTo = padded(in.sellerTo, 2);
    const std::string labFrom = padded(in.labFrom, 3), labTo = padded(in.labTo, 3);
    // The lines are put in order before their rows are built: a month holds
    // some 85,000 rows of sixty-odd columns, and sorting the built result
    // would hold them twice.
    struct Match {
        // The fixed widths let one text comparison stand for three: without padding, "AB" + "C"
        // and "A" + "BC" would give the same key.
        std::string key;  // movvend, nombre, presenta as stored (fixed widths)
        table::Record line;
        // Points to a record reached through `products`, which must therefore outlive the matches.
        const table::Record* product;
        // Position in `sellers`, which no longer changes once the MOVIM scan begins.
        std::size_t seller;
    };
    std::vector<Match> matches;
    movim.scan([&](std::uint32_t, const table::Record& r) {
        // The tests on the line itself come first, so the product and seller searches run only for
        // lines inside the period and the seller range.
        if (!inPeriod(rawDate(r.raw(movfec)), in.period))
            return true;
        const std::string_view seller = r.raw(movvend);
        if (!between(seller, sellerFrom, sellerTo))
            return true;
        const table::Record* p = products.find(r.raw(movart));
        if (!p || !between(p->raw(labora), labFrom, labTo))
            return true;
        auto s = std::find_if(sellers.begin(), sellers.end(),
                              [&](const auto& v) { return v.first == seller; });
        // A line whose seller has no VENDE row is dropped, like one without a product.
        if (s == sellers.end())
            return true;
        std::string key(seller);
        key += p->raw(nombre);
        key += p->raw(presenta);
        matches.push_back({std::move(key), r, p, static_cast<std::size_t>(s - sellers.begin())});
        return true;
    });
    // A stable sort keeps lines with equal keys in the order the scan met them.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.key < b.key; });
    out.reserve(matches.size());
    for (const Match& m : matches) {
        table::Result::Row row;
        row.reserve(schema.size());
        // Line fields, the two seller values, then product fields: the same sequence as the schema
        // above.
        for (std::size_t f = 0; f < lineFields; ++f)
            row.push_back(m.line.get(static_cast<int>(f)));
        row.push_back(table::Value::text(sellers[m.seller].first));
        row.push_back(sellers[m.seller].second);
        for (std::size_t f = 0; f < productFields; ++f)
            row.push_back(m.product->get(static_cast<int>(f)));
        out.addRow(std::move(row));
    }
    return out;
}

table::Result selectTmplab(table::Table& movim, table::Table& stock, const std::string& labora,
                           const Period& period) {
    table::Schema schema;
    const char* const productColumns[] = {"CODIGO", "NOMBRE", "PRESENTA",
                                          "LABORA", "PRECIO", "STOACT"};
    std::vector<int> productFields;
    for (const char* f : productColumns) {
        schema.push_back(fieldOf(stock, f));
        productFields.push_back(fieldIndexOf(stock, f));
    }
    schema.push_back(fieldOf(movim, "MOVFEC"));
    const table::FieldDef movcanDef = fieldOf(movim, "MOVCAN");
    // A sum needs more digits than one quantity, so the column is 4 wider than movcan, up to 20: a
    // length of 6 gives 10, and 18 gives 20.
    schema.push_back({"CANTI", table::FieldType::Numeric, std::min(movcanDef.length + 4, 20),
                      movcanDef.decimals});
    schema.push_back(fieldOf(movim, "MOVART"));
    table::Result out(schema);
    // Returning only after the schema is set gives the caller an empty result that still has its
    // columns.
    if (table::trimRight(labora).empty())
        return out;

    const FirstProducts products(stock);
    const int lab = fieldIndexOf(stock, "LABORA");
    const int movart = fieldIndexOf(movim, "MOVART"), movfec = fieldIndexOf(movim, "MOVFEC"),
              movcan = fieldIndexOf(movim, "MOVCAN");
    struct Group {
        std::size_t product;
        std::string firstDate;
        table::Value movart;
        table::Decimal canti;
    };
    // Maps a product's position to its group's position, with npos for no group yet. It finds the
    // group without a search, while `groups` keeps the order of first appearance.
    std::vector<std::size_t> groupOf(products.size(), FirstProducts::npos);
    std::vector<Group> groups;
    movim.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view date = rawDate(r.raw(movfec));
        if (!inPeriod(date, period))
            return true;
        const std::size_t p = products.indexOf(r.raw(movart));
        if (p == FirstProducts::npos || !table::textEquals(products.at(p).raw(lab), labora))
            return true;
        if (groupOf[p] == FirstProducts::npos) {
            // The size before push_back is the position the new group will take.
            groupOf[p] = groups.size();
            groups.push_back({p, std::string(date), r.get(movart), {}});
        }
        // Taken after the push_back above, which may move the groups and would leave an earlier
        // reference dangling.
        Group& g = groups[groupOf[p]];
        // Lines need not come in date order: after "20240310", a line of "20240302" moves the date
        // back.
        if (date < std::string_view(g.firstDate))
            g.firstDate = date;
        g.canti += r.getDecimal(movcan);
        return true;
    });
    for (const Group& g : groups) {
        table::Result::Row row;
        const table::Record& product = products.at(g.product);
        for (int f : productFields)
            row.push_back(product.get(f));
        row.push_back(table::Value::date(g.firstDate));
        row.push_back(table::Value::number(g.canti));
        row.push_back(g.movart);
        out.addRow(std::move(row));
    }
    return out;
}

}  // namespace korvex::stock
