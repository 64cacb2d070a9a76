// The delivery-note and quote selections over a fixture DIARIORE: notes by
// cash date whatever their type but "PR", quotes by sale date or for one
// cash date and number.
#include "accounts/core/caj02r_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "accounts/core/tests/diario_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

std::vector<int> numbers(const table::Result& r) {
    std::vector<int> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        out.push_back(static_cast<int>(r.ref(i).number("DIANRO").toInt64()));
    }
    return out;
}

class DiarioreSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        // diafec, diafectur, type, point, number, state, amounts, cash number
        testing::writeHeaders(
            file, tables::diariore(),
            {
                {"20260201", "20260131", "PR", "0001", 1, "", "0", "0", "0", "0", " 1"},
                {"20260131", "20260131", "RE", "0001", 2, "", "0", "0", "0", "0", "1"},
                {"20260130", "20260130", "R2", "0001", 3, "", "0", "0", "0", "0", "2"},
                {"20260131", "20260131", "PR", "0001", 4, "", "0", "0", "0", "0", "1 "},
                {"20260131", "20260131", "PR", "0001", 5, "", "0", "0", "0", "0", "10"},
                {"20260131", "20260131", "PR", "0001", 6, "", "0", "0", "0", "0", "2"},
                {"20260105", "20260201", "RE", "0001", 7},
            });
        diariore.emplace(table::Table::open(file, tables::diariore()));
    }
    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "DIARIORE.dbf";
    std::optional<table::Table> diariore;
};

TEST_F(DiarioreSelection, DeliveryNotesAreEveryTypeButQuotesByCashDate) {
    CashListing l = selectRemitos(*diariore, {"20260101", "20260131"});
    EXPECT_EQ(numbers(l.tdiario), (std::vector<int>{3, 2}));
    EXPECT_EQ(l.XX, "LISTADO TOTAL ");
    EXPECT_EQ(numbers(selectRemitos(*diariore, {"20260201", "20260228"}).tdiario),
              (std::vector<int>{7}));
}

TEST_F(DiarioreSelection, QuotesBySaleDateTakeTheirOwnDate) {
    // recorded by the cash of 31 January, dated 1 February: a February quote
    CashListing feb =
        selectCaj02pre(*diariore, {QuoteListing::BySaleDate, {"20260201", "20260228"}, ""});
    EXPECT_EQ(numbers(feb.tdiario), (std::vector<int>{1}));
    EXPECT_EQ(feb.XX, "LISTADO MENSUAL");
    EXPECT_EQ(
        numbers(selectCaj02pre(*diariore, {QuoteListing::BySaleDate, {"20260101", "20260131"}, ""})
                    .tdiario),
        (std::vector<int>{4, 5, 6}));
}

TEST_F(DiarioreSelection, QuotesByCashTakeOneDateAndTheNumberWithoutItsBlanks) {
    struct Case {
        const char* number;
        Period dates;
        std::vector<int> quotes;
    };
    const Case cases[] = {
        {"1", {"20260131", ""}, {1, 4}},           // " 1" and "1 " match "1", "10" does not
        {" 1", {"20260131", "20260101"}, {1, 4}},  // the "to" date is not read
        {"10", {"20260131", ""}, {5}},
        {"2", {"20260131", ""}, {6}},  // the note of cash 2 is no quote
        {"1", {"20260130", ""}, {}},
    };
    for (const Case& c : cases) {
        CashListing l = selectCaj02pre(*diariore, {QuoteListing::ByCash, c.dates, c.number});
        EXPECT_EQ(numbers(l.tdiario), c.quotes) << "[" << c.number << "] " << c.dates.from;
        EXPECT_EQ(l.XX, "LISTADO POR TURNOS");
    }
}

}  // namespace
}  // namespace korvex::accounts
