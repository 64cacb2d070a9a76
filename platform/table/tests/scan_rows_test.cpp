// Reading rows through field readers made once (RawField, NumberField) and
// Table::scanRows, against what Record and Table::scan give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::TempDir;

// What reading a number gave: its text and decimals, or the error.
struct Reading {
    // The text and scale come from a successful read, the error and message from a failed one; the
    // defaulted comparison covers all four, so two readers match only if they also fail with the
    // same code and the same words.
    std::string text;
    // Stays -1 when the read throws, so a negative scale marks a failure in the comparisons and in
    // the printing below.
    int scale = -1;
    ErrorCode error{};
    std::string message;
    bool operator==(const Reading&) const = default;
};

// Runs the callable and turns a TableError into data, so a reader that throws can be compared with
// one that returns. Any other exception type passes through and fails the test.
template <class Read>
Reading readingOf(Read read) {
    Reading out;
    try {
        Decimal d = read();
        out.text = d.toString();
        out.scale = d.scale();
    } catch (const TableError& e) {
        out.error = e.code();
        out.message = e.what();
    }
    return out;
}

// GoogleTest prints a Reading with this when an EXPECT_EQ fails. The sign of the scale picks the
// form: a number shows its text and decimals, a failure its message.
std::ostream& operator<<(std::ostream& os, const Reading& r) {
    return os << (r.scale >= 0 ? r.text + " (" + std::to_string(r.scale) + " decimals)"
                               : r.message);
}

// One record holding `stored` in a numeric field placed first (after the
// deleted mark) or last, so that the reader is tried at both ends of a row.
struct OneNumber {
    std::shared_ptr<const Layout> layout;
    Record record;
    int field;
};

// Builds a two-field row with the bytes put in raw, so damaged text gets in without passing a
// setter. `stored` must be exactly `width` bytes or the row changes length. With width 10 the row
// has 1 + 10 + 5 = 16 bytes, and the number starts at offset 1 when first or at 6 when last.
OneNumber oneNumber(int width, int decimals, std::string_view stored, bool last) {
    std::vector<FieldLayout> fields;
    if (last)
        fields.push_back({{"ANTES", FieldType::Character, 5, 0}, 0});
    fields.push_back({{"CIFRA", FieldType::Numeric, width, decimals}, 0});
    if (!last)
        fields.push_back({{"DESPUES", FieldType::Character, 5, 0}, 0});
    auto layout = Layout::fromFields(fields);
    // The filler is a letter, so a reader that strays past the edge of its field meets a byte that
    // no number contains, not a harmless blank or digit.
    std::string bytes(static_cast<std::size_t>(layout->recordLength()), 'Z');
    bytes[0] = ' ';
    const int field = last ? 1 : 0;
    // The offset is taken from the finished layout; the zeros given in the field list above are
    // not the places used.
    bytes.replace(
        static_cast<std::size_t>(layout->fields()[static_cast<std::size_t>(field)].offset),
        static_cast<std::size_t>(width), stored);
    Record record(layout);
    record.assign(bytes);
    return {layout, record, field};
}

