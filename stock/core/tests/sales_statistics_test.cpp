// The sales statistics' selections as tables of cases: TVTAVEND's seller,
// laboratory and date ranges (a seller missing from VENDE, a seller "AB", a
// laboratory outside the range, another day) and its columns without the
// seller's password; tmplab's sums of movcan with a cancelled and a fraction
// line, its earliest date, and a product of another laboratory.
#include "stock/core/sales_statistics.h"

#include <gtest/gtest.h>

#include "invoicing/core/tables.h"
#include "shell/core/tables.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

// One sales line to be stored in movim. Its place in kLines becomes its MOVREN, which is how a
// test recognises the row in a result.
struct Line {
    // Seven characters with leading blanks, the same form as the codes given to DataFolder::add,
    // so that line and product can be matched.
    const char* movart;
    const char* movfec;
    const char* movvend;
    std::int64_t movcan, movfra;
    const char* movest;
};

// The expected lists below refer to these rows by index, so add new ones at the end; one put in
// the middle renumbers those after it.
const Line kLines[] = {
    {"      1", "20261205", "01", 2, 0, " "},  // 0
    {"      1", "20261201", "02", 1, 0, "A"},  // 1: cancelled, counts
    {"      2", "20261203", "01", 0, 5, " "},  // 2: a fraction line, movcan 0
    {"      3", "20261203", "01", 4, 0, " "},  // 3: laboratory 999 outside 001..500
    {"      1", "20261203", "07", 1, 0, " "},  // 4: seller not in VENDE
    {"      1", "20261203", "AB", 1, 0, " "},  // 5: seller AB, outside 01..99
    {"      1", "20261130", "01", 1, 0, " "},  // 6: another month
    {"      9", "20261203", "01", 1, 0, " "},  // 7: no such product
};

// Members are initialised in the order they are declared: the folder first, then the files made in
// it, then the tables opened on those files. Moving a table above its path would open it with a
// path not yet set.
struct Fixture {
    testing::DataFolder data;
    std::filesystem::path movimPath =
        testing::createIn(data.dir.path(), invoicing::tables::movim());
    std::filesystem::path vendePath = testing::createIn(data.dir.path(), shell::tables::vende());
    table::Table movim = table::Table::open(movimPath, invoicing::tables::movim());
    table::Table vende = table::Table::open(vendePath, shell::tables::vende());
    Fixture() {
        // DataFolder::add sets no LABORA, so the record number it returns goes to lab, which fills
        // the field in afterwards.
        lab(data.add({"      1", 0, 0, 10, "ASPIRINA"}), "001");
        lab(data.add({"      2", 0, 0, 10, "BETA"}), "001");
        lab(data.add({"      3", 0, 0, 10, "CAFE"}), "999");
        for (auto [code, name] :
             {std::pair{"01", "JUAN"}, std::pair{"02", "ANA"}, std::pair{"AB", "LETRAS"}}) {
            table::Record r = vende.blankRecord();
            r.setString("VENCOD", code);
            r.setString("VENNOM", name);
            r.setString("PASSW", "SECRETO");
            vende.append(r);
        }
        // The loop must take each line by reference: MOVREN is the distance of its address from
        // the start of kLines, and a copy would have an unrelated address.
        for (const Line& l : kLines) {
            table::Record r = movim.blankRecord();
            r.setString("MOVART", l.movart);
            r.setDate("MOVFEC", l.movfec);
            r.setString("MOVVEND", l.movvend);
            r.setInt("MOVCAN", l.movcan);
            r.setInt("MOVFRA", l.movfra);
            r.setString("MOVEST", l.movest);
            r.setInt("MOVREN", &l - kLines);  // each line names itself
            movim.append(r);
        }
    }
    // Rewrites one stored product with its laboratory. It is a separate void function because
    // ASSERT_TRUE returns from the function it stands in and can't be used directly in a
    // constructor. If the lock fails, only this call ends and the fixture carries on without that
    // laboratory.
    void lab(std::uint32_t recno, const char* labora) {
        data.stock.goTo(recno);
        table::Record r = data.stock.record();
        r.setString("LABORA", labora);
        ASSERT_TRUE(data.stock.lockRecord());
        data.stock.write(r);
        data.stock.unlockAll();
    }
};

