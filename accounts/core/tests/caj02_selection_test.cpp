// The cash listings' selections over fixture headers: by cash date, each
// type code and its title.
#include "accounts/core/caj02_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tests/diario_fixture.h"
#include "invoicing/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using testing::Header;

// "<type><number>" of each row, in result order.
std::vector<std::string> vouchers(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        out.push_back(r.ref(i).text("DIATIP") +
                      std::to_string(r.ref(i).number("DIANRO").toInt64()));
    }
    return out;
}

class CashSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::writeHeaders(file, invoicing::tables::diario(),
                              {
                                  // recorded by the cash of 31 January, dated 1 February
                                  {"20260201", "20260131", "04", "B001", 40},
                                  {"20260115", "20260115", "04", "B001", 10},
                                  {"20260115", "20260115", "11", "B001", 2},
                                  {"20260115", "20260115", "0X", "0005", 11},
                                  {"20260116", "20260116", "0I", "0005", 12},
                                  {"20260116", "20260116", "04", "B001", 13, "A"},  // cancelled
                                  {"20260110", "20260110", "0X", "0005", 14, "A"},
                                  {"20260201", "20260201", "04", "A001", 1},
                              });
        diario.emplace(table::Table::open(file, invoicing::tables::diario()));
    }
    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "DIARIO.dbf";
    std::optional<table::Table> diario;
};

TEST_F(CashSelection, TheMonthlyListingTakesEachTypeByCashDate) {
    const Period january{"20260101", "20260131"};
    struct Case {
        const char* code;
        std::vector<std::string> vouchers;
        const char* XX;
    };
    const Case cases[] = {
        {"F", {"0410", "112", "0413", "0440"}, "LISTADO FISCAL"},
        {"T", {"0X14", "0410", "112", "0X11", "0I12", "0413", "0440"}, "LISTADO TOTAL "},
        {"0", {"0X14", "0X11"}, "LISTADO PENDIENTES"},
        {"I", {"0I12"}, "LISTADO ESTADO 2"},
    };
    for (const Case& c : cases) {
        CashListing l = selectCaj02m(*diario, {january, caj02mType(c.code)});
        EXPECT_EQ(vouchers(l.tdiario), c.vouchers) << c.code;
        EXPECT_EQ(l.XX, c.XX) << c.code;
        EXPECT_EQ(l.tdiario.columnCount(), invoicing::tables::diario().fields.size());
    }
    EXPECT_THROW(caj02mType("X"), std::invalid_argument);
}

TEST_F(CashSelection, AVoucherGoesWithTheCashThatRecordedIt) {
    const Period february{"20260201", "20260228"};
    EXPECT_EQ(vouchers(selectCaj02m(*diario, {february, Caj02mType::Todo}).tdiario),
              (std::vector<std::string>{"041"}));
    // one day, both ends included
    EXPECT_EQ(vouchers(selectCaj02m(*diario, {{"20260131", "20260131"}, Caj02mType::Todo}).tdiario),
              (std::vector<std::string>{"0440"}));
    // from after to: nothing
    EXPECT_TRUE(
        selectCaj02m(*diario, {{"20260131", "20260101"}, Caj02mType::Todo}).tdiario.empty());
}

TEST_F(CashSelection, TheCashListingTakesAllCancelledOrTickets) {
    const Period january{"20260101", "20260131"};
    struct Case {
        const char* code;
        std::vector<std::string> vouchers;
        const char* XX;
    };
    const Case cases[] = {
        {"T", {"0X14", "0410", "112", "0X11", "0I12", "0413", "0440"}, "LISTADO TOTAL "},
        {"A", {"0X14", "0413"}, "LISTADO ANULADOS"},
        {"K", {"0410", "0413", "0440"}, "LISTADO SOLO TICKETS"},
    };
    for (const Case& c : cases) {
        CashListing l = selectCaj02(*diario, {january, caj02Type(c.code)});
        EXPECT_EQ(vouchers(l.tdiario), c.vouchers) << c.code;
        EXPECT_EQ(l.XX, c.XX) << c.code;
    }
}

}  // namespace
}  // namespace korvex::accounts
