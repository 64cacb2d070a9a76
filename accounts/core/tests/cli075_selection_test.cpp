// The receipts listing's selection over fixture CTACLI and CLIENTE tables:
// the type, the period's ends, and the customer join.
#include "accounts/core/cli075_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

// One CTACLI row. Each ctanro is used once in the fixture, so a test can name a row by its number
// alone.
struct Movement {
    const char* ctacli;
    const char* ctatip;
    int ctanro;
    const char* ctafecop;
    const char* ctahabe;
    bool deleted = false;
};

// Holds the customers and movements for two listings: the receipts tests and the day's movements
// test further down both run on these rows, so a change to a row can alter the expected values of
// either.
class Cli075Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table::create(dir / "CLIENTE.dbf", tables::cliente(), table::CreateMode::Replace);
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        for (auto [code, name, deleted] :
             {std::tuple{"0001", "PEREZ JUAN", false}, std::tuple{"0002", "GOMEZ ANA", false},
              std::tuple{"0003", "BORRADO", true}}) {
            table::Record r = c.blankRecord();
            r.setString("CLICOD", code);
            r.setString("CLINOM", name);
            // The string_view makes this a comparison of characters; two const char pointers would
            // compare addresses. Only 0001 gets a workplace, which the workplace filter cases
            // depend on.
            r.setString("CLITRAB", std::string_view(code) == "0001" ? "MUNICIPALIDAD" : "");
            c.append(r);
            if (deleted) {
                // No row is named here, so the call has to come straight after the append, while
                // the new row is the current one.
                c.deleteRecord();
            }
        }
        table::Table::create(dir / "CTACLI.dbf", invoicing::tables::ctacli(),
                             table::CreateMode::Replace);
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        // Apart from 1, 2 and 10, each row fails the March receipts selection for a single reason,
        // so a wrong number in a result points to the rule that broke.
        const Movement rows[] = {
            {"0002", "10", 1, "20260301", "100.00"},     {"0001", "10", 2, "20260331", "50.25"},
            {"0001", "10", 3, "20260401", "9.00"},        // the day after the period
            {"0001", "10", 4, "20260228", "9.00"},        // the day before
            {"0001", "04", 5, "20260315", "0.00"},        // a sale, not a receipt
            {"0001", "11", 6, "20260315", "7.00"},        // a credit note
            {"0009", "10", 7, "20260315", "8.00"},        // no such customer
            {"0003", "10", 8, "20260315", "8.00"},        // a deleted customer
            {"0002", "10", 9, "20260315", "8.00", true},  // a deleted receipt
            {"0002", "10", 10, "20260315", "12.00"},
        };
        for (const Movement& x : rows) {
            table::Record r = m.blankRecord();
            r.setString("CTACLI", x.ctacli);
            r.setString("CTATIP", x.ctatip);
            r.setDecimal("CTANRO", table::Decimal(x.ctanro, 0));
            r.setDate("CTAFECOP", x.ctafecop);
            r.setDecimal("CTAHABE", *table::Decimal::parse(x.ctahabe));
            m.append(r);
            if (x.deleted) {
                m.deleteRecord();
            }
        }
    }
    // Opens both tables anew on each call, so no position or order is left over from an earlier
    // selection. It also stores the column count in last for the caller to check.
    std::vector<int> numbers(const Period& p) {
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        table::Result r = selectCli075(m, c, {p});
        std::vector<int> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            out.push_back(static_cast<int>(r.ref(i).number("CTANRO").toInt64()));
        }
        last = r.columnCount();
        return out;
    }
    korvex::testing::TempDir dir;
    std::size_t last = 0;
};

