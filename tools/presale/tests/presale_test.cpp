// The counter-sale stand-in: what it writes adds up, the tables it writes
// open in a reader that is not ours, a write behind the indexes leaves the
// index files alone and loses no append beside the engine's, the trigger
// file, and the program's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "accounts/core/tables.h"
#include "engine/core/settings.h"
#include "engine/core/tables.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/os/clock.h"
#include "platform/table/table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"
#include "tools/presale/raw_append.h"

namespace korvex::presale {
namespace {

using table::Decimal;
using table::Table;

// Time stands still at 26 December 2026, 10:30, so a date stamped on a row can be compared with a
// constant. Sleeps return at once and the tick stays 0, so no time passes for code that measures a
// wait by ticks.
class FixedClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2026, 12, 26, 10, 30, 0}; }
};

// Gives each test its own fixture site in a temporary folder. The clock is set before the site is
// created, so that step already sees the fixed date, and it is unset in TearDown, while `clock_`
// still exists.
class PresaleSite : public ::testing::Test {
  protected:
    void SetUp() override {
        os::setClock(&clock_);
        createFixtureSite(mapper_);
    }
    void TearDown() override { os::setClock(nullptr); }
    std::filesystem::path file(const char* name) const { return site_.folder().file(name); }

    FixedClock clock_;
    // The order of these members matters: `mapper_` is built from the path of `root_`, and `site_`
    // from `mapper_`. Destruction runs the other way, so the folder outlives both.
    korvex::testing::TempDir root_;
    os::PathMapper mapper_{root_.path()};
    Site site_{mapper_};
};

// Rows in all five tables: a current-account customer, an insurer and a
// co-insurer, a card.
PresaleSpec full(std::int64_t number = 123) {
    // The account sale is the base, so what the insurers and the card leave unpaid falls on the
    // customer's account. Only the insurer rows are taken from the insured shape; its other fields
    // are dropped.
    PresaleSpec s = onAccount(number, 1);
    s.insurers = insured(number, 1, true).insurers;
    s.card = CardPayment{kCard, Decimal(200000, 2)};
    return s;
}

