// The account statements' period (scheme row, month row, the two dates) and
// their selection over fixture CTACLI, CLIENTE and TABLA tables, for
// Statement II and Statement III.
#include "accounts/core/cli03_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "shell/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

void addCode(table::Table& t, std::string_view cod, std::string_view ren, std::string_view dat) {
    table::Record r = t.blankRecord();
    r.setString("TABCOD", cod);
    r.setString("TABREN", ren);
    r.setString("TABDAT", dat);
    t.append(r);
}

class Cli03Period : public ::testing::Test {
  protected:
    shell::CodeTable tabla(std::initializer_list<std::pair<const char*, const char*>> rows) {
        const auto file = dir / "TABLA.dbf";
        table::Table::create(file, shell::tables::tabla(), table::CreateMode::Replace);
        table::Table t = table::Table::open(file, shell::tables::tabla());
        addCode(t, "TTT", "000001", "FARMACIA");
        for (auto [key, dat] : rows) {
            std::string_view k(key);
            addCode(t, k.substr(0, 3), k.substr(3), dat);
        }
        return shell::CodeTable::open(file);
    }
    korvex::testing::TempDir dir;
};

TEST_F(Cli03Period, TheSchemeRowChoosesDayOrMonth) {
    struct Case {
        const char* name;
        std::optional<const char*> cme;  // none: no "CME000001" row
        const char* word;
        bool found;
    } cases[] = {
        {"S", "S", "DIA", true},    {"S and more", "SI POR DIA", "DIA", true},
        {"N", "N", "MES", true},    {"lower-case s", "s", "MES", true},
        {"blank", "", "MES", true}, {"missing", std::nullopt, "MES", false},
    };
    for (const Case& c : cases) {
        shell::CodeTable t = c.cme ? tabla({{"CME000001", *c.cme}, {"CME000002", "S"}})
                                   : tabla({{"CME000002", "S"}});
        MonthScheme s = tipo_mes(t);
        EXPECT_EQ(s.word, c.word) << c.name;
        EXPECT_EQ(s.found, c.found) << c.name;
    }
}

TEST_F(Cli03Period, TheMonthRowIsSoughtBySchemeAndMonth) {
    const auto file = dir / "TABLAMES.dbf";
    table::Table::create(file, tables::tablames(), table::CreateMode::Replace);
    {
        table::Table t = table::Table::open(file, tables::tablames());
        for (auto [cod, ren, fed, feh] :
             {std::tuple{"MES", "003", "0103", "3103"}, std::tuple{"DIA", "001", "2612", "2501"},
              std::tuple{"DIA", "003", "2602", "2503"}}) {
            table::Record r = t.blankRecord();
            r.setString("TABCOD", cod);
            r.setString("TABREN", ren);
            r.setString("TABFED", fed);
            r.setString("TABFEH", feh);
            t.append(r);
        }
    }
    table::Table t = table::Table::open(file, tables::tablames());
    auto march = car_mes(t, "MES", "03");
    ASSERT_TRUE(march);
    EXPECT_EQ(march->tabfed, "0103");
    EXPECT_EQ(march->tabfeh, "3103");
    auto dayMarch = car_mes(t, "DIA", "03");
    ASSERT_TRUE(dayMarch);
    EXPECT_EQ(dayMarch->tabfed, "2602");
    EXPECT_FALSE(car_mes(t, "MES", "01"));  // only the day scheme has January
    EXPECT_FALSE(car_mes(t, "MES", "12"));
}

TEST(Cli03PeriodDates, TheRowsDaysAndMonthsInTheChosenYear) {
    struct Case {
        const char* tabfed;
        const char* tabfeh;
        const char* aa;
        const char* from;
        const char* to;
    } cases[] = {
        {"0103", "3103", "2026", "20260301", "20260331"},
        {"2602", "2503", "2026", "20260226", "20260325"},
        // Over the year end: the first day belongs to the year before.
        {"2612", "2501", "2026", "20251226", "20260125"},
        {"0112", "3112", "2026", "20261201", "20261231"},  // December stays in its year
        // 29/02 is 28/02 in a common year, itself in a leap year.
        {"0102", "2902", "2026", "20260201", "20260228"},
        {"0102", "2902", "2024", "20240201", "20240229"},
        {"2902", "2803", "2025", "20250228", "20250328"},
        {"0104", "3104", "2026", "20260401", "20260430"},
        // A stored day that makes no day at all leaves its side empty.
        {"    ", "3103", "2026", "", "20260331"},
        {"0113", "3103", "2026", "", "20260331"},
    };
    for (const Case& c : cases) {
        Period p = statementPeriod({c.tabfed, c.tabfeh}, c.aa);
        EXPECT_EQ(p.from, c.from) << c.tabfed << "-" << c.tabfeh << " " << c.aa;
        EXPECT_EQ(p.to, c.to) << c.tabfed << "-" << c.tabfeh << " " << c.aa;
    }
}

