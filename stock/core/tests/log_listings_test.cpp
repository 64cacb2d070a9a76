// The selections of the expiry, invoice-number and returns listings as tables
// of cases over one small log: expiry bounds and empty dates, products with
// and without stock, the voucher point on its 4 characters and the number
// read as the legacy VAL, 'AN' inside the period, a product code held twice
// in STOCK, deleted rows, and the negative-stock products with and without a
// laboratory.
#include "stock/core/log_listings.h"

#include <gtest/gtest.h>

#include "stock/core/log_join.h"
#include "stock/core/negatives.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

// Filled by position in kLog, so the order of the fields matters; `deleted` comes last to let most
// rows leave it out.
struct Move {
    const char* critip;
    const char* cricod;
    const char* crifec;
    const char* criven;
    const char* critem;
    const char* crinro;
    std::int64_t crican;  // each row's own number, so that a listed row names itself
    bool deleted = false;
};

// Several tests expect rows of this log by their CRICAN, so a changed or added row can alter the
// lists of all the listings. Number 8 stands twice on purpose, to show that equal rows are not
// merged.
const Move kLog[] = {
    {"40", "      1", "20261210", "20261210", "0001", "   12345", 1},
    {"40", "      1", "20261210", "20261231", "0001", "12345   ", 2},
    {"40", "      2", "20261210", "20261201", "0001", "12A4", 3},  // product without stock
    {"AN", "      3", "20261211", "", "0002", "0002   12345", 4},  // loose only in stock
    {"AN", "      1", "20261209", "", "0001", "", 5},
    {"40", "      4", "20261210", "20261215", "1   ", "   12345", 6},  // point "1   "
    {"01", "      9", "20261210", "20261215", "0001", "   12345", 7},  // no such product
    {"AN", "      1", "20261212", "", "", "", 8},
    {"40", "      1", "20261210", "20261215", "0001", "   12345", 9, true},  // deleted
    {"40", "      5", "20261210", "20261215", "0001", "   12345", 10},       // held twice
    {"40", "      1", "20261210", "", "    ", "        ", 11},               // a unit taken out
    {"AN", "      1", "20261212", "", "", "", 8},  // a second equal return: listed again
};

struct Fixture {
    testing::DataFolder data;
    // The stocks cover each side of the conditions: packs only (1), nothing (2), loose units only
    // (3), negative packs (4), a code held twice (5), and packs above zero with loose units below
    // (6).
    Fixture() {
        data.add({"      1", 3, 0, 10, "ASPIRINA"});
        data.add({"      2", 0, 0, 10, "BETA"});
        data.add({"      3", 0, 2, 10, "CAFIASPIRINA"});
        data.add({"      4", -1, 0, 10, "DOLO"});
        data.add({"      5", 1, 0, 10, "ESPASMO"});
        data.add({"      5", 1, 0, 10, "ESPASMO COPIA"});
        data.add({"      6", 3, -2, 10, "FLEX"});
        data.add({"      7", -5, 0, 10, "GRIPE", true});  // deleted: never listed
        for (const Move& m : kLog) {
            table::Record r = data.critico.blankRecord();
            r.setString("CRITIP", m.critip);
            r.setString("CRICOD", m.cricod);
            r.setDate("CRIFEC", m.crifec);
            r.setDate("CRIVEN", m.criven);
            r.setString("CRITEM", m.critem);
            r.setString("CRINRO", m.crinro);
            r.setString("CRIHOR", "10:00:00");
            r.setInt("CRICAN", m.crican);
            data.critico.append(r);
            // deleteRecord takes no record number: it acts on the current row, which after append
            // is the one just written. It must therefore follow its own append directly.
            if (m.deleted)
                data.critico.deleteRecord();
        }
    }
};

using V = std::vector<std::int64_t>;

// Lists CRICAN in the order of the result and with its repeats, so the comparisons also check
// sorting and duplicates.
V listed(const table::Result& rows) {
    V out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(rows.ref(i).number("CRICAN").toInt64());
    return out;
}

// Column names in schema order; comparing the whole vector fails on a missing, extra or moved
// column.
std::vector<std::string> names(const table::Result& rows) {
    std::vector<std::string> out;
    for (const auto& d : rows.schema())
        out.push_back(d.name);
    return out;
}

