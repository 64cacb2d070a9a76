// Tables opened with their index files: seeks and key order, every index kept
// current by every write, and indexes repaired when the table moved on without
// them (outside writers, damage, a writer killed mid-change).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/table/index/header_view.h"
#include "platform/table/index/index_file.h"
#include "platform/table/notices.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

const TableDef& diario() {
    static const TableDef def{"DIARIO",
                              {{"DIAFEC", FieldType::Date, 8, 0},
                               {"DIATIP", FieldType::Character, 2, 0},
                               {"DIAPTEM", FieldType::Character, 4, 0},
                               {"DIANRO", FieldType::Numeric, 8, 0},
                               {"DIADES", FieldType::Character, 10, 0},
                               {"DIAIMP", FieldType::Numeric, 12, 2}},
                              {{"DIA1", "DTOS(DIAFEC)+DIATIP+DIAPTEM+STR(DIANRO,8)"},
                               {"DIA2", "UPPER(DIADES)"},
                               {"DIA3", "STR(DIANRO,8)"}}};
    return def;
}

struct Row {
    const char* date;
    const char* type;
    const char* point;
    long number;
    const char* text;
};

std::uint32_t add(Table& t, const Row& r) {
    Record rec = t.blankRecord();
    if (*r.date)
        rec.setDate("DIAFEC", r.date);
    rec.setString("DIATIP", r.type);
    rec.setString("DIAPTEM", r.point);
    rec.setInt("DIANRO", r.number);
    rec.setString("DIADES", r.text);
    return t.append(rec);
}

