// The coverage export's blocks cut into DIBA's fields, and an import of a
// small file row by row, with an amount that does not fit.
#include "accounts/core/coverage_import.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

// A 98-byte block: the code at 1, the name at 12, `amount` from 43, `sign`
// at 62 and `percent` at 63, the exporter's line end at 97-98.
std::string block(std::string_view code, std::string_view name, std::string_view amount, char sign,
                  std::string_view percent) {
    // Starts from a full block of blanks and overwrites in place, so the length holds as long as
    // each text fits its field. Offsets here count from 0: position 43 is offset 42.
    std::string b(kCoverageBlock, ' ');
    b.replace(0, code.size(), code);
    b.replace(11, name.size(), name);
    b.replace(42, amount.size(), amount);
    b[61] = sign;
    b.replace(62, percent.size(), percent);
    b.replace(96, 2, "\r\n");
    return b;
}

struct BlockCase {
    const char* what;
    std::string block;
    const char* codmed;
    const char* amount;  // as Decimal::toString, before rounding
    const char* vadpor;
    const char* vadaut;
};

TEST(CoverageBlock, CutIntoItsFields) {
    const std::string name = "ACTRON 400 MG X 10 CAPS.       ";  // 31
    std::string runsOn = block("123456", name, "", ' ', "050");
    // The twenty characters fill positions 43 to 62, so the minus lands on the sign. The amount
    // stays 123.4, and the sign with percent 050 gives A.
    runsOn.replace(42, 20, "00000000000000123.4-");  // into position 62
    std::string shortLast = block("777777", "CORTO", "  12.5", ' ', "0");
    // Thirty characters leave positions 12 to 30 of the name, 19 in all: CORTO and 14 blanks.
    shortLast.resize(30);  // the name cut, no amount, no percent
    // The expected code has a blank put before it and its trailing blanks dropped: "12345 "
    // becomes " 12345". The last column is A only for a minus sign with a percent other than zero,
    // so '-' with 000 gives a blank.
    const BlockCase cases[] = {
        {"a full block", block("123456", name, "  1234.56", '-', "050"), " 123456", "1234.56",
         "050", "A"},
        {"a five-character code", block("12345 ", name, "1", ' ', "100"), " 12345", "1", "100",
         " "},
        {"a blank sign", block("123456", name, "10", ' ', "050"), " 123456", "10", "050", " "},
        {"minus zero is not negative", block("123456", name, "10", '-', "000"), " 123456", "10",
         "000", " "},
        {"an amount running into the sign ends at 61", runsOn, " 123456", "123.4", "050", "A"},
        {"a blank amount before -050 is 0", block("123456", name, "", '-', "050"), " 123456", "0",
         "050", "A"},
        {"three decimals", block("123456", name, "-0.125", ' ', "040"), " 123456", "-0.125", "040",
         " "},
        {"an amount ends at what cannot continue it", block("123456", name, "12.5.3x", ' ', "010"),
         " 123456", "12.5", "010", " "},
        {"a short last block", shortLast, " 777777", "0", "", " "},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverageRecord r = parseCoverageBlock(c.block);
        EXPECT_EQ(r.codmed, c.codmed);
        // Stops the test here if there is no amount, because the next line dereferences it.
        ASSERT_TRUE(r.vadmfij1);
        EXPECT_EQ(r.vadmfij1->toString(), c.amount);
        EXPECT_EQ(r.vadpor, c.vadpor);
        EXPECT_EQ(r.vadaut, c.vadaut);
    }
    EXPECT_EQ(parseCoverageBlock(block("1", name, "", ' ', "")).vadnom, name);
    EXPECT_EQ(parseCoverageBlock(shortLast).vadnom, "CORTO" + std::string(14, ' '));  // 12..30
}

class CoverageImportTest : public ::testing::Test {
  protected:
    void SetUp() override { table::Table::create(dir / "DIBA.dbf", tables::diba()); }
    korvex::testing::TempDir dir;
};

TEST_F(CoverageImportTest, EveryBlockARowAndAnAmountTooWideSkipped) {
    // Three full blocks and one cut to 70 characters, which still holds the percent at 63 to 65.
    // The short tail counts as a record, hence a total of 4.
    std::string data = block("000011", "NOMBRE UNO \xD1", "  10.005", '-', "050") +
                       block("22222", "NOMBRE DOS", "1234567890.00", ' ', "040") +
                       block("000033", "NOMBRE TRES", "-99999999.99", ' ', "100");
    data += block("44", "CUATRO", "7", ' ', "030").substr(0, 70);
    table::Table diba = table::Table::open(dir / "DIBA.dbf", tables::diba());
    std::vector<long> seen;
    // The callback runs for the skipped block too, so done reaches 4 although only 3 rows are
    // written.
    const CoverageResult result =
        importCoverage(data, diba, [&](long done, long total, const CoverageRecord&, bool) {
            EXPECT_EQ(total, 4);
            seen.push_back(done);
        });
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(result.records, 4);
    EXPECT_EQ(result.written, 3);
    ASSERT_EQ(result.skipped.size(), 1u);
    // Record numbers count from 1, and the amount is reported as it was read, before any rounding
    // to the field.
    EXPECT_EQ(result.skipped[0].record, 2);
    EXPECT_EQ(result.skipped[0].codmed, " 22222");
    EXPECT_EQ(result.skipped[0].amount, "1234567890.00");

    std::vector<std::string> rows;
    // Order 0 walks the rows as they lie in the table, not through an index.
    diba.setOrder(0);
    for (bool on = diba.first(); on; on = diba.next())
        rows.push_back(diba.getString("CODMED") + "|" + diba.getString("VADNOM") + "|" +
                       diba.getString("VADPOR") + "|" + diba.getDecimal("VADMFIJ1").toString() +
                       "|" + diba.getString("VADAUT"));
    const std::string pad(20, ' ');
    // Names are padded to 31 and codes to 7. The amount 10.005 is rounded to 10.01 and stays
    // positive, its minus showing only as A. The third block's -99999999.99 still fits the field,
    // and its own minus does not set A.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        " 000011|NOMBRE UNO \xD1" + pad.substr(0, 19) + "|050|10.01|A",
                        " 000033|NOMBRE TRES" + pad + "|100|-99999999.99| ",
                        " 44    |CUATRO" + pad + "     |030|7.00| ",
                    }));
    // DIBA's index follows the rows.
    diba.setOrder(std::string_view("DIBA"));
    // This row was written after the skipped block, so finding it shows the index kept up past the
    // skip.
    EXPECT_TRUE(diba.seek(" 000033"));
}

}  // namespace
}  // namespace korvex::accounts
