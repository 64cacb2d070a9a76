// The total balance listing's selection over a fixture CLIENTE: which
// customers owe, by the exact sum of their twelve month columns and by code.
#include "accounts/core/cli073_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/cliente_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using testing::Customer;

// Takes the codes in result order, so a comparison against a list checks both which rows were
// chosen and their sequence.
std::vector<std::string> codesOf(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        out.push_back(r.ref(i).text("CLICOD"));
    }
    return out;
}

class Cli073Selection : public ::testing::Test {
  protected:
    // The customers are written out of code order, with 0007 first and 0001 fifth, so a result
    // sorted by code would differ from one in stored order. The table is opened only after the
    // file has been filled.
    void SetUp() override {
        testing::writeCliente(
            file,
            {
                {"0007", "OWES IN MARCH", {{"CLIMAR", "150.25"}}},
                // 0.10 + 0.20 - 0.30: zero to the cent, whatever a double would say
                {"0002",
                 "EXACTLY ZERO",
                 {{"CLIENE", "0.10"}, {"CLIFEB", "0.20"}, {"CLIDIC", "-0.30"}}},
                {"0003", "CREDIT BALANCE", {{"CLIJUL", "-5.00"}}},
                {"0004", "OWES LESS THAN CREDIT", {{"CLIENE", "40.00"}, {"CLINOV", "-40.01"}}},
                {"0001", "ONE CENT OVER", {{"CLIENE", "40.01"}, {"CLINOV", "-40.00"}}},
                {"A001", "LETTER CODE", {{"CLIENE", "10.00"}}},
                {"0005", "DELETED", {{"CLIENE", "99.00"}}, true},
                {"9999", "LAST CODE", {{"CLIDIC", "0.01"}}},
            });
        cliente.emplace(table::Table::open(file, tables::cliente()));
    }

    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "CLIENTE.dbf";
    // Optional because the file exists only once SetUp has written it. The file path is built from
    // dir, so dir must stay declared before it.
    std::optional<table::Table> cliente;
};

// With default inputs A001 is missing although it owes 10.00, so the default code range ends below
// the letters. 0004 totals -0.01 and drops out, while 0001 totals 0.01 and stays.
TEST_F(Cli073Selection, ListsPositiveTotalsOnlyInStoredOrderWithEveryField) {
    table::Result r = selectCli073(*cliente, {});
    EXPECT_EQ(codesOf(r), (std::vector<std::string>{"0007", "0001", "9999"}));
    EXPECT_EQ(r.columnCount(), tables::cliente().fields.size());
    EXPECT_EQ(table::trimRight(r.ref(0).text("CLINOM")), "OWES IN MARCH");
    // 15025 with two decimals is 150.25, compared as an exact decimal.
    EXPECT_EQ(r.ref(0).number("CLIMAR"), table::Decimal(15025, 2));
}

TEST_F(Cli073Selection, CodesCompareAsStoredBytes) {
    struct Case {
        const char* desde;
        const char* hasta;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"0001", "9999", {"0007", "0001", "9999"}},
        {"0002", "0007", {"0007"}},                          // both ends included
        {"0007", "0007", {"0007"}},                          // one code
        {"9999", "0001", {}},                                // reversed: nothing
        {"0001", "ZZZZ", {"0007", "0001", "A001", "9999"}},  // a letter lies above "9999"
        {"1", "9999", {"9999"}},  // "1" is "1   ": above "0007", below "9999"
        {"", "0001", {"0001"}},   // blanks lie below every digit
    };
    for (const Case& c : cases) {
        // Fresh inputs for each case, so no range carries over from the one before.
        Cli073Inputs in;
        in.codes = {c.desde, c.hasta};
        EXPECT_EQ(codesOf(selectCli073(*cliente, in)), c.codes) << c.desde << ".." << c.hasta;
    }
}

TEST_F(Cli073Selection, AnEmptyTableGivesAnEmptyResultOfTheSameFields) {
    testing::writeCliente(dir / "EMPTY.dbf", {});
    table::Table empty = table::Table::open(dir / "EMPTY.dbf", tables::cliente());
    table::Result r = selectCli073(empty, {});
    EXPECT_TRUE(r.empty());
    // The columns come from the table's definition, not from its rows, so they are complete even
    // with none.
    EXPECT_EQ(r.columnCount(), tables::cliente().fields.size());
}

}  // namespace
}  // namespace korvex::accounts
