// Sharing between processes: appends, record and file locks, exclusive use,
// and the lock-wait policies.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/table/table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::Child;
using korvex::testing::Signal;
using korvex::testing::TempDir;
using namespace std::chrono_literals;

// The check column holds 12 characters while the longest value the tests put there has eight, so
// reads come back padded with trailing blanks.
Schema schema() {
    return {{"proc", FieldType::Numeric, 3},
            {"seq", FieldType::Numeric, 6},
            {"check", FieldType::Character, 12}};
}

// Gives the code of a TableError thrown by f, or a value-initialised ErrorCode when f returns
// normally. Any other exception passes through and fails the test.
ErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableError& e) {
        return e.code();
    }
    return ErrorCode{};
}

// Gives each test a table of three blank records, numbered 1 to 3. The handle used for filling
// closes when SetUp ends, so a test starts with no handle of its own left open, which an exclusive
// opening depends on.
struct Fixture : ::testing::Test {
    TempDir dir;
    std::filesystem::path path = dir / "SHARED.DBF";
    void SetUp() override {
        Table::create(path, schema());
        Table t = Table::open(path);
        for (int i = 0; i < 3; ++i)
            t.append();
    }
};

// A child that takes a lock, says so, and holds it until told to let go.
int holdLock(const std::filesystem::path& path, Signal& held, Signal& release,
             const std::function<bool(Table&)>& lock) {
    // Opened inside the child, so the lock belongs to that process and not to the test. It goes
    // when t is destroyed on return, or when the process dies.
    Table t = Table::open(path);
    if (!lock(t))
        return 1;
    // Sent only once the lock is held; a parent that has seen this signal can count on its own
    // attempts meeting the lock.
    held.notify();
    release.waitFor(20000);
    return 0;
}

using SharedTable = Fixture;

// Six processes append 300 rows each at the same time. Lost, doubled or interleaved writes would
// show in the record count, the set of pairs or the check text.
TEST_F(SharedTable, ConcurrentAppendsKeepEveryRowWhole) {
    constexpr int kProcs = 6, kRows = 300;
    Signal go;
    std::vector<std::unique_ptr<Child>> children;
    for (int p = 1; p <= kProcs; ++p)
        children.push_back(std::make_unique<Child>([&, p] {
            Table t = Table::open(path);
            // Appends collide here by design. Waiting until granted turns a collision into a
            // delay, where a refusal would throw and end the child early.
            t.setLockWait(LockWait::untilGranted());
            // The table is already open at this point, so the children start their appends as
            // close together as possible.
            go.waitFor();
            Record r = t.blankRecord();
            for (int i = 0; i < kRows; ++i) {
                r.setInt("proc", p);
                r.setInt("seq", i);
                // Derived from both numbers so that a row mixing two writers is noticed: proc 2
                // and seq 17 give 2000017.
                r.setString("check", std::to_string(p * 1000000 + i));
                t.append(r);
            }
            return 0;
        }));
    // One notification for each child waiting on go.
    for (int p = 0; p < kProcs; ++p)
        go.notify();
    for (auto& c : children)
        EXPECT_EQ(c->wait(), 0);

    Table t = Table::open(path);
    EXPECT_EQ(t.recCount(), 3u + kProcs * kRows);
    std::set<std::pair<int, int>> seen;
    t.scan([&](std::uint32_t recno, const Record& r) {
        // Records 1 to 3 are the blank ones from SetUp and carry no check value.
        if (recno <= 3)
            return true;
        int p = static_cast<int>(r.getDecimal("proc").toInt64());
        int i = static_cast<int>(r.getDecimal("seq").toInt64());
        // The expected text is padded to the column width: 2000017 has seven characters, so five
        // blanks follow.
        EXPECT_EQ(r.getString("check"),
                  std::to_string(p * 1000000 + i) +
                      std::string(12 - std::to_string(p * 1000000 + i).size(), ' '));
        seen.insert({p, i});
        return true;
    });
    // The set drops repeated pairs, so a size of 1800 means that every process and sequence pair
    // arrived. With the count of 1803 above, none arrived twice.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kProcs * kRows));
    // The file ends right after the last record, with its end mark.
    EXPECT_EQ(std::filesystem::file_size(path),
              static_cast<std::uintmax_t>(t.headerLength()) + t.recCount() * t.recordLength() + 1);
}

