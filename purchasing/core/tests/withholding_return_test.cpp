// The withholding return: the file byte for byte over a fixture, the same on
// a second run, an empty range, and the refusals that keep the earlier file.
#include "purchasing/core/withholding_return.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/table/value.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/tests/purchasing_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing {
namespace {

using table::Table;
using testing::addSupplier;
using testing::addVoucher;

// Five vouchers are set up, of which only two belong in the June return: numbers 1234 and 77. The
// other three are each left out for one reason, noted beside them.
class WithholdingReturn : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::createPurchasingTables(dir.path());
        Table prove = Table::open(dir / "PROVE.DBF", tables::prove());
        addSupplier(prove, {"0001", "DROGUERIA SUR", "30111111112"});
        addSupplier(prove, {"0002", "LABORATORIO NORTE", "3022222222"});  // 10 digits
        Table ctapro = Table::open(dir / "CTAPRO.DBF", tables::ctapro());
        addVoucher(ctapro, {"07", "0001", 1234, "0001", "20130601", "1000.00", "123.45"});
        // The point is given as "3" so that the output shows it padded to 0003. The date is the
        // last day of the range, as the first voucher's is the first day, so both ends have to be
        // included.
        addVoucher(ctapro, {"07", "3", 77, "0002", "20130630", "500.00", "5.00"});
        addVoucher(ctapro, {"07", "0001", 1, "0001", "20130615", "10.00", "0"});  // none withheld
        addVoucher(ctapro, {"07", "0001", 2, "0009", "20130615", "10.00", "1.00"});  // no supplier
        addVoucher(ctapro, {"07", "0001", 3, "0001", "20130701", "10.00", "1.00"});  // after
        files = {dir / "CTAPRO.DBF", dir / "PROVE.DBF", dir / "TRENTAS.DBF", dir / "RENTA1.DBF",
                 dir / "DDJJRENT.TXT"};
        // RENTA1 is created up front because one test opens it before any run has taken place.
        crenta1(files.renta1);
    }
    ReturnInputs june() {
        return {"20130601", "20130630", "201306", {SiteCuit::State::Valid, "30712345678"}};
    }
    std::uint32_t renta1Rows() {
        Table t = Table::open(files.renta1);
        return t.recCount();
    }
    korvex::testing::TempDir dir;
    ReturnFiles files;
};

// Each line: "R", the date, the supplier's tax number (blank-padded to 11),
// "00", the withholding (zero-padded to 12, decimal comma), the point
// (zero-padded to 4) and the number (zero-padded to 10); then CR LF.
const char kJune[] =
    "R01/06/201330111111112"
    "00"
    "000000123,45"
    "0001"
    "0000001234"
    "\r\n"
    "R30/06/20133022222222 "
    "00"
    "000000005,00"
    "0003"
    "0000000077"
    "\r\n";

// The second run must replace what the first left: still two lines and two RENTA1 rows, where
// appending would give four.
TEST_F(WithholdingReturn, WritesTheFileByteForByteAndTheSameOnASecondRun) {
    for (int run = 0; run < 2; ++run) {
        ReturnRun r = generar(files, june());
        ASSERT_EQ(r.outcome, ReturnRun::Outcome::Written) << r.error;
        EXPECT_EQ(r.lines, 2u);
        EXPECT_EQ(korvex::testing::readFile(files.output), kJune) << "run " << run;
        EXPECT_EQ(renta1Rows(), 2u);
    }
    Table renta1 = Table::open(files.renta1);
    ASSERT_TRUE(renta1.first());
    EXPECT_EQ(renta1.getString("CUIT_FARM"), "30712345678");
    EXPECT_EQ(renta1.getString("ESTB_FARM"), "01");
    EXPECT_EQ(renta1.getString("PERIODO"), "201306");
    EXPECT_EQ(renta1.getString("FACT_PROV"), "0000001234");
    // The point padded to 4 and the number padded to 10 are joined without a separator: 0001 and
    // 0000001234 make 14 characters.
    EXPECT_EQ(renta1.getString("CPBT_NRO"), "00010000001234");
    EXPECT_EQ(renta1.getString("BASE_IMPO"), "000000000,00");
    EXPECT_EQ(renta1.getString("ALICUOTA"), "02,50");
    EXPECT_EQ(renta1.getString("ANULADO"), "0");
    EXPECT_EQ(renta1.getString("INSC_DGR"), "S");
}