// Writes each shape, reads its rows back through the invoicing tables and checks that the header's
// totals agree with the detail rows. The cases share one site, so each has its own number, 1 to 5,
// by which its rows are found.
TEST_F(PresaleSite, EachShapeAddsUpToTheCent) {
    struct Case {
        const char* name;
        PresaleSpec wanted;
        const char* paidBy;  // the bucket pair that takes the rest
    };
    const Case cases[] = {
        {"walk-in", walkIn(1, 1), "cash"},           {"on account", onAccount(2, 1), "account"},
        {"co-insurer", insured(3, 1, true), "cash"}, {"card", cardSale(4, 1), "cash"},
        {"everything", full(5), "account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        invoicing::Presale p = writePresale(site_, c.wanted);
        invoicing::VoucherTables t = invoicing::VoucherTables::open(site_.folder());
        invoicing::PresaleRows rows = t.rowsOf(p);
        ASSERT_TRUE(rows.header);
        t.diario.goTo(*rows.header);
        // Reads from the record DIARIO stands on. The later goTo calls move the other tables only,
        // so the header stays current to the end of the case.
        auto cash = [&](const char* f) { return t.diario.getDecimal(f); };
        // Lines: price times quantity, less the pharmacy discount.
        Decimal lines(0, 2);
        for (const invoicing::LineRow& l : rows.lines) {
            t.movim.goTo(l.recno);
            // A loose line holds its quantity in MOVFRA and a whole one in MOVCAN; taking the
            // wrong field would spoil the sum.
            const bool loose = t.movim.getString("MOVEST") == "F";
            lines += t.movim.getDecimal("MOVPUN") * t.movim.getDecimal(loose ? "MOVFRA" : "MOVCAN");
        }
        lines -= cash("DIATDTO");
        // The net total is split twice, here by tax and below by means of payment, and both splits
        // must give the same sum. Lines of 1000.00 with a discount of 100.00 need 900.00 in each.
        EXPECT_EQ(cash("DIATEXE") + cash("DIATGRA") + cash("DIATIVA1") + cash("DIATIVA2"), lines);
        Decimal buckets(0, 2);
        for (const char* f :
             {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04", "DIACAJ05", "DIACAJ06", "DIACAJ07"})
            buckets += cash(f);
        EXPECT_EQ(buckets, lines);

        Decimal insurers(0, 2);
        for (std::uint32_t n : rows.insurers) {
            t.vtamut.goTo(n);
            insurers += t.vtamut.getDecimal("VMTOS");
        }
        // Bucket 05 must equal the insurer rows, 06 and 07 together the card rows, and 03 and 04
        // together the account debit. With no such rows the sum is zero, so the bucket must be
        // zero as well.
        EXPECT_EQ(cash("DIACAJ05"), insurers);
        Decimal card(0, 2);
        for (std::uint32_t n : rows.cards) {
            t.ventar.goTo(n);
            card += t.ventar.getDecimal("VTCTOT");
        }
        EXPECT_EQ(cash("DIACAJ06") + cash("DIACAJ07"), card);
        const Decimal account = cash("DIACAJ03") + cash("DIACAJ04");
        if (std::string(c.paidBy) == "account") {
            ASSERT_EQ(rows.accounts.size(), 1u);
            t.ctacli.goTo(rows.accounts[0]);
            EXPECT_EQ(t.ctacli.getDecimal("CTADEBE"), account);
            EXPECT_EQ(t.ctacli.getString("CTAPART"), "D");
            // Without this, a debit of zero beside empty account buckets would pass the comparison
            // above.
            EXPECT_FALSE(account.isZero());
        } else {
            EXPECT_TRUE(account.isZero());
            EXPECT_TRUE(rows.accounts.empty());
        }
        // The shift's stamp.
        EXPECT_EQ(t.diario.getDate("DIAFECTUR"), "20261226");
        EXPECT_EQ(t.diario.getString("DIACAJNRO"), "01");
        EXPECT_EQ(t.diario.getString("DIACAJARO"), "01");
    }
}

TEST_F(PresaleSite, RefusesWhatNoCounterWrites) {
    // Each case starts from a shape that is otherwise accepted and spoils one thing: no lines, a
    // nine-digit number, an unknown customer, a card amount above the sale.
    PresaleSpec none = walkIn(5, 1);
    none.lines.clear();
    EXPECT_THROW(writePresale(site_, none), std::invalid_argument);
    EXPECT_THROW(writePresale(site_, walkIn(100000000, 1)), std::invalid_argument);
    PresaleSpec stranger = walkIn(6, 1);
    stranger.customer = "9999";
    EXPECT_THROW(writePresale(site_, stranger), std::invalid_argument);
    PresaleSpec overpaid = cardSale(7, 1);
    overpaid.card->amount = Decimal(99999900, 2);
    EXPECT_THROW(writePresale(site_, overpaid), std::invalid_argument);
    // The site starts without pre-sales, so a count of 0 shows that each refusal came before a
    // header was written.
    EXPECT_EQ(Table::open(file("DIARIO")).recCount(), 0u);
}

std::string bytesOf(const std::filesystem::path& p) {
    // Binary mode keeps "\r\n" as it is on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(PresaleSite, AWriteBehindTheIndexesLeavesTheIndexFilesAlone) {
    // This first write keeps the indexes up to date, so the snapshot below is of index files that
    // match their tables.
    writePresale(site_, full());
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(file("DIARIO").parent_path()))
        if (e.path().extension() == ".kix")
            before[e.path().filename()] = bytesOf(e.path());
    WriteOptions w;
    w.maintainIndexes = false;
    writePresale(site_, full(124), w);
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(bytesOf(file("DIARIO").parent_path() / name), bytes) << name;
    // The rows must have arrived although the indexes did not move: two headers, and two insurer
    // rows for each of the two pre-sales.
    EXPECT_EQ(Table::open(file("DIARIO")).recCount(), 2u);
    EXPECT_EQ(Table::open(file("VTAMUT")).recCount(), 4u);
}

// Two processes append 40 records each to the same table at once, one through appendRaw and one
// through the engine. They use separate number ranges, 1000 to 1039 and 2000 to 2039, so each
// record can be told apart afterwards.
TEST_F(PresaleSite, OutsideAppendsBesideTheEnginesLoseNothing) {
    constexpr int kEach = 40;
    const auto tmpdia = file("TMPDIA");
    auto record = [&](int n) {
        // Built from the schema alone, without opening the table, since appendRaw takes finished
        // record bytes.
        table::Record r(table::Layout::fromSchema(invoicing::tables::tmpdia().fields));
        r.setString("PUNTO", "0001");
        r.setInt("NUMERO", n);
        return std::string(r.bytes());
    };
    korvex::testing::Child outside([&] {
        for (int i = 0; i < kEach; ++i)
            appendRaw(tmpdia, {record(1000 + i)});
        return 0;
    });
    korvex::testing::Child engine([&] {
        Table t = Table::open(tmpdia);
        // The engine's side waits for as long as the other writer holds the lock, so contention
        // cannot fail an append.
        t.setLockWait(table::LockWait::untilGranted());
        for (int i = 0; i < kEach; ++i) {
            table::Record r = t.blankRecord();
            r.setString("PUNTO", "0001");
            r.setInt("NUMERO", 2000 + i);
            t.append(r);
        }
        return 0;
    });
    ASSERT_EQ(outside.wait(), 0);
    ASSERT_EQ(engine.wait(), 0);
    Table t = Table::open(tmpdia);
    std::set<std::int64_t> numbers;
    t.scan([&](std::uint32_t, const table::Record& r) {
        numbers.insert(r.getDecimal("NUMERO").toInt64());
        return true;
    });
    // The count shows that no header update was lost, and the 80 different numbers that no record
    // was written over another.
    EXPECT_EQ(t.recCount(), 2u * kEach);
    EXPECT_EQ(numbers.size(), 2u * kEach);
}

TEST_F(PresaleSite, TheTriggerNamesThePresaleOnItsFirstLine) {
    WriteOptions w;
    w.writeTrigger = true;
    w.triggerFolder = "c:\\korvex\\fiscal\\";
    writePresale(site_, walkIn(123, 1), w);
    const auto trigger = mapper_.map("c:\\korvex\\fiscal\\FISCA001.FIS");
    EXPECT_EQ(bytesOf(trigger), "123\r\n");
    // A second trigger replaces the first completely: the shorter "45" leaves nothing of "123"
    // behind, and the scratch file is gone after the rename.
    writeTrigger(mapper_, w.triggerFolder, 45);
    EXPECT_EQ(bytesOf(trigger), "45\r\n");
    EXPECT_FALSE(std::filesystem::exists(trigger.string() + ".tmp"));
}

TEST_F(PresaleSite, ATriggerThatCannotBeWrittenIsReportedAndTheOldOneStands) {
    const auto trigger = mapper_.map("c:\\korvex\\fiscal\\FISCA001.FIS");
    writeTrigger(mapper_, "c:\\korvex\\fiscal\\", 45);
    // A folder where the scratch file goes: the write itself fails.
    const std::filesystem::path blocker = trigger.string() + ".tmp";
    // A directory under the scratch name keeps the file from being opened for writing, so the
    // failure comes before the rename and the old trigger must still read 45.
    std::filesystem::create_directory(blocker);
    EXPECT_THROW(writeTrigger(mapper_, "c:\\korvex\\fiscal\\", 46), std::runtime_error);
    EXPECT_EQ(bytesOf(trigger), "45\r\n");
    std::filesystem::remove(blocker);

    // A pre-sale asking for a trigger it cannot write is not reported written.
    WriteOptions w;
    w.writeTrigger = true;
    // This folder path runs through FISCA001.FIS, which is a regular file by now, so nothing can
    // be created below it.
    w.triggerFolder = "c:\\korvex\\fiscal\\FISCA001.FIS\\";
    EXPECT_ANY_THROW(writePresale(site_, walkIn(124, 1), w));
    EXPECT_EQ(bytesOf(trigger), "45\r\n");
}

TEST_F(PresaleSite, TheSiteHoldsBothPrinterCopiesAndTheMastersInvoicingReads) {
    // Both copies of the printer settings must hold the same values, so it does not matter which
    // one a reader opens.
    for (const auto path : {engine::tables::kEngineConffisPath, engine::tables::kDataConffisPath}) {
        auto s = engine::tables::readConffis(mapper_.mapFile(path, ".dbf"),
                                             engine::tables::ConffisRow::FirstMarked);
        ASSERT_TRUE(s) << path;
        EXPECT_EQ(s->pprevta, 1);
        EXPECT_EQ(s->puntov, 2);
        EXPECT_EQ(std::string(table::trim(s->rutafiscal)), "c:\\korvex\\fiscal\\");
    }
    Table cli = Table::open(file("CLIENTE"), accounts::tables::cliente());
    std::set<std::int64_t> classes;
    cli.scan([&](std::uint32_t, const table::Record& r) {
        classes.insert(r.getDecimal("CLIIVA").toInt64());
        return true;
    });
    // The customers must cover the VAT classes 1 to 6 exactly; a missing class fails, and so does
    // an extra one.
    EXPECT_EQ(classes, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6}));
    Table plans = Table::open(file("TABLAM"), accounts::tables::tablam());
    // The key is "PLA", the insurer code 001 and the plan code 00A joined without separators.
    EXPECT_TRUE(plans.seek("PLA00100A", table::SeekRule::Exact));
    // The engine reads its site lines at start: present, and empty.
    EXPECT_EQ(Table::open(mapper_.mapFile(engine::kSiteLines, ".dbf")).recCount(), 0u);
}