// Record::getDecimal is the yardstick: for each stored form value() must give the same number or
// the same error, and units() must agree with it once brought to the decimals of the field.
TEST(NumberField, ReadsEveryStoredFormAsRecordGetDecimal) {
    struct Case {
        int width, decimals;
        const char* stored;  // exactly `width` bytes
    };
    const Case cases[] = {
        {10, 2, "          "},            // blank: zero with the field's decimals
        {10, 2, "    -12.50"},            //
        {10, 2, "     12.5 "},            // fewer decimals, trailing blank
        {10, 2, "12.50     "},            // left-aligned by another writer
        {10, 2, "        12"},            // no point
        {10, 2, "       12."},            //
        {10, 2, "       .50"},            //
        {10, 2, "      -.05"},            //
        {10, 2, "     1.235"},            // more decimals than the field
        {10, 2, "    -1.235"},            //
        {10, 2, "     +3.00"},            // a plus sign: the full parser's form
        {10, 2, "0000012.50"},            // leading zeros
        {5, 0, "    7"},                  //
        {5, 0, "-9999"},                  //
        {1, 0, "7"},                      //
        {1, 0, " "},                      //
        {3, 2, ".50"},                    // the narrow form other writers use
        {20, 0, "99999999999999999999"},  // past 18 digits: the wide path
        {20, 0, "-1234567890123456789"},  //
        {20, 4, " 1234567890123456.78"},  //
        {20, 2, "  123456789012345678"},  // 18 digits exactly
        {10, 2, "    12a.00"},            // damaged from here on
        {10, 2, "**********"},            // the overflow marks of other writers
        {10, 2, "    1.2.30"},            //
        {10, 2, "     -  12"},            //
        {10, 2, "     --12."},            //
        {10, 2, "     12 34"},            //
        {10, 2, "         -"},            //
        {10, 2, "         ."},            //
        {10, 2,
         "    12\0"
         "34"},  // a NUL inside
    };
    for (const Case& c : cases) {
        for (bool last : {false, true}) {
            // The length is passed because one case has a NUL inside, where a view made from the
            // pointer alone would end after six bytes. That literal is split so that \0 and 34 are
            // not read as one octal escape; its tenth byte is the terminating NUL of the literal.
            const std::string_view stored(c.stored, static_cast<std::size_t>(c.width));
            OneNumber one = oneNumber(c.width, c.decimals, stored, last);
            SCOPED_TRACE("\"" + std::string(stored) + "\" N " + std::to_string(c.width) + "," +
                         std::to_string(c.decimals) + (last ? " last" : " first"));
            // The field is named CIFRA in the layout, so this also relies on the lookup ignoring
            // case.
            const NumberField reader(*one.layout, "cifra");
            const std::string_view row = one.record.bytes();
            const Reading want = readingOf([&] { return one.record.getDecimal(one.field); });
            EXPECT_EQ(readingOf([&] { return reader.value(row); }), want);
            // For damaged bytes units() must throw the same error as value(). Decimal::fromUnits
            // is there to give the lambda a Decimal to return; it is not reached when units()
            // throws.
            if (want.scale < 0) {
                EXPECT_EQ(want.error, ErrorCode::NotATable);
                EXPECT_EQ(
                    readingOf([&] { return Decimal::fromUnits(reader.units(row), c.decimals); }),
                    want);
            } else {
                // Units are counted at the decimals of the field, whatever the stored text shows:
                // "12.5" in an N 10,2 field is 1250 units, compared as "12.50". Hence the record's
                // value is rescaled before comparing.
                const Decimal::Units units = reader.units(row);
                EXPECT_EQ(Decimal::fromUnits(units, c.decimals).toString(),
                          one.record.getDecimal(one.field).rescaled(c.decimals).toString());
            }
        }
    }
}

