// The file layer: what we write, what we read, navigation, deletes, memos,
// maintenance, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

Schema movSchema() {
    // A record takes 1 + 2 + 8 + 10 + 8 + 1 = 30 bytes, and the five fields make a header of 32 +
    // 32 * 5 + 1 = 193. The tests below count byte positions from these widths and this order.
    return {{"movtip", FieldType::Character, 2},
            {"movnro", FieldType::Numeric, 8},
            {"movpun", FieldType::Numeric, 10, 2},
            {"movfec", FieldType::Date, 8},
            {"movok", FieldType::Logical, 1}};
}

// Gives the code of the TableError thrown, or a value-initialised code when the call succeeds.
// Other exceptions pass through to the test.
ErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const TableError& e) {
        return e.code();
    }
    return ErrorCode{};
}

// Takes the bytes from the highest down, so 02 00 00 00 gives 2. The cast keeps bytes from 0x80 up
// from being sign-extended into the result. The string must hold four bytes from `at`.
std::uint32_t le32(const std::string& s, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The numbers restart at 1 on each call, so two calls for one row write the same content twice.
// The date and the logical stay blank, movpun is 1.05, 2.05 and so on, and the handle ends up on
// the last row appended.
void appendRows(Table& t, int n) {
    for (int i = 1; i <= n; ++i) {
        Record r = t.blankRecord();
        r.setString("movtip", "0X");
        r.setInt("movnro", i);
        r.setDecimal("movpun", Decimal(i * 100 + 5, 2));
        t.append(r);
    }
}

TEST(TableFile, WritesTheStandardLayout) {
    TempDir dir;
    Table::create(dir / "MOVIM.DBF", movSchema());
    {
        // The handle lives in its own block so that the table is closed before its bytes are read.
        Table t = Table::open(dir / "MOVIM.DBF");
        appendRows(t, 2);
    }
    const std::string f = readFile(dir / "MOVIM.DBF");
    const size_t headerLength = 32 + 32 * 5 + 1;
    const size_t recordLength = 1 + 2 + 8 + 10 + 8 + 1;
    // 193 + 2 * 30 + 1 = 254 bytes, the last one being the end-of-file mark. ASSERT, because the
    // lines below index into the string.
    ASSERT_EQ(f.size(), headerLength + 2 * recordLength + 1);
    EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x03);
    EXPECT_EQ(le32(f, 4), 2u);
    EXPECT_EQ(static_cast<unsigned char>(f[8]) | (static_cast<unsigned char>(f[9]) << 8),
              headerLength);
    EXPECT_EQ(static_cast<unsigned char>(f[10]) | (static_cast<unsigned char>(f[11]) << 8),
              recordLength);
    EXPECT_EQ(f[29], 0x03);  // Windows ANSI
    // The name is stored in upper case and ended by a NUL; the count of 7 keeps that NUL in the
    // expected string.
    EXPECT_EQ(f.substr(32, 7), std::string("MOVTIP\0", 7));
    // Descriptors are 32 bytes each, after the 32 of the file header. Within one, byte 11 is the
    // type, 16 the width and 17 the decimals, so 32 + 64 + 16 is the width of the third field,
    // movpun.
    EXPECT_EQ(f[32 + 11], 'C');
    EXPECT_EQ(f[32 + 32 + 11], 'N');
    EXPECT_EQ(f[32 + 64 + 16], 10);
    EXPECT_EQ(f[32 + 64 + 17], 2);
    EXPECT_EQ(f[headerLength - 1], 0x0D);
    // The deleted mark, "0X", 1 right-aligned in 8, 1.05 right-aligned in 10, then nine blanks for
    // the empty date and logical.
    EXPECT_EQ(f.substr(headerLength, recordLength), " 0X       1      1.05         ");
    EXPECT_EQ(f.back(), 0x1A);
}