struct Movement {
    int ctanro;
    const char* ctacli;
    const char* ctatip;
    const char* ctafecop;
    const char* ctames;
    const char* debe;
    const char* habe;
    bool deleted = false;
};

// March 2026, monthly scheme: 01/03 to 31/03, billing month "202603".
const Movement kMoves[] = {
    {1, "0001", "04", "20260305", "202603", "100.00", "0.00"},
    {2, "0001", "10", "20260410", "202603", "0.00", "50.00"},  // receipt after the period
    {3, "0001", "10", "20260225", "202603", "0.00", "20.00"},  // receipt before it
    {4, "0001", "10", "20260315", "202602", "0.00", "5.00"},   // another billing month
    {5, "0002", "0X", "20260301", "      ", "10.00", "0.00"},  // the first day
    {6, "0002", "0I", "20260310", "202603", "1.00", "0.00"},
    {7, "0002", "05", "20260310", "202603", "1.00", "0.00"},
    {8, "0002", "21", "20260310", "202603", "1.00", "0.00"},
    {9, "0002", "53", "20260310", "202603", "1.00", "0.00"},
    {10, "0002", "1A", "20260410", "202603", "2.00", "0.00"},        // by billing month
    {11, "0002", "A1", "20260331", "202604", "3.00", "0.00"},        // by date, the last day
    {12, "0002", "A1", "20260401", "202603", "3.00", "0.00"},        // the day after
    {13, "0003", "04", "20260310", "202603", "7.00", "0.00"},        // a deleted customer
    {14, "0001", "04", "20260310", "202603", "7.00", "0.00", true},  // a deleted movement
    {15, "0099", "04", "20260310", "202603", "7.00", "0.00"},        // not in CLIENTE
    {16, "0001", "11", "20260320", "202603", "0.00", "-30.00"},      // credit note, negated
    {17, "0001", "09", "20260302", "202603", "4.00", "0.00"},
    {18, "0004", "54", "20260331", "      ", "6.00", "0.00"},
    {19, "0001", "04", "20200101", "202001", "8.00", "0.00"},  // years before
};

class Cli03Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table::create(dir / "CLIENTE.dbf", tables::cliente(), table::CreateMode::Replace);
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        for (auto [code, name, trab, deleted] :
             {std::tuple{"0001", "PEREZ JUAN", "MUNICIPALIDAD", false},
              std::tuple{"0002", "ALVAREZ ANA", "HOSPITAL", false},
              std::tuple{"0003", "BORRADO", "HOSPITAL", true},
              std::tuple{"0004", "GOMEZ EVA", "MUNICIPALIDAD DE CAPITAL", false}}) {
            table::Record r = c.blankRecord();
            r.setString("CLICOD", code);
            r.setString("CLINOM", name);
            r.setString("CLITRAB", trab);
            c.append(r);
            if (deleted) {
                c.deleteRecord();
            }
        }
        table::Table::create(dir / "CTACLI.dbf", invoicing::tables::ctacli(),
                             table::CreateMode::Replace);
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        for (const Movement& x : kMoves) {
            table::Record r = m.blankRecord();
            r.setString("CTACLI", x.ctacli);
            r.setString("CTATIP", x.ctatip);
            r.setDecimal("CTANRO", table::Decimal(x.ctanro, 0));
            r.setDate("CTAFECOP", x.ctafecop);
            r.setString("CTAMES", x.ctames);
            r.setDecimal("CTADEBE", *table::Decimal::parse(x.debe));
            r.setDecimal("CTAHABE", *table::Decimal::parse(x.habe));
            m.append(r);
            if (x.deleted) {
                m.deleteRecord();
            }
        }
        table::Table::create(dir / "TABLA.dbf", shell::tables::tabla(), table::CreateMode::Replace);
        table::Table t = table::Table::open(dir / "TABLA.dbf", shell::tables::tabla());
        addCode(t, "TIP", "000004", "FACTURA");
        addCode(t, "TIP", "00000X", "PREVENTA");
        addCode(t, "TIP", "000010", "RECIBO DE COBRANZA DE CUENTA CORRIENTE");
        addCode(t, "TIP", "000011", "NOTA DE CREDITO");
        addCode(t, "TIP", "000054", "AJUSTE");
        addCode(t, "TIP", "0000A1", "AJUSTE A1");
        addCode(t, "TIP", "001009", "NOT A TYPE ROW");  // "0010" + "09": not "0000" + a type
    }

    static Cli0301Inputs march(Statement s) {
        Cli0301Inputs in;
        in.statement = s;
        in.period = {"20260301", "20260331"};
        in.billingMonth = "202603";
        return in;
    }

    table::Result run(const Cli0301Inputs& in) {
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        shell::CodeTable t = shell::CodeTable::open(dir / "TABLA.dbf");
        return cli0301(m, c, &t, in);
    }

    // The movements selected, by their voucher numbers (Statement III
    // carries ctanro; for II the fixture numbers are found by the other
    // fields).
    std::vector<int> numbers(const Cli0301Inputs& in) {
        table::Result r = run(in);
        std::vector<int> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            if (in.statement == Statement::III) {
                out.push_back(static_cast<int>(r.ref(i).number("CTANRO").toInt64()));
                continue;
            }
            for (const Movement& x : kMoves) {
                if (!x.deleted && r.ref(i).text("CTACLI") == x.ctacli &&
                    r.ref(i).text("CTATIP") == x.ctatip &&
                    r.ref(i).date("CTAFECOP") == x.ctafecop) {
                    out.push_back(x.ctanro);
                }
            }
        }
        return out;
    }

    korvex::testing::TempDir dir;
};

