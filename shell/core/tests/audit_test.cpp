// `audito`: one AUDI row with the code, operation, time, date and state;
// a refused lock that the caller gives up on writes nothing.
#include "shell/core/audit.h"

#include <gtest/gtest.h>

#include "platform/table/table.h"
#include "shell/core/tables.h"
#include "shell/core/tests/site_fixture.h"
#include "tests/support/child_process.h"

namespace korvex::shell {
namespace {

using table::LockWait;
using table::Table;

// Gives each test an empty AUDI table and a fixed clock, so the time and date written can be
// compared exactly. `evening` is declared before `useClock`, which is built from it and must be
// destroyed first.
class AuditTest : public ::testing::Test {
  protected:
    void SetUp() override { site.create("\\oldsys\\prg\\dbf\\audi", tables::audi()); }
    std::filesystem::path file() const { return site.file("\\oldsys\\prg\\dbf\\audi"); }
    testing::SiteFixture site;
    testing::FixedClock evening{os::DateTime{2024, 11, 30, 21, 5, 3}};
    testing::ScopedClock useClock{evening};
};

TEST_F(AuditTest, AppendsOneRowAsGiven) {
    ASSERT_EQ(audito(file(), "7", "CLI04", "E", LockWait::tryOnce()), AuditResult::Written);
    ASSERT_EQ(audito(file(), "12", "CLI04", " ", LockWait::tryOnce()), AuditResult::Written);
    Table t = Table::open(file());
    ASSERT_EQ(t.recCount(), 2u);
    ASSERT_TRUE(t.first());
    // Texts come back padded to the field's width: two characters here, ten for AUDPRO.
    EXPECT_EQ(t.getString("AUDCOD"), "7 ");
    EXPECT_EQ(t.getString("AUDPRO"), "CLI04     ");
    EXPECT_EQ(t.getString("AUDHOR"), "21:05:03");
    EXPECT_EQ(t.getDate("AUDFEC"), "20241130");
    EXPECT_EQ(t.getString("AUDIES"), "E");
    EXPECT_TRUE(t.isBlank("AUDNRO"));  // the number is the pre-sale cancel's own
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.getString("AUDCOD"), "12");
    EXPECT_EQ(t.getString("AUDIES"), " ");
}

// AUDCOD holds two characters, so "123" must throw instead of being cut to "12", another valid
// code. The count shows that the failed call left no blank row behind.
TEST_F(AuditTest, AWiderCodeIsRefusedAndNothingIsWritten) {
    EXPECT_THROW(audito(file(), "123", "CLI04", "E", LockWait::tryOnce()), table::TableError);
    EXPECT_EQ(Table::open(file()).recCount(), 0u);
}

TEST_F(AuditTest, GivingUpOnALockHeldElsewhereWritesNothing) {
    korvex::testing::Signal locked, release;
    // The child holds the file lock until told to release it, and returns 1 if it never got it.
    korvex::testing::Child other([&] {
        Table t = Table::open(file());
        if (!t.lockFile())
            return 1;
        locked.notify();
        release.waitFor();
        return 0;
    });
    // Without this wait audito could run before the child has the lock and write its row.
    ASSERT_TRUE(locked.waitFor());
    int asked = 0;
    // Answering false gives up at once, so exactly one question is expected.
    auto giveUp = [&] {
        ++asked;
        return false;
    };
    EXPECT_EQ(audito(file(), "7", "CLI04", "E", LockWait::withPrompt(giveUp)), AuditResult::GaveUp);
    EXPECT_EQ(asked, 1);
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(Table::open(file()).recCount(), 0u);
}

}  // namespace
}  // namespace korvex::shell