TEST(FieldReaders, ReadWhatTheRecordHolds) {
    auto layout = Layout::fromSchema({{"codigo", FieldType::Character, 7},
                                      {"precio", FieldType::Numeric, 9, 2},
                                      {"factor", FieldType::Float, 6, 3},
                                      {"fecha", FieldType::Date, 8},
                                      {"activo", FieldType::Logical, 1}});
    Record r(layout);
    r.setString("codigo", "ABC");
    // Units and scale: -123450 with 2 decimals is -1234.50, and units() has to give back the same
    // -123450.
    r.setDecimal("precio", Decimal(-123450, 2));
    r.setDouble("factor", 1.5);
    r.setDate("fecha", "20260105");
    r.setBool("activo", true);
    // One field of each type in the schema goes through the index form, which must number fields
    // as Record::raw does.
    for (int i = 0; i < static_cast<int>(layout->fields().size()); ++i)
        EXPECT_EQ(RawField(*layout, i).of(r.bytes()), r.raw(i));
    // The raw bytes keep their padding: three letters and four blanks fill the width of 7.
    EXPECT_EQ(RawField(*layout, "Codigo").of(r.bytes()), "ABC    ");
    EXPECT_EQ(NumberField(*layout, "precio").units(r.bytes()), -123450);
    // The value 1.5 is stored with the three decimals of the field, and the reader keeps them
    // instead of trimming the zeros.
    EXPECT_EQ(NumberField(*layout, "factor").value(r.bytes()).toString(), "1.500");
    EXPECT_EQ(NumberField(*layout, "factor").decimals(), 3);

    // Each entry makes a reader just to see its constructor refuse, so a wrong name or type shows
    // up before any row is read. A field of the wrong type gives InvalidArgument and a missing one
    // NotFound; index 5 is one past the last of the five fields.
    struct Bad {
        std::function<void()> make;
        ErrorCode code;
    };
    const Bad bad[] = {
        {[&] { NumberField(*layout, "codigo"); }, ErrorCode::InvalidArgument},
        {[&] { NumberField(*layout, "fecha"); }, ErrorCode::InvalidArgument},
        {[&] { NumberField(*layout, "nada"); }, ErrorCode::NotFound},
        {[&] { NumberField(*layout, 5); }, ErrorCode::NotFound},
        {[&] { NumberField(*layout, -1); }, ErrorCode::NotFound},
        {[&] { RawField(*layout, "nada"); }, ErrorCode::NotFound},
        {[&] { RawField(*layout, 5); }, ErrorCode::NotFound},
        {[&] { RawField(*layout, -1); }, ErrorCode::NotFound},
    };
    for (const Bad& b : bad) {
        ErrorCode got{};
        try {
            b.make();
        } catch (const TableError& e) {
            got = e.code();
        }
        EXPECT_EQ(got, b.code);
    }
}

// ---------------------------------------------------------------- scans

Schema lineSchema() {
    // A row takes 1 + 8 + 20 + 10 = 39 bytes with the deleted mark. The stops in
    // StopsWhereTheCallerSays are worked out from that length, so a change of width here moves
    // them off the block edge.
    return {{"nro", FieldType::Numeric, 8},
            {"nombre", FieldType::Character, 20},
            {"importe", FieldType::Numeric, 10, 2}};
}

// Enough rows for several read blocks; every seventh deleted, the first and
// the last among them, so deleted rows sit at block edges too.
constexpr int kRows = 9000;
// The rule marks 1, 8, 15 and so on. The last row has to be named apart, since 9000 % 7 is 5.
bool deletedRow(int recno) {
    return recno % 7 == 1 || recno == kRows;
}

// Returns void because ASSERT_TRUE needs it; a failed lock ends this helper but not the test that
// called it. The handle closes on return, so callers open their own.
void fillTable(const std::filesystem::path& path) {
    Table::create(path, lineSchema());
    Table t = Table::open(path);
    ASSERT_TRUE(t.lockFile());
    Record r = t.blankRecord();
    // One record serves for every row, so each pass sets all three fields and the deleted mark,
    // including back to false; otherwise a row would inherit the mark of the one before.
    for (int i = 1; i <= kRows; ++i) {
        r.setInt("nro", i);
        r.setString("nombre", "FILA " + std::to_string(i));
        // Amounts start at -49.97 in row 1, pass from -0.02 to 0.01 between rows 1666 and 1667,
        // and end at 220.00, so a sum takes in both signs.
        r.setDecimal("importe", Decimal(i * 3 - 5000, 2));
        r.setDeleted(deletedRow(i));
        t.append(r);
    }
    t.unlockFile();
}

struct Seen {
    // Filled in step with `rows`: the same index is the same row. The rows are copies, so they can
    // be compared after the scan has ended.
    std::vector<std::uint32_t> recnos;
    std::vector<std::string> rows;
};