TEST_F(Cli03Selection, TheTypesAndDatesOfEachStatement) {
    struct Case {
        const char* name;
        std::function<void(Cli0301Inputs&)> change;
        std::vector<int> ii;   // by name (ALVAREZ, GOMEZ, PEREZ), stored order within
        std::vector<int> iii;  // by name and operation date, only types with a "TIP" row
    } cases[] = {
        {"the month", [](Cli0301Inputs&) {}, {5, 10, 11, 18, 1, 2, 16, 17}, {5, 11, 18, 1, 16, 2}},
        {"an empty first date admits every older movement",
         [](Cli0301Inputs& in) { in.period.from.clear(); },
         {5, 10, 11, 18, 1, 2, 3, 16, 17, 19},
         {5, 11, 18, 19, 3, 1, 16, 2}},
        {"an empty last date admits none bounded by it",
         [](Cli0301Inputs& in) { in.period.to.clear(); },
         {10, 2, 16, 17},
         {16, 2}},
        {"a reversed code range",
         [](Cli0301Inputs& in) {
             in.codes = {"0004", "0001"};
         },
         {},
         {}},
        {"one customer",
         [](Cli0301Inputs& in) {
             in.codes = {"0002", "0002"};
         },
         {5, 10, 11},
         {5, 11}},
        {"a workplace as the picker hands it, padded",
         [](Cli0301Inputs& in) {
             in.workplace = std::string("MUNICIPALIDAD") + std::string(27, ' ');
         },
         {1, 2, 16, 17},
         {1, 16, 2}},
        {"a workplace the customers' begin with",
         [](Cli0301Inputs& in) { in.workplace = "MUNICIPALIDAD"; },
         {18, 1, 2, 16, 17},
         {18, 1, 16, 2}},
        {"another billing month",
         [](Cli0301Inputs& in) { in.billingMonth = "202602"; },
         {5, 11, 18, 1, 4},
         {5, 11, 18, 1, 4}},
    };
    for (const Case& c : cases) {
        Cli0301Inputs ii = march(Statement::II);
        c.change(ii);
        EXPECT_EQ(numbers(ii), c.ii) << "II: " << c.name;
        Cli0301Inputs iii = march(Statement::III);
        c.change(iii);
        EXPECT_EQ(numbers(iii), c.iii) << "III: " << c.name;
    }
}

TEST(Cli03Types, EachTypeByDateByBillingMonthOrNever) {
    Cli0301Inputs in;
    in.period = {"20260301", "20260331"};
    in.billingMonth = "202603";
    struct Case {
        const char* type;
        bool inPeriodOtherMonth;    // dated in the period, billed to another month
        bool afterPeriodThisMonth;  // dated after the period, billed to this month
    } cases[] = {
        {"04", true, false},  {"0X", true, false},  {"54", true, false},  {"99", true, false},
        {"A1", true, false},  {"ZZ", true, false},  {"09", false, true},  {"10", false, true},
        {"11", false, true},  {"1A", false, true},  {"20", false, true},  {"00", false, false},
        {"03", false, false}, {"05", false, false}, {"08", false, false}, {"0I", false, false},
        {"0A", false, false}, {"21", false, false}, {"2A", false, false}, {"53", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli0301Takes(c.type, "20260315", "202602", in), c.inPeriodOtherMonth) << c.type;
        EXPECT_EQ(cli0301Takes(c.type, "20260402", "202603", in), c.afterPeriodThisMonth) << c.type;
        // Dated before the first date: never, whatever the month.
        EXPECT_FALSE(cli0301Takes(c.type, "20260228", "202603", in)) << c.type;
    }
}

