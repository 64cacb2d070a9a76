// The valued sales and receipts selections as tables of cases: the sums of a
// product's lines (a cancelled, a loose and a zero-units product's line), the
// period's bounds, the columns taken from the earliest line, the price per
// unit rounded to the cent; receipts as packs and as loose units in two
// rows, a unit taken out left out, other types left out.
#include "stock/core/valued_movements.h"

#include <gtest/gtest.h>

#include "invoicing/core/tables.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

struct Line {
    const char* movart;
    const char* movfec;
    std::int64_t movcan, movfra;
    const char* movest;
    std::int64_t movpunCents;
    bool deleted = false;
};

const Line kLines[] = {
    {"      1", "20261205", 2, 0, " ", 1000},
    {"      1", "20261201", 1, 3, "P", 900},        // earlier, later in the file
    {"      1", "20261210", 4, 0, "A", 1000},       // cancelled: its packs count
    {"      2", "20261203", 0, 5, " ", 100},        // loose units only
    {"      3", "20261203", 1, 0, " ", 500},        // zero units per pack
    {"       ", "20261203", 9, 0, " ", 500},        // no product code
    {"      9", "20261203", 9, 0, " ", 500},        // no such product
    {"      1", "20261130", 9, 0, " ", 500},        // before the period
    {"      1", "20261203", 9, 9, " ", 500, true},  // deleted
};

struct Fixture {
    testing::DataFolder data;
    std::filesystem::path movimPath =
        testing::createIn(data.dir.path(), invoicing::tables::movim());
    table::Table movim = table::Table::open(movimPath, invoicing::tables::movim());
    Fixture() {
        price(data.add({"      1", 0, 0, 3, "ASPIRINA"}), 1000);  // 3.33 a unit
        price(data.add({"      2", 0, 0, 2, "BETA"}), 1001);      // 5.005: 5.01
        price(data.add({"      3", 0, 0, 0, "CAFE"}), 750);       // no units: 7.50
        for (const Line& l : kLines) {
            table::Record r = movim.blankRecord();
            r.setString("MOVART", l.movart);
            r.setDate("MOVFEC", l.movfec);
            r.setInt("MOVCAN", l.movcan);
            r.setInt("MOVFRA", l.movfra);
            r.setString("MOVEST", l.movest);
            r.setDecimal("MOVPUN", table::Decimal(l.movpunCents, 2));
            movim.append(r);
            if (l.deleted)
                movim.deleteRecord();
        }
    }
    void price(std::uint32_t recno, std::int64_t cents) {
        data.stock.goTo(recno);
        table::Record r = data.stock.record();
        r.setDecimal("PRECIO", table::Decimal(cents, 2));
        ASSERT_TRUE(data.stock.lockRecord());
        data.stock.write(r);
        data.stock.unlockAll();
    }
    void receive(const char* code, const char* fecha, std::int64_t crican, const char* fraent,
                 std::int64_t ant, std::int64_t act, const char* tip = "40") {
        table::Record r = data.critico.blankRecord();
        r.setString("CRITIP", tip);
        r.setString("CRICOD", code);
        r.setDate("CRIFEC", fecha);
        r.setInt("CRICAN", crican);
        r.setString("CRIFRAENT", fraent);
        r.setInt("CRIANT", ant);
        r.setInt("CRIACT", act);
        data.critico.append(r);
    }
};

// "code packs loose prxunid date" per row.
std::vector<std::string> summary(const table::Result& rows, const char* codeColumn,
                                 const char* dateColumn) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        const table::RowRef r = rows.ref(i);
        out.push_back(std::string(table::trim(r.text(codeColumn))) + " " +
                      r.number("CANT1").toString() + " " + r.number("CANT2").toString() + " " +
                      r.number("PRXUNID").toString() + " " + r.date(dateColumn));
    }
    return out;
}

using S = std::vector<std::string>;

TEST(Test011, OneRowPerProductWithItsSumsAndPricePerUnit) {
    Fixture f;
    struct Case {
        const char* name;
        Period in;
        S want;
    } cases[] = {
        {"the period",
         {"20261201", "20261231"},
         S{"1 7 3 3.33 20261201", "2 0 5 5.01 20261203", "3 1 0 7.50 20261203"}},
        {"one day", {"20261203", "20261203"}, S{"2 0 5 5.01 20261203", "3 1 0 7.50 20261203"}},
        {"the last day included", {"20261210", "20261210"}, S{"1 4 0 3.33 20261210"}},
        {"an empty last date", {"20261201", ""}, S{}},
        {"a reversed period", {"20261231", "20261201"}, S{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary(selectTest011(f.movim, f.data.stock, c.in), "MOVART", "MOVFEC"), c.want)
            << c.name;
}

TEST(Test011, TheEarliestLineGivesItsColumnsAndTheColumnsStandInOrder) {
    Fixture f;
    const table::Result rows = selectTest011(f.movim, f.data.stock, {"20261201", "20261231"});
    std::vector<std::string> names;
    for (const auto& d : rows.schema())
        names.push_back(d.name);
    EXPECT_EQ(names, (S{"MOVART", "MOVCAN", "MOVFEC", "MOVPUN", "MOVEST", "CANT1", "CANT2",
                        "CODIGO", "NOMBRE", "PRESENTA", "LABORATOR", "LABORA", "SECCION",
                        "UNIDADES", "PRECIO", "PRXUNID"}));
    ASSERT_GE(rows.rowCount(), 1u);
    EXPECT_EQ(rows.ref(0).number("MOVCAN").toString(), "1");
    EXPECT_EQ(rows.ref(0).number("MOVPUN").toString(), "9.00");
    EXPECT_EQ(rows.ref(0).text("MOVEST"), "P");
    EXPECT_EQ(rows.ref(0).number("PRECIO").toString(), "10.00");
}

TEST(Test012, PacksAndLooseReceiptsInTwoRowsAndRemovalsLeftOut) {
    Fixture f;
    f.receive("      2", "20261205", 1, "C", 0, 1);
    f.receive("      1", "20261204", 1, "C", 4, 5);
    f.receive("      1", "20261202", 1, "C", 3, 4);  // earlier, later in the file
    f.receive("      1", "20261203", 6, "F", 0, 6);  // loose units
    f.receive("      1", "20261206", 1, "C", 5, 4);  // a unit taken out
    f.receive("      1", "20261206", 1, " ", 5, 5, "AN");
    f.receive("      3", "20261207", 1, "C", 0, 1);  // zero units per pack
    f.receive("      9", "20261207", 1, "C", 0, 1);  // no such product
    f.receive("       ", "20261207", 1, "C", 0, 1);  // no product code
    f.receive("      2", "20261130", 1, "C", 0, 1);  // before the period
    struct Case {
        const char* name;
        Period in;
        S want;
    } cases[] = {
        {"the period",
         {"20261201", "20261231"},
         S{"1 2 0 3.33 20261202", "1 0 6 3.33 20261203", "2 1 0 5.01 20261205",
           "3 1 0 7.50 20261207"}},
        {"one day", {"20261206", "20261206"}, S{}},
        {"a unit in and out",
         {"20261204", "20261206"},
         S{"1 1 0 3.33 20261204", "2 1 0 5.01 20261205"}},
        {"an empty period", {"", ""}, S{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary(selectTest012(f.data.critico, f.data.stock, c.in), "CRICOD", "CRIFEC"),
                  c.want)
            << c.name;
}

}  // namespace
}  // namespace korvex::stock