// What a rebuild from the table gives: every record's key, deleted ones too,
// in key then record order.
Entries expected(const std::filesystem::path& table, const std::string& expression) {
    Table t = Table::open(table);
    KeyExpr e = KeyExpr::compile(expression, t.fields());
    Entries out;
    t.setShowDeleted(true);
    t.scan([&](std::uint32_t recno, const Record& r) {
        std::string_view b = r.bytes();
        out.emplace_back(e.evaluate({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}),
                         recno);
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

Entries indexed(const std::filesystem::path& dir, const IndexDef& d,
                const std::filesystem::path& table) {
    Table t = Table::open(table);
    KeyExpr e = KeyExpr::compile(d.expression, t.fields());
    t.close();
    IndexFile f = IndexFile::open(dir / (d.name + ".kix"), e);
    f.verify();
    Entries out;
    for (bool ok = f.first(); ok; ok = f.next())
        out.emplace_back(std::string(f.key()), f.recno());
    return out;
}

void expectEveryIndexMatchesRebuild(const std::filesystem::path& dir,
                                    const std::filesystem::path& table) {
    for (const IndexDef& d : diario().indexes)
        EXPECT_EQ(indexed(dir, d, table), expected(table, d.expression)) << d.name;
}

// Writes as a program that knows nothing of our index files would: straight
// into the file, without opening it through the engine (which would keep the
// indexes current). For an append, the record and then the new count.
struct RawHeader {
    std::uint32_t count;
    int headerLength;
    int recordLength;
};

RawHeader rawHeader(int fd) {
    unsigned char h[12];
    EXPECT_EQ(::pread(fd, h, sizeof h, 0), 12);
    return {std::uint32_t{h[4]} | std::uint32_t{h[5]} << 8 | std::uint32_t{h[6]} << 16 |
                std::uint32_t{h[7]} << 24,
            h[8] | h[9] << 8, h[10] | h[11] << 8};
}

int fieldOffset(const char* name) {
    auto layout = Layout::fromSchema(diario().fields);
    return layout->fields()[static_cast<std::size_t>(layout->index(name))].offset;
}

void outsideWrite(const std::filesystem::path& table, std::uint32_t recno, const char* field,
                  const std::string& bytes) {
    int fd = ::open(table.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    RawHeader h = rawHeader(fd);
    const off_t at = h.headerLength + off_t(recno - 1) * h.recordLength + fieldOffset(field);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

void outsideAppend(const std::filesystem::path& table, const Row& r) {
    Record rec(Layout::fromSchema(diario().fields));
    if (*r.date)
        rec.setDate("DIAFEC", r.date);
    rec.setString("DIATIP", r.type);
    rec.setString("DIAPTEM", r.point);
    rec.setInt("DIANRO", r.number);
    rec.setString("DIADES", r.text);
    int fd = ::open(table.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    RawHeader h = rawHeader(fd);
    std::string bytes(rec.bytes());
    bytes.push_back(0x1A);
    ASSERT_EQ(
        ::pwrite(fd, bytes.data(), bytes.size(), h.headerLength + off_t(h.count) * h.recordLength),
        static_cast<ssize_t>(bytes.size()));
    unsigned char c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<unsigned char>((h.count + 1) >> (8 * i));
    ASSERT_EQ(::pwrite(fd, c, 4, 4), 4);
    ::close(fd);
}

// Index headers looked at through a mapping (a local disk) or read (as over
// a network share) by the handles opened while it lives.
struct HeaderViews {
    explicit HeaderViews(bool mapped) { HeaderView::setEnabledForTests(mapped); }
    ~HeaderViews() { HeaderView::setEnabledForTests(true); }
};

// Collects what the engine reports while it lives.
struct Notices {
    Notices() {
        setNoticeSink([this](const TableNotice& n) { got.push_back(n); });
    }
    ~Notices() { setNoticeSink(nullptr); }
    std::vector<TableNotice> got;
};

void everyRowFoundByEveryKey(const std::filesystem::path& path);

class TableIndex : public ::testing::Test {
  protected:
    void SetUp() override {
        Table::create(path, diario());
        Table t = Table::open(path, diario());
        for (const Row& r : rows)
            add(t, r);
    }
    // The fixture's table as SetUp leaves it, for a table of cases.
    void SetUpAgain() {
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(f.path());
        SetUp();
    }
    std::vector<std::uint32_t> walk(Table& t, bool forward = true) {
        std::vector<std::uint32_t> out;
        for (bool ok = forward ? t.first() : t.last(); ok; ok = forward ? t.next() : t.prev())
            out.push_back(t.recno());
        return out;
    }

    testing::TempDir dir;
    std::filesystem::path path = dir / "DIARIO.DBF";
    // Keys of the voucher shape, with a blank type, a high-byte point and text,
    // and equal keys (records 2 and 6) that must stay in record order.
    std::vector<Row> rows = {
        {"20240315", "FA", "0001", 123, "Beta"},
        {"20240315", "FA", "0001", 7, "alfa"},
        {"20240314", "NC", "0002", 99999999,
         "\xD1"
         "and\xFA"},
        {"20240315", "  ", "0001", 5, "alfa"},
        {"20240315", "FA", "\xFF\xFF\xFF\xFF", 1, "\xFF"},
        {"20240315", "FA", "0001", 7, "gamma"},
        {"", "FA", "0001", 3, ""},  // a blank date
    };
};

TEST_F(TableIndex, SeeksOnCompoundKeys) {
    Table t = Table::open(path, diario());
    ASSERT_EQ(t.order(), 1);
    struct Case {
        std::string key;
        SeekRule rule;
        std::uint32_t recno;  // 0: not found
    } cases[] = {
        {SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(123, 8).str(),
         SeekRule::Exact, 1},
        {SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(7, 8).str(),
         SeekRule::Exact, 2},
        {SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(8, 8).str(),
         SeekRule::Exact, 0},
        {SeekKey().date("20240314").text("NC", 2).text("0002", 4).number(99999999, 8).str(),
         SeekRule::Exact, 3},
        // A blank type, and a blank date, are keys like any other.
        {SeekKey().date("20240315").text("", 2).str(), SeekRule::Prefix, 4},
        {SeekKey().date("").str(), SeekRule::Prefix, 7},
        // High bytes sort last, as unsigned bytes.
        {SeekKey().date("20240315").text("FA", 2).raw("\xFF").str(), SeekRule::Prefix, 5},
        // A prefix: the first of the group in key order, the smallest number.
        {SeekKey().date("20240315").text("FA", 2).str(), SeekRule::Prefix, 2},
        {SeekKey().date("20240316").str(), SeekRule::Prefix, 0},
        // The same short key, exact: padded with blanks, so no such key.
        {SeekKey().date("20240315").text("FA", 2).str(), SeekRule::Exact, 0},
        // Longer than the key: never found.
        {SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(123, 8).raw("X").str(),
         SeekRule::Prefix, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(t.seek(c.key, c.rule), c.recno != 0);
        EXPECT_EQ(t.found(), c.recno != 0);
        if (c.recno) {
            EXPECT_EQ(t.recno(), c.recno);
            if (c.rule == SeekRule::Exact) {
                EXPECT_EQ(t.currentKey(), c.key);
            }
        } else {
            EXPECT_TRUE(t.eof());
        }
    }
}

TEST_F(TableIndex, KeyOrderWithDuplicatesInRecordOrderAndDeletedHidden) {
    Table t = Table::open(path, diario());
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{7, 3, 4, 2, 6, 1, 5}));
    EXPECT_EQ(walk(t, false), (std::vector<std::uint32_t>{5, 1, 6, 2, 4, 3, 7}));
    EXPECT_TRUE(t.eof() || t.bof());

    // The first of two equal keys deleted: a seek lands on the second.
    ASSERT_TRUE(t.seek(SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(7, 8)));
    ASSERT_EQ(t.recno(), 2u);
    t.deleteRecord();
    ASSERT_TRUE(t.seek(SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(7, 8)));
    EXPECT_EQ(t.recno(), 6u);
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{7, 3, 4, 6, 1, 5}));
    t.setShowDeleted(true);
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{7, 3, 4, 2, 6, 1, 5}));
    t.setShowDeleted(false);

    // From the middle, both ways, then off both ends.
    t.goTo(4);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recno(), 6u);
    ASSERT_TRUE(t.prev());
    EXPECT_EQ(t.recno(), 4u);
    t.goTo(5);
    EXPECT_FALSE(t.next());
    EXPECT_TRUE(t.eof());
    ASSERT_TRUE(t.prev());
    EXPECT_EQ(t.recno(), 5u);
    t.goTo(7);
    EXPECT_FALSE(t.prev());
    EXPECT_TRUE(t.bof());

    // A key changed on the current record: it goes on from its new place.
    t.goTo(3);
    t.setInt("DIANRO", 1);
    t.setDate("DIAFEC", "20240316");
    EXPECT_FALSE(t.next());
    ASSERT_TRUE(t.seek(SeekKey().date("20240316")));
    EXPECT_EQ(t.recno(), 3u);
}