// The period is tested on CRIVEN, not on the day of the movement. In the month, row 3 drops out
// because product 2 has no stock, row 6 because product 4 is at -1, row 7 for want of a product
// and row 9 as deleted, which leaves 1, 2 and 10.
TEST(Rvencido, ExpiryInThePeriodOfProductsWithStock) {
    Fixture f;
    // An empty date acts as lower than a filled one: from empty to empty holds just the rows
    // without an expiry, and from 20261201 to empty holds none. Row 4 appears there because loose
    // units alone count as stock, and the type of movement plays no part.
    struct Case {
        const char* name;
        Period in;
        V want;
    } cases[] = {
        {"the month", {"20261201", "20261231"}, V{1, 2, 10}},
        {"one day", {"20261210", "20261210"}, V{1}},
        {"both dates empty: the rows without an expiry", {"", ""}, V{4, 5, 8, 11, 8}},
        {"an empty last date", {"20261201", ""}, V{}},
        {"a reversed period", {"20261231", "20261201"}, V{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(selectRvencido(f.data.critico, f.data.stock, c.in)), c.want) << c.name;
}

TEST(Rvencido, ColumnsAndTheFirstRowOfAProductHeldTwice) {
    Fixture f;
    // Rows 6, 7, 9 and 10 expire on this day; only row 10 has a live log row and a product with
    // stock.
    const table::Result rows =
        selectRvencido(f.data.critico, f.data.stock, {"20261215", "20261215"});
    EXPECT_EQ(names(rows),
              (std::vector<std::string>{"NOMBRE", "PRESENTA", "LABORATOR", "STOACT", "CRICOD",
                                        "CRIOPE", "CRITIP", "CRIHOR", "CRIFEC", "CRIANT", "CRICAN",
                                        "CRIACT", "CRIPRO", "CRITEM", "CRINRO", "CRIVEN"}));
    // Position 3 is STOACT, which keeps the width of the STOCK field in the result.
    EXPECT_EQ(rows.schema()[3].length, 5);  // STOCK.stoact
    // V{10} is a list holding the one value 10, not ten zeros as V(10) would be. The assertion
    // stops the test here if the row is absent, since ref(0) needs it.
    ASSERT_EQ(listed(rows), V{10});
    EXPECT_EQ(std::string(table::trimRight(rows.ref(0).text("NOMBRE"))), "ESPASMO");
}

// Date, voucher point and number must all match, and the product must exist in STOCK, which keeps
// row 7 out. Its stock does not matter: row 3 is listed with a product at zero and row 6 with one
// at -1.
TEST(Lcritico, OneDayOneVoucherPointAndNumber) {
    Fixture f;
    const auto n = [](std::int64_t v) { return table::Decimal::fromInt(v); };
    // The number is compared by value, so "   12345" and "12345   " are the same. Row 4 holds
    // "0002   12345", where reading stops at the blank after 0002: it is found by 2 and, in the
    // "another day" case, not by 12345. A blank number reads as 0.
    struct Case {
        const char* name;
        Lsto013Inputs in;
        V want;
    } cases[] = {
        {"right-aligned and as typed", {"20261210", "0001", n(12345)}, V{1, 2, 10}},
        {"12A4 reads as 12", {"20261210", "0001", n(12)}, V{3}},
        {"typed 1 finds the point 1 and three blanks", {"20261210", "1", n(12345)}, V{6}},
        {"a point in front of the number reads as the point", {"20261211", "0002", n(2)}, V{4}},
        {"blank point and 0: the removals", {"20261210", "", n(0)}, V{11}},
        {"another day", {"20261211", "0002", n(12345)}, V{}},
        {"an empty date", {"", "0001", n(12345)}, V{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(selectLcritico(f.data.critico, f.data.stock, c.in)), c.want) << c.name;
}

TEST(Lcritico, SixColumnsOrderedByNameAndPresentation) {
    Fixture f;
    // Number 12 matches row 3 alone, which is enough to look at the columns.
    const table::Result rows = selectLcritico(f.data.critico, f.data.stock,
                                              {"20261210", "0001", table::Decimal::fromInt(12)});
    EXPECT_EQ(names(rows), (std::vector<std::string>{"CRITIP", "CRICAN", "CRIANT", "CRIACT",
                                                     "NOMBRE", "PRESENTA"}));
    // ASPIRINA (1, 2) before BETA (3) before ESPASMO (10), whatever the log's order.
    Lsto013Inputs all{"20261210", "0001", table::Decimal::fromInt(12345)};
    // A row of BETA appended at the end of the log. Without sorting by name it would be listed
    // last, after 10; sorted, it falls between ASPIRINA and ESPASMO.
    table::Record r = f.data.critico.blankRecord();
    r.setString("CRITIP", "40");
    r.setString("CRICOD", "      2");
    r.setDate("CRIFEC", "20261210");
    r.setString("CRITEM", "0001");
    r.setString("CRINRO", "   12345");
    r.setInt("CRICAN", 12);
    f.data.critico.append(r);
    // Rows 1 and 2 are of the same product, so name and presentation tie, and they come out in log
    // order.
    EXPECT_EQ(listed(selectLcritico(f.data.critico, f.data.stock, all)), (V{1, 2, 12, 10}));
}

// Only type AN is taken, with the period on CRIFEC and both bounds included. Row 11 has type 40
// and stays out of its day's list.
TEST(Critian, TheReturnsOfThePeriodIntoBothWorkTables) {
    Fixture f;
    // Row 4 is dated the 11th and row 5 the 9th, yet 4 comes first: the lists follow the log, not
    // the date.
    struct Case {
        const char* name;
        Period in;
        V one, two;
    } cases[] = {
        {"the days with returns", {"20261209", "20261212"}, V{4, 5, 8, 8}, V{4, 5, 8, 8}},
        {"one day, two equal returns both listed", {"20261212", "20261212"}, V{8, 8}, V{8, 8}},
        {"no return that day", {"20261210", "20261210"}, V{}, V{}},
        {"an empty period", {"", ""}, V{}, V{}},
    };
    for (const Case& c : cases) {
        const Critian got = selectCritian(f.data.critico, f.data.stock, c.in);
        EXPECT_EQ(listed(got.critian1), c.one) << c.name;
        EXPECT_EQ(listed(got.critian2), c.two) << c.name;
    }
    const Critian got = selectCritian(f.data.critico, f.data.stock, {"20261211", "20261211"});
    // The first table carries as many columns as CRITICO itself; the second takes seven of them
    // and adds three from STOCK.
    EXPECT_EQ(got.critian1.columnCount(), f.data.critico.fields().size());
    EXPECT_EQ(names(got.critian2),
              (std::vector<std::string>{"CRITIP", "CRICOD", "CRICAN", "CRIFEC", "CRIHOR", "CRIOPE",
                                        "CRINRO", "CODIGO", "NOMBRE", "PRESENTA"}));
}

// Product 9 is not in STOCK. The first table copies from the log alone and keeps row 30, while the
// second needs the join and drops it, so the two can differ in length.
TEST(Critian, AReturnOfAProductNotInStockIsCopiedButNotJoined) {
    Fixture f;
    table::Record r = f.data.critico.blankRecord();
    r.setString("CRITIP", "AN");
    r.setString("CRICOD", "      9");
    r.setDate("CRIFEC", "20261212");
    r.setInt("CRICAN", 30);
    f.data.critico.append(r);
    const Critian got = selectCritian(f.data.critico, f.data.stock, {"20261212", "20261212"});
    EXPECT_EQ(listed(got.critian1), (V{8, 8, 30}));
    EXPECT_EQ(listed(got.critian2), (V{8, 8}));
}

// Either counter below zero is enough: product 4 has -1 packs, and product 6 has 3 packs but -2
// loose units. Product 7, at -5, is deleted and stays out.
TEST(Tmpnegativ, PacksOrLooseUnitsBelowZero) {
    Fixture f;
    auto codes = [](const table::Result& rows) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < rows.rowCount(); ++i)
            out.push_back(std::string(table::trim(rows.ref(i).text("CODIGO"))));
        return out;
    };
    using S = std::vector<std::string>;
    EXPECT_EQ(codes(selectTmpnegativ(f.data.stock, std::nullopt)), (S{"4", "6"}));
    // The fixture's products are all of laboratory blank; one of ABB:
    table::Record r = f.data.stock.blankRecord();
    // Only STOFRA is set, so this product qualifies through its loose units. It is appended last
    // but listed first, in line with the names AAA, DOLO, FLEX.
    r.setString("CODIGO", "      8");
    r.setString("NOMBRE", "AAA");
    r.setString("LABORA", "ABB");
    r.setInt("STOFRA", -1);
    f.data.stock.append(r);
    EXPECT_EQ(codes(selectTmpnegativ(f.data.stock, std::nullopt)), (S{"8", "4", "6"}));
    // The laboratory is matched on LABORA, while the column listed is LABORATOR. No laboratory
    // given means no filter, and an unknown one gives an empty list.
    EXPECT_EQ(codes(selectTmpnegativ(f.data.stock, std::string("ABB"))), (S{"8"}));
    EXPECT_EQ(codes(selectTmpnegativ(f.data.stock, std::string("XYZ"))), (S{}));
    EXPECT_EQ(names(selectTmpnegativ(f.data.stock, std::nullopt)),
              (S{"CODIGO", "NOMBRE", "PRESENTA", "LABORATOR", "STOACT", "STOFRA", "PRECIO"}));
}

// Leading blanks are skipped and reading ends at the first character that cannot continue the
// number, so "12A4" gives 12. Text that does not begin with a number gives 0 and is no error.
TEST(LegacyVal, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"   12345", "12345"}, {"12345   ", "12345"}, {"12A4", "12"},     {"", "0"},
        {"        ", "0"},     {"-7", "-7"},          {"00000042", "42"}, {"A12", "0"},
        {"1.5x", "1.5"},
    };
    // Compared as decimals, so "00000042" equals 42. The parsed value is dereferenced directly, so
    // each `want` must be a well-formed number.
    for (const Case& c : cases)
        EXPECT_EQ(legacyVal(c.text), *table::Decimal::parse(c.want)) << c.text;
}

}  // namespace
}  // namespace korvex::stock