TEST_F(PresaleSite, AnInsuredSharesPlanIsTheKeyOfAPlanRow) {
    writePresale(site_, insured(125, 1, true));
    Table shares = Table::open(file("VTAMUT"), invoicing::tables::vtamut());
    Table plans = Table::open(file("TABLAM"), accounts::tables::tablam());
    int n = 0;
    for (bool on = shares.first(); on; on = shares.next(), ++n) {
        // As the engine seeks it: the insurer code and the whole plan code.
        std::string key = "PLA" + shares.getString("VMMUT") +
                          std::string(table::trim(shares.getString("VMTCOB")));
        EXPECT_TRUE(plans.seek(key, table::SeekRule::Exact)) << key;
    }
    // Counts the rows the loop visited, so an empty table cannot pass; the insurer and the
    // co-insurer make two.
    EXPECT_EQ(n, 2);
}

// Every table file of the site, read by a plain dBase reader that is not ours.
TEST_F(PresaleSite, StandardReadersOpenEveryTableItWrites) {
    // The test needs a python3 that runs; where there is none it is skipped, not failed.
    if (std::system("python3 -c 'import json, struct' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    writePresale(site_, full());
    WriteOptions w;
    // The second pre-sale goes in by the raw append, so the reader meets headers and records from
    // both ways of writing.
    w.maintainIndexes = false;
    PresaleSpec behind = full();
    behind.number = 124;
    writePresale(site_, behind, w);

    std::string command = "python3 " KORVEX_TEST_SOURCE_DIR "/tools/presale/tests/dbf_read.py";
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
        if (e.path().extension() == ".dbf") {
            // All tables go to one run of the reader, each path in quotes so that a space in the
            // temporary folder does not split it.
            command += " '" + e.path().string() + "'";
            ++files;
        }
    EXPECT_GE(files, 20);
    const auto out = root_ / "read.txt";
    ASSERT_EQ(std::system((command + " > '" + out.string() + "'").c_str()), 0) << command;
    const std::string text = bytesOf(out);
    int lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    // One line of output is expected per table, so a table passed over in silence shows up as a
    // difference.
    EXPECT_EQ(lines, files);
    EXPECT_NE(text.find("\"DIANRO\": 124.0"), std::string::npos);
    EXPECT_NE(text.find("\"VMMUT\": \"002\""), std::string::npos);
    EXPECT_NE(text.find("\"TABDAT\": \"FARMACIA DEL CENTRO"), std::string::npos);
}

// Runs the built program through the shell on an empty folder, so it must create the site itself
// before it writes. The fixed clock does not reach that process, which is why no date is checked.
TEST_F(PresaleSite, TheProgramWritesASiteAndAPresale) {
    const std::string exe = KORVEX_TEST_BINARY_DIR "/tools/presale/presale";
    korvex::testing::TempDir other;
    const std::string root = " --root '" + other.path().string() + "' ";
    EXPECT_EQ(std::system((exe + root + "site --pprevta 3 >/dev/null").c_str()), 0);
    EXPECT_EQ(
        std::system((exe + root + "write coinsurer 88 --no-index --trigger >/dev/null").c_str()),
        0);
    // An unknown shape must end with a non-zero exit status; its message is discarded to keep the
    // test output short.
    EXPECT_NE(std::system((exe + root + "write nosuchshape 1 2>/dev/null").c_str()), 0);
    os::PathMapper m(other.path());
    Table d =
        Table::open(m.mapFile("\\oldsys\\prg\\dbf\\diario", ".dbf"), invoicing::tables::diario());
    ASSERT_TRUE(d.first());
    // The point is "000" followed by the digit given to the site command, so 3 becomes "0003".
    // This shows that the write command took the digit from the site, as it was not passed again.
    EXPECT_EQ(d.getString("DIAPTEM"), "0003");
    EXPECT_EQ(d.getDecimal("DIANRO").toInt64(), 88);
    EXPECT_EQ(bytesOf(m.map("c:\\korvex\\fiscal\\FISCA001.FIS")), "88\r\n");
}

}  // namespace
}  // namespace korvex::presale