TEST_F(TableIndex, OrderByPositionAndByName) {
    Table t = Table::open(path, {{"DIA3", ""}, {"DIA2", ""}});
    EXPECT_EQ(t.orderCount(), 2);
    EXPECT_EQ(t.orderName(), "DIA3");
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{5, 7, 4, 2, 6, 1, 3}));
    t.setOrder(2);
    EXPECT_EQ(t.orderName(), "DIA2");
    EXPECT_EQ(t.orderKeyLength(), 10);
    ASSERT_TRUE(t.seek("ALFA"));  // UPPER(): both "alfa" rows, in record order
    EXPECT_EQ(t.recno(), 2u);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recno(), 4u);
    t.setOrder("dia3");
    EXPECT_EQ(t.order(), 1);
    ASSERT_TRUE(t.seek(keyStr(99999999, 8), SeekRule::Exact));
    EXPECT_EQ(t.recno(), 3u);
    t.setOrder(0);
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_THROW(t.seek("1"), TableError);
    EXPECT_THROW(t.setOrder(3), TableError);
    EXPECT_THROW(t.setOrder("DIA1"), TableError);  // kept current, but not opened here
    EXPECT_EQ(t.indexes().size(), 3u);
    EXPECT_THROW(Table::open(path, {{"DIA9", ""}}), TableError);
    EXPECT_THROW(Table::open(path, {{"DIA9", "NOFIELD"}}), TableError);
}

TEST_F(TableIndex, EveryWriteKeepsEveryIndexCurrentOpenedOrNot) {
    {
        Table only = Table::open(path, {{"DIA2", ""}});
        add(only, {"20240401", "FA", "0003", 10, "delta"});
        only.goTo(1);
        only.setInt("DIANRO", 124);  // a key of DIA1 and DIA3, neither opened
        only.deleteRecord();
    }
    {
        Table plain = Table::open(path);  // no index asked for: the list still applies
        plain.goTo(2);
        plain.setString("DIADES", "omega");
        plain.goTo(1);
        plain.recall();
        add(plain, {"20240402", "RE", "0003", 11, "epsilon"});
    }
    expectEveryIndexMatchesRebuild(dir.path(), path);
    Table t = Table::open(path, diario());
    ASSERT_TRUE(t.seek(SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(124, 8)));
    EXPECT_FALSE(t.seek(SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(123, 8)));
}