TEST_F(SharedTable, ARecordLockBlocksOthersUntilReleased) {
    Signal held, release;
    Child c(
        [&] { return holdLock(path, held, release, [](Table& t) { return t.lockRecord(2); }); });
    ASSERT_TRUE(held.waitFor());
    Table t = Table::open(path);
    EXPECT_FALSE(t.lockRecord(2));
    // The child has not been told to release yet, so the limited retries must run out.
    EXPECT_FALSE(t.lockRecord(2, LockWait::bounded(3, 5ms)));
    EXPECT_TRUE(t.lockRecord(1));  // other records are free
    EXPECT_FALSE(t.lockFile());    // the file lock needs every record
    t.goTo(2);
    // setInt takes the record lock itself when the caller holds none, and reports a refusal by
    // throwing where lockRecord returns false.
    EXPECT_EQ(codeOf([&] { t.setInt("seq", 5); }), ErrorCode::Locked);
    // Reads the record from the file again, so the next check is about what was stored and not
    // about the copy in memory.
    t.refresh();
    EXPECT_TRUE(t.isBlank("seq"));
    // An append does not wait for record locks.
    t.append();
    release.notify();
    // Waiting in the kernel: granted once the child lets go.
    EXPECT_TRUE(t.lockRecord(2, LockWait::untilGranted()));
    EXPECT_EQ(c.wait(), 0);
}

TEST_F(SharedTable, AFileLockBlocksRecordLocksAndAppends) {
    Signal held, release;
    Child c([&] { return holdLock(path, held, release, [](Table& t) { return t.lockFile(); }); });
    ASSERT_TRUE(held.waitFor());
    Table t = Table::open(path);
    EXPECT_FALSE(t.lockRecord(3));
    EXPECT_EQ(codeOf([&] { t.append(); }), ErrorCode::Locked);
    // A refused append must not leave a half-added record or a raised count.
    EXPECT_EQ(t.recCount(), 3u);
    release.notify();
    // The child has to be gone before the next attempt, because lockFile is called without a
    // policy that waits.
    EXPECT_EQ(c.wait(), 0);
    EXPECT_TRUE(t.lockFile());
}

TEST_F(SharedTable, ReleasingTheFileLockKeepsTheRecordLocksTakenBefore) {
    Table t = Table::open(path);
    ASSERT_TRUE(t.lockRecord(2));
    ASSERT_TRUE(t.lockFile());
    t.unlockFile();
    Child c([&] {
        Table other = Table::open(path);
        // The exit code tells which half failed: 10 if record 2 could be locked, 20 if record 3
        // could not, 30 for both, and 0 when only record 2 is still held.
        return (other.lockRecord(2) ? 10 : 0) + (other.lockRecord(3) ? 0 : 20);
    });
    EXPECT_EQ(c.wait(), 0);
}

// Classic POSIX record locks are dropped as soon as a process closes any descriptor of the file.
// This test fails if a second handle's close takes the holder's lock away in that manner.
TEST_F(SharedTable, ClosingAnotherHandleNeverDropsALock) {
    Table holder = Table::open(path);
    ASSERT_TRUE(holder.lockRecord(1));
    { Table other = Table::open(path); }  // opened and closed in the same process
    Child c([&] { return Table::open(path).lockRecord(1) ? 1 : 0; });
    EXPECT_EQ(c.wait(), 0);
}

TEST_F(SharedTable, AKilledProcessReleasesItsLocks) {
    Signal held, release;
    Child c([&] { return holdLock(path, held, release, [](Table& t) { return t.lockFile(); }); });
    ASSERT_TRUE(held.waitFor());
    Table t = Table::open(path);
    EXPECT_FALSE(t.lockRecord(1));
    // Signal 9 cannot be caught, so no destructor runs in the child and only the operating system
    // can give the lock back.
    c.kill(9);
    // Waits for the end of the process before trying the locks again; the exit result of a killed
    // child is of no interest.
    c.wait();
    EXPECT_TRUE(t.lockRecord(1));
    EXPECT_TRUE(t.lockFile());
}

