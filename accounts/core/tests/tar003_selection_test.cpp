// The card summary's selection over fixture VENTAR and TARJETAS: every valid
// payment counts, also two equal ones; states, deleted rows and unknown
// cards drop out; totals per code ordered by name.
#include "accounts/core/tar003_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

struct Payment {
    const char* tip;
    const char* fec;
    const char* tar;
    const char* tot;
    const char* est = "";
    bool deleted = false;
};

std::vector<std::string> summary(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        table::RowRef x = r.ref(i);
        out.push_back(std::string(table::trimRight(x.text("VTCTAR"))) + " " +
                      std::string(table::trimRight(x.text("NOMBRE"))) + " " +
                      x.number("SUM_VTCTOT").toString());
    }
    return out;
}

TEST(CardSummary, EveryValidPaymentOfThePeriodCountsPerCard) {
    korvex::testing::TempDir dir;
    table::Table::create(dir / "VENTAR.dbf", invoicing::tables::ventar());
    table::Table::create(dir / "TARJETAS.dbf", tables::tarjetas());
    {
        table::Table v = table::Table::open(dir / "VENTAR.dbf", invoicing::tables::ventar());
        const Payment payments[] = {
            {"04", "20260301", "01", "100.00"},
            {"04", "20260315", "01", "100.00"},  // equal to the first: both count
            {"0X", "20260331", "02", "0.10"},    // a pending pre-sale's, on the last day
            {"04", "20260310", "02", "0.20"},
            {"04", "20260311", "02", "-0.30"},
            {"04", "20260312", "01", "55.55", "A"},       // not valid
            {"04", "20260313", "01", "77.77", "", true},  // deleted
            {"04", "20260314", "99", "12.00"},            // no such card
            {"04", "20260401", "01", "1.00"},             // after the period
            {"04", "20260228", "01", "1.00"},             // before it
            {"04", "20260320", "03", "5.00"},
        };
        for (const Payment& p : payments) {
            table::Record r = v.blankRecord();
            r.setString("VTCTIP", p.tip);
            r.setDate("VTCFEC", p.fec);
            r.setString("VTCTAR", p.tar);
            r.setDecimal("VTCTOT", *table::Decimal::parse(p.tot));
            r.setString("VTCEST", p.est);
            v.append(r);
            if (p.deleted) {
                v.deleteRecord();
            }
        }
        table::Table t = table::Table::open(dir / "TARJETAS.dbf", tables::tarjetas());
        for (auto [code, name] :
             {std::pair{"03", "VISA"}, std::pair{"01", "VISA"}, std::pair{"02", "CABAL"}}) {
            table::Record r = t.blankRecord();
            r.setString("CODIGO", code);
            r.setString("NOMBRE", name);
            t.append(r);
        }
    }
    table::Table ventar = table::Table::open(dir / "VENTAR.dbf", invoicing::tables::ventar());
    table::Table tarjetas = table::Table::open(dir / "TARJETAS.dbf", tables::tarjetas());
    CardSummary s = selectTar003(ventar, tarjetas, {{"20260301", "20260331"}});
    EXPECT_EQ(s.ctatar1.rowCount(), 7u);  // one row per valid payment
    EXPECT_EQ(s.ctatar1.columnCount(), 3u);
    // Two cards of one name stand together, by code; 0.10 + 0.20 - 0.30 is 0.
    EXPECT_EQ(summary(s.ctatar2),
              (std::vector<std::string>{"02 CABAL 0.00", "01 VISA 200.00", "03 VISA 5.00"}));
    EXPECT_TRUE(selectTar003(ventar, tarjetas, {{"20260331", "20260301"}}).ctatar2.empty());
}

}  // namespace
}  // namespace korvex::accounts
