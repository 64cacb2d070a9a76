// Figures of the table engine on a voucher-lines table (about 120 bytes a
// row). Usage: bench_table [rows] [folder]; prints `name: value unit` lines.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/table/table.h"

#ifdef KORVEX_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvex::table;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run can't distort a figure.
double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Flushes after each line so that finished figures show at once, even through a pipe, while a long
// stage is still running.
void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The order of the fields is a contract: fill writes them by position from 0 to 16, and the SQLite
// table and its bindings repeat the same order. Inserting or moving a field means changing all
// three. The widths add up to 122 characters.
Schema movim() {
    return {{"movtip", FieldType::Character, 2},   {"movptem", FieldType::Character, 4},
            {"movnro", FieldType::Numeric, 8},     {"movren", FieldType::Numeric, 2},
            {"movfec", FieldType::Date, 8},        {"movhor", FieldType::Character, 8},
            {"movart", FieldType::Character, 7},   {"movnom", FieldType::Character, 30},
            {"movcan", FieldType::Numeric, 5},     {"movfra", FieldType::Numeric, 5},
            {"movest", FieldType::Character, 1},   {"movpun", FieldType::Numeric, 10, 2},
            {"moviva", FieldType::Numeric, 10, 2}, {"movdto", FieldType::Numeric, 10, 2},
            {"movvend", FieldType::Character, 2},  {"movcli", FieldType::Character, 4},
            {"movequ", FieldType::Numeric, 6, 2}};
}

// The values that differ from row to row; the other fields are constants. The price is kept in
// whole hundredths, so both engines are given exactly the same amount.
struct Line {
    long nro;
    int ren;
    long cents;
    int qty;
};

// What a scan of the three fields adds up; every row's article begins with 1.
struct ThreeFields {
    long long seen = 0;
    long long qty = 0;
    Decimal sum{0, 2};
    // Checks plausibility, not exact totals: seen equals rows only if every row was visited and
    // its article was read from the right place.
    bool sound(long rows) const { return seen == rows && !sum.isNegative() && qty > 0; }
};

Line lineOf(long i) {
    return {i / 5 + 1, static_cast<int>(i % 5) + 1, 100 + (i * 37) % 99900,
            static_cast<int>(i % 7) + 1};
}

// Sets all 17 fields, so a record used again keeps nothing of the row before.
void fill(Record& r, const Line& l) {
    r.setString(0, "04");
    r.setString(1, "B001");
    r.setInt(2, l.nro);
    r.setInt(3, l.ren);
    r.setDate(4, "20260105");
    r.setString(5, "10:31:07");
    r.setString(6, "1234567");
    r.setString(7, "IBUPROFENO 400 MG X 20 COMP");
    r.setInt(8, l.qty);
    r.setInt(9, 0);
    r.setString(10, " ");
    r.setDecimal(11, Decimal(l.cents, 2));
    // Whole division drops the remainder: 359 gives 71, that is 0.71. The SQLite insert divides
    // the same way.
    r.setDecimal(12, Decimal(l.cents / 5, 2));
    r.setDecimal(13, Decimal(0, 2));
    r.setString(14, "07");
    r.setString(15, "0012");
    r.setDecimal(16, Decimal(4000, 2));
}

// Returns rows per second. Replacing the file makes each call start from an empty table; creating
// and opening it are left out of the time.
double appendRows(const fs::path& path, long rows, bool lockPerRow) {
    Table::create(path, movim(), CreateMode::Replace);
    Table t = Table::open(path);
    Record r = t.blankRecord();
    auto t0 = Clock::now();
    if (!lockPerRow && !t.lockFile())
        throw TableError(ErrorCode::Locked, "file lock");
    for (long i = 0; i < rows; ++i) {
        fill(r, lineOf(i));
        // Taken after the record is filled, so the lock covers the append alone, though the
        // filling still counts in the time.
        if (lockPerRow && !t.lockFile())
            throw TableError(ErrorCode::Locked, "file lock");
        t.append(r);
        if (lockPerRow)
            t.unlockFile();
    }
    // Runs before the clock is read, so giving up the single lock is part of the measured time.
    t.unlockFile();
    return rows / secondsSince(t0);
}