using V = std::vector<std::int64_t>;

TEST(Tvtavend, TheSellerLaboratoryAndDateRanges) {
    Fixture f;
    struct Case {
        const char* name;
        VtavendInputs in;
        V want;  // MOVREN of the rows, in order
    } cases[] = {
        {"the presets over the month",
         {{"20261201", "20261231"}, "01", "99", "001", "999"},
         V{0, 2, 3, 1}},
        {"one laboratory", {{"20261201", "20261231"}, "01", "99", "001", "500"}, V{0, 2, 1}},
        {"one seller", {{"20261201", "20261231"}, "02", "02", "001", "999"}, V{1}},
        {"letters: AB", {{"20261201", "20261231"}, "AA", "AZ", "001", "999"}, V{5}},
        {"one day", {{"20261205", "20261205"}, "01", "99", "001", "999"}, V{0}},
        {"another month", {{"20261101", "20261130"}, "01", "99", "001", "999"}, V{6}},
    };
    for (const Case& c : cases) {
        const table::Result rows = selectTvtavend(f.movim, f.data.stock, f.vende, c.in);
        V got;
        for (std::size_t i = 0; i < rows.rowCount(); ++i)
            got.push_back(rows.ref(i).number("MOVREN").toInt64());
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The result's columns are the line's fields, then VENCOD and VENNOM, then the product's fields.
// Each seller has a PASSW stored, so the check on that column is made against a table that really
// holds one.
TEST(Tvtavend, EveryLineFieldTheSellerThenEveryProductFieldButNoPassword) {
    Fixture f;
    const table::Result rows = selectTvtavend(f.movim, f.data.stock, f.vende,
                                              {{"20261201", "20261231"}, "01", "99", "001", "999"});
    const std::size_t lineFields = invoicing::tables::movim().fields.size();
    // An ASSERT rather than an EXPECT, because the schema lookups below index up to lineFields + 2
    // and rely on this count.
    ASSERT_EQ(rows.columnCount(), lineFields + 2 + tables::stock().fields.size());
    EXPECT_EQ(rows.schema()[lineFields].name, "VENCOD");
    EXPECT_EQ(rows.schema()[lineFields + 1].name, "VENNOM");
    EXPECT_EQ(rows.schema()[lineFields + 2].name, "CODIGO");
    EXPECT_EQ(rows.findColumn("PASSW"), -1);
    EXPECT_EQ(std::string(table::trimRight(rows.ref(0).text("VENNOM"))), "JUAN");
}

TEST(Tmplab, TheSumsOfMovcanPerProductOfOneLaboratory) {
    Fixture f;
    // Turns each row into "code sum date", so that a whole result is compared, order included, as
    // one list of strings.
    auto summary = [&](const std::string& lab, const Period& p) {
        std::vector<std::string> out;
        const table::Result rows = selectTmplab(f.movim, f.data.stock, lab, p);
        for (std::size_t i = 0; i < rows.rowCount(); ++i)
            out.push_back(std::string(table::trim(rows.ref(i).text("CODIGO"))) + " " +
                          rows.ref(i).number("CANTI").toString() + " " +
                          rows.ref(i).date("MOVFEC"));
        return out;
    };
    using S = std::vector<std::string>;
    // Product 1: 2 + 1 (cancelled) + 1 (seller 07) + 1 (AB); product 2: movcan 0.
    EXPECT_EQ(summary("001", {"20261201", "20261231"}), (S{"1 5 20261201", "2 0 20261203"}));
    EXPECT_EQ(summary("999", {"20261201", "20261231"}), (S{"3 4 20261203"}));
    EXPECT_EQ(summary("001", {"20261205", "20261205"}), (S{"1 2 20261205"}));
    EXPECT_EQ(summary("   ", {"20261201", "20261231"}), (S{}));
    // No product carries 002, and the result is then empty, not a row of zeros.
    EXPECT_EQ(summary("002", {"20261201", "20261231"}), (S{}));
}

}  // namespace
}  // namespace korvex::stock