TEST(TableFile, ReadsATableWrittenElsewhere) {
    // A dBase III file as other writers make it: no field offsets in the
    // descriptors, lower-case names, no end-of-file byte, a date from 1999.
    std::string h(32 + 64 + 1, '\0');
    h[0] = 0x03;
    // The year is stored as years since 1900, followed by month and day.
    h[1] = 99;
    h[2] = 12;
    h[3] = 31;
    h[4] = 2;
    // The header is 32 + 2 * 32 + 1 = 97 bytes, which fits the low byte; the high byte at 9 stays
    // zero.
    h[8] = static_cast<char>(h.size());
    h[10] = 1 + 4 + 5;
    std::memcpy(&h[32], "name", 4);
    h[32 + 11] = 'C';
    h[32 + 16] = 4;
    std::memcpy(&h[64], "qty", 3);
    h[64 + 11] = 'N';
    h[64 + 16] = 5;
    h[64 + 17] = 1;
    h[96] = 0x0D;
    TempDir dir;
    // Two rows of ten bytes: the mark, four of name and five of qty. The '*' opens the second row
    // and marks it deleted.
    writeFile(dir / "other.dbf", h + " Ana   1.5*Bob  -2.0");
    Table t = Table::open(dir / "other.dbf");
    EXPECT_EQ(t.lastUpdate(), "19991231");
    EXPECT_EQ(t.recCount(), 2u);
    EXPECT_EQ(t.fields()[1].def.name, "QTY");
    // The descriptor holds zero here, so the offset has to come from the widths: 1 for the deleted
    // mark and 4 for the name.
    EXPECT_EQ(t.fields()[1].offset, 5);
    // Character fields come back with their padding.
    EXPECT_EQ(t.getString("name"), "Ana ");
    EXPECT_EQ(t.getDecimal("qty").toString(), "1.5");
    EXPECT_FALSE(t.next());  // record 2 is deleted
    t.setShowDeleted(true);
    t.goTo(2);
    EXPECT_TRUE(t.isDeleted());
    EXPECT_EQ(t.getDecimal("QTY").toString(), "-2.0");
}

TEST(TableFile, RoundTripsThroughTheFile) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    {
        Table t = Table::open(dir / "t.dbf");
        t.append();
        // Bytes above 0x7F have to come back exactly as they went in.
        t.setString("movtip", "\xD1\xE9");
        // Seven digits and the sign fill the width of 8 completely.
        t.setInt("movnro", -9999999);
        t.setDecimal("movpun", *Decimal::parse("-9999.99"));
        t.setDate("movfec", "19000101");
        t.setBool("movok", true);
        t.append();  // a blank record: empty date, zero, false
    }
    // A fresh handle, so what is checked comes from the file and not from the copy the writer had.
    // It opens on the first record.
    Table t = Table::open(dir / "t.dbf");
    ASSERT_EQ(t.recno(), 1u);
    EXPECT_EQ(t.getString("movtip"), "\xD1\xE9");
    EXPECT_EQ(t.getDecimal("movnro").toString(), "-9999999");
    EXPECT_EQ(t.getDecimal("movpun").toString(), "-9999.99");
    EXPECT_EQ(t.getDate("movfec"), "19000101");
    EXPECT_TRUE(t.getBool("movok"));
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.getDate("movfec"), "");
    EXPECT_EQ(t.getDecimal("movpun").toString(), "0.00");
    // A blank number reads as zero, so isBlank is what tells an empty field from a stored 0.
    EXPECT_TRUE(t.isBlank("movnro"));
    EXPECT_FALSE(t.getBool("movok"));
    // A refused value leaves the file as it was.
    EXPECT_EQ(codeOf([&] { t.setInt("movnro", 123456789); }), ErrorCode::ValueDoesNotFit);
    // Reads the record again from the file; without this the check would see just the handle's own
    // copy. The refused value has nine digits for a width of 8.
    t.refresh();
    EXPECT_TRUE(t.isBlank("movnro"));
}

