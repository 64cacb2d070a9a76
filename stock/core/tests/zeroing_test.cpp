// The zeroing with its backup copy: the copy is STOCK as it was, the live
// rows are zeroed under one file lock, and every way the copy can fail leaves
// STOCK byte for byte as it was. The operator check: only the whole password
// of the setting passes.
#include "stock/core/zeroing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "stock/core/tests/stock_fixture.h"
#include "stock/core/zeroing_operator.h"

namespace korvex::stock {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;
using table::LockWait;
using table::Table;
using testing::DataFolder;
using testing::KeptReports;
using testing::Product;

// 5 March 2024, 07:08:09: every field of the backup's name has a leading zero.
class MarchClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override {
        if (onNow)
            onNow();
        return {2024, 3, 5, 7, 8, 9};
    }
    std::function<void()> onNow;
};

// STOCK under the upper-case name a site's data folder has.
struct Site {
    TempDir dir;
    std::filesystem::path stockPath = dir.path() / "STOCK.DBF";
    std::filesystem::path work = dir.path() / "korvex" / "data";
    Table stock = [this] {
        Table::create(stockPath, tables::stock());
        return Table::open(stockPath, tables::stock());
    }();
    std::filesystem::path criticoPath = testing::createIn(dir.path(), tables::critico());

    std::uint32_t add(const Product& p) {
        table::Record r = stock.blankRecord();
        r.setString("CODIGO", p.codigo);
        r.setInt("STOACT", p.stoact);
        r.setInt("STOFRA", p.stofra);
        r.setInt("UNIDADES", p.unidades);
        std::uint32_t n = stock.append(r);
        if (p.deleted)
            stock.deleteRecord();
        return n;
    }
    std::int64_t field(std::uint32_t recno, const char* f) {
        stock.setShowDeleted(true);
        stock.goTo(recno);
        return stock.getDecimal(f).toInt64();
    }
};

TEST(BackupFileName, DayMonthYearThenTimeWithTheTablesExtension) {
    EXPECT_EQ(backupFileName({2024, 3, 5, 7, 8, 9}, ".DBF"), "stock_05032024_07-08-09.DBF");
    EXPECT_EQ(backupFileName({2026, 12, 31, 23, 59, 0}, ".dbf"), "stock_31122026_23-59-00.dbf");
}

TEST(Zeroing, TheBackupIsStockBeforeTheRunAndTheLiveRowsAreZeroed) {
    Site site;
    const std::uint32_t counted = site.add({"      1", 12, 3});
    const std::uint32_t negative = site.add({"      2", -2, 0});
    const std::uint32_t deleted = site.add({"      3", 9, 4, 10, "BORRADO", true});
    const std::string before = readFile(site.stockPath);
    const std::string log = readFile(site.criticoPath);
    KeptReports reports;
    MarchClock clock;

    ZeroingRun run = zeroWithBackup(site.stock, site.work, LockWait::tryOnce(), reports, clock);

    ASSERT_EQ(run.outcome, ZeroingRun::Outcome::Zeroed) << run.message;
    EXPECT_EQ(run.backup, site.work / "stock_05032024_07-08-09.DBF");
    EXPECT_EQ(readFile(run.backup), before);
    EXPECT_EQ(run.rows, 2u);
    EXPECT_EQ(run.skipped, 0u);
    EXPECT_EQ(run.message, "");
    struct Want {
        std::uint32_t recno;
        std::int64_t stoini, stoi_e, stoact, stofra;
    } wants[] = {{counted, 12, 3, 0, 0}, {negative, -2, 0, 0, 0}, {deleted, 0, 0, 9, 4}};
    for (const Want& w : wants) {
        EXPECT_EQ(site.field(w.recno, "STOINI"), w.stoini) << w.recno;
        EXPECT_EQ(site.field(w.recno, "STOI_E"), w.stoi_e) << w.recno;
        EXPECT_EQ(site.field(w.recno, "STOACT"), w.stoact) << w.recno;
        EXPECT_EQ(site.field(w.recno, "STOFRA"), w.stofra) << w.recno;
    }
    EXPECT_EQ(readFile(site.criticoPath), log);  // no movement row
    EXPECT_TRUE(reports.rows.empty());
    EXPECT_FALSE(site.stock.isFileLocked());
}

