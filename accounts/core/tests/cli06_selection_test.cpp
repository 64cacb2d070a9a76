// The items-bought listing's lookup rule and its selection over fixture
// MOVIM and STOCK tables.
#include "accounts/core/cli06_selection.h"

#include <gtest/gtest.h>

#include "invoicing/core/tables.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

TEST(Cli06Lookup, ABlankBoxOrALetterTextSearchesByName) {
    struct Case {
        const char* typed;
        Cli06Lookup lookup;
    };
    const Case cases[] = {
        {"", Cli06Lookup::ByName},     {"    ", Cli06Lookup::ByName},
        {"A", Cli06Lookup::ByCode},   // "A   " sorts below "AAAA"
        {"A1", Cli06Lookup::ByCode},  // "1" sorts below "A"
        {"B", Cli06Lookup::ByName},    {"ZZZZ", Cli06Lookup::ByName},
        {"0012", Cli06Lookup::ByCode}, {"AAAA", Cli06Lookup::ByName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli06LookupOf(c.typed), c.lookup) << "[" << c.typed << "]";
    }
}

struct Line {
    const char* movtip;
    int movnro;
    const char* movfec;
    const char* movart;
    const char* movcli;
    bool deleted = false;
};

class Cli06Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table::create(dir / "STOCK.dbf", stock::tables::stock(), table::CreateMode::Replace);
        table::Table s = table::Table::open(dir / "STOCK.dbf", stock::tables::stock());
        for (auto [code, name] :
             {std::pair{"0000001", "ASPIRINA"}, std::pair{"0000002", "JARABE"}}) {
            table::Record r = s.blankRecord();
            r.setString("CODIGO", code);
            r.setString("NOMBRE", name);
            s.append(r);
        }
        table::Table::create(dir / "MOVIM.dbf", invoicing::tables::movim(),
                             table::CreateMode::Replace);
        table::Table m = table::Table::open(dir / "MOVIM.dbf", invoicing::tables::movim());
        const Line rows[] = {
            {"11", 30, "20260310", "0000001", "0001"},  // a credit note line
            {"0X", 12, "20260301", "0000002", "0001"},  // a pending pre-sale line
            {"04", 20, "20260331", "0000001", "0002"},
            {"04", 21, "20260401", "0000001", "0001"},  // after the period
            {"04", 22, "20260315", "9999999", "0001"},  // a product not in STOCK
            {"04", 23, "20260315", "0000001", "0001", true},
            {"04", 11, "20260305", "0000002", "0012"},
        };
        for (const Line& x : rows) {
            table::Record r = m.blankRecord();
            r.setString("MOVTIP", x.movtip);
            r.setDecimal("MOVNRO", table::Decimal(x.movnro, 0));
            r.setDate("MOVFEC", x.movfec);
            r.setString("MOVART", x.movart);
            r.setString("MOVCLI", x.movcli);
            m.append(r);
            if (x.deleted) {
                m.deleteRecord();
            }
        }
    }
    std::vector<int> numbers(const char* code) {
        table::Table m = table::Table::open(dir / "MOVIM.dbf", invoicing::tables::movim());
        table::Table s = table::Table::open(dir / "STOCK.dbf", stock::tables::stock());
        table::Result r = selectCli06(m, s, {code, {"20260301", "20260331"}});
        EXPECT_EQ(r.columnCount(), 13u);
        std::vector<int> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            out.push_back(static_cast<int>(r.ref(i).number("MOVNRO").toInt64()));
        }
        return out;
    }
    korvex::testing::TempDir dir;
};

TEST_F(Cli06Selection, EveryLineOfTheCustomerInThePeriodByVoucherNumber) {
    EXPECT_EQ(numbers("0001"), (std::vector<int>{12, 30}));
    EXPECT_EQ(numbers(" 0 0 01 "), (std::vector<int>{12, 30}));  // the box less its blanks
    EXPECT_EQ(numbers(""), (std::vector<int>{11, 12, 20, 30}));  // every customer
    EXPECT_EQ(numbers("001"), (std::vector<int>{11}));           // a prefix of 0012, not of 0001
    EXPECT_EQ(numbers("9"), (std::vector<int>{}));
}

// The lines are sought through MOV4 (code, then date): the period's first
// and last day of the customer, the days around them, a line without a date,
// and two lines of one voucher number, which keep their order in the table.
TEST_F(Cli06Selection, TheSoughtLinesAreTheScannedOnes) {
    {
        table::Table m = table::Table::open(dir / "MOVIM.dbf", invoicing::tables::movim());
        const Line more[] = {
            {"04", 31, "20260331", "0000002", "0001"},
            {"04", 5, "20260228", "0000001", "0001"},
            {"04", 6, "", "0000001", "0001"},
            {"04", 40, "20260320", "0000002", "0001"},
            {"04", 40, "20260315", "0000001", "0001"},
            {"04", 41, "20260315", "0000001", "00010"},  // cut to four: 0001
        };
        for (const Line& x : more) {
            table::Record r = m.blankRecord();
            r.setString("MOVTIP", x.movtip);
            r.setDecimal("MOVNRO", table::Decimal(x.movnro, 0));
            if (*x.movfec) {
                r.setDate("MOVFEC", x.movfec);
            }
            r.setString("MOVART", x.movart);
            r.setString("MOVCLI", std::string(x.movcli).substr(0, 4));
            m.append(r);
        }
    }
    table::Table m = table::Table::open(dir / "MOVIM.dbf", invoicing::tables::movim());
    table::Table s = table::Table::open(dir / "STOCK.dbf", stock::tables::stock());
    m.setOrder("MOV2");
    s.setOrder("STO2");
    auto run = [&](const char* code, Period p) {
        table::Result r = selectCli06(m, s, {code, p});
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            out.push_back(std::to_string(r.ref(i).number("MOVNRO").toInt64()) + "@" +
                          r.ref(i).date("MOVFEC"));
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(run("0001", {"20260301", "20260331"}),
              (V{"12@20260301", "30@20260310", "31@20260331", "40@20260320", "40@20260315",
                 "41@20260315"}));
    // No line on the first day: the lines after it still come.
    EXPECT_EQ(run("0001", {"20260302", "20260331"}),
              (V{"30@20260310", "31@20260331", "40@20260320", "40@20260315", "41@20260315"}));
    EXPECT_EQ(run("0001", {"20260227", "20260301"}), (V{"5@20260228", "12@20260301"}));
    EXPECT_EQ(run("0001", {"", "20260301"}), (V{"5@20260228", "6@", "12@20260301"}));
    EXPECT_EQ(run("0001", {"20260401", ""}), (V{"21@20260401"}));
    EXPECT_EQ(run("00", {"20260301", "20260305"}), (V{"11@20260305", "12@20260301"}));
    EXPECT_EQ(run("0001", {"20260331", "20260301"}), V{});  // a reversed period
    EXPECT_EQ(run("00010", {"", ""}), V{});                 // longer than any code
    // Both tables are handed back in the order they came in.
    EXPECT_EQ(m.orderName(), "MOV2");
    EXPECT_EQ(s.orderName(), "STO2");
}

}  // namespace
}  // namespace korvex::accounts