#ifdef KORVEX_BENCH_SQLITE
// Inserts the same rows into a new SQLite file and returns rows per second, or 0 if the database
// can't be opened.
double sqliteAppends(const fs::path& path, long rows) {
    fs::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return 0;
    sqlite3_exec(db,
                 "CREATE TABLE movim(movtip TEXT, movptem TEXT, movnro INTEGER, movren INTEGER,"
                 " movfec TEXT, movhor TEXT, movart TEXT, movnom TEXT, movcan INTEGER,"
                 " movfra INTEGER, movest TEXT, movpun INTEGER, moviva INTEGER, movdto INTEGER,"
                 " movvend TEXT, movcli TEXT, movequ INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO movim VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st,
                       nullptr);
    auto t0 = Clock::now();
    // A single transaction spares SQLite a commit for each row, which makes it the counterpart of
    // appending under one lock. The clock runs from before BEGIN until after COMMIT, so the final
    // write is counted.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (long i = 0; i < rows; ++i) {
        Line l = lineOf(i);
        // Parameters count from 1 and fields from 0, so parameter 12 is field 11, the price.
        // SQLITE_STATIC tells SQLite not to copy the text, which holds because string literals
        // outlive the statement.
        sqlite3_bind_text(st, 1, "04", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "B001", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, l.nro);
        sqlite3_bind_int(st, 4, l.ren);
        sqlite3_bind_text(st, 5, "20260105", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "10:31:07", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 7, "1234567", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, "IBUPROFENO 400 MG X 20 COMP", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 9, l.qty);
        sqlite3_bind_int(st, 10, 0);
        sqlite3_bind_text(st, 11, " ", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 12, l.cents);
        sqlite3_bind_int64(st, 13, l.cents / 5);
        sqlite3_bind_int64(st, 14, 0);
        sqlite3_bind_text(st, 15, "07", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 16, "0012", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 17, 4000);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before values can be bound to it again.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double rate = rows / secondsSince(t0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rate;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (rows <= 0) {
        std::fprintf(stderr, "usage: %s [rows] [folder]\n", argv[0]);
        return 2;
    }
    fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "korvex-bench-table";
    fs::create_directories(dir);
    const fs::path table = dir / "MOVIM.DBF";
    try {
        print("rows", static_cast<double>(rows), "rows");
        double perRow = appendRows(table, rows, true);
        print("append_lock_per_row", perRow, "rows/s");
        // Writes the table anew, so the size and the scans below are those of this second file.
        double held = appendRows(table, rows, false);
        print("append_one_lock", held, "rows/s");
        const double megabytes = static_cast<double>(fs::file_size(table)) / 1e6;
        print("table_size", megabytes, "MB");

        // A plain sequential read of the same file against the scans, each the
        // best of three passes over the warm cache, so all meet the same cache.
        // Both scans read the same three fields and must agree.
        double plainSeconds = 1e9, rowsSeconds = 1e9, recordSeconds = 1e9;
        long long total = 0;
        ThreeFields byRows, byRecord;
        Table t = Table::open(table);
        // Positions and field readers are worked out once, before the passes, so that the scans
        // don't pay for finding fields by name.
        const int art = t.fieldIndex("movart"), pun = t.fieldIndex("movpun"),
                  can = t.fieldIndex("movcan");
        const RawField artField(*t.layout(), art);
        const NumberField punField(*t.layout(), pun), canField(*t.layout(), can);
        std::string buf(1 << 16, '\0');
        for (int pass = 0; pass < 3; ++pass) {
            auto t0 = Clock::now();
            int fd = ::open(table.c_str(), O_RDONLY);
            // Begins again from zero in each pass, as both tallies do, so what is checked at the
            // end is the last pass alone.
            total = 0;
            for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
                total += n;
            ::close(fd);
            plainSeconds = std::min(plainSeconds, secondsSince(t0));

            byRows = {};
            // Adds plain units and makes a Decimal only once, after the scan: 100 and 359 add up
            // to 459, which becomes 4.59. The scan through records below adds Decimals row by row
            // instead.
            Decimal::Units cents = 0;
            t0 = Clock::now();
            t.scanRows([&](std::uint32_t, std::string_view row) {
                byRows.seen += artField.of(row)[0] == '1';
                cents += punField.units(row);
                byRows.qty += static_cast<long long>(canField.units(row));
                return true;
            });
            byRows.sum = Decimal::fromUnits(cents, punField.decimals());
            rowsSeconds = std::min(rowsSeconds, secondsSince(t0));

            byRecord = {};
            t0 = Clock::now();
            t.scan([&](std::uint32_t, const Record& r) {
                byRecord.seen += r.raw(art)[0] == '1';
                byRecord.sum += r.getDecimal(pun);
                byRecord.qty += r.getDecimal(can).toInt64();
                return true;
            });
            recordSeconds = std::min(recordSeconds, secondsSince(t0));
        }
        const double plain = megabytes / plainSeconds;
        print("plain_read", plain, "MB/s");
        print("scan_three_fields", rows / rowsSeconds, "rows/s");
        print("scan_speed", megabytes / rowsSeconds, "MB/s");
        // The size cancels out, leaving the plain read's seconds over the scan's: 0.1 s against
        // 0.4 s gives 0.25, and 1 would mean scanning as fast as reading.
        print("scan_to_plain_read", (megabytes / rowsSeconds) / plain, "ratio");
        print("scan_record_callback", rows / recordSeconds, "rows/s");
        print("scan_record_callback_to_plain_read", (megabytes / recordSeconds) / plain, "ratio");
        // The figures are already printed by now; a wrong tally shows in the exit status. The two
        // scans reach their sums by different routes, so a difference means that one of them
        // misreads a field.
        if (total <= 0 || !byRows.sound(rows) || !byRecord.sound(rows) ||
            byRows.qty != byRecord.qty || byRows.sum != byRecord.sum)
            return 1;

#ifdef KORVEX_BENCH_SQLITE
        double sqlite = sqliteAppends(dir / "movim.sqlite", rows);
        print("sqlite_append_one_transaction", sqlite, "rows/s");
        // Above 1 the table engine appends faster than SQLite.
        print("append_one_lock_to_sqlite", held / sqlite, "ratio");
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table: %s\n", e.what());
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