TEST(TableFile, NavigatesInPhysicalOrderHidingDeletedRecordsPerHandle) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    Table a = Table::open(dir / "t.dbf");
    // Rows 1, 3 and 5 are then deleted, so that first(), next(), prev() and last() each have a
    // hidden row to step over.
    appendRows(a, 5);
    a.goTo(1);
    a.deleteRecord();
    a.goTo(3);
    a.deleteRecord();
    a.goTo(5);
    a.deleteRecord();

    // Walks from the first shown record until next() fails, which leaves the handle at the end.
    // The checks of eof() and recno() below rely on that.
    auto visible = [](Table& t) {
        std::vector<std::uint32_t> seen;
        for (bool ok = t.first(); ok; ok = t.next())
            seen.push_back(t.recno());
        return seen;
    };
    Table b = Table::open(dir / "t.dbf");
    b.setShowDeleted(true);
    EXPECT_EQ(visible(a), (std::vector<std::uint32_t>{2, 4}));
    EXPECT_EQ(visible(b), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(a.eof());
    // At the end the record number is one past the count, 5 + 1, and the count includes the
    // deleted rows.
    EXPECT_EQ(a.recno(), 6u);
    EXPECT_TRUE(a.last());
    EXPECT_EQ(a.recno(), 4u);
    EXPECT_TRUE(a.prev());
    EXPECT_EQ(a.recno(), 2u);
    // Row 1 is deleted, so there is nothing to show before row 2 and the handle goes to the
    // beginning.
    EXPECT_FALSE(a.prev());
    EXPECT_TRUE(a.bof());
    EXPECT_EQ(a.getString("movtip"), "  ");  // no current record: blank
    // Reading with no current record gives blanks, but writing is refused, as there is no row for
    // the value to go to.
    EXPECT_EQ(codeOf([&] { a.setString("movtip", "04"); }), ErrorCode::NotFound);
    EXPECT_EQ(codeOf([&] { a.goTo(6); }), ErrorCode::NotFound);

    // Recall through the hiding handle's neighbour; the hiding one sees it next time.
    b.goTo(3);
    b.recall();
    // The deleted mark is in the file while the hiding belongs to the handle, so a recall made
    // through b changes what a shows.
    EXPECT_EQ(visible(a), (std::vector<std::uint32_t>{2, 3, 4}));
}

TEST(TableFile, EmptyTableIsAtBothEnds) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    Table t = Table::open(dir / "t.dbf");
    // With no records a handle is at the end and at the beginning at once, and every move reports
    // false.
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.first());
    EXPECT_FALSE(t.next());
    EXPECT_FALSE(t.last());
    EXPECT_EQ(t.recCount(), 0u);
}

TEST(TableFile, AReaderSeesAppendsOfAnotherHandle) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    Table reader = Table::open(dir / "t.dbf");
    Table writer = Table::open(dir / "t.dbf");
    appendRows(writer, 1);
    EXPECT_EQ(reader.recCount(), 1u);
    ASSERT_TRUE(reader.first());
    // This failed step puts the reader at the end, the position from which the later next() has to
    // pick up the new row.
    EXPECT_FALSE(reader.next());
    appendRows(writer, 1);
    // Standing at the end, a next() finds what was appended since.
    EXPECT_TRUE(reader.next());
    EXPECT_EQ(reader.recno(), 2u);
    // And appends of the reader go after those of the writer.
    appendRows(reader, 1);
    // Appending makes the new record the current one: 3, after the two rows of the writer, so the
    // place was taken from the file and not from an older count.
    EXPECT_EQ(reader.recno(), 3u);
    EXPECT_EQ(writer.recCount(), 3u);
}

TEST(TableFile, WritesAreSeenByAnotherHandleAtOnce) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    Table a = Table::open(dir / "t.dbf");
    Table b = Table::open(dir / "t.dbf");
    appendRows(a, 1);
    b.goTo(1);
    a.setDecimal("movpun", *Decimal::parse("12.34"));
    // The value is still that of appendRows, 1 * 100 + 5 units, because b read the row before a
    // changed it.
    EXPECT_EQ(b.getDecimal("movpun").toString(), "1.05");  // b's copy until read again
    b.refresh();
    EXPECT_EQ(b.getDecimal("movpun").toString(), "12.34");
    ASSERT_TRUE(b.lockRecord());  // taking the lock reads again, too
    // Moving to a row that another handle has locked is allowed; it is the write that gives
    // Locked.
    a.goTo(1);
    EXPECT_EQ(codeOf([&] { a.setDecimal("movpun", Decimal(1, 0)); }), ErrorCode::Locked);
    // The lock is released so that a can write, and then taken again so that the second
    // lockRecord() is what brings the new value into b.
    b.unlockRecord(1);
    a.setDecimal("movpun", Decimal(1, 0));
    ASSERT_TRUE(b.lockRecord());
    EXPECT_EQ(b.getDecimal("movpun").toString(), "1.00");
}

