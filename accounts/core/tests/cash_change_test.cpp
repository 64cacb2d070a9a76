// The cash change: its ordering rule, and the write that applies the rule
// again under the row's lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "accounts/core/shift.h"
#include "accounts/core/shift_edit.h"
#include "accounts/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using korvex::testing::Child;
using korvex::testing::Signal;
using table::LockWait;
using table::Table;

struct OrderCase {
    const char* what;
    const char* curNro;
    const char* curFec;
    const char* newNro;
    const char* newFec;
    CashOrder expected;
};

TEST(CashOrderRule, MovesTheCashForwardOnly) {
    const OrderCase cases[] = {
        {"next number", "09", "20261226", "10", "20261226", CashOrder::Accepted},
        {"left-aligned 9 orders above 10", "9 ", "20261226", "10", "20261226",
         CashOrder::NumberNotGreater},
        {"same number", "05", "20261226", "05", "20261226", CashOrder::NumberNotGreater},
        {"smaller number", "05", "20261226", "04", "20261226", CashOrder::NumberNotGreater},
        {"blank counts: 1_ above _1", " 1", "20261226", "1 ", "20261226", CashOrder::Accepted},
        {"_1 not above 1_", "1 ", "20261226", " 1", "20261226", CashOrder::NumberNotGreater},
        {"short number padded with a blank", "9 ", "20261226", "9", "20261226",
         CashOrder::NumberNotGreater},
        {"later date, smaller number", "05", "20261226", "01", "20261227", CashOrder::Accepted},
        {"earlier date", "01", "20261226", "09", "20261225", CashOrder::DateNotLater},
        {"earlier year, later month", "01", "20261201", "02", "20251231", CashOrder::DateNotLater},
        {"empty new date", "01", "20261226", "02", "", CashOrder::DateNotLater},
        {"empty current date: any date is later", "99", "", "01", "19000101", CashOrder::Accepted},
        {"empty current and new date", "01", "", "02", "", CashOrder::DateNotLater},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(cashOrder(c.curNro, c.curFec, c.newNro, c.newFec), c.expected) << c.what;
}

class CashChangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(file, tables::turnos());
        Table t = Table::open(file);
        table::Record r = t.blankRecord();
        r.setString("TURNRO", "05");
        r.setDate("TURFEC", "20261226");
        r.setString("TUROPE", "01");
        r.setString("TURSINO", "N");
        r.setString("TURMOV", "04");
        r.setString("TURCOD", "ABC");
        r.setString("TURREN", "LINEA1");
        t.append(r);
    }
    std::string field(const char* name) {
        Table t = Table::open(file);
        EXPECT_TRUE(t.first());
        return name == std::string("TURFEC") ? t.getDate(name) : t.getString(name);
    }
    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "TURNOS.dbf";
};

TEST_F(CashChangeTest, WritesNumberDateAndOperatorOnly) {
    Table t = Table::open(file);
    Shift now;
    EXPECT_EQ(changeCash(t, "01", "20261227", "07", LockWait::tryOnce(), &now),
              CashChange::Written);
    EXPECT_EQ(now.turnro, "01");
    EXPECT_EQ(field("TURNRO"), "01");
    EXPECT_EQ(field("TURFEC"), "20261227");
    EXPECT_EQ(field("TUROPE"), "07");
    EXPECT_EQ(field("TURSINO"), "N");
    EXPECT_EQ(field("TURMOV"), "04");
    EXPECT_EQ(field("TURCOD"), "ABC");
    EXPECT_EQ(field("TURREN"), "LINEA1");
}

TEST_F(CashChangeTest, ARefusalByTheRuleWritesNothingAndGivesTheCurrentCash) {
    Table t = Table::open(file);
    Shift now;
    EXPECT_EQ(changeCash(t, "04", "20261226", "07", LockWait::tryOnce(), &now),
              CashChange::NumberNotGreater);
    EXPECT_EQ(changeCash(t, "06", "", "07", LockWait::tryOnce(), &now), CashChange::DateNotLater);
    EXPECT_EQ(now.turnro, "05");
    EXPECT_EQ(now.turfec, "20261226");
    EXPECT_EQ(field("TURNRO"), "05");
    EXPECT_EQ(field("TUROPE"), "01");
}

TEST_F(CashChangeTest, ATableWithoutARowIsSaidSo) {
    korvex::testing::TempDir other;
    Table::create(other / "TURNOS.dbf", tables::turnos());
    Table t = Table::open(other / "TURNOS.dbf");
    EXPECT_EQ(changeCash(t, "06", "20261226", "01", LockWait::tryOnce()), CashChange::NoRow);
    EXPECT_EQ(t.recCount(), 0u);
}

// Two workstations read the cash "05" and both change it to "06": the one
// that gets the lock second finds "06" on disk and is refused by the rule.
TEST_F(CashChangeTest, TwoChangesFromOneReadingTheSecondIsRefusedUnderTheLock) {
    const Shift reading = leoturnos(file);
    ASSERT_EQ(cashOrder(reading.turnro, reading.turfec, "06", "20261226"), CashOrder::Accepted);

    Table mine = Table::open(file);
    ASSERT_TRUE(mine.first());
    ASSERT_TRUE(mine.lockRecord(1));  // this workstation is about to write
    Signal waiting;
    Child other([&] {
        Table t = Table::open(file);
        bool told = false;
        const LockWait wait = LockWait::withPrompt([&] {
            if (!told)
                waiting.notify();
            told = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        });
        return 10 + static_cast<int>(changeCash(t, "06", "20261226", "02", wait));
    });
    ASSERT_TRUE(waiting.waitFor());
    EXPECT_EQ(changeCash(mine, "06", "20261226", "01", LockWait::tryOnce()), CashChange::Written);
    EXPECT_EQ(other.wait(), 10 + static_cast<int>(CashChange::NumberNotGreater));
    EXPECT_EQ(field("TURNRO"), "06");
    EXPECT_EQ(field("TUROPE"), "01");
}

// A row held by another workstation and a wait given up: nothing written.
TEST_F(CashChangeTest, ALockGivenUpWritesNothing) {
    Signal held, release;
    Child holder([&] {
        Table t = Table::open(file);
        if (!t.lockRecord(1))
            return 1;
        held.notify();
        release.waitFor(20000);
        return 0;
    });
    ASSERT_TRUE(held.waitFor());
    Table t = Table::open(file);
    int asked = 0;
    Shift now;
    EXPECT_EQ(changeCash(t, "06", "20261226", "02",
                         LockWait::withPrompt([&] { return ++asked < 2; }), &now),
              CashChange::Refused);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(now.turnro, "05");
    release.notify();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(field("TURNRO"), "05");
    EXPECT_EQ(field("TUROPE"), "01");
}

}  // namespace
}  // namespace korvex::accounts
