/*
 * Turns voucher headers, lines and products into plain structs. searchSales first collects the
 * matching headers in one scan and only then looks up the lines of each; saleLines starts from one
 * identity and adds the product data. Both move the current record of the tables they are given,
 * so a caller must not count on its old position afterwards.
 */
#include "invoicing/core/sale_search.h"

#include <algorithm>

#include "invoicing/core/voucher_rows.h"
#include "platform/table/value.h"
#include "stock/core/product_finder.h"

namespace korvex::invoicing {

using table::Record;
using table::Table;

Decimal SaleRow::buckets() const {
    Decimal sum(0, 2);
    for (const Decimal& d : caj)
        sum += d;
    return sum;
}

Decimal SaleLine::creditAmount() const {
    // The discount is taken once from the whole line, not per unit: price 100.00, quantity 3 and
    // discount 50.00 give 250.00.
    return (price * Decimal::fromInt(quantity) - insurerDiscount).rescaled(2);
}

namespace {

// Leaves `seller` blank, as it is read from the lines; searchSales fills it in.
SaleRow rowOf(const Record& r) {
    SaleRow s;
    s.date = r.getDate("DIAFEC");
    s.time = r.getString("DIAHORA");
    s.id = {r.getString("DIATIP"), r.getString("DIAPTEM"), r.getDecimal("DIANRO").toInt64()};
    s.name = r.getString("DIANOM");
    s.cuit = r.getString("DIACUI");
    s.texe = r.getDecimal("DIATEXE");
    s.tgra = r.getDecimal("DIATGRA");
    s.tiva1 = r.getDecimal("DIATIVA1");
    s.tiva2 = r.getDecimal("DIATIVA2");
    s.tdto = r.getDecimal("DIATDTO");
    s.rec = r.getDecimal("DIAREC");
    // The order matters: cash(), account(), insurer() and card() pick their buckets by position in
    // this array.
    static const char* kCaj[] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                 "DIACAJ05", "DIACAJ06", "DIACAJ07"};
    for (int i = 0; i < 7; ++i)
        s.caj[static_cast<std::size_t>(i)] = r.getDecimal(kCaj[i]);
    s.test = r.getString("DIATEST");
    return s;
}

}  // namespace

std::vector<SaleRow> searchSales(Table& diario, Table& movim, const SaleQuery& q) {
    std::vector<SaleRow> headers;
    diario.scan([&](std::uint32_t, const Record& r) {
        if (r.isDeleted() || r.getString("DIATIP") != q.type)
            return true;
        if (q.point && r.getString("DIAPTEM") != *q.point)
            return true;
        if (q.number && r.getDecimal("DIANRO").toInt64() != *q.number)
            return true;
        // The filter uses DIAFECTUR, while SaleRow::date comes from DIAFEC, so a row found may
        // show another date than the one asked for.
        if (q.cashDate && r.getDate("DIAFECTUR") != *q.cashDate)
            return true;
        if (q.notCredited && !table::trim(r.getString("DIATEST")).empty())
            return true;
        headers.push_back(rowOf(r));
        return true;
    });
    if (!q.withLines)
        return headers;
    std::vector<SaleRow> out;
    for (const SaleRow& h : headers) {
        std::vector<LineRow> lines = findLines(movim, h.id);
        // Distinct sellers in order of first appearance: lines sold by 01, 02, 01 give two rows,
        // 01 and then 02, both with the full header amounts. Adding up amounts over the rows would
        // count that header twice. A header without lines has no seller and so yields no row.
        std::vector<std::string> sellers;
        for (const LineRow& l : lines) {
            movim.goTo(l.recno);
            std::string seller = movim.getString("MOVVEND");
            if (std::find(sellers.begin(), sellers.end(), seller) == sellers.end())
                sellers.push_back(seller);
        }
        for (const std::string& seller : sellers) {
            SaleRow row = h;
            row.seller = seller;
            out.push_back(row);
        }
    }
    return out;
}

// The quantity goes to MOVCANT, the work table's name, not MOVIM's MOVCAN. For a loose line
// MOVCANT and MOVFRA therefore hold the same number.
void putWorkLine(Record& r, const SaleLine& l) {
    r.setInt("MOVREN", l.line);
    r.setInt("MOVCANT", l.quantity);
    r.setString("NOMBRE", l.name);
    r.setString("PRESENTA", l.presentation);
    r.setDecimal("MOVPUN", l.price);
    r.setDecimal("MOVDTO", l.insurerDiscount);
    r.setDecimal("MOVEQU", l.coverage);
    r.setString("MOVVEND", l.seller);
    r.setString("MOVEST", l.state);
    r.setString("MOVCLI", l.customer);
    r.setInt("MOVFRA", l.loose);
    r.setDecimal("MOVIVA", l.vat);
    r.setDate("MOVFEC", l.date);
}

std::vector<SaleLine> saleLines(Table& movim, Table& stock, const VoucherId& id,
                                std::string_view notFound) {
    std::vector<SaleLine> out;
    for (const LineRow& l : findLines(movim, id)) {
        movim.goTo(l.recno);
        const Record m = movim.record();
        SaleLine s;
        s.line = static_cast<int>(m.getDecimal("MOVREN").toInt64());
        s.state = m.getString("MOVEST");
        s.loose = m.getDecimal("MOVFRA").toInt64();
        // isLoose() reads `state`, so state and loose must be filled before this line. With state
        // "F" and MOVFRA 10 the quantity is 10, whatever MOVCAN holds.
        s.quantity = s.isLoose() ? s.loose : m.getDecimal("MOVCAN").toInt64();
        s.price = m.getDecimal("MOVPUN");
        s.insurerDiscount = m.getDecimal("MOVDTO");
        s.coverage = m.getDecimal("MOVEQU");
        s.seller = m.getString("MOVVEND");
        s.customer = m.getString("MOVCLI");
        s.vat = m.getDecimal("MOVIVA");
        s.date = m.getDate("MOVFEC");
        s.product = m.getString("MOVART");
        s.pharmacyPercent = m.getDecimal("MOVDRFCIA");
        std::optional<std::uint32_t> p = stock::findByCode(stock, s.product);
        if (!p) {
            // The product code stays the line's own, and unitsPerPack stays 0, so code that
            // divides by it must look at `inStock` first.
            s.inStock = false;
            s.name = std::string(notFound);
            out.push_back(s);
            continue;
        }
        stock.goTo(*p);
        s.product = stock.getString("CODIGO");
        s.name = stock.getString("NOMBRE");
        s.presentation = stock.getString("PRESENTA");
        s.unitsPerPack = stock.getDecimal("UNIDADES").toInt64();
        s.taxed = static_cast<int>(stock.getDecimal("GRAVADO").toInt64());
        out.push_back(s);
    }
    // Stable, so lines sharing a MOVREN keep the order in which findLines gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const SaleLine& a, const SaleLine& b) { return a.line < b.line; });
    return out;
}

}  // namespace korvex::invoicing
