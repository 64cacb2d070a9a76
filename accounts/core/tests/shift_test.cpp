// The shift row as its readers take it, and the stamp it leaves on a header.
#include <gtest/gtest.h>

#include "accounts/core/shift.h"
#include "accounts/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using table::Table;

// Only number, date and operator vary between rows; TURSINO and TURMOV are fixed, so the test can
// expect "S" and "0X" whichever row is read.
void addShift(Table& t, const char* nro, const char* fec, const char* ope) {
    table::Record r = t.blankRecord();
    r.setString("TURNRO", nro);
    r.setDate("TURFEC", fec);
    r.setString("TUROPE", ope);
    r.setString("TURSINO", "S");
    r.setString("TURMOV", "0X");
    t.append(r);
}

TEST(Leoturnos, TakesTheFirstLiveRowAsStored) {
    korvex::testing::TempDir dir;
    const auto file = dir / "TURNOS.dbf";
    Table::create(file, tables::turnos());
    Table t = Table::open(file);
    addShift(t, "9", "20261201", "03");  // deleted below: readers do not see it
    addShift(t, "02", "20261226", "01");
    addShift(t, "03", "20261227", "02");
    // After three appends the current row is the last one, so the table must be moved to row 1,
    // counted from 1, before deleting. The first live row is then "02".
    t.goTo(1);
    t.deleteRecord();

    Shift s = leoturnos(file);
    EXPECT_EQ(s.turnro, "02");
    EXPECT_EQ(s.turfec, "20261226");
    EXPECT_EQ(s.turope, "01");
    EXPECT_EQ(s.tursino, "S");
    EXPECT_EQ(s.turmov, "0X");
}

// Blank text fields keep their width of two, while a blank date comes back as an empty string. A
// caller testing for no shift must therefore not compare the number with "".
TEST(Leoturnos, AnEmptyTableGivesBlankValuesAndAMissingOneAnError) {
    korvex::testing::TempDir dir;
    const auto file = dir / "TURNOS.dbf";
    Table::create(file, tables::turnos());
    Shift s = leoturnos(file);
    EXPECT_EQ(s.turnro, "  ");
    EXPECT_EQ(s.turfec, "");
    EXPECT_EQ(s.turope, "  ");
    EXPECT_THROW(leoturnos(dir / "NONE.dbf"), table::TableError);
}

// The header is stamped in memory and never appended. "9 " must not become "09" or " 9": as text
// it sorts after "10", and both of those would sort before it.
TEST(Stamp, CopiesCashDateNumberAndOperatorIntoTheHeader) {
    korvex::testing::TempDir dir;
    const auto file = dir / "DIARIO.dbf";
    Table::create(file, invoicing::tables::diario());
    Table d = Table::open(file);
    table::Record h = d.blankRecord();
    // A number typed left-aligned keeps its blank: cash numbers order as text.
    stampHeader(h, Shift{"9 ", "20261226", "07", "N", "0X"});
    EXPECT_EQ(h.getDate("DIAFECTUR"), "20261226");
    EXPECT_EQ(h.getString("DIACAJNRO"), "9 ");
    EXPECT_EQ(h.getString("DIACAJARO"), "07");
}

}  // namespace
}  // namespace korvex::accounts