TEST(TableFile, MemoFieldsLiveInTheFptFile) {
    TempDir dir;
    Table::create(dir / "NOTAS.DBF",
                  {{"id", FieldType::Numeric, 4}, {"texto", FieldType::Memo, 10}});
    ASSERT_TRUE(std::filesystem::exists(dir / "NOTAS.FPT"));
    // Far longer than one 64-byte block, so that doubling it later cannot fit in the blocks it
    // already has.
    const std::string longText(1000, 'x');
    {
        Table t = Table::open(dir / "NOTAS.DBF");
        // The version byte tells a table with a memo file, 0xF5, from one without, 0x03.
        EXPECT_EQ(t.version(), 0xF5);
        t.append();
        t.setMemo("texto", "primera \xE9");
        t.append();
        t.setMemo("texto", longText);
        t.append();  // no memo
        // Going back to rows 1 and 2 tests both ways of rewriting a memo: in place when the text
        // is shorter, and in new blocks when it has grown.
        t.goTo(1);
        t.setMemo("texto", "otra");  // fits where it was
        t.goTo(2);
        t.setMemo("texto", longText + longText);  // needs new blocks
    }
    Table t = Table::open(dir / "NOTAS.DBF");
    EXPECT_EQ(t.getMemo("texto"), "otra");
    t.next();
    EXPECT_EQ(t.getMemo("texto"), longText + longText);
    t.next();
    EXPECT_EQ(t.getMemo("texto"), "");
    // Through the general get() a missing memo is an empty text value.
    EXPECT_EQ(t.get("texto"), Value::text(""));
    const std::string fpt = readFile(dir / "NOTAS.FPT");
    // Memos take up whole blocks, so the file is a multiple of the block size even after the
    // rewrites.
    EXPECT_EQ(fpt.size() % 64, 0u);
    EXPECT_EQ(static_cast<unsigned char>(fpt[7]), 64);  // block size, big-endian
}

TEST(TableFile, ZapAndPackNeedExclusiveUse) {
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    {
        Table t = Table::open(dir / "t.dbf");
        appendRows(t, 6);
        // The first, one in the middle and the last are deleted, so pack has gaps to close at both
        // ends and inside.
        for (std::uint32_t r : {1u, 4u, 6u}) {
            t.goTo(r);
            t.deleteRecord();
        }
        // The handle was opened in the default mode, and both calls are refused there before the
        // exclusive one below tries them.
        EXPECT_EQ(codeOf([&] { t.pack(); }), ErrorCode::InvalidArgument);
        EXPECT_EQ(codeOf([&] { t.zap(); }), ErrorCode::InvalidArgument);
    }
    {
        Table t = Table::open(dir / "t.dbf", OpenMode::Exclusive);
        t.pack();
        EXPECT_EQ(t.recCount(), 3u);
        std::vector<std::string> nros;
        // Deleted rows are shown so that one left behind by pack would appear in the list. The
        // survivors keep their order.
        t.setShowDeleted(true);
        for (bool ok = t.first(); ok; ok = t.next())
            nros.push_back(t.getString("movnro"));
        EXPECT_EQ(nros, (std::vector<std::string>{"2", "3", "5"}));
    }
    // 193 + 3 * 30 + 1 = 284 bytes: the file has to shrink, not just its count.
    EXPECT_EQ(readFile(dir / "t.dbf").size(), 32 + 32 * 5 + 1 + 3 * 30 + 1u);
    {
        Table t = Table::open(dir / "t.dbf", OpenMode::Exclusive);
        t.zap();
        EXPECT_EQ(t.recCount(), 0u);
        EXPECT_TRUE(t.eof());
        // Appending after zap shows that the emptied table can be used again; the row must come
        // first, as the reopened table confirms.
        appendRows(t, 1);
    }
    Table t = Table::open(dir / "t.dbf");
    EXPECT_EQ(t.recCount(), 1u);
    EXPECT_EQ(t.getString("movnro"), "1");
}