// The result follows the show-deleted setting the handle has at the time of the call.
Seen scanOfRecords(Table& t) {
    Seen s;
    t.scan([&](std::uint32_t recno, const Record& r) {
        s.recnos.push_back(recno);
        s.rows.emplace_back(r.bytes());
        return true;
    });
    return s;
}

TEST(ScanRows, HandsOutTheRowsOfScanSkippingDeletedOnesUnlessShown) {
    TempDir dir;
    fillTable(dir / "LINEAS.DBF");
    Table t = Table::open(dir / "LINEAS.DBF");
    // Made once and used for every row of both passes, which is how the readers are meant to be
    // combined with scanRows.
    const NumberField nro(*t.layout(), "nro"), importe(*t.layout(), "importe");
    for (bool show : {false, true}) {
        SCOPED_TRACE(show ? "deleted shown" : "deleted hidden");
        t.setShowDeleted(show);
        Seen rows;
        Decimal::Units sum = 0, want = 0;
        t.scanRows([&](std::uint32_t recno, std::string_view row) {
            rows.recnos.push_back(recno);
            rows.rows.emplace_back(row);
            // The bytes of the row are the ones of its own record number.
            EXPECT_EQ(nro.units(row), static_cast<Decimal::Units>(recno));
            // The first byte of a row is its deleted mark, '*' when deleted and a blank otherwise.
            EXPECT_EQ(row[0] == '*', deletedRow(static_cast<int>(recno)));
            sum += importe.units(row);
            return true;
        });
        const Seen records = scanOfRecords(t);
        EXPECT_EQ(rows.recnos, records.recnos);
        EXPECT_EQ(rows.rows, records.rows);
        // The expected sum comes from the formula in fillTable, not from the file. With deleted
        // rows shown it is 3 * 40504500 - 5000 * 9000 = 76513500 units.
        for (int i = 1; i <= kRows; ++i)
            if (show || !deletedRow(i))
                want += i * 3 - 5000;
        EXPECT_EQ(sum, want);
        // front() and back() are undefined on an empty vector, so the test has to end here if
        // nothing was handed out.
        ASSERT_FALSE(rows.recnos.empty());
        EXPECT_EQ(rows.recnos.front(), show ? 1u : 2u);
        EXPECT_EQ(rows.recnos.back(), show ? std::uint32_t{kRows} : std::uint32_t{kRows - 1});
    }
}

TEST(ScanRows, StopsWhereTheCallerSays) {
    TempDir dir;
    fillTable(dir / "LINEAS.DBF");
    Table t = Table::open(dir / "LINEAS.DBF");
    // A block holds 65536 / 39 = 1680 rows: stops within the first block, at
    // its last row, just past it, further on, and at the last row shown.
    const std::uint32_t stops[] = {2, 1680, 1682, 5000, kRows - 1};
    for (std::uint32_t stop : stops) {
        // A deleted stop would not be handed out, so the scan would run to the end. That is why
        // the stop just past the first block is 1682: row 1681 is 7 * 240 + 1, a deleted one.
        ASSERT_FALSE(deletedRow(static_cast<int>(stop)));
        std::vector<std::uint32_t> recnos;
        t.scanRows([&](std::uint32_t recno, std::string_view) {
            recnos.push_back(recno);
            // The row is noted before false is returned, so the stop is the last entry, and a row
            // handed out after it would show in back().
            return recno != stop;
        });
        ASSERT_FALSE(recnos.empty());
        EXPECT_EQ(recnos.back(), stop);
    }
}

TEST(ScanRows, SeesRowsAppendedUnderTheHandlesFileLock) {
    TempDir dir;
    Table::create(dir / "LINEAS.DBF", lineSchema());
    Table t = Table::open(dir / "LINEAS.DBF");
    int calls = 0;
    // The callback would ask to go on, so a count of zero means that it was not called for the
    // empty table.
    t.scanRows([&](std::uint32_t, std::string_view) { return ++calls > 0; });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(t.lockFile());
    Record r = t.blankRecord();
    for (int i = 1; i <= 3; ++i) {
        r.setInt("nro", i);
        t.append(r);
    }
    const NumberField nro(*t.layout(), "nro");
    std::vector<Decimal::Units> seen;
    // The lock is still held here, so the rows are read back before the handle lets go of the
    // file.
    t.scanRows([&](std::uint32_t, std::string_view row) {
        seen.push_back(nro.units(row));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<Decimal::Units>{1, 2, 3}));
    t.unlockFile();
}

