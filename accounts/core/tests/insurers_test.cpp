// The insurer operations (find an insurer, list its plans, find a plan, the
// plan's caption) and the presentation's selection of insurer shares.
#include "accounts/core/insurers.h"

#include <gtest/gtest.h>

#include "accounts/core/ges01_selection.h"
#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using table::Table;

// SetUp fills an insurer master and a plan master whose rows are out of key order. A plan row's
// TABREN joins a three-character insurer code and a three-character plan code, so "100002" is plan
// 002 of insurer 100.
class InsurerOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(dir / "MUTUAL.dbf", tables::mutual());
        Table::create(dir / "TABLAM.dbf", tables::tablam());
        Table m = mutual();
        // Code 200 is stored before 100, so the ordered list in the first test cannot come from
        // file order.
        for (auto [cod, nom] :
             {std::pair{"200", "SEGUNDA"}, {"100", "PRIMERA"}, {"999", "NINGUNA"}}) {
            table::Record r = m.blankRecord();
            r.setString("CODMUT", cod);
            r.setString("NOMMUT", nom);
            m.append(r);
        }
        Table t = tablam();
        auto plan = [&](const char* cod, const char* ren, const char* dat) {
            table::Record r = t.blankRecord();
            r.setString("TABCOD", cod);
            r.setString("TABREN", ren);
            r.setString("TABDAT", dat);
            r.setString("USUARIOS", "usuario");
            r.setString("PASSWORD", "clave");
            t.append(r);
        };
        //                                  1-20                 21-30     31-36
        plan("PLA", "100002", "PLAN DOS            ..........  80.5 ");
        // Stored after 100002, so listing 001 first shows that the order is by code.
        plan("PLA", "100001", "PLAN UNO            ..........100   ");
        plan("PLA", "200001", "OTRA                ..........  40.00");
        // The code continues insurer 100's series but the class is not PLA, so neither the list
        // nor findPlan may return it.
        plan("XXX", "100003", "OTRA CLASE          ..........  10.00");
        plan("PLA", "999001", "SIN MUTUAL          ..........");
        // The insurer part is "10 ", with a blank in third place. It tells a padded search for
        // "10" from a prefix search, which would also bring the plans of 100.
        plan("PLA", "10 001", "BLANCO");
    }
    Table mutual() { return Table::open(dir / "MUTUAL.dbf", tables::mutual()); }
    Table tablam() { return Table::open(dir / "TABLAM.dbf", tables::tablam()); }
    korvex::testing::TempDir dir;
};

TEST_F(InsurerOperations, FindsAnInsurerByItsWholeCode) {
    Table m = mutual();
    std::optional<Insurer> found = findInsurer(m, "100");
    // Must hold before the next line reads the found insurer.
    ASSERT_TRUE(found);
    EXPECT_EQ(table::trimRight(found->nommut), "PRIMERA");
    EXPECT_FALSE(findInsurer(m, "10"));  // no shorter prefix match
    EXPECT_FALSE(findInsurer(m, "300"));
    std::vector<std::string> codes;
    for (const Insurer& i : insurersByCode(m))
        codes.push_back(i.codmut);
    EXPECT_EQ(codes, (std::vector<std::string>{"100", "200", "999"}));
}

TEST_F(InsurerOperations, AnInsurersPlansInPlanCodeOrderOfClassPlaOnly) {
    Table t = tablam();
    struct {
        const char* insurer;
        std::vector<std::string> plans;
    } cases[] = {
        {"100", {"001", "002"}},
        {"200", {"001"}},
        {"999", {"001"}},  // "999" lists its own plans
        {"300", {}},
        {"10", {"001"}},  // "10 ": padded, not a prefix of "100"
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const Plan& p : insurerPlans(t, c.insurer))
            got.push_back(p.planCode());
        EXPECT_EQ(got, c.plans) << c.insurer;
    }
    // The two codes are joined into the stored key, "100" and "002" giving "100002".
    std::optional<Plan> plan = findPlan(t, "100", "002");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->tabren, "100002");
    EXPECT_FALSE(findPlan(t, "100", "003"));  // class XXX
}