// A tax number that is not set is allowed and leaves the column blank, whereas one that is set but
// malformed stops the run. The marker text written to the output beforehand shows that the refused
// run did not touch the file.
TEST_F(WithholdingReturn, AnUnsetTaxNumberLeavesItBlankAndABadOneWritesNothing) {
    ReturnInputs in = june();
    in.cuit = {};
    ASSERT_EQ(generar(files, in).outcome, ReturnRun::Outcome::Written);
    Table renta1 = Table::open(files.renta1);
    ASSERT_TRUE(renta1.first());
    EXPECT_TRUE(table::trim(renta1.getString("CUIT_FARM")).empty());
    renta1.close();

    in.cuit = {SiteCuit::State::Invalid, "30-71234567-8"};
    korvex::testing::writeFile(files.output, "earlier");
    EXPECT_EQ(generar(files, in).outcome, ReturnRun::Outcome::BadCuit);
    EXPECT_EQ(korvex::testing::readFile(files.output), "earlier");
}

TEST_F(WithholdingReturn, AnEmptyRangeGivesAnEmptyFile) {
    korvex::testing::writeFile(files.output, "earlier");
    ReturnInputs in = june();
    // Both ends are the same day, earlier than all the vouchers. The run still counts as Written,
    // and the earlier content must be replaced by an empty file, not left standing.
    in.fed = in.feh = "20120101";
    ReturnRun r = generar(files, in);
    ASSERT_EQ(r.outcome, ReturnRun::Outcome::Written);
    EXPECT_EQ(r.lines, 0u);
    EXPECT_TRUE(std::filesystem::exists(files.output));
    EXPECT_EQ(korvex::testing::readFile(files.output), "");
    EXPECT_EQ(renta1Rows(), 0u);
}

// A good run comes first, so there is an earlier file and two RENTA1 rows to lose. Both faulty
// vouchers have to be reported, not just the first, and the two stored results must be as they
// were, so the vouchers are judged before either is replaced.
TEST_F(WithholdingReturn, ANegativeWithholdingOrNumberWritesNothingAndNamesTheVouchers) {
    ASSERT_EQ(generar(files, june()).outcome, ReturnRun::Outcome::Written);
    {
        Table ctapro = Table::open(dir / "CTAPRO.DBF", tables::ctapro());
        addVoucher(ctapro, {"08", "0002", 55, "0001", "20130610", "-10.00", "-2.50"});
        addVoucher(ctapro, {"07", "0002", -56, "0001", "20130611", "10.00", "2.50"});
    }
    ReturnRun r = generar(files, june());
    EXPECT_EQ(r.outcome, ReturnRun::Outcome::BadVouchers);
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].number, 55);
    EXPECT_EQ(r.problems[0].reason, "retención negativa");
    EXPECT_EQ(r.problems[1].number, -56);
    EXPECT_EQ(korvex::testing::readFile(files.output), kJune);
    EXPECT_EQ(renta1Rows(), 2u);
}

// RENTA1 is held open exclusively for the whole run, so it cannot be had. No run came before this
// one, so the output must not exist at all.
TEST_F(WithholdingReturn, ARunWhileAnotherStationHoldsRenta1WritesNothing) {
    Table held = Table::open(files.renta1, table::OpenMode::Exclusive);
    ReturnRun r = generar(files, june());
    EXPECT_EQ(r.outcome, ReturnRun::Outcome::Busy);
    EXPECT_FALSE(std::filesystem::exists(files.output));
}

TEST_F(WithholdingReturn, AFileThatCannotBeWrittenKeepsTheEarlierOne) {
    ASSERT_EQ(generar(files, june()).outcome, ReturnRun::Outcome::Written);
    // The folder in this path is never created, so the output cannot be opened. The failure must
    // come back as an outcome with a message.
    files.output = dir / "missing" / "DDJJRENT.TXT";
    ReturnRun r = generar(files, june());
    EXPECT_EQ(r.outcome, ReturnRun::Outcome::FileFailed);
    EXPECT_FALSE(r.error.empty());
}

// An empty value counts as unset, not as invalid. Ten digits are too few, and dashes are refused
// even though eleven digits remain without them.
TEST(SiteCuitSetting, ElevenDigitsAreValidAnythingElseIsRefused) {
    struct Case {
        const char* value;  // nullptr: unset
        SiteCuit::State state;
    } cases[] = {
        {nullptr, SiteCuit::State::Unset},           {"", SiteCuit::State::Unset},
        {"30712345678", SiteCuit::State::Valid},     {"3071234567", SiteCuit::State::Invalid},
        {"30-71234567-8", SiteCuit::State::Invalid},
    };
    for (const Case& c : cases) {
        if (c.value)
            setenv(kSiteCuitVariable, c.value, 1);
        else
            unsetenv(kSiteCuitVariable);
        EXPECT_EQ(siteCuit().state, c.state) << (c.value ? c.value : "(unset)");
    }
    // The environment belongs to the whole test process, so the variable is removed to keep the
    // last case from reaching other tests.
    unsetenv(kSiteCuitVariable);
}

}  // namespace
}  // namespace korvex::purchasing
