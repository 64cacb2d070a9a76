// The error log writer: one row per error with every field, cut to the
// fields' widths; a refused lock of the log prompts, and giving up writes
// nothing.
#include "shell/core/error_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "shell/core/tests/site_fixture.h"

namespace korvex::shell {
namespace {

using table::LockWait;
using table::Table;

// Checks how an exception becomes an ErrorRecord and how syserror appends that record to the log
// table. The fixture gives each test an empty sys_err and a clock stopped at 14:07:09 on 5 March
// 2024, so the stored date and time can be compared exactly. The lock tests hold the file through
// a second handle and vary the LockWait, which decides whether a refused lock is asked about,
// retried or given up. The tests of errorRecord and of the ErrorLog interface need no log table.
class ErrorLogTest : public ::testing::Test {
  protected:
    void SetUp() override { site.create("\\oldsys\\prg\\dbf\\sys_err", tables::sysErr()); }
    std::filesystem::path log() const { return site.file("\\oldsys\\prg\\dbf\\sys_err"); }
    testing::SiteFixture site;
    testing::FixedClock afternoon{os::DateTime{2024, 3, 5, 14, 7, 9}};
    // Declared after afternoon because members are built in order of declaration and this one
    // takes the clock built above it; it is also destroyed first.
    testing::ScopedClock useClock{afternoon};
};

TEST(ErrorRecordOf, NumberAndLineByKindOfError) {
    // The error keeps the line it is built on, so its declaration must stay directly below this
    // one.
    const long here = __LINE__ + 1;
    ActionError action(1705, "acceso denegado");
    struct Case {
        // A reference keeps the derived type that errorRecord tells the errors apart by, where a
        // value would slice it away. Brace initialization extends the life of the temporaries to
        // that of the array. A row that compares with __LINE__ has to stay on a single source
        // line.
        const std::exception& error;
        long number;
        long line;
    } cases[] = {
        {action, 1705, here},
        {table::TableError(table::ErrorCode::Locked, "locked"), 2, __LINE__},
        {table::TableError(table::ErrorCode::NotFound, "missing"), 1, __LINE__},
        {os::PathError("bad path"), kPathErrorNumber, __LINE__},
        {table::systemError("open x.dbf"), 8, __LINE__},
        {std::system_error(ENOENT, std::generic_category(), "open"), 1000 + ENOENT, 0},
        {std::runtime_error("other"), kOtherErrorNumber, 0},
    };
    for (const Case& c : cases) {
        ErrorRecord r = errorRecord("frm_x.Command2", c.error);
        EXPECT_EQ(r.proced, "frm_x.Command2");
        EXPECT_EQ(r.number, c.number) << c.error.what();
        EXPECT_EQ(r.line, c.line) << c.error.what();
        EXPECT_EQ(r.message, c.error.what());
    }
}

// Raised deep in the table engine or the path mapping, an error still says
// the line it was raised at.
TEST(ErrorRecordOf, ErrorsFromTheEngineAndThePathsCarryTheirLine) {
    testing::SiteFixture site;
    std::vector<ErrorRecord> rows;
    try {
        Table::open(site.file("\\oldsys\\prg\\dbf\\nohay"));
        ADD_FAILURE() << "a missing table opened";
    } catch (const std::exception& e) {
        rows.push_back(errorRecord("frm_x.Buscar", e));
    }
    try {
        // Two steps up from the top of c: would leave the drive, which the mapper refuses with a
        // PathError.
        os::PathMapper(site.root()).map("c:\\..\\..\\afuera");
        ADD_FAILURE() << "a path out of its drive mapped";
    } catch (const std::exception& e) {
        rows.push_back(errorRecord("frm_x.Buscar", e));
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, static_cast<long>(table::ErrorCode::NotFound));
    EXPECT_EQ(rows[1].number, kPathErrorNumber);
    // The exact line lies in the engine's or the mapper's source and moves with it, so the test
    // asks only that there is one.
    for (const ErrorRecord& r : rows)
        EXPECT_GT(r.line, 0) << r.message;
}

TEST(ErrorLogInterface, ARowLoggedByARuleCarriesTheLineOfTheCall) {
    struct Kept : ErrorLog {
        void record(const ErrorRecord& row) override { rows.push_back(row); }
        std::vector<ErrorRecord> rows;
    } kept;
    // The call goes through the base class: log builds the row, with the caller's line in it, and
    // hands it to the overridden record.
    ErrorLog& log = kept;
    const long here = __LINE__ + 1;
    log.log("actstock", 2, "producto en uso");
    ASSERT_EQ(kept.rows.size(), 1u);
    EXPECT_EQ(kept.rows[0].proced, "actstock");
    EXPECT_EQ(kept.rows[0].line, here);
    EXPECT_EQ(kept.rows[0].number, 2);
    EXPECT_EQ(kept.rows[0].message, "producto en uso");
}

TEST_F(ErrorLogTest, AppendsOneRowWithEveryField) {
    // The line comes before the number in this initializer, and both are integers, so a swap would
    // compile; the different values 123 and 1705 would expose it.
    ErrorRecord rec{"frm_preventa.imprimir", 123, 1705, "Acceso denegado al archivo"};
    EXPECT_EQ(syserror(log(), rec, LockWait::tryOnce()), LogResult::Written);
    Table t = Table::open(log());
    ASSERT_EQ(t.recCount(), 1u);
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t.getDate("ERR_FEC"), "20240305");
    EXPECT_EQ(t.getString("ERR_HOR"), "14:07:09");  // 24-hour clock, no AM/PM
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_NRO"))), "1705");
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_MES"))), "Acceso denegado al archivo");
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_LIN"))), "123");
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_PRO"))), "frm_preventa.imprimir");
    // The lock must be gone once syserror returns, or other stations could not log their errors.
    EXPECT_FALSE(t.isFileLocked());
}

TEST_F(ErrorLogTest, LongTextsAreCutToTheFieldsAndStoredInTheTablesCodePage) {
    // The ñ takes two bytes in this UTF-8 source but one, F1, in the table. The message has 404
    // characters against a field of 254, and the procedure name 150 against 100.
    std::string message = "Año " + std::string(400, 'x');
    ErrorRecord rec{std::string(150, 'p'), 7, 3, message};
    ASSERT_EQ(syserror(log(), rec, LockWait::tryOnce()), LogResult::Written);
    Table t = Table::open(log());
    ASSERT_TRUE(t.first());
    std::string mes = t.getString("ERR_MES");
    EXPECT_EQ(mes.size(), 254u);
    EXPECT_EQ(mes.substr(0, 4), "A\xf1o ");
    EXPECT_EQ(t.getString("ERR_PRO"), std::string(100, 'p'));
}

TEST_F(ErrorLogTest, RowsFromSeveralErrorsFollowEachOther) {
    for (int i = 1; i <= 3; ++i)
        syserror(log(), {"p", i, i, "m"}, LockWait::tryOnce());
    Table t = Table::open(log());
    EXPECT_EQ(t.recCount(), 3u);
    ASSERT_TRUE(t.last());
    EXPECT_EQ(std::string(table::trimRight(t.getString("ERR_LIN"))), "3");
}

TEST_F(ErrorLogTest, RefusedLockGivenUpWritesNothing) {
    Table other = Table::open(log());
    ASSERT_TRUE(other.lockFile());
    int asked = 0;
    // The prompt runs after a refused attempt, and its answer decides: false ends the wait at
    // once, so it is asked a single time.
    LogResult r = syserror(log(), {"p", 1, 2, "m"}, LockWait::withPrompt([&] {
                               ++asked;
                               return false;  // Esc
                           }));
    EXPECT_EQ(r, LogResult::GaveUp);
    EXPECT_EQ(asked, 1);
    // Unlocked before the count, which shows that the row was dropped and not kept for a later
    // attempt.
    other.unlockFile();
    EXPECT_EQ(Table::open(log()).recCount(), 0u);
}

TEST_F(ErrorLogTest, RefusedLockRetriedWritesOnceTheLockIsFree) {
    Table other = Table::open(log());
    ASSERT_TRUE(other.lockFile());
    int asked = 0;
    // Two attempts are refused and ask. The second prompt frees the lock before it answers true,
    // so the third attempt writes, and the retries leave one row, not several.
    LogResult r = syserror(log(), {"p", 1, 2, "m"}, LockWait::withPrompt([&] {
                               if (++asked == 2)
                                   other.unlockFile();  // the other station is done
                               return true;             // Enter
                           }));
    EXPECT_EQ(r, LogResult::Written);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Table::open(log()).recCount(), 1u);
}

TEST_F(ErrorLogTest, UnattendedRetryGivesUpAfterItsAttempts) {
    Table other = Table::open(log());
    ASSERT_TRUE(other.lockFile());
    // Three attempts a millisecond apart, with nobody to ask; the lock is held throughout, so the
    // result is the same as when an operator gives up.
    EXPECT_EQ(syserror(log(), {"p", 1, 2, "m"}, LockWait::bounded(3, std::chrono::milliseconds(1))),
              LogResult::GaveUp);
    other.unlockFile();
    EXPECT_EQ(Table::open(log()).recCount(), 0u);
}

TEST_F(ErrorLogTest, MissingLogIsAnError) {
    // Removes the table that SetUp made: syserror reports a missing log and does not create one.
    std::filesystem::remove(log());
    try {
        syserror(log(), {"p", 1, 2, "m"}, LockWait::tryOnce());
        FAIL() << "no error for a missing log";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::NotFound);
    }
}

}  // namespace
}  // namespace korvex::shell