TEST(TableFile, CopyTakesTheMemoFileAlong) {
    TempDir dir;
    Table::create(dir / "stock.dbf",
                  {{"id", FieldType::Numeric, 4}, {"texto", FieldType::Memo, 10}});
    {
        Table t = Table::open(dir / "stock.dbf");
        t.append();
        t.setMemo("texto", "respaldo");
    }
    copyTable(dir / "stock.dbf", dir / "backup.dbf");
    Table t = Table::open(dir / "backup.dbf");
    // The memo file takes the name of the copy and not of the source, so the two tables do not
    // share one.
    EXPECT_EQ(t.memoPath(), dir / "backup.fpt");
    EXPECT_EQ(t.getMemo("texto"), "respaldo");
    // Refused while another handle holds a record lock: no half copy.
    Table holder = Table::open(dir / "stock.dbf");
    // Record 1 is locked by this handle, so copyTable, which is given paths, meets a lock that is
    // not its own.
    ASSERT_TRUE(holder.lockRecord(1));
    EXPECT_EQ(codeOf([&] { copyTable(dir / "stock.dbf", dir / "b2.dbf"); }), ErrorCode::Locked);
    EXPECT_FALSE(std::filesystem::exists(dir / "b2.dbf"));
}

TEST(TableFile, CopyFromALockedHandleNeverReplacesAFileThere) {
    TempDir dir;
    Table::create(dir / "stock.dbf", {{"id", FieldType::Numeric, 4}});
    Table t = Table::open(dir / "stock.dbf");
    t.append();
    // Without the lock there is no consistent state to copy.
    EXPECT_EQ(codeOf([&] { copyTable(t, dir / "a.dbf", CopyTarget::MustNotExist); }),
              ErrorCode::InvalidArgument);
    ASSERT_TRUE(t.lockFile());
    // The overload that takes a handle copies under the lock of the caller and does not take one
    // itself.
    copyTable(t, dir / "a.dbf", CopyTarget::MustNotExist);
    EXPECT_EQ(readFile(dir / "a.dbf"), readFile(dir / "stock.dbf"));
    // The content is no table, so the check after the refused copy shows that not a byte of it was
    // touched.
    writeFile(dir / "b.dbf", "earlier");
    EXPECT_EQ(codeOf([&] { copyTable(t, dir / "b.dbf", CopyTarget::MustNotExist); }),
              ErrorCode::IoError);
    EXPECT_EQ(readFile(dir / "b.dbf"), "earlier");
    // Replace is the mode that may overwrite, and the result must equal the source byte for byte.
    copyTable(t, dir / "b.dbf", CopyTarget::Replace);
    EXPECT_EQ(readFile(dir / "b.dbf"), readFile(dir / "stock.dbf"));
    // The handle still holds its lock: the caller goes on under it.
    EXPECT_TRUE(t.isFileLocked());
}

TEST(TableFile, CreateReplacesOnlyWhatNobodyHasOpen) {
    TempDir dir;
    Table::create(dir / "w.dbf", movSchema());
    // Without CreateMode::Replace an existing file is refused even when nobody has it open.
    EXPECT_EQ(codeOf([&] { Table::create(dir / "w.dbf", movSchema()); }),
              ErrorCode::InvalidArgument);
    {
        Table t = Table::open(dir / "w.dbf");
        // Replace is refused too while a handle is open, even a shared one. The appends that
        // follow show that this handle still works after the refusal.
        EXPECT_EQ(codeOf([&] { Table::create(dir / "w.dbf", movSchema(), CreateMode::Replace); }),
                  ErrorCode::HeldExclusively);
        appendRows(t, 2);
    }
    // The handle above is closed by now, so the replacement goes through; the new schema must
    // leave neither the old fields nor the old rows.
    Table::create(dir / "w.dbf", {{"x", FieldType::Logical, 1}}, CreateMode::Replace);
    Table t = Table::open(dir / "w.dbf");
    EXPECT_EQ(t.recCount(), 0u);
    EXPECT_EQ(t.fields().size(), 1u);
    EXPECT_EQ(codeOf([&] { Table::open(dir / "none.dbf"); }), ErrorCode::NotFound);
}