TEST_F(TableIndex, AppendsUnderTheFileLockReachTheIndexesWhenItIsLetGo) {
    Table t = Table::open(path, diario());
    Table other = Table::open(path, diario());
    ASSERT_TRUE(t.lockFile());
    // More rows than one block of appends held back under the lock (64 KB).
    for (int i = 0; i < 2000; ++i)
        add(t, {"20240501", "FA", "0009", 1000 + i, "bulk"});
    auto key = [](long number) {
        return SeekKey().date("20240501").text("FA", 2).text("0009", 4).number(number, 8).str();
    };
    // Another handle finds the rows of the blocks written before the lock is
    // let go (the index is a cache), and the last ones once it is.
    ASSERT_TRUE(other.seek(key(1999)));
    EXPECT_EQ(other.recno(), 1007u);
    EXPECT_FALSE(other.seek(key(2999)));
    EXPECT_EQ(t.recCount(), 2007u);  // this handle's own reads see them all
    t.goTo(2007);
    EXPECT_EQ(t.getDecimal("DIANRO").toString(), "2999");
    t.unlockFile();
    ASSERT_TRUE(other.seek(key(2999)));
    EXPECT_EQ(other.recno(), 2007u);
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

// Rewrites under the file lock, most leaving every key as it was: the keys
// that moved are found by everyone at once, the indexes end equal to a
// rebuild, and none of them is taken for damaged afterwards.
TEST_F(TableIndex, RewritesUnderTheFileLockKeepEveryIndexCurrent) {
    Notices notices;
    Table t = Table::open(path, diario());
    Table other = Table::open(path, diario());
    ASSERT_TRUE(t.lockFile());
    for (std::uint32_t r = 1; r <= 7; ++r) {
        t.goTo(r);
        Record row = t.record();
        row.setDecimal("DIAIMP", Decimal::fromInt(static_cast<std::int64_t>(r) * 10));
        t.write(row);
    }
    t.goTo(4);
    t.setInt("DIANRO", 4444);  // a key of DIA1 and DIA3
    other.setOrder("DIA3");
    ASSERT_TRUE(other.seek(keyStr(4444, 8), SeekRule::Exact));
    EXPECT_EQ(other.recno(), 4u);
    // This handle's own seek in the middle of its rewrites, then more of them.
    t.setOrder("DIA3");
    ASSERT_TRUE(t.seek(keyStr(4444, 8), SeekRule::Exact));
    t.setString("DIADES", "moved");
    t.goTo(5);
    t.setDecimal("DIAIMP", Decimal::fromInt(5));
    t.unlockFile();
    t.close();
    other.close();
    expectEveryIndexMatchesRebuild(dir.path(), path);

    Table fresh = Table::open(path, diario());
    fresh.setOrder("DIA2");
    ASSERT_TRUE(fresh.seek("MOVED"));
    EXPECT_EQ(fresh.recno(), 4u);
    EXPECT_EQ(fresh.getDecimal("DIAIMP").toString(), "40.00");
    for (int order = 1; order <= fresh.orderCount(); ++order)
        EXPECT_FALSE(fresh.indexRebuiltByOpening(order)) << order;
    EXPECT_TRUE(notices.got.empty());
}

// A writer killed under the file lock in the middle of its rewrites (before
// an index had the last key change, or while the indexes record that the
// rewrites are done): another handle's write, then a fresh opening, finds
// every row by its new key and every index equal to a rebuild.
TEST_F(TableIndex, AWriterKilledInItsRewritesUnderTheFileLockLeavesNoIndexClaimingToBeCurrent) {
    enum class Kill { BeforeThirdIndexOfAKeyChange, AfterTheRewrites, WhileRecordingThem };
    {
        Table before = Table::open(path, diario());  // the change sequence is under way
        before.goTo(7);
        before.setString("DIADES", "before");
    }
    for (Kill kill :
         {Kill::BeforeThirdIndexOfAKeyChange, Kill::AfterTheRewrites, Kill::WhileRecordingThem}) {
        SCOPED_TRACE(static_cast<int>(kill));
        const std::int64_t number = 5000 + static_cast<int>(kill);
        Table other = Table::open(path, diario());
        testing::Child child([&] {
            Table t = Table::open(path, diario());
            if (!t.lockFile())
                return 1;
            for (std::uint32_t r = 1; r <= 7; ++r) {
                t.goTo(r);
                t.setDecimal("DIAIMP", Decimal::fromInt(number));
            }
            t.goTo(1);
            if (kill == Kill::BeforeThirdIndexOfAKeyChange)
                Table::setIndexUpdateHookForTests([](std::size_t done) {
                    if (done == 2)
                        ::kill(::getpid(), SIGKILL);
                });
            t.setInt("DIANRO", number);
            t.goTo(3);
            t.setString("DIADES", "rewritten");
            if (kill == Kill::AfterTheRewrites)
                ::kill(::getpid(), SIGKILL);
            Table::setIndexUpdateHookForTests([](std::size_t done) {
                if (done == 2)
                    ::kill(::getpid(), SIGKILL);
            });
            t.unlockFile();
            return 0;
        });
        ASSERT_EQ(child.wait(), 128 + SIGKILL);
        other.goTo(2);
        other.setString("DIADES", "other");
        other.close();

        Table t = Table::open(path, diario());
        t.setOrder("DIA3");
        ASSERT_TRUE(t.seek(keyStr(number, 8), SeekRule::Exact));
        EXPECT_EQ(t.recno(), 1u);
        if (kill != Kill::BeforeThirdIndexOfAKeyChange) {
            t.setOrder("DIA2");
            ASSERT_TRUE(t.seek("REWRITTEN"));
            EXPECT_EQ(t.recno(), 3u);
        }
        t.close();
        expectEveryIndexMatchesRebuild(dir.path(), path);
        everyRowFoundByEveryKey(path);
    }
}

TEST_F(TableIndex, RowsAppendedByAnOutsideWriterAreFoundByTheNextSeek) {
    Table t = Table::open(path, diario());
    ASSERT_TRUE(t.seek(SeekKey().date("20240315")));  // warm
    outsideAppend(path, {"20240601", "FA", "0004", 42, "outside"});
    ASSERT_TRUE(t.seek(SeekKey().date("20240601").text("FA", 2).text("0004", 4).number(42, 8)));
    EXPECT_EQ(t.recno(), 8u);
    // And walking to the end finds the next one.
    outsideAppend(path, {"20240602", "FA", "0004", 43, "outside"});
    EXPECT_TRUE(t.next());
    EXPECT_EQ(t.recno(), 9u);
    t.close();
    outsideAppend(path, {"20240603", "FA", "0004", 44, "outside"});
    Table again = Table::open(path, diario());  // on opening
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

TEST_F(TableIndex, ARowChangedBehindTheIndexIsFoundByItsNewKey) {
    Table t = Table::open(path, diario());
    const std::string oldKey =
        SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(123, 8).str();
    const std::string newKey =
        SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(555, 8).str();
    ASSERT_TRUE(t.seek(oldKey, SeekRule::Exact));
    outsideWrite(path, 1, "DIANRO", keyStr(555, 8));
    ASSERT_TRUE(t.seek(newKey, SeekRule::Exact));
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_FALSE(t.seek(oldKey, SeekRule::Exact));

    // An outside change and an outside append together: the changed row is
    // still found by its new key once a seek reaches its old entry.
    t.setOrder(3);
    outsideWrite(path, 2, "DIANRO", keyStr(8, 8));
    outsideAppend(path, {"20240601", "FA", "0004", 42, "outside"});
    t.seek(keyStr(7, 8), SeekRule::Exact);  // reaches record 2's old entry
    EXPECT_EQ(t.recno(), 6u);
    ASSERT_TRUE(t.seek(keyStr(8, 8), SeekRule::Exact));
    EXPECT_EQ(t.recno(), 2u);
    // The append made the other indexes take the table as only grown; DIA1
    // learns of the change when a walk reaches the row.
    t.setOrder(1);
    EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{7, 3, 4, 6, 2, 1, 5, 8}));
    t.close();
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

TEST_F(TableIndex, MissingDamagedOrForeignIndexFilesAreRebuilt) {
    const auto dia1 = dir / "DIA1.kix";
    struct Damage {
        const char* what;
        void (*apply)(const std::filesystem::path&);
    } damages[] = {
        {"missing", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
        {"truncated",
         [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 5000); }},
        {"garbage page",
         [](const std::filesystem::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096 + 100);
             f.write("garbage garbage", 15);
         }},
        {"empty", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 0); }},
        {"an older format",
         [](const std::filesystem::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(8);
             f.write("\x03\0\0\0", 4);
         }},
        {"another key",
         [](const std::filesystem::path& p) {
             std::filesystem::copy_file(p.parent_path() / "DIA3.kix", p,
                                        std::filesystem::copy_options::overwrite_existing);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        d.apply(dia1);
        Notices notices;
        Table t = Table::open(path, diario());
        EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{7, 3, 4, 2, 6, 1, 5}));
        t.close();
        // Said once, naming the table and the index; a missing file is only built.
        const bool missing = std::string(d.what) == "missing";
        ASSERT_EQ(notices.got.size(), missing ? 0u : 1u);
        if (!missing) {
            EXPECT_EQ(notices.got[0].code, ErrorCode::IndexDamaged);
            EXPECT_EQ(notices.got[0].table, "DIARIO.DBF");
            EXPECT_NE(notices.got[0].message.find("DIA1.kix"), std::string::npos)
                << notices.got[0].message;
        }
        expectEveryIndexMatchesRebuild(dir.path(), path);
    }
    // Damaged while a handle has it open: the next seek rebuilds and goes on,
    // and damage found again in the same opening is not said again.
    Notices notices;
    Table t = Table::open(path, diario());
    std::filesystem::resize_file(dia1, 100);
    ASSERT_TRUE(t.seek(SeekKey().date("20240314")));
    EXPECT_EQ(t.recno(), 3u);
    std::filesystem::resize_file(dia1, 100);
    ASSERT_TRUE(t.seek(SeekKey().date("20240314")));
    EXPECT_EQ(notices.got.size(), 1u);
}

