// The insurer package merge over fixture masters: what is overwritten, what
// is kept, what is added, and what a package that cannot be merged leaves.
#include "accounts/core/insurer_merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "accounts/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

namespace fs = std::filesystem;
using table::Record;
using table::Table;

table::Schema packagePlanSchema() {
    // The package carries the first 40 fields of TABLAM.
    table::Schema s = tables::tablam().fields;
    // The cut leaves TABINDI as the last field, which the refusal test relies on when it pops it.
    s.resize(40);
    return s;
}

table::Schema packageInsurerSchema() {
    // The same fields as MUTUAL's first eleven, in another order: read by name.
    table::Schema s = tables::mutual().fields;
    // The cut must come before the reversal; the other way round the last eleven fields of MUTUAL
    // would be kept instead of the first.
    s.resize(11);
    std::reverse(s.begin(), s.end());
    return s;
}

// The masters live under c/datos and the package under c/oldsys/prg/dbf, which is where the mapper
// takes "\\oldsys\\prg\\dbf". SetUp leaves the masters empty and the package folder without
// tables, so each test makes the package it needs, closes its handles and calls merge().
class InsurerMergeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(data());
        Table::create(data() / "MUTUAL.dbf", tables::mutual());
        Table::create(data() / "TABLAM.dbf", tables::tablam());
        fs::create_directories(pkg());
    }
    fs::path data() const { return dir.path() / "c" / "datos"; }
    fs::path pkg() const { return dir.path() / "c" / "oldsys" / "prg" / "dbf"; }
    Table mutual() { return Table::open(data() / "MUTUAL.dbf", tables::mutual()); }
    Table tablam() { return Table::open(data() / "TABLAM.dbf", tables::tablam()); }

    void addInsurer(Table& t, const char* cod, const char* nom, const char* mandataria = "") {
        Record r = t.blankRecord();
        r.setString("CODMUT", cod);
        r.setString("NOMMUT", nom);
        r.setString("CONDOM", "CALLE 1");
        r.setInt("VALMUT", 30);
        r.setDate("ULTMUT", "20260105");
        // This helper fills both the master and the package table. The package has just the first
        // eleven fields, so the ones below are set in the master alone; their values let a test
        // see that a merge leaves them as they were.
        if (t.hasField("MANDATARIA")) {
            r.setString("MANDATARIA", mandataria);
            r.setString("COSEGURO", "S");
            r.setString("MEDICOS", "S");
            r.setString("CODCLIENTE", "CLI-7");
            r.setString("CODENTIDAD", "ENT-7");
            r.setString("CODINSTITU", "INS-7");
        }
        t.append(r);
    }
    void addPlan(Table& t, const char* cod, const char* ren, const char* dat, int ncopia = -1) {
        Record r = t.blankRecord();
        r.setString("TABCOD", cod);
        r.setString("TABREN", ren);
        r.setString("TABDAT", dat);
        r.setDecimal("TABPOR1", *table::Decimal::parse("40.00"));
        r.setInt("TABNREC", 2);
        // A negative value leaves the field blank, which isBlank() can tell apart from a stored
        // number.
        if (ncopia >= 0)
            r.setInt("TABNCOPIA", ncopia);
        t.append(r);
    }
    // Returns the plan table open so that the test can add rows; the test closes it before
    // merging. The insurer table is left empty, and a package without an insurer row is refused.
    Table makePackage(const table::Schema& insurer, const table::Schema& plans) {
        Table::create(pkg() / "tmutual.dbf", insurer);
        Table::create(pkg() / "tplanes.dbf", plans);
        return Table::open(pkg() / "tplanes.dbf");
    }
    // Opens the package and the masters afresh for each call, so it sees what earlier handles
    // wrote. The default wait tries a lock once, so a row locked elsewhere is skipped at once and
    // does not hold up the test.
    MergeResult merge(const table::LockWait& wait = table::LockWait::tryOnce()) {
        PackageCheck check = openInsurerPackage("\\oldsys\\prg\\dbf", mapper);
        EXPECT_TRUE(check.package) << check.problem;
        Table m = mutual(), p = tablam();
        // The package is dereferenced here, so merge() is for sound packages; refusals are tested
        // through openInsurerPackage().
        return mergeInsurerPackage(*check.package, m, p, wait);
    }

    korvex::testing::TempDir dir;
    os::PathMapper mapper{dir.path()};  // after dir, which it is built from
};