// Each way the copy fails: STOCK byte for byte, a logged reason naming the
// file, and no backup passed off as one.
TEST(Zeroing, NoSoundBackupLeavesStockAsItWas) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path(Site&)> prepare;  // the backup folder
        std::string leftThere;  // the file already at the backup's name, kept
    } cases[] = {
        {"a taken name",
         [](Site& s) {
             korvex::testing::writeFile(s.work / "stock_05032024_07-08-09.DBF", "EARLIER");
             return s.work;
         },
         "EARLIER"},
        {"a folder that cannot be made",
         [](Site& s) {
             korvex::testing::writeFile(s.dir.path() / "korvex", "a file, not a folder");
             return s.work;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site site;
        site.add({"      1", 12, 3});
        const std::filesystem::path folder = c.prepare(site);
        const std::string before = readFile(site.stockPath);
        KeptReports reports;
        MarchClock clock;
        ZeroingRun run = zeroWithBackup(site.stock, folder, LockWait::tryOnce(), reports, clock);
        EXPECT_EQ(run.outcome, ZeroingRun::Outcome::BackupFailed);
        EXPECT_TRUE(run.backup.empty());
        EXPECT_NE(run.message.find("stock_05032024_07-08-09.DBF"), std::string::npos)
            << run.message;
        EXPECT_EQ(readFile(site.stockPath), before);
        ASSERT_EQ(reports.rows.size(), 1u);
        EXPECT_EQ(reports.rows[0].proced, "cerostock");
        if (!c.leftThere.empty()) {
            EXPECT_EQ(readFile(folder / "stock_05032024_07-08-09.DBF"), c.leftThere);
        }
        EXPECT_FALSE(site.stock.isFileLocked());
    }
}

TEST(Zeroing, ARowHeldElsewhereMeansNoLockAndNothingChanged) {
    Site site;
    const std::uint32_t held = site.add({"      1", 12, 3});
    Table other = Table::open(site.stockPath);
    ASSERT_TRUE(other.lockRecord(held));
    const std::string before = readFile(site.stockPath);
    KeptReports reports;
    MarchClock clock;
    ZeroingRun run = zeroWithBackup(site.stock, site.work, LockWait::tryOnce(), reports, clock);
    EXPECT_EQ(run.outcome, ZeroingRun::Outcome::NotLocked);
    EXPECT_EQ(readFile(site.stockPath), before);
    EXPECT_FALSE(std::filesystem::exists(site.work / "stock_05032024_07-08-09.DBF"));
}

// A sale on another station that wants a row while the zeroing runs waits
// for it, then finds the row zeroed: it can never land between the copy and
// the zeroing, nor between stoini and the counters.
TEST(Zeroing, ASaleThatLocksARowMeanwhileWaitsAndFindsItZeroed) {
    Site site;
    const std::uint32_t row = site.add({"      1", 12, 3});
    std::atomic<bool> saleAsking{false}, saleGotLock{false};
    std::int64_t seenStoact = -1, seenStoini = -1;
    std::thread sale;
    MarchClock clock;
    // The clock is read once the file lock is held: the sale starts there and
    // asks for its row before the zeroing goes on. What it reads then shows
    // whether it waited (a flag set after the zeroing returned would race
    // with the sale, which may be granted the row before the flag is set).
    clock.onNow = [&] {
        sale = std::thread([&] {
            Table counter = Table::open(site.stockPath);
            saleAsking = true;
            const bool got = counter.lockRecord(row, LockWait::untilGranted());
            saleGotLock = got;
            counter.goTo(row);
            seenStoact = counter.getDecimal("STOACT").toInt64();
            seenStoini = counter.getDecimal("STOINI").toInt64();
            counter.unlockAll();
        });
        while (!saleAsking)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    KeptReports reports;
    ZeroingRun run = zeroWithBackup(site.stock, site.work, LockWait::tryOnce(), reports, clock);
    sale.join();
    ASSERT_EQ(run.outcome, ZeroingRun::Outcome::Zeroed) << run.message;
    EXPECT_TRUE(saleGotLock);
    EXPECT_EQ(seenStoact, 0);
    EXPECT_EQ(seenStoini, 12);
}

TEST(SameBytes, TellsEqualFilesFromAnyDifference) {
    TempDir dir;
    const std::string big(200000, 'x');
    std::string changedLast = big;
    changedLast.back() = 'y';
    korvex::testing::writeFile(dir / "a", big);
    korvex::testing::writeFile(dir / "b", big);
    korvex::testing::writeFile(dir / "c", changedLast);
    korvex::testing::writeFile(dir / "d", big + "z");
    EXPECT_TRUE(sameBytes(dir / "a", dir / "b"));
    EXPECT_FALSE(sameBytes(dir / "a", dir / "c"));
    EXPECT_FALSE(sameBytes(dir / "a", dir / "d"));
    EXPECT_FALSE(sameBytes(dir / "a", dir / "missing"));
}

// ---- the operator check

constexpr int kFewIterations = 1000;  // the tests' hashes; the setting's own are slower

TEST(ZeroingOperatorCheck, OnlyTheWholePasswordPasses) {
    const ZeroingOperator op =
        makeZeroingOperator("ab", "JUAN PEREZ", shell::Secret("ABCDEFGHIJKLM"), kFewIterations);
    EXPECT_EQ(op.code, "AB");
    struct Case {
        const char* typed;
        bool passes;
    } cases[] = {
        {"ABCDEFGHIJKLM", true},
        {"ABCDEFGHIJKL", false},
        {"ABCDEFGHIJKLMN", false},
        {"abcdefghijklm", false},
        {"", false},
        {"ABCDEFGHIJKLM ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordMatches(op, shell::Secret(c.typed)), c.passes) << "[" << c.typed << "]";
}

TEST(ZeroingOperatorCheck, TheCodeIsComparedUpperCasedAndAnEmptyOneNeverPasses) {
    const ZeroingOperator op =
        makeZeroingOperator("AB", "JUAN", shell::Secret("CLAVE"), kFewIterations);
    EXPECT_TRUE(codeMatches(op, "ab"));
    EXPECT_TRUE(codeMatches(op, "AB"));
    EXPECT_FALSE(codeMatches(op, "A"));
    EXPECT_FALSE(codeMatches(op, ""));
    EXPECT_FALSE(codeMatches(op, "  "));
    EXPECT_FALSE(codeMatches(op, "AC"));
}

TEST(ZeroingOperatorCheck, TwoSettingsOfOnePasswordHaveTheirOwnSalt) {
    const shell::Secret pw("CLAVE");
    const ZeroingOperator a = makeZeroingOperator("AB", "", pw, kFewIterations);
    const ZeroingOperator b = makeZeroingOperator("AB", "", pw, kFewIterations);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
}

TEST(ZeroingSetup, ThreeLinesWriteASettingThatHoldsNoClearPassword) {
    TempDir dir;
    const auto file = dir / "cerostock.cfg";
    std::istringstream in("ab\nJUAN PEREZ\nABCDEFGHIJKLM\n");
    std::ostringstream err;
    ASSERT_EQ(runZeroingSetup(in, err, file), 0) << err.str();
    const std::string stored = readFile(file);
    EXPECT_EQ(stored.find("ABCDEFGHIJKLM"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    const std::optional<ZeroingOperator> op = readZeroingOperator(file);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->code, "AB");
    EXPECT_EQ(op->name, "JUAN PEREZ");
    EXPECT_TRUE(passwordMatches(*op, shell::Secret("ABCDEFGHIJKLM")));
    EXPECT_FALSE(passwordMatches(*op, shell::Secret("ABCDEFGHIJKL")));
}

TEST(ZeroingSetup, ASecondSetupReplacesTheSettingAndAFailedOneLeavesItStanding) {
    TempDir dir;
    const auto file = dir / "cerostock.cfg";
    const auto scratch = dir / "cerostock.cfg.new";
    auto setup = [&](const char* lines, std::ostringstream& err) {
        std::istringstream in(lines);
        return runZeroingSetup(in, err, file);
    };
    std::ostringstream err;
    ASSERT_EQ(setup("AB\nJUAN\nPRIMERA\n", err), 0) << err.str();
    ASSERT_EQ(setup("CD\nPEDRO\nSEGUNDA\n", err), 0) << err.str();
    EXPECT_FALSE(std::filesystem::exists(scratch));
    std::optional<ZeroingOperator> op = readZeroingOperator(file);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->code, "CD");
    EXPECT_TRUE(passwordMatches(*op, shell::Secret("SEGUNDA")));

    // A folder that will not go away where the new file is written first.
    std::filesystem::create_directories(scratch / "held");
    EXPECT_EQ(setup("EF\nLUIS\nTERCERA\n", err), 1);
    EXPECT_NE(err.str(), "");
    op = readZeroingOperator(file);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->code, "CD");
    EXPECT_TRUE(passwordMatches(*op, shell::Secret("SEGUNDA")));
}

TEST(ZeroingSetup, RefusesWhatCannotBeASetting) {
    const char* inputs[] = {
        "AB\nJUAN\n",          // no password line
        "\nJUAN\nCLAVE\n",     // no code
        "ABC\nJUAN\nCLAVE\n",  // a code of three
        "AB\nJUAN\n\n",        // an empty password
        "AB\nUN NOMBRE DEMASIADO LARGO\nCLAVE\n",
    };
    for (const char* input : inputs) {
        TempDir dir;
        std::istringstream in(input);
        std::ostringstream err;
        EXPECT_EQ(runZeroingSetup(in, err, dir / "cerostock.cfg"), 1) << input;
        EXPECT_NE(err.str(), "");
        EXPECT_FALSE(std::filesystem::exists(dir / "cerostock.cfg"));
    }
}

TEST(ZeroingSetup, NoFileIsNoSettingAndADamagedOneIsAnError) {
    TempDir dir;
    EXPECT_FALSE(readZeroingOperator(dir / "cerostock.cfg"));
    korvex::testing::writeFile(dir / "cerostock.cfg", "codigo=AB\nnombre=X\nsal=00\nclave=zz\n");
    EXPECT_THROW(readZeroingOperator(dir / "cerostock.cfg"), ZeroingSettingsError);
}

}  // namespace
}  // namespace korvex::stock
