// The monthly balance listing's selection: the month and the three before
// it, January wrapping to the end of the same row.
#include "accounts/core/cli09_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/cliente_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

std::vector<std::string> codesOf(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        out.push_back(r.ref(i).text("CLICOD"));
    }
    return out;
}

TEST(Cli09Selection, EachMonthAddsItselfAndTheThreeBefore) {
    korvex::testing::TempDir dir;
    testing::writeCliente(
        dir / "CLIENTE.dbf",
        {
            {"0001", "OCTOBER", {{"CLIOCT", "10.00"}}},
            {"0002", "SEPTEMBER", {{"CLISEP", "10.00"}}},
            {"0003", "JANUARY CREDIT", {{"CLIENE", "-10.00"}, {"CLIDIC", "9.99"}}},
            {"0004", "EXACT ZERO", {{"CLIENE", "0.10"}, {"CLIDIC", "0.20"}, {"CLINOV", "-0.30"}}},
            {"0005", "MARCH", {{"CLIMAR", "1.00"}}},
            {"A005", "LETTER", {{"CLIENE", "1.00"}}},
        });
    table::Table cliente = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
    struct Case {
        int month;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {1, {"0001"}},          // ENE + DIC + NOV + OCT of the same row
        {2, {}},                // FEB, ENE, DIC, NOV: no October any more
        {3, {"0004", "0005"}},  // MAR, FEB, ENE, DIC: 0.10 + 0.20, the -0.30 of NOV left out
        {6, {"0005"}},          // JUN back to MAR
        {7, {}},
        {12, {"0001", "0002", "0003"}},  // December's 9.99 without January's credit
        {10, {"0001", "0002"}},
    };
    for (const Case& c : cases) {
        Cli09Inputs in;
        in.month = c.month;
        EXPECT_EQ(codesOf(selectCli09(cliente, in)), c.codes) << "month " << c.month;
    }
    Cli09Inputs letters{{"A000", "ZZZZ"}, 1};
    EXPECT_EQ(codesOf(selectCli09(cliente, letters)), (std::vector<std::string>{"A005"}));
    EXPECT_THROW(selectCli09(cliente, {{}, 13}), std::out_of_range);
    EXPECT_STREQ(months()[0].entry, "ENE ");
    EXPECT_STREQ(months()[8].name, "SEPTIEMBRE");
    EXPECT_STREQ(months()[11].layout, "\\korvex\\reports\\inf_cli0912");
}

}  // namespace
}  // namespace korvex::accounts