// The caption is the first 20 characters, a blank, and the number from positions 31-36 with two
// decimals, right-aligned in 6. So "  80.5" becomes " 80.50" and 12.345 is rounded to 12.35. A
// text too short to reach position 31, or one without a number there, shows 0.00.
TEST(PlanCaption, NameABlankAndThePercentSixWide) {
    struct {
        const char* tabdat;
        const char* caption;
    } cases[] = {
        {"PLAN UNO            ..........100   ", "PLAN UNO             100.00"},
        {"PLAN DOS            ..........  80.5 ", "PLAN DOS              80.50"},
        {"CORTO", "CORTO                  0.00"},
        {"RARO                ..........ABC", "RARO                   0.00"},
        {"REDONDEO            ..........12.345", "REDONDEO              12.35"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planCaption(c.tabdat), c.caption) << c.tabdat;
}

// Stores insurer shares in VTAMUT and selects them by insurer, plan and period. The rows differ in
// one respect at a time, so a wrong result points to the rule that failed.
class PresentationSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(dir / "VTAMUT.dbf", invoicing::tables::vtamut());
        Table t = Table::open(dir / "VTAMUT.dbf", invoicing::tables::vtamut());
        struct S {
            const char* mut;
            const char* cob;
            const char* fec;
            int nro;
            int rec;
            const char* tot;
            const char* tos;
            const char* afi;
            // Left out in the rows below except for one, which is deleted right after it is
            // appended.
            bool deleted = false;
        };
        // Shares 20/2 and 20/1 are stored in reverse to test the sort. A share is dropped when its
        // three amounts add up to zero, as 0.10 - 0.30 + 0.20 does, and not merely when the first
        // is zero: share 6 has a total of 0 but stays in for its 0.01.
        const S shares[] = {
            {"100", "001", "20260310", 20, 2, "10.00", "7.00", "3.00"},
            {"100", "001", "20260310", 20, 1, "10.00", "7.00", "3.00"},
            {"100", "001", "20260301", 5, 9, "1.00", "0", "0"},
            {"100", "001", "20260331", 6, 1, "0", "0.01", "0"},
            {"100", "001", "20260401", 7, 1, "5.00", "5.00", "0"},      // after the period
            {"100", "001", "20260315", 8, 1, "0.10", "-0.30", "0.20"},  // sums to zero
            {"100", "001", "20260315", 9, 1, "0", "0", "0"},            // cancelled
            {"100", "002", "20260315", 10, 1, "2.00", "1.00", "1.00"},
            {"100", " 01", "20260315", 11, 1, "2.00", "1.00", "1.00"},
            {"200", "001", "20260315", 12, 1, "2.00", "1.00", "1.00"},
            {"100", "001", "20260315", 13, 1, "2.00", "1.00", "1.00", true},
            {"100", "001", "20251231", 14, 1, "2.00", "1.00", "1.00"},
        };
        for (const S& s : shares) {
            table::Record r = t.blankRecord();
            r.setString("VMMUT", s.mut);
            r.setString("VMTCOB", s.cob);
            r.setDate("VMFEC", s.fec);
            r.setInt("VMNRO", s.nro);
            r.setInt("VMNROREC", s.rec);
            r.setDecimal("VMTOT", *table::Decimal::parse(s.tot));
            r.setDecimal("VMTOS", *table::Decimal::parse(s.tos));
            r.setDecimal("VMAFI", *table::Decimal::parse(s.afi));
            t.append(r);
            if (s.deleted)
                t.deleteRecord();
        }
    }
    // Gives the selected shares as "number/prescription" in result order, so the comparison checks
    // the sort as well as the choice.
    std::vector<std::string> run(const char* cdmu, const char* tpla, const char* fed,
                                 const char* feh) {
        Table t = Table::open(dir / "VTAMUT.dbf", invoicing::tables::vtamut());
        // The period is passed as the two dates, and an empty first date leaves it open at the
        // start.
        table::Result r = selectGes01(t, {cdmu, tpla, {fed, feh}});
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.ref(i).number("VMNRO").toString() + "/" +
                          r.ref(i).number("VMNROREC").toString());
        return out;
    }
    korvex::testing::TempDir dir;
};

// The order is by number and then prescription, not by date: 6 of 31 March comes before 20 of 10
// March. With an empty start date, share 14 of December 2025 joins the list. A plan of one blank
// finds the share stored under " 01", so it matches on the leading character, whereas insurer "20"
// must not find the shares of 200.
TEST_F(PresentationSelection, OneInsurerAndPlanOverThePeriodWithAmounts) {
    struct {
        const char* what;
        const char* cdmu;
        const char* tpla;
        const char* fed;
        const char* feh;
        std::vector<std::string> expected;
    } cases[] = {
        {"the plan of March, both ends in",
         "100",
         "001",
         "20260301",
         "20260331",
         {"5/9", "6/1", "20/1", "20/2"}},
        {"an empty from: from the earliest",
         "100",
         "001",
         "",
         "20260331",
         {"5/9", "6/1", "14/1", "20/1", "20/2"}},
        {"no plan chosen: a leading blank", "100", " ", "20260301", "20260331", {"11/1"}},
        {"another plan", "100", "002", "20260301", "20260331", {"10/1"}},
        {"another insurer", "200", "001", "20260301", "20260331", {"12/1"}},
        {"a short code is padded", "20", "001", "20260301", "20260331", {}},
        {"an unknown insurer", "777", "001", "20260301", "20260331", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.cdmu, c.tpla, c.fed, c.feh), c.expected) << c.what;
}

}  // namespace
}  // namespace korvex::accounts
