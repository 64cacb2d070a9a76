// The VAT book's selection over a small fixture: both bounds, a missing
// supplier, a code held twice, a type the book does not list, the order.
#include "purchasing/core/pro11_selection.h"

#include <gtest/gtest.h>

#include "platform/table/value.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/tests/purchasing_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing {
namespace {

using table::Table;
using testing::addSupplier;
using testing::addVoucher;

// Checks which vouchers pro11Selection picks for June 2013 and in what order. SetUp writes
// suppliers and vouchers into a temporary folder; numbers() opens both tables again, runs the
// selection for one type and turns each row into "number name", so a test compares a single list
// for content, order and supplier.
class VatBookSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::createPurchasingTables(dir.path());
        Table prove = Table::open(dir / "PROVE.DBF", tables::prove());
        addSupplier(prove, {"0001", "DROGUERIA SUR", "30111111112"});
        addSupplier(prove, {"0002", "LABORATORIO NORTE", "30222222223"});
        // Vouchers 11 and 16 must still appear once each, under the name of the first 0002 row.
        addSupplier(prove, {"0002", "NORTE DUPLICADO", "30999999999"});
        Table ctapro = Table::open(dir / "CTAPRO.DBF", tables::ctapro());
        addVoucher(ctapro, {"07", "0001", 10, "0001", "20130630", "30.00"});  // last day
        addVoucher(ctapro, {"07", "0001", 11, "0002", "20130601", "11.00"});  // first day
        addVoucher(ctapro, {"07", "0001", 12, "0009", "20130610", "12.00"});  // no supplier
        addVoucher(ctapro, {"07", "0001", 13, "0001", "20130531", "13.00"});  // before
        addVoucher(ctapro, {"07", "0001", 14, "0001", "20130701", "14.00"});  // after
        addVoucher(ctapro, {"08", "0001", 15, "0001", "20130615", "15.00"});  // another type
        addVoucher(ctapro, {"07", "0001", 16, "0002", "20130630", "16.00"});  // last day, later
        // Dated inside the period and with a known supplier, so its type alone keeps it out.
        addVoucher(ctapro, {"09", "0001", 17, "0001", "20130615", "17.00"});  // not listed
    }
    std::vector<std::string> numbers(const std::string& tipo) {
        Table ctapro = Table::open(dir / "CTAPRO.DBF", tables::ctapro());
        Table prove = Table::open(dir / "PROVE.DBF", tables::prove());
        table::Result r = pro11Selection(ctapro, prove, {tipo, "20130601", "20130630"});
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.ref(i).number("CTANRO").toString() + " " +
                          std::string(table::trimRight(r.ref(i).text("PRORAZ"))));
        return out;
    }
    korvex::testing::TempDir dir;
};

TEST_F(VatBookSelection, ListsOneTypeWithinBothBoundsByDateThenStoredOrder) {
    // Voucher 11 comes first by date though stored second; 10 and 16 share 30 June and keep their
    // stored order. 13 and 14 miss the bounds by one day.
    EXPECT_EQ(numbers("07"), (std::vector<std::string>{"11 LABORATORIO NORTE", "10 DROGUERIA SUR",
                                                       "16 LABORATORIO NORTE"}));
    EXPECT_EQ(numbers("08"), (std::vector<std::string>{"15 DROGUERIA SUR"}));
}

TEST_F(VatBookSelection, ATypeTheBookDoesNotListSelectsNothing) {
    EXPECT_TRUE(numbers("09").empty());
    EXPECT_TRUE(numbers("").empty());
}

}  // namespace
}  // namespace korvex::purchasing