TEST_F(Cli075Selection, ReceiptsOfThePeriodWithTheirCustomers) {
    struct Case {
        Period period;
        std::vector<int> numbers;
    };
    // Receipt 10 is dated 15 March yet comes after receipt 2 of 31 March, which tells stored order
    // from date order. The April case returns 3, so that row is left out of March by its date
    // alone.
    const Case cases[] = {
        {{"20260301", "20260331"}, {1, 2, 10}},  // both ends included, in stored order
        {{"20260331", "20260331"}, {2}},
        {{"20260401", "20260430"}, {3}},
        {{"20260331", "20260301"}, {}},  // reversed: nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numbers(c.period), c.numbers) << c.period.from << ".." << c.period.to;
    }
    // The count is from the final case, the reversed period, so the joined columns are all present
    // even when no row matches.
    EXPECT_EQ(last, invoicing::tables::ctacli().fields.size() + tables::cliente().fields.size());
}

TEST_F(Cli075Selection, EveryCtacliFieldThenEveryClienteField) {
    table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
    table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
    // A period of one day that only receipt 1 of customer 0002 falls in, so row 0 below is known.
    table::Result r = selectCli075(m, c, {{"20260301", "20260301"}});
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.schema().front().name, "CTACLI");
    // CLIENTE's fields start right after CTACLI's, so the index of the first one equals the number
    // of CTACLI fields.
    EXPECT_EQ(r.schema()[invoicing::tables::ctacli().fields.size()].name, "CLICOD");
    EXPECT_EQ(std::string(table::trimRight(r.ref(0).text("CLINOM"))), "GOMEZ ANA");
    EXPECT_EQ(r.ref(0).number("CTAHABE"), table::Decimal(10000, 2));
}

}  // namespace
}  // namespace korvex::accounts

#include "accounts/core/cli080_selection.h"

namespace korvex::accounts {
namespace {

// The accepted types are not one range: 04 stands alone and 05 to 08 are refused. 0I and 0X are
// accepted because letters sort above digits, which puts both after 09 when compared as text.
TEST(Cli080Types, TheDaysListingTakes04AndFrom09Up) {
    struct Case {
        const char* tip;
        bool taken;
    };
    const Case cases[] = {{"00", false}, {"01", false}, {"02", false}, {"03", false},
                          {"04", true},  {"05", false}, {"06", false}, {"07", false},
                          {"08", false}, {"09", true},  {"0I", true},  {"0X", true},
                          {"10", true},  {"11", true},  {"54", true},  {"99", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(cli080TakesType(c.tip), c.taken) << c.tip;
    }
}

TEST_F(Cli075Selection, TheDaysMovementsOfOneDateByNameOptionallyOfOneWorkplace) {
    // Hides the fixture's numbers method within this test. Each row becomes its type and customer
    // code, such as "04 0001", and the nine columns are checked on every call, including those
    // that return no rows.
    auto numbers = [&](const Cli080Inputs& in) {
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        table::Result r = selectCli080(m, c, in);
        EXPECT_EQ(r.columnCount(), 9u);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            out.push_back(r.ref(i).text("CTATIP") + " " + r.ref(i).text("CLICOD"));
        }
        return out;
    };
    using Rows = std::vector<std::string>;
    // 15/03: the "04" and "11" of PEREZ (0001), the receipt of GOMEZ (0002);
    // the unknown code, the deleted customer and the deleted row left out;
    // GOMEZ before PEREZ by name.
    const Rows all{"10 0002", "04 0001", "11 0001"};
    EXPECT_EQ(numbers({"20260315", std::nullopt}), all);
    // MUNI matches the start of MUNICIPALIDAD and so keeps PEREZ's two rows. The longer text in
    // the next case matches nothing, since the stored workplace is shorter than it. An empty text
    // filters nothing, the same as no value.
    EXPECT_EQ(numbers({"20260315", std::string("MUNI")}), (Rows{"04 0001", "11 0001"}));
    EXPECT_EQ(numbers({"20260315", std::string("MUNICIPALIDAD DE CAPITAL")}), Rows{});
    EXPECT_EQ(numbers({"20260315", std::string("")}), all);
    EXPECT_EQ(numbers({"20260316", std::nullopt}), Rows{});
}

}  // namespace
}  // namespace korvex::accounts