TEST(ScanRows, ATableCutShortOrADamagedNumberIsAnError) {
    TempDir dir;
    const auto path = dir / "LINEAS.DBF";
    fillTable(path);
    const std::uintmax_t full = std::filesystem::file_size(path);
    {
        // Cut while open (opening refuses a table shorter than its count);
        // the header still counts every row.
        Table t = Table::open(path);
        // The 100 bytes are the end-of-file byte, the last two rows of 39 and 21 bytes of row
        // 8998.
        std::filesystem::resize_file(path, full - 100);
        // Row 9000 is marked deleted. Hidden, it could not be handed out anyway, and the check
        // that `last` stays below kRows would prove nothing.
        t.setShowDeleted(true);
        std::uint32_t last = 0;
        auto scanRows = [&] {
            t.scanRows([&](std::uint32_t recno, std::string_view) {
                last = recno;
                return true;
            });
        };
        auto scan = [&] { t.scan([](std::uint32_t, const Record&) { return true; }); };
        // Both ways of scanning must report the cut with the same code; std::function gives the
        // two lambdas one type for the list.
        for (const auto& run : {std::function<void()>(scanRows), std::function<void()>(scan)}) {
            ErrorCode code{};
            try {
                run();
            } catch (const TableError& e) {
                code = e.code();
            }
            EXPECT_EQ(code, ErrorCode::NotATable);
        }
        // The whole blocks before the cut were handed out, none of the torn one.
        EXPECT_GT(last, 0u);
        EXPECT_LT(last, std::uint32_t{kRows});
    }

    // A number damaged by another writer in the middle of the table.
    fillTable(dir / "OTRA.DBF");
    {
        auto layout = Layout::fromSchema(lineSchema());
        std::string file = korvex::testing::readFile(dir / "OTRA.DBF");
        // Bytes 8 and 9, low byte first. The length is 32 + 32 * 3 + 1 = 129, which is negative as
        // a signed char, so each byte goes through unsigned char before it is widened.
        const std::size_t headerLength =
            static_cast<unsigned char>(file[8]) |
            static_cast<std::size_t>(static_cast<unsigned char>(file[9])) << 8;
        const FieldLayout& f = layout->fields()[2];
        // Skips 3999 rows to reach row 4000, which is not a deleted one. Ten bytes replace ten, so
        // the file keeps its length and opens normally; the comma is what spoils the number.
        file.replace(headerLength + 3999 * static_cast<std::size_t>(layout->recordLength()) +
                         static_cast<std::size_t>(f.offset),
                     10, "  12,50   ");
        korvex::testing::writeFile(dir / "OTRA.DBF", file);
        Table t = Table::open(dir / "OTRA.DBF");

        const NumberField importe(*t.layout(), "importe");
        std::uint32_t reached = 0;
        // Stays empty if nothing is thrown, which makes the comparison of the message at the end
        // fail.
        std::string message;
        try {
            t.scanRows([&](std::uint32_t recno, std::string_view row) {
                // Set before the number is read, so it still names the damaged row after value()
                // throws out of the callback and through scanRows.
                reached = recno;
                importe.value(row);
                return true;
            });
        } catch (const TableError& e) {
            EXPECT_EQ(e.code(), ErrorCode::NotATable);
            message = e.what();
        }
        EXPECT_EQ(reached, 4000u);
        EXPECT_EQ(message, "field IMPORTE holds no number: damaged record");
    }
}

}  // namespace
}  // namespace korvex::table