TEST_F(Cli03Selection, StatementIIIsFieldsAndTheTypesName) {
    table::Result r = run(march(Statement::III));
    std::vector<std::string> names;
    for (const table::FieldDef& f : r.schema()) {
        names.push_back(f.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"CLICOD", "CLINOM", "CLITRAB", "CTACLI", "CTANRO", "CTATIP",
                                        "CTAFECOP", "CTAMES", "CTADEBE", "CTAHABE", "DETALLE"}));
    EXPECT_EQ(r.schema()[2].length, 40);
    EXPECT_EQ(r.schema()[10].length, 30);
    ASSERT_EQ(r.rowCount(), 6u);
    // PEREZ's receipt (the last row): the type's name cut at 30 characters.
    EXPECT_EQ(r.ref(5).text("DETALLE"), "RECIBO DE COBRANZA DE CUENTA C");
    EXPECT_EQ(r.ref(5).text("CLINOM").substr(0, 10), "PEREZ JUAN");
    // The credit note's credit as stored, negated.
    EXPECT_EQ(r.ref(4).number("CTAHABE"), *table::Decimal::parse("-30.00"));

    table::Result two = run(march(Statement::II));
    names.clear();
    for (const table::FieldDef& f : two.schema()) {
        names.push_back(f.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CLICOD", "CLINOM", "CLITRAB", "CTACLI", "CTATIP",
                                               "CTAFECOP", "CTAMES", "CTADEBE", "CTAHABE"}));
}

TEST_F(Cli03Selection, ADaySchemeJanuaryTakesTheDecemberDaysOfTheYearBefore) {
    {
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        for (auto [nro, tip, fec, mes] : {std::tuple{30, "04", "20251228", "      "},
                                          std::tuple{31, "10", "20251227", "202601"},
                                          std::tuple{32, "04", "20251225", "      "}}) {
            table::Record r = m.blankRecord();
            r.setString("CTACLI", "0002");
            r.setString("CTATIP", tip);
            r.setDecimal("CTANRO", table::Decimal(nro, 0));
            r.setDate("CTAFECOP", fec);
            r.setString("CTAMES", mes);
            m.append(r);
        }
    }
    Cli0301Inputs in;
    in.statement = Statement::III;
    in.period = statementPeriod({"2612", "2501"}, "2026");
    in.billingMonth = "202601";
    EXPECT_EQ(numbers(in), (std::vector<int>{31, 30}));
}

TEST_F(Cli03Selection, TwoCustomersOfOneNameKeepTheirMovementsApart) {
    {
        table::Table c = table::Table::open(dir / "CLIENTE.dbf", tables::cliente());
        table::Record r = c.blankRecord();
        r.setString("CLICOD", "0005");
        r.setString("CLINOM", "PEREZ JUAN");  // another PEREZ JUAN
        c.append(r);
        table::Table m = table::Table::open(dir / "CTACLI.dbf", invoicing::tables::ctacli());
        for (auto [nro, fec] : {std::tuple{40, "20260304"}, std::tuple{41, "20260330"}}) {
            table::Record x = m.blankRecord();
            x.setString("CTACLI", "0005");
            x.setString("CTATIP", "04");
            x.setDecimal("CTANRO", table::Decimal(nro, 0));
            x.setDate("CTAFECOP", fec);
            m.append(x);
        }
    }
    // By name, then by code, so that each one's sums are his whole month;
    // within a customer by date (III) or as stored (II).
    Cli0301Inputs in = march(Statement::III);
    EXPECT_EQ(numbers(in), (std::vector<int>{5, 11, 18, 1, 16, 2, 40, 41}));
    table::Result two = run(march(Statement::II));
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < two.rowCount(); ++i) {
        codes.push_back(two.ref(i).text("CLICOD"));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"0002", "0002", "0002", "0004", "0001", "0001",
                                               "0001", "0001", "0005", "0005"}));
}

}  // namespace
}  // namespace korvex::accounts