// Cut to nothing under an open handle (another program, a restore over it):
// the next seek rebuilds it, whether the handle looks at the header through a
// mapping (a local disk) or reads it (a network share).
TEST_F(TableIndex, AnIndexFileCutToNothingUnderAnOpenHandleIsRebuiltByTheNextSeek) {
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "header mapped" : "header read");
        HeaderViews views(mapped);
        SetUpAgain();
        {
            Notices notices;
            Table t = Table::open(path, diario());
            ASSERT_TRUE(t.seek(SeekKey().date("20240314")));
            std::filesystem::resize_file(dir / "DIA1.kix", 0);
            ASSERT_TRUE(t.seek(SeekKey().date("20240314")));
            EXPECT_EQ(t.recno(), 3u);
            EXPECT_EQ(notices.got.size(), 1u);
        }
        expectEveryIndexMatchesRebuild(dir.path(), path);
    }
}

TEST_F(TableIndex, ListedNamesThatAreNotIndexNamesAreRefusedSaidAndNeverUsedAsFiles) {
    const std::filesystem::path outside = dir.path().parent_path();
    const std::string absolute = (outside / "ESCAPE").string();
    const std::vector<std::string> bad = {"/x/y",   "../x",       "a\\b", std::string("DI\0A9", 5),
                                          absolute, "TOOLONGNAME"};
    {
        std::ofstream list(dir / "DIARIO.kixl", std::ios::binary | std::ios::app);
        for (const std::string& n : bad)
            list << n << "\tUPPER(DIADES)\n";
    }
    for (const char* how : {"with its definition", "without indexes"}) {
        SCOPED_TRACE(how);
        Notices notices;
        Table t =
            std::string(how) == "without indexes" ? Table::open(path) : Table::open(path, diario());
        std::vector<std::string> names;
        for (const IndexDef& d : t.indexes())
            names.push_back(d.name);
        EXPECT_EQ(names, (std::vector<std::string>{"DIA1", "DIA2", "DIA3"}));
        add(t, {"20240901", "FA", "0001", 5, "zeta"});
        t.close();
        if (std::string(how) == "with its definition") {
            ASSERT_EQ(notices.got.size(), 1u);  // one row for the table, naming every name
            EXPECT_EQ(notices.got[0].code, ErrorCode::InvalidArgument);
            EXPECT_EQ(notices.got[0].table, "DIARIO.DBF");
            for (const char* shownName :
                 {"\"/x/y\"", "\"../x\"", "\"a\\b\"", "\"DI\\x00A9\"", "\"TOOLONGNAME\""})
                EXPECT_NE(notices.got[0].message.find(shownName), std::string::npos)
                    << shownName << " in " << notices.got[0].message;
        } else {
            // The list was written again without them: nothing left to say.
            EXPECT_TRUE(notices.got.empty());
        }
    }
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"DIA1.kix", "DIA2.kix", "DIA3.kix", "DIARIO.DBF",
                                               "DIARIO.kixl"}));
    EXPECT_FALSE(std::filesystem::exists(outside / "x.kix"));
    EXPECT_FALSE(std::filesystem::exists(outside / "ESCAPE.kix"));
    EXPECT_FALSE(std::filesystem::exists("/x/y.kix"));
    expectEveryIndexMatchesRebuild(dir.path(), path);
    // An owner's definition with a name that is not one is a mistake of ours.
    EXPECT_THROW(Table::open(path, {{"../DIA1", "DIADES"}}), TableError);
}