TEST(TableFile, ObserversSeeEveryRecordWrite) {
    // Keeps the first three bytes of each record, the deleted mark and movtip, which is enough to
    // tell the events apart. A blank after the number in an expected string is followed by the
    // mark, itself a blank in a live record.
    struct Log : RecordObserver {
        std::vector<std::string> events;
        void onAppend(std::uint32_t recno, std::string_view rec) override {
            events.push_back("append " + std::to_string(recno) + " " +
                             std::string(rec.substr(0, 3)));
        }
        void onChange(std::uint32_t recno, std::string_view o, std::string_view n) override {
            events.push_back("change " + std::to_string(recno) + " " + std::string(o.substr(0, 3)) +
                             ">" + std::string(n.substr(0, 3)));
        }
        void onReset() override { events.push_back("reset"); }
    } log;
    TempDir dir;
    Table::create(dir / "t.dbf", movSchema());
    // Exclusive because the test calls pack, which a shared handle is refused.
    Table t = Table::open(dir / "t.dbf", OpenMode::Exclusive);
    // The table is given the address of the log, which is declared before the table and so
    // outlives it.
    t.addObserver(&log);
    appendRows(t, 1);
    t.setString("movtip", "04");
    t.setString("movtip", "04");  // no change, nothing to tell
    t.deleteRecord();
    t.recall();
    // Edits a copy and writes the whole record back, which must give one change event just as a
    // single setter does.
    Record edit = t.record();
    edit.setString("movtip", "11");
    t.write(edit);
    // Pack moves records to new numbers, so observers get one reset instead of an event for each
    // record.
    t.pack();
    t.removeObserver(&log);
    // Appended after the observer was removed, so no event for it may appear in the list.
    t.append();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"append 1  0X", "change 1  0X> 04", "change 1  04>*04",
                                        "change 1 *04> 04", "change 1  04> 11", "reset"}));
}

// ---- damaged files

std::string validTable(TempDir& dir) {
    // Three rows of 30 bytes give a sound file of 193 + 90 + 1 = 284 bytes. The inner block closes
    // the table before it is read.
    Table::create(dir / "ok.dbf", movSchema());
    {
        Table t = Table::open(dir / "ok.dbf");
        appendRows(t, 3);
    }
    return readFile(dir / "ok.dbf");
}

TEST(TableFile, DamagedFilesAreRefusedWithTheirCode) {
    TempDir dir;
    const std::string good = validTable(dir);
    const size_t headerLength = 32 + 32 * 5 + 1;
    // Each damage is a cut or bytes written over the sound file: data rather
    // than lambdas over a copied string, which GCC 12 misreads as writes past
    // a short string's inline buffer.
    constexpr size_t kWhole = std::string::npos;
    struct Damage {
        // The default is npos, with which substr keeps the whole file; the same value in `at`
        // means that nothing is written over it.
        size_t keep = kWhole;  // bytes of the sound file kept
        size_t at = kWhole;    // where `bytes` are written over it
        std::string bytes;
    };
    auto cut = [](size_t keep) { return Damage{keep, kWhole, {}}; };
    auto put = [](size_t at, std::string bytes) { return Damage{kWhole, at, std::move(bytes)}; };
    auto putByte = [&](size_t at, char byte) { return put(at, std::string(1, byte)); };
    // Each case breaks one rule of the sound file. A count of 9 would need 193 + 9 * 30 bytes, a
    // record length of 31 is one more than the fields add up to, and the cut at 193 + 45 falls in
    // the middle of the second row.
    const struct Case {
        const char* what;
        Damage damage;
        ErrorCode code;
    } cases[] = {
        {"empty file", cut(0), ErrorCode::NotATable},
        {"cut in the header", cut(40), ErrorCode::NotATable},
        {"cut in the records", cut(headerLength + 45), ErrorCode::NotATable},
        {"count beyond the file", putByte(4, 9), ErrorCode::NotATable},
        {"huge count", putByte(7, '\x7f'), ErrorCode::NotATable},
        {"record length off", putByte(10, 31), ErrorCode::NotATable},
        {"header length past the file", putByte(9, '\x7f'), ErrorCode::NotATable},
        {"no terminator", putByte(headerLength - 1, 'X'), ErrorCode::NotATable},
        {"width of a date", putByte(32 + 96 + 16, 9), ErrorCode::NotATable},
        {"width zero", putByte(32 + 16, 0), ErrorCode::NotATable},
        {"numeric too wide", putByte(32 + 32 + 16, 99), ErrorCode::NotATable},
        {"unknown type", putByte(32 + 11, 'Q'), ErrorCode::NotATable},
        {"not a table", putByte(0, 'P'), ErrorCode::NotATable},
        {"duplicate names", put(64, "MOVTIP"), ErrorCode::NotATable},
    };
    for (const Case& c : cases) {
        std::string bad = good.substr(0, c.damage.keep);
        if (c.damage.at != kWhole) {
            // Damage has to stay inside the file: a longer write would make it grow and test
            // something other than the case says.
            ASSERT_LE(c.damage.at + c.damage.bytes.size(), bad.size()) << c.what;
            bad.replace(c.damage.at, c.damage.bytes.size(), c.damage.bytes);
        }
        writeFile(dir / "bad.dbf", bad);
        EXPECT_EQ(codeOf([&] { Table::open(dir / "bad.dbf"); }), c.code) << c.what;
    }
}

