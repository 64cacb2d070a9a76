// The daily cash: the headers of one cash by type and point, the nine exact
// sums, the RECAJA collections, the amounts formed from them, the number of
// a point, the listing heading and the workplace credits of the cash date.
#include <gtest/gtest.h>

#include "accounts/core/caj01_cash.h"
#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using table::Decimal;
using table::Table;

Decimal d(const char* s) {
    return *Decimal::parse(s);
}

struct H {
    const char* fectur;
    const char* cajnro;
    const char* tip;
    const char* ptem;
    const char* caj[7];
    const char* rec;
    const char* tdto;
};

class DailyCashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(dir / "DIARIO.dbf", invoicing::tables::diario());
        Table diario = Table::open(dir / "DIARIO.dbf");
        const H rows[] = {
            {"20261226", "1 ", "0X", "0000", {"1.10", "2.20", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261226",
             "1 ",
             "04",
             "B001",
             {"10.01", "0", "3.00", "0", "5.00", "0.10", "0"},
             "0.30",
             "0.20"},
            {"20261226", "1 ", "11", "B001", {"-2.01", "0", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261226",
             "1 ",
             "04",
             "A002",
             {"7.00", "0", "0", "4.40", "0", "0", "6.60"},
             "0",
             "0"},
            {"20261226", "1 ", "0I", "0000", {"0", "0.50", "0", "0", "0", "0", "0"}, "0", "0.05"},
            {"20261226", "1 ", "04", "000X", {"100.00", "0", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261226",
             "1 ",
             "0X",
             "0000",
             {"0", "0", "0", "0", "0", "0", "0"},
             "0",
             "0"},  // cancelled
            {"20261226", " 1", "04", "B001", {"50.00", "0", "0", "0", "0", "0", "0"}, "0", "0"},
            {"20261227", "1 ", "04", "B001", {"60.00", "0", "0", "0", "0", "0", "0"}, "0", "0"},
        };
        const char* names[7] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                "DIACAJ05", "DIACAJ06", "DIACAJ07"};
        for (const H& h : rows) {
            table::Record r = diario.blankRecord();
            r.setDate("DIAFECTUR", h.fectur);
            r.setString("DIACAJNRO", h.cajnro);
            r.setString("DIATIP", h.tip);
            r.setString("DIAPTEM", h.ptem);
            for (int i = 0; i < 7; ++i)
                r.setDecimal(names[i], d(h.caj[i]));
            r.setDecimal("DIAREC", d(h.rec));
            r.setDecimal("DIATDTO", d(h.tdto));
            diario.append(r);
        }
        Table::create(dir / "RECAJA.dbf", tables::recaja());
        Table recaja = Table::open(dir / "RECAJA.dbf");
        auto collect = [&](const char* fec, const char* turn, const char* ef, const char* cc,
                           const char* ta) {
            table::Record r = recaja.blankRecord();
            r.setDate("CAJFECHA", fec);
            r.setString("CAJ_TURN", turn);
            r.setDecimal("CAJ_C_EF", d(ef));
            r.setDecimal("CAJ_C_CC", d(cc));
            r.setDecimal("CAJ_C_TA", d(ta));
            recaja.append(r);
        };
        collect("20261226", "1 ", "-1.25", "2.00", "-0.75");
        collect("20261226", "1 ", "0.10", "0", "0.20");
        collect("20261226", "2 ", "99.00", "99.00", "99.00");  // another cash
    }
    DailyCash run(Caj02mType type, int point = 0) {
        Table diario = Table::open(dir / "DIARIO.dbf");
        Table recaja = Table::open(dir / "RECAJA.dbf");
        return selectCaj01(diario, recaja, {"20261226", "1", type, point});
    }
    korvex::testing::TempDir dir;
};