TEST_F(TableIndex, AWriterKilledInTheMiddleOfAnIndexChangeLeavesARebuild) {
    testing::Child child([&] {
        Table t = Table::open(path, diario());
        IndexFile::setPageWriteHookForTests([](std::uint32_t) { ::kill(::getpid(), SIGKILL); });
        add(t, {"20240701", "FA", "0005", 77, "killed"});
        return 0;
    });
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    Table t = Table::open(path, diario());
    ASSERT_TRUE(t.seek(SeekKey().date("20240701").text("FA", 2).text("0005", 4).number(77, 8)));
    EXPECT_EQ(t.recno(), 8u);
    t.close();
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

// A writer killed after its row and its first two indexes, before the third:
// another handle's write must not make that index look current, so a fresh
// opening repairs it and finds the row by its new key.
TEST_F(TableIndex, AWriterKilledBetweenTwoIndexesLeavesNoIndexClaimingToBeCurrent) {
    struct Case {
        const char* what;
        std::uint32_t recno;  // the row the killed writer changed or appended
    } cases[] = {{"a change of a key", 1}, {"an append", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table other = Table::open(path, diario());  // open before, as a workstation is
        const std::int64_t number = 4242 + c.recno;
        testing::Child child([&] {
            Table t = Table::open(path, diario());
            // DIA3 is the third index of the list and keys the changed number.
            Table::setIndexUpdateHookForTests([](std::size_t done) {
                if (done == 2)
                    ::kill(::getpid(), SIGKILL);
            });
            if (c.recno == 8) {
                add(t, {"20240701", "FA", "0005", number, "killed"});
            } else {
                t.goTo(c.recno);
                t.setInt("DIANRO", number);
            }
            return 0;
        });
        ASSERT_EQ(child.wait(), 128 + SIGKILL);
        other.goTo(2);
        other.setString("DIADES", "other");
        other.close();

        Notices notices;
        Table t = Table::open(path, diario());
        t.setOrder("DIA3");
        ASSERT_TRUE(t.seek(keyStr(number, 8), SeekRule::Exact));
        EXPECT_EQ(t.recno(), c.recno);
        t.close();
        if (c.recno != 8) {  // an append left behind is only caught up
            ASSERT_EQ(notices.got.size(), 1u);
            EXPECT_NE(notices.got[0].message.find("DIA3"), std::string::npos);
        }
        expectEveryIndexMatchesRebuild(dir.path(), path);
    }
}

// An append stopped between its row and its last index entry: another
// workstation that re-keys the new row meanwhile waits for the indexes, so
// the appender's entries never put the old key back over the new one.
TEST_F(TableIndex, ARowReKeyedWhileItsAppendIsUnderWayEndsWithItsNewKey) {
    testing::Signal reached;
    testing::Signal resume;
    Table other = Table::open(path, diario());  // open before: an opening waits for the indexes
    testing::Child child([&] {
        Table t = Table::open(path, diario());
        static testing::Signal* reachedHere = &reached;
        static testing::Signal* resumeHere = &resume;
        Table::setIndexUpdateHookForTests([](std::size_t done) {
            if (done == 1) {
                reachedHere->notify();
                resumeHere->waitFor();
            }
        });
        add(t, {"20240701", "FA", "0005", 77, "appended"});
        return 0;
    });
    ASSERT_TRUE(reached.waitFor());
    ASSERT_EQ(other.recCount(), 8u);  // the count is out, the entries are not
    other.goTo(8);
    testing::Child rekey([&] {
        other.setLockWait(LockWait::untilGranted());
        other.setInt("DIANRO", 88);  // a key of DIA1 and DIA3
        return 0;
    });
    ::usleep(100000);  // the re-keying writer is on its way
    resume.notify();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(rekey.wait(), 0);
    other.close();
    expectEveryIndexMatchesRebuild(dir.path(), path);
    Table t = Table::open(path, diario());
    t.setOrder("DIA3");
    EXPECT_FALSE(t.seek(keyStr(77, 8), SeekRule::Exact));
    ASSERT_TRUE(t.seek(keyStr(88, 8), SeekRule::Exact));
    EXPECT_EQ(t.recno(), 8u);
}

TEST_F(TableIndex, ANumberTooWideForItsKeyIsRefusedBeforeAnythingIsWritten) {
    TableDef def{"NARROW", {{"N", FieldType::Numeric, 10, 0}}, {{"NAR1", "STR(N,4)"}}};
    const auto narrow = dir / "NARROW.DBF";
    Table::create(narrow, def);
    Table t = Table::open(narrow, def);
    Record r = t.blankRecord();
    r.setInt("N", 12345);
    EXPECT_THROW(
        {
            try {
                t.append(r);
            } catch (const TableError& e) {
                EXPECT_EQ(e.code(), ErrorCode::ValueDoesNotFit);
                throw;
            }
        },
        TableError);
    EXPECT_EQ(t.recCount(), 0u);
    r.setInt("N", 9999);
    t.append(r);
    EXPECT_THROW(t.setInt("N", -1000), TableError);
    EXPECT_EQ(t.getDecimal("N").toString(), "9999");
}

TEST_F(TableIndex, ZapPackAndReindexResetTheIndexes) {
    {
        Table t = Table::open(path, diario(), OpenMode::Exclusive);
        t.goTo(3);
        t.deleteRecord();
        t.pack();
        EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{6, 3, 2, 5, 1, 4}));
    }
    expectEveryIndexMatchesRebuild(dir.path(), path);
    {
        Table t = Table::open(path, diario());
        t.reindex();
    }
    expectEveryIndexMatchesRebuild(dir.path(), path);
    {
        Table t = Table::open(path, diario(), OpenMode::Exclusive);
        t.zap();
        EXPECT_FALSE(t.first());
        EXPECT_TRUE(t.eof());
        add(t, {"20240801", "FA", "0001", 1, "after"});
        EXPECT_TRUE(t.seek(SeekKey().date("20240801")));
    }
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

// Another handle's change through the engine is seen by the very next seek,
// from cached pages or not, the header looked at through a mapping or read.
TEST_F(TableIndex, AnotherHandlesChangeIsSeenByTheVeryNextSeek) {
    const std::string newKey =
        SeekKey().date("20240601").text("FA", 2).text("0004", 4).number(42, 8).str();
    struct Case {
        const char* what;
        void (*change)(Table& other, std::uint32_t& expect);
    } cases[] = {
        {"an append",
         [](Table& b, std::uint32_t& expect) {
             expect = add(b, {"20240601", "FA", "0004", 42, "new"});
         }},
        {"a row moved to the key",
         [](Table& b, std::uint32_t& expect) {
             b.goTo(4);
             b.setDate("DIAFEC", "20240601");
             b.setString("DIATIP", "FA");
             b.setString("DIAPTEM", "0004");
             b.setInt("DIANRO", 42);
             expect = 4;
         }},
        {"two rows of the key, the first then deleted",
         [](Table& b, std::uint32_t& expect) {
             add(b, {"20240601", "FA", "0004", 42, "first"});
             const std::uint32_t second = add(b, {"20240601", "FA", "0004", 42, "second"});
             b.goTo(second - 1);
             b.deleteRecord();
             expect = second;
         }},
    };
    for (bool mapped : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mapped ? ", header mapped" : ", header read"));
            HeaderViews views(mapped);
            SetUpAgain();
            Table a = Table::open(path, diario());
            Table b = Table::open(path, diario());
            EXPECT_FALSE(a.seek(newKey, SeekRule::Exact));
            std::uint32_t expect = 0;
            c.change(b, expect);
            ASSERT_TRUE(a.seek(newKey, SeekRule::Exact));
            EXPECT_EQ(a.recno(), expect);
        }
}

