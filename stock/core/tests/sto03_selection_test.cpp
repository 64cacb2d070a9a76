// The selection of the price and stock lists by laboratory, as a table of
// cases over one small STOCK: ranges with and without "Lab.Hasta", 'S' and
// 'T', withdrawn and deleted products.
#include "stock/core/sto03_selection.h"

#include <gtest/gtest.h>

#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

// One STOCK row. The defaults describe a live product that isn't withdrawn, so a row spells out
// the last two members only where it differs.
struct Row {
    const char* codigo;
    const char* labora;
    const char* nombre;
    std::int64_t stoact, stofra;
    const char* bajas = "0";
    bool deleted = false;
};

const Row kRows[] = {
    {"      1", "002", "BETA", 3, 0},      {"      2", "001", "ZETA", 1, 0},
    {"      3", "001", "ALFA", 0, 5},       // loose units only
    {"      4", "003", "GAMA", 2, 0, "1"},  // withdrawn
    {"      5", "003", "DELTA", 4, 0},     {"      6", "002", "OMEGA", 7, 0, "0", true},  // deleted
    {"      7", "01", "CORTO", 1, 0},  // a code shorter than three
};

// Reduces the rows to the last character of each code by skipping the six leading blanks. Codes
// must therefore fill seven characters; substr throws if the trimmed text is shorter than six.
std::vector<std::string> codes(const table::Result& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(std::string(table::trimRight(rows.ref(i).text("CODIGO"))).substr(6));
    return out;
}

// Rows are expected by laboratory and then by name: 3 (ALFA) precedes 2 (ZETA) within 001, then
// come 1 of 002 and 5 of 003. Products 4 and 6 appear in no case, being withdrawn and deleted.
TEST(Sto03Selection, RangesStockSwitchAndWithdrawnProducts) {
    testing::DataFolder data;
    for (const Row& r : kRows) {
        table::Record rec = data.stock.blankRecord();
        rec.setString("CODIGO", r.codigo);
        rec.setString("LABORA", r.labora);
        rec.setString("NOMBRE", r.nombre);
        rec.setInt("STOACT", r.stoact);
        rec.setInt("STOFRA", r.stofra);
        rec.setString("BAJAS", r.bajas);
        data.stock.append(rec);
        // Must directly follow the append, since deleteRecord takes no record number and works on
        // the row just added.
        if (r.deleted)
            data.stock.deleteRecord();
    }
    using V = std::vector<std::string>;
    // The last input is the stock switch. With it on, product 3 disappears although it has 5 in
    // STOFRA, because its STOACT is 0. Product 7 is missing from 001 to 003 because "01 " already
    // exceeds "003" at the second character.
    struct Case {
        const char* name;
        Sto03Inputs in;
        V want;
    } cases[] = {
        {"only Lab.Desde: every laboratory from it on", {"002", "", false}, V{"1", "5", "7"}},
        {"a range", {"001", "002", false}, V{"3", "2", "1"}},
        {"one laboratory", {"001", "001", false}, V{"3", "2"}},
        {"with stock only ('S')", {"001", "003", true}, V{"2", "1", "5"}},
        {"a start above its end", {"003", "001", false}, V{}},
        {"\"01\" padded to \"01 \" lies above \"001\"", {"01", "01", false}, V{"7"}},
        {"the whole table", {"000", "", false}, V{"3", "2", "1", "5", "7"}},
    };
    for (const Case& c : cases) {
        const table::Result rows = selectPstock(data.stock, c.in);
        EXPECT_EQ(codes(rows), c.want) << c.name;
        // The selection must hand on every STOCK field, not just those it filters or sorts by.
        EXPECT_EQ(rows.columnCount(), tables::stock().fields.size()) << c.name;
    }
}

}  // namespace
}  // namespace korvex::stock