TEST(TableFile, ADamagedNextFreePointerNeitherOverwritesNorBloatsTheMemoFile) {
    TempDir dir;
    Table::create(dir / "m.dbf", {{"texto", FieldType::Memo, 10}});
    Table t = Table::open(dir / "m.dbf");
    t.append();
    t.setMemo("texto", "first");
    // The first four bytes of the memo file hold the next free block, high byte first. One value
    // points far beyond the end and the other is block 1, at byte 64.
    for (const char* pointer :
         {"\x7f\xff\xff\x00", "\x00\x00\x00\x01"}) {  // far past, into the header
        std::string fpt = readFile(dir / "m.fpt");
        // The count of 4 is needed because both pointers contain NUL bytes.
        fpt.replace(0, 4, pointer, 4);
        writeFile(dir / "m.fpt", fpt);
        t.append();
        t.setMemo("texto", std::string(100, 'z'));
        // Following the large pointer would write gigabytes away from the start, so a small size
        // shows that it was not used.
        EXPECT_LT(std::filesystem::file_size(dir / "m.fpt"), 4096u);
    }
    // The memo written before the damage must survive both passes. Row 3 is the one appended in
    // the second pass, with the pointer into the header.
    t.goTo(1);
    EXPECT_EQ(t.getMemo("texto"), "first");
    t.goTo(3);
    EXPECT_EQ(t.getMemo("texto"), std::string(100, 'z'));
}

TEST(TableFile, DamagedMemosAreRefusedWithTheirCode) {
    TempDir dir;
    Table::create(dir / "m.dbf", {{"texto", FieldType::Memo, 10}});
    {
        Table t = Table::open(dir / "m.dbf");
        t.append();
        t.setMemo("texto", "hola");
        t.append();
        t.setMemo("texto", std::string(300, 'y'));
    }
    // Taken while the memo file is sound, to be written back in part further down.
    const std::string fpt = readFile(dir / "m.fpt");
    // A pointer past the memo file, and a length that runs past its end.
    Table t = Table::open(dir / "m.dbf", OpenMode::Exclusive);
    t.goTo(1);
    Record r = t.record();
    // Sets the block number of field 0 directly, without writing a memo. Block 999 would start at
    // byte 63936, well past this small file.
    r.setMemoBlock(0, 999);
    t.write(r);
    EXPECT_EQ(codeOf([&] { t.getMemo("texto"); }), ErrorCode::MemoDamaged);
    // Block 2 starts at byte 128, so a check against the end of the file alone would accept it.
    r.setMemoBlock(0, 2);  // inside the header
    t.write(r);
    EXPECT_EQ(codeOf([&] { t.getMemo("texto"); }), ErrorCode::MemoDamaged);
    t.close();
    // The memo of 300 characters was written last. Its padding is less than one block, so losing
    // 200 bytes cuts into its text while the length stored before it stays the same.
    writeFile(dir / "m.fpt", fpt.substr(0, fpt.size() - 200));
    t = Table::open(dir / "m.dbf");
    t.goTo(2);
    // The table itself opens; the torn memo is reported when it is read.
    EXPECT_EQ(codeOf([&] { t.getMemo("texto"); }), ErrorCode::MemoDamaged);
    t.close();
    std::filesystem::remove(dir / "m.fpt");
    // With the memo file gone altogether the table is refused on opening, and the code is
    // MemoDamaged, not the NotFound given for a missing table.
    EXPECT_EQ(codeOf([&] { Table::open(dir / "m.dbf"); }), ErrorCode::MemoDamaged);
}

}  // namespace
}  // namespace korvex::table