TEST_F(SharedTable, ExclusiveUseConflictsWithEveryOpeningBothWays) {
    {
        Signal held, release;
        // The callback takes no lock at all: merely having the table open must be enough to refuse
        // an exclusive opening.
        Child c([&] { return holdLock(path, held, release, [](Table&) { return true; }); });
        ASSERT_TRUE(held.waitFor());
        EXPECT_EQ(codeOf([&] { Table::open(path, OpenMode::Exclusive); }),
                  ErrorCode::HeldExclusively);
        release.notify();
        EXPECT_EQ(c.wait(), 0);
    }
    {
        Signal held, release;
        Child c([&] {
            Table t = Table::open(path, OpenMode::Exclusive);
            held.notify();
            release.waitFor(20000);
            return 0;
        });
        ASSERT_TRUE(held.waitFor());
        EXPECT_EQ(codeOf([&] { Table::open(path); }), ErrorCode::HeldExclusively);
        EXPECT_EQ(codeOf([&] { Table::open(path, OpenMode::Exclusive); }),
                  ErrorCode::HeldExclusively);
        release.notify();
        EXPECT_EQ(c.wait(), 0);
    }
    Table t = Table::open(path, OpenMode::Exclusive);  // free again once both ended
    EXPECT_TRUE(t.lockRecord(1));
}

TEST_F(SharedTable, LockWaitPoliciesRetryAsTheCallerChose) {
    Signal held, release;
    Child c(
        [&] { return holdLock(path, held, release, [](Table& t) { return t.lockRecord(1); }); });
    ASSERT_TRUE(held.waitFor());
    Table t = Table::open(path);

    int asked = 0;
    // The prompt runs after each refusal. It answers true at 1 and 2 and false at 3, which ends
    // the wait.
    EXPECT_FALSE(t.lockRecord(1, LockWait::withPrompt([&] { return ++asked < 3; })));
    EXPECT_EQ(asked, 3);  // refused, retried twice, then the user gave up

    int idles = 0;
    EXPECT_FALSE(t.lockRecord(1, LockWait::untilGranted([&] { return ++idles < 4; }, 1ms)));
    EXPECT_EQ(idles, 4);

    // The handle's own policy serves writes that take the lock themselves: the
    // prompt lets the holder go and the retry then succeeds.
    int prompts = 0;
    t.setLockWait(LockWait::withPrompt([&] {
        // Releases once only, however many times the prompt is asked. The pause below gives the
        // child time to drop its lock before the next attempt.
        if (++prompts == 1)
            release.notify();
        std::this_thread::sleep_for(20ms);
        return true;
    }));
    t.goTo(1);
    t.setInt("seq", 42);
    // The exact number depends on how soon the child lets go, so only the first prompt is certain.
    EXPECT_GE(prompts, 1);
    EXPECT_EQ(c.wait(), 0);
    // A fresh handle shows what reached the file, not what t keeps in memory.
    Table again = Table::open(path);
    EXPECT_EQ(again.getDecimal("seq").toString(), "42");
    EXPECT_FALSE(t.isRecordLocked(1));  // a write's own lock goes with it
}

TEST_F(SharedTable, TheRecordIsReadAgainWhenItsLockIsTaken) {
    Table mine = Table::open(path);
    // Loads record 1 before the child changes it, so this handle holds an outdated copy.
    mine.goTo(1);
    Child c([&] {
        Table t = Table::open(path);
        t.goTo(1);
        t.setString("check", "by child");
        return 0;
    });
    ASSERT_EQ(c.wait(), 0);
    EXPECT_TRUE(mine.isBlank("check"));
    // Without a number the current record is locked, here record 1. Taking the lock replaces the
    // outdated copy, which keeps a later whole-record write from undoing the child's change.
    ASSERT_TRUE(mine.lockRecord());
    EXPECT_EQ(mine.getString("check"), "by child    ");
    // A write of the whole record builds on what the lock read.
    Record edit = mine.record();
    edit.setInt("seq", 7);
    mine.write(edit);
    mine.unlockRecord(1);
    // Unlike setInt, write does not take a lock of its own, so it fails even though nobody else
    // holds the record.
    EXPECT_EQ(codeOf([&] { mine.write(edit); }), ErrorCode::Locked);  // no lock held now
    Table check = Table::open(path);
    EXPECT_EQ(check.getString("check"), "by child    ");
    EXPECT_EQ(check.getDecimal("seq").toString(), "7");
}

}  // namespace
}  // namespace korvex::table