TEST_F(DailyCashTest, SumsEachTypeAndPointToTheCent) {
    struct Case {
        const char* what;
        Caj02mType type;
        int point;
        std::size_t rows;
        const char* caj01;
        const char* total;
        const char* cashTotal;
        const char* cardTotal;
    };
    // P = 1.25 + 2.00 + 0.10 = 3.35, C = 0.75 + 0.20 = 0.95 whatever the type.
    const Case cases[] = {
        {"TODO", Caj02mType::Todo, 0, 7, "116.10", "137.90", "122.15", "7.65"},
        {"ESTADO X0", Caj02mType::EstadoX0, 0, 2, "1.10", "3.30", "6.65", "0.95"},
        {"ESTADO XI", Caj02mType::EstadoXI, 0, 1, "0.00", "0.50", "3.85", "0.95"},
        {"FISCAL point 1", Caj02mType::Fiscal, 1, 2, "8.00", "16.10", "11.35", "1.05"},
        {"FISCAL point 2", Caj02mType::Fiscal, 2, 1, "7.00", "18.00", "10.35", "7.55"},
        {"FISCAL no point: a non-digit counts as 0", Caj02mType::Fiscal, 0, 1, "100.00", "100.00",
         "103.35", "0.95"},
    };
    for (const Case& c : cases) {
        const DailyCash cash = run(c.type, c.point);
        EXPECT_EQ(cash.tdiario.rowCount(), c.rows) << c.what;
        EXPECT_EQ(cash.caj[0].toString(), c.caj01) << c.what;
        EXPECT_EQ(cash.total().toString(), c.total) << c.what;
        EXPECT_EQ(cash.cashTotal().toString(), c.cashTotal) << c.what;
        EXPECT_EQ(cash.cardTotal().toString(), c.cardTotal) << c.what;
        EXPECT_EQ(cash.P.toString(), "3.35") << c.what;
        EXPECT_EQ(cash.C.toString(), "0.95") << c.what;
    }
    const DailyCash all = run(Caj02mType::Todo);
    EXPECT_EQ(all.medicines().toString(), "119.20");
    EXPECT_EQ(all.perfumery().toString(), "13.70");
    EXPECT_EQ(all.accountTotal().toString(), "7.40");
    EXPECT_EQ(all.caj[4].toString(), "5.00");
    EXPECT_EQ(all.rec.toString(), "0.30");
    EXPECT_EQ(all.tdto.toString(), "0.25");
}

TEST(DailyCashHeading, FollowsTheTypeAndPointGiven) {
    EXPECT_EQ(caj01Heading(Caj02mType::Todo, 3).XX, "LISTADO TOTAL ");
    EXPECT_EQ(caj01Heading(Caj02mType::Todo, 3).ptoVta, "0");
    EXPECT_EQ(caj01Heading(Caj02mType::EstadoX0, 0).XX, "LISTADO PENDIENTES");
    EXPECT_EQ(caj01Heading(Caj02mType::EstadoXI, 0).XX, "LISTADO ESTADO 2");
    EXPECT_EQ(caj01Heading(Caj02mType::Fiscal, 2).XX, "LISTADO FISCAL");
    EXPECT_EQ(caj01Heading(Caj02mType::Fiscal, 2).ptoVta, "2");
}

TEST(Puntofis, TheFirstRowOfThePointDigitOrZero) {
    korvex::testing::TempDir dir;
    Table::create(dir / "PUNTOFIS.dbf", tables::puntofis());
    Table t = Table::open(dir / "PUNTOFIS.dbf");
    const std::pair<const char*, int> rows[] = {{"A002", 12}, {"B002", 13}, {"B001", 7}};
    for (const auto& [temp, n] : rows) {
        table::Record r = t.blankRecord();
        r.setString("TEMP", temp);
        r.setInt("NUMERO", n);
        t.append(r);
    }
    EXPECT_EQ(puntofisNumber(t, 2), 12);
    EXPECT_EQ(puntofisNumber(t, 1), 7);
    EXPECT_EQ(puntofisNumber(t, 5), 0);
}

TEST(Sumactacte, CreditsOfTheCashDatePerWorkplace) {
    korvex::testing::TempDir dir;
    Table::create(dir / "CTACLI.dbf", invoicing::tables::ctacli());
    Table::create(dir / "CLIENTE.dbf", tables::cliente());
    Table ctacli = Table::open(dir / "CTACLI.dbf");
    Table cliente = Table::open(dir / "CLIENTE.dbf");
    const std::pair<const char*, const char*> customers[] = {
        {"0001", "HOSPITAL"}, {"0002", ""}, {"0003", "HOSPITAL"}};
    for (const auto& [cod, trab] : customers) {
        table::Record r = cliente.blankRecord();
        r.setString("CLICOD", cod);
        r.setString("CLITRAB", trab);
        cliente.append(r);
    }
    struct M {
        const char* cli;
        const char* fec;
        const char* habe;
    };
    const M moves[] = {{"0001", "20261226", "10.10"},
                       {"0003", "20261226", "0.20"},
                       {"0002", "20261226", "5.00"},
                       {"0009", "20261226", "70.00"},  // unknown
                       {"0001", "20261225", "40.00"}};
    for (const M& m : moves) {
        table::Record r = ctacli.blankRecord();
        r.setString("CTACLI", m.cli);
        r.setDate("CTAFECOP", m.fec);
        r.setDecimal("CTAHABE", d(m.habe));
        ctacli.append(r);
    }
    const table::Result s = sumactacte(ctacli, cliente, "20261226");
    ASSERT_EQ(s.rowCount(), 2u);
    EXPECT_EQ(s.ref(0).text("CLITRAB").find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(s.ref(0).number("SUM_CTAHAB").toString(), "5.00");
    EXPECT_EQ(s.ref(1).text("CLITRAB").substr(0, 8), "HOSPITAL");
    EXPECT_EQ(s.ref(1).number("SUM_CTAHAB").toString(), "10.30");
}

}  // namespace
}  // namespace korvex::accounts