TEST_F(InsurerMergeTest, OverwritesTheCopiedFieldsAddsNewPlansAndKeepsTheRest) {
    {
        // The block closes both masters before the merge opens them again.
        Table m = mutual();
        addInsurer(m, "123", "VIEJA", "MANDA SA");
        Table p = tablam();
        // The master holds 3 copies and the package row below holds 7, so the value read back
        // shows which side won.
        addPlan(p, "PLA", "123001", "PLAN VIEJO", 3);
        addPlan(p, "PLA", "999001", "OTRA MUTUAL", 1);
    }
    Table plans = makePackage(packageInsurerSchema(), packagePlanSchema());
    {
        Table t = Table::open(pkg() / "tmutual.dbf");
        addInsurer(t, "123", "NUEVA");
        addInsurer(t, "456", "SEGUNDA FILA");  // only the first row is merged
    }
    addPlan(plans, "PLA", "123001", "PLAN NUEVO", 7);  // its tabncopia is never taken
    addPlan(plans, "PLA", "123002", "PLAN AGREGADO", 5);
    plans.close();

    MergeResult r = merge();
    EXPECT_TRUE(r.complete());
    EXPECT_TRUE(r.insurerUpdated);
    // Plan 123001 is in both tables and is updated; 123002 is new and is added. Plan 999001
    // belongs to another insurer and must not be counted or changed.
    EXPECT_EQ(r.plansUpdated, 1);
    EXPECT_EQ(r.plansAdded, 1);

    Table m = mutual();
    // Still one row: the package's second insurer, 456, was not added.
    EXPECT_EQ(m.recCount(), 1u);
    ASSERT_TRUE(m.first());
    // getString returns the full field width, here 5 letters and 15 blanks, so the comparison also
    // shows that nothing of the old name is left.
    EXPECT_EQ(m.getString("NOMMUT"), std::string("NUEVA").append(15, ' '));
    EXPECT_EQ(m.getString("MANDATARIA").substr(0, 8), "MANDA SA");
    EXPECT_EQ(m.getString("COSEGURO"), "S");
    EXPECT_EQ(m.getString("MEDICOS"), "S");
    EXPECT_EQ(table::trimRight(m.getString("CODCLIENTE")), "CLI-7");
    EXPECT_EQ(table::trimRight(m.getString("CODENTIDAD")), "ENT-7");
    EXPECT_EQ(table::trimRight(m.getString("CODINSTITU")), "INS-7");

    Table p = tablam();
    ASSERT_TRUE(p.seek("PLA123001"));
    EXPECT_EQ(p.getString("TABDAT").substr(0, 10), "PLAN NUEVO");
    EXPECT_EQ(p.getDecimal("TABNCOPIA").toString(), "3");
    ASSERT_TRUE(p.seek("PLA123002"));
    // An added plan gets a blank here although the package row says 5. The other copied fields,
    // such as TABPOR1, do arrive.
    EXPECT_TRUE(p.isBlank("TABNCOPIA"));
    EXPECT_EQ(p.getDecimal("TABPOR1").toString(), "40.00");
    ASSERT_TRUE(p.seek("PLA999001"));
    EXPECT_EQ(p.getString("TABDAT").substr(0, 11), "OTRA MUTUAL");
}

TEST_F(InsurerMergeTest, AnEmptyPlanTableMergesTheInsurerAlone) {
    makePackage(packageInsurerSchema(), packagePlanSchema()).close();
    {
        Table t = Table::open(pkg() / "tmutual.dbf");
        addInsurer(t, "777", "SOLA");
    }
    MergeResult r = merge();
    EXPECT_TRUE(r.insurerAdded);
    EXPECT_EQ(r.plansAdded + r.plansUpdated, 0);
    Table m = mutual();
    ASSERT_TRUE(m.seek("777"));
    // The package does not carry this field, so a new insurer starts with it blank.
    EXPECT_TRUE(m.isBlank("MANDATARIA"));
}