TEST_F(TableIndex, AnotherHandlesChangeIsSeenThroughTheCachedPages) {
    Table a = Table::open(path, diario());
    Table b = Table::open(path, diario());
    const std::string key = SeekKey().date("20240314").str();
    ASSERT_TRUE(a.seek(key));
    ASSERT_TRUE(a.seek(key));  // served from a's page cache
    b.goTo(3);
    b.setDate("DIAFEC", "20240313");
    EXPECT_FALSE(a.seek(key));
    ASSERT_TRUE(a.seek(SeekKey().date("20240313")));
    EXPECT_EQ(a.recno(), 3u);
}

TEST(TableIndexSharing, FourProcessesAppendingAndChangingEndWithExactIndexes) {
    testing::TempDir dir;
    const auto path = dir / "DIARIO.DBF";
    Table::create(path, diario());
    std::vector<std::unique_ptr<testing::Child>> children;
    for (int p = 0; p < 4; ++p) {
        children.push_back(std::make_unique<testing::Child>([&, p] {
            Table t = Table::open(path, diario());
            t.setLockWait(LockWait::untilGranted());
            std::mt19937 rng(static_cast<unsigned>(p + 1));
            for (int i = 0; i < 150; ++i) {
                add(t, {"20240901", p % 2 ? "FA" : "NC", "0001", p * 1000 + i,
                        i % 3 ? "same" : "other"});
                const std::uint32_t count = t.recCount();
                t.goTo(1 + rng() % count);
                if (!t.lockRecord())
                    return 1;
                Record r = t.record();
                r.setInt("DIANRO", static_cast<std::int64_t>(rng() % 5000));
                r.setDate("DIAFEC", i % 2 ? "20240902" : "20240901");
                t.write(r);
                t.unlockRecord(t.recno());
                if (i % 10 == 0 && !t.seek(SeekKey().raw("2024")))
                    return 2;
            }
            return 0;
        }));
    }
    for (auto& c : children)
        EXPECT_EQ(c->wait(), 0);
    EXPECT_EQ(Table::open(path).recCount(), 600u);
    expectEveryIndexMatchesRebuild(dir.path(), path);
}

// Every row that is not deleted, sought by its key in every order, is found.
void everyRowFoundByEveryKey(const std::filesystem::path& path) {
    Table t = Table::open(path, diario());
    const std::uint32_t count = t.recCount();
    for (int order = 1; order <= t.orderCount(); ++order) {
        for (std::uint32_t r = 1; r <= count; ++r) {
            t.setOrder(0);
            t.goTo(r);
            if (t.isDeleted())
                continue;
            t.setOrder(order);
            const std::string key = t.currentKey();
            ASSERT_TRUE(t.seek(key, SeekRule::Exact)) << "order " << order << " row " << r;
            bool seen = false;
            for (bool on = true; on && !seen && t.currentKey() == key; on = t.next())
                seen = t.recno() == r;
            ASSERT_TRUE(seen) << "order " << order << " row " << r;
        }
    }
}

// Writers appending and re-keying side by side, one of them killed at a
// random moment in every round: at the end every index equals a rebuild and
// every row is found by every key.
TEST(TableIndexSharing, WritersKilledAtRandomMomentsLeaveNoRowUnfound) {
    testing::TempDir dir;
    const auto path = dir / "DIARIO.DBF";
    Table::create(path, diario());
    std::mt19937 rng(20240901);
    constexpr int kRounds = 30;
    constexpr int kWriters = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<testing::Child>> children;
        for (int p = 0; p < kWriters; ++p) {
            const unsigned seed = rng();
            children.push_back(std::make_unique<testing::Child>([&, seed] {
                try {
                    Table t = Table::open(path, diario());
                    t.setLockWait(LockWait::untilGranted());
                    std::mt19937 r(seed);
                    for (int i = 0; i < 150; ++i) {
                        if (r() % 4 == 0 || t.recCount() == 0) {
                            const std::string text = "d" + std::to_string(r() % 100000);
                            add(t, {i % 2 ? "20240902" : "20240901", "FA", "0001",
                                    static_cast<long>(r() % 100000), text.c_str()});
                            continue;
                        }
                        t.goTo(1 + r() % t.recCount());
                        if (!t.lockRecord())
                            return 1;
                        Record rec = t.record();
                        rec.setInt("DIANRO", static_cast<std::int64_t>(r() % 100000));
                        rec.setString("DIADES", "c" + std::to_string(r() % 100000));
                        t.write(rec);
                        t.unlockRecord(t.recno());
                    }
                } catch (const TableError&) {
                    return 3;
                }
                return 0;
            }));
        }
        // Two of the three are killed, the last goes on writing after them.
        const int spared = static_cast<int>(rng() % kWriters);
        for (int p = 0; p < kWriters; ++p) {
            if (p == spared)
                continue;
            ::usleep(static_cast<useconds_t>(1000 + rng() % 4000));
            children[static_cast<std::size_t>(p)]->kill(SIGKILL);
        }
        for (int p = 0; p < kWriters; ++p) {
            const int code = children[static_cast<std::size_t>(p)]->wait();
            if (p != spared) {
                EXPECT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
            } else {
                EXPECT_EQ(code, 0) << "round " << round;
            }
        }
        // A fresh opening after every round: each round's leftovers are
        // looked for before the next writers' rows could hide them.
        everyRowFoundByEveryKey(path);
        expectEveryIndexMatchesRebuild(dir.path(), path);
        if (HasFailure())
            break;
    }
}

TEST(SeekKeyParts, GiveTheBytesOfTheKeyExpression) {
    std::vector<FieldLayout> fields = {{{"F", FieldType::Numeric, 12, 2}, 1}};
    KeyExpr str8 = KeyExpr::compile("STR(F,8)", fields);
    KeyExpr str10_2 = KeyExpr::compile("STR(F,10,2)", fields);
    struct Case {
        const char* stored;  // as the field holds it
        std::int64_t asInt;
        const char* decimal;
    } cases[] = {{"        0.00", 0, "0"},
                 {"      123.00", 123, "123"},
                 {"       -5.00", -5, "-5"},
                 {"  99999999.00", 99999999, "99999999"},
                 {" 123456789.00", 123456789, "123456789"},
                 {"        2.50", 2, "2.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string rec = " " + std::string(c.stored).substr(std::string(c.stored).size() - 12);
        auto span = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rec.data()),
                                                  rec.size());
        Decimal d = *Decimal::parse(c.decimal);
        EXPECT_EQ(keyStr(d, 10, 2), str10_2.evaluate(span));
        if (std::string(c.decimal).find('.') == std::string::npos) {
            EXPECT_EQ(keyStr(c.asInt, 8), str8.evaluate(span));
        }
        EXPECT_EQ(keyStr(d, 8), str8.evaluate(span));
    }
    EXPECT_EQ(keyText("AB", 4), "AB  ");
    EXPECT_EQ(keyText("ABCDEF", 4), "ABCD");
    EXPECT_EQ(keyDate(""), "        ");
    EXPECT_THROW(keyDate("2024-01-01"), TableError);
    EXPECT_EQ(keyStr(3, 2), " 3");
}

}  // namespace
}  // namespace korvex::table