// A refusal gives a message and no package, so there is nothing to merge from. Each row breaks one
// condition, except the last, which shows that TABNCOPIA may be missing because its value is not
// taken anyway.
TEST_F(InsurerMergeTest, PackagesThatCannotBeMergedAreRefusedWhole) {
    table::Schema noIndi = packagePlanSchema();
    noIndi.pop_back();  // TABINDI
    table::Schema noNcopia = packagePlanSchema();
    noNcopia.erase(std::find_if(noNcopia.begin(), noNcopia.end(),
                                [](const table::FieldDef& f) { return f.name == "TABNCOPIA"; }));
    struct Case {
        const char* name;
        bool insurerTable, planTable;
        const char* codmut;  // nullptr: no row
        table::Schema plans;
        const char* problem;  // "" when sound
    } cases[] = {
        {"no tmutual", false, true, "123", packagePlanSchema(),
         "No se encuentra la tabla tmutual.dbf en \\oldsys\\prg\\dbf"},
        {"no tplanes", true, false, "123", packagePlanSchema(),
         "No se encuentra la tabla tplanes.dbf en \\oldsys\\prg\\dbf"},
        {"empty tmutual", true, true, nullptr, packagePlanSchema(),
         "La tabla tmutual.dbf está vacía"},
        {"blank codmut", true, true, "   ", packagePlanSchema(),
         "La mutual de tmutual.dbf no tiene código"},
        {"missing field", true, true, "123", noIndi,
         "A la tabla tplanes.dbf le falta el campo TABINDI"},
        {"no tabncopia is fine", true, true, "123", noNcopia, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left; remove() returns false for a file that is not there,
        // so the first case needs no exception.
        fs::remove(pkg() / "tmutual.dbf");
        fs::remove(pkg() / "tplanes.dbf");
        if (c.insurerTable) {
            Table::create(pkg() / "tmutual.dbf", packageInsurerSchema());
            if (c.codmut) {
                Table t = Table::open(pkg() / "tmutual.dbf");
                addInsurer(t, c.codmut, "X");
            }
        }
        if (c.planTable)
            Table::create(pkg() / "tplanes.dbf", c.plans);
        PackageCheck check = openInsurerPackage("\\oldsys\\prg\\dbf", mapper);
        EXPECT_EQ(check.problem, c.problem);
        // An empty message and a present package must go together, in both directions.
        EXPECT_EQ(check.package.has_value(), std::string(c.problem).empty());
    }
    // A stray copy elsewhere is never taken.
    Table::create(data() / "tmutual.dbf", packageInsurerSchema());
    // The plan table of the last case is still in place, so the missing insurer table alone causes
    // this refusal.
    fs::remove(pkg() / "tmutual.dbf");
    EXPECT_FALSE(openInsurerPackage("\\oldsys\\prg\\dbf", mapper).package);
}

TEST_F(InsurerMergeTest, RowsThatDoNotFitOrLackAKeyOrAreLockedAreSkippedWhole) {
    {
        Table p = tablam();
        addPlan(p, "PLA", "123009", "BLOQUEADO", 2);
    }
    table::Schema wide = packagePlanSchema();
    // The package field is made wider than the master's so that it can store a number the master
    // cannot hold.
    for (auto& f : wide) {
        if (f.name == "TABNREC")
            f.length = 6;
    }
    Table plans = makePackage(packageInsurerSchema(), wide);
    {
        Table t = Table::open(pkg() / "tmutual.dbf");
        addInsurer(t, "123", "NUEVA");
    }
    addPlan(plans, "PLA", "123001", "BIEN");
    addPlan(plans, "PLA", "      ", "SIN RENGLON");
    addPlan(plans, "PLA", "123002", "NO CABE");
    // Record numbers start at 1, so this is plan 123002, the third row added.
    plans.goTo(3);
    plans.setInt("TABNREC", 12345);  // TABLAM's TABNREC is 3 wide
    addPlan(plans, "PLA", "123009", "CAMBIADO");
    plans.close();

    Table other = tablam();  // another station holds the plan's lock
    ASSERT_TRUE(other.seek("PLA123009"));
    // The lock belongs to this handle and must last through the first merge, which works through
    // handles of its own; unlockAll() below ends it.
    ASSERT_TRUE(other.lockRecord());

    MergeResult r = merge();
    EXPECT_TRUE(r.insurerAdded);
    // Plan 123001 is the one added. The other three are skipped in package order, and a skipped
    // row does not stop those after it.
    EXPECT_EQ(r.plansAdded, 1);
    EXPECT_EQ(r.plansUpdated, 0);
    ASSERT_EQ(r.skipped.size(), 3u);
    // The row is named by class and code, so with a blank code just the class remains.
    EXPECT_EQ(r.skipped[0].row, "plan PLA");
    EXPECT_EQ(r.skipped[0].reason, "el plan no tiene código");
    EXPECT_EQ(r.skipped[1].row, "plan PLA123002");
    EXPECT_EQ(r.skipped[1].reason, "un valor no cabe en el campo");
    EXPECT_EQ(r.skipped[2].row, "plan PLA123009");
    EXPECT_EQ(r.skipped[2].reason, "el registro está bloqueado por otra estación");

    Table p = tablam();
    EXPECT_FALSE(p.seek("PLA123002"));  // nothing of the row that did not fit
    ASSERT_TRUE(p.seek("PLA123009"));
    EXPECT_EQ(p.getString("TABDAT").substr(0, 9), "BLOQUEADO");
    other.unlockAll();

    // The second attempt, with the lock free, takes the plan.
    r = merge();
    // Plan 123001, added by the first merge, is now an update too, and with 123009 that makes 2.
    EXPECT_EQ(r.plansUpdated, 2);
    ASSERT_TRUE(p.seek("PLA123009"));
    EXPECT_EQ(p.getString("TABDAT").substr(0, 8), "CAMBIADO");
    // The copy count set in the master before the first merge is still there, although the rest of
    // the plan was overwritten.
    EXPECT_EQ(p.getDecimal("TABNCOPIA").toString(), "2");
}

}  // namespace
}  // namespace korvex::accounts
