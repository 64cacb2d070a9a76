// Figures of tables opened with their index files, through Table: seeks,
// prefix walks, appends keeping four indexes current, a rebuild.
// Usage: bench_index [rows]; prints `name: value unit` lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

#ifdef KORVEX_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvex::table;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Flushed at once, so that each figure of a long run shows when it is ready, even through a pipe.
void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Voucher headers: a 20-byte key of date + type + point + number in 6, and
// three more keys for the four-index appends.
const Schema kFields = {
    {"DIAFEC", FieldType::Date, 8, 0},       {"DIATIP", FieldType::Character, 2, 0},
    {"DIAPTEM", FieldType::Character, 4, 0}, {"DIANRO", FieldType::Numeric, 8, 0},
    {"DIACLI", FieldType::Character, 6, 0},  {"DIADES", FieldType::Character, 30, 0},
    {"DIAIMP", FieldType::Numeric, 12, 2}};
const IndexDef kDia1{"DIA1", "DTOS(DIAFEC)+DIATIP+DIAPTEM+STR(DIANRO,6)"};
const std::vector<IndexDef> kFour = {
    kDia1, {"DIA2", "STR(DIANRO,8)"}, {"DIA3", "DIACLI+DTOS(DIAFEC)"}, {"DIA4", "UPPER(DIADES)"}};

// The date is text in the form yyyymmdd, the form DTOS gives inside the index keys.
struct Voucher {
    std::string date, type, point;
    long number;
};

// The same i gives the same voucher each time, so a probe can be made again from a row number
// without reading the table. Row 1 is 20240814, "FA", "0001", number 1. Days stop at 28 to be
// valid in every month, and the number stays below 1000000 to fit the six columns of the key. Keys
// first repeat after 21000000 rows, where the cycles of 84 and 1000000 meet.
Voucher voucherOf(std::uint32_t i) {
    char date[16];
    std::snprintf(date, sizeof date, "2024%02u%02u", 1 + (i * 7u) % 12, 1 + (i * 13u) % 28);
    return {date, i % 2 ? "FA" : "NC", "000" + std::to_string(i % 7),
            static_cast<long>(i % 1000000)};
}

// The pieces must follow the expression of kDia1 in order and width, or exact seeks find nothing:
// 8 + 2 + 4 + 6 = 20 bytes, the length the SQLite binds also count on.
std::string keyOf(const Voucher& v) {
    return SeekKey().date(v.date).text(v.type, 2).text(v.point, 4).number(v.number, 6).str();
}

// Fields are set by their position in kFields, so a change of order there must be made here too.
// All seven are set, which lets callers use one record for row after row.
void fill(Record& r, std::uint32_t i) {
    Voucher v = voucherOf(i);
    r.setDate(0, v.date);
    r.setString(1, v.type);
    r.setString(2, v.point);
    r.setInt(3, v.number);
    r.setString(4, std::to_string(i % 5000));
    r.setString(5, "CLIENTE " + std::to_string(i % 9973));
    r.setInt(6, i % 100000);
}

// A folder of its own for each table: index files are named by index, so
// tables side by side in one folder would share (and rebuild) each other's.
std::filesystem::path tablePath(const korvex::testing::TempDir& dir, const std::string& name) {
    std::filesystem::create_directories(dir / name);
    return dir / name / (name + ".dbf");
}

// A table of `rows` vouchers, written under one file lock without indexes.
std::filesystem::path makeTable(const korvex::testing::TempDir& dir, const std::string& name,
                                std::uint32_t rows) {
    auto path = tablePath(dir, name);
    Table::create(path, kFields);
    // Opened without index definitions, so the appends below have no index to keep. The caller's
    // opening with definitions builds them afterwards.
    Table t = Table::open(path);
    if (!t.lockFile())
        std::abort();
    Record r = t.blankRecord();
    // Rows are numbered from 1, the same range 1 to `rows` that the probes are drawn from.
    for (std::uint32_t i = 1; i <= rows; ++i) {
        fill(r, i);
        t.append(r);
    }
    t.unlockFile();
    return path;
}

// `rows` must be the table's own row count and not zero: probes are drawn modulo it, and a larger
// value would ask for vouchers that were not written.
double seekMicros(Table& t, std::uint32_t rows, std::mt19937& rng) {
    std::vector<std::string> probes;
    const int n = 100000;
    // The keys are made before the clock starts, so only the seeks are measured.
    for (int i = 0; i < n; ++i)
        probes.push_back(keyOf(voucherOf(1 + rng() % rows)));
    for (const auto& p : probes)
        t.seek(p, SeekRule::Exact);  // warm
    auto t0 = Clock::now();
    std::size_t found = 0;
    // A seek that finds its key adds 1. The sum checks that the time is for real hits, and uses
    // each result.
    for (const auto& p : probes)
        found += t.seek(p, SeekRule::Exact);
    // Seconds for all probes turned into microseconds for one: 0.2 s over 100000 seeks is 2 us.
    double us = since(t0) * 1e6 / n;
    if (found != probes.size())
        std::printf("error: %zu keys not found\n", probes.size() - found);
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 1000000u;
    korvex::testing::TempDir dir;
    // A fixed seed draws the same probes on every run with the same row count, so runs can be
    // compared.
    std::mt19937 rng(1);
    double ourSeek = 0;

    // Smaller sizes come first and `rows` last. The strict comparison keeps a size from appearing
    // twice: 50000 rows give 10000 and 50000, and 10000 rows give just 10000. The extra figures
    // for n == rows are therefore printed once.
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t s : {10000u, 100000u})
        if (s < rows)
            sizes.push_back(s);
    sizes.push_back(rows);
    std::filesystem::path big;
    for (std::uint32_t n : sizes) {
        auto path = makeTable(dir, "T" + std::to_string(n), n);
        // This opening builds the index over the rows already written, before any clock starts.
        Table t = Table::open(path, {kDia1});
        char name[64];
        std::snprintf(name, sizeof name, "exact seek warm, %u rows", n);
        double us = seekMicros(t, n, rng);
        print(name, us, "us");
        if (n == rows) {
            ourSeek = us;
            big = path;
            const int rounds = 5000;
            std::size_t read = 0;
            auto t0 = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                // The first six characters of the date, such as "202408", are a prefix of the key,
                // so the walk starts from a whole month and not from one voucher.
                t.seek(voucherOf(1 + rng() % n).date.substr(0, 6));  // a month
                for (int k = 0; k < 100 && t.next(); ++k)
                    ++read;
            }
            // A walk that starts near the end of the order runs out of rows before 100, so up to a
            // tenth may be missing: at least 450000 of the 500000 rows must have been read.
            if (read < rounds * 90u)
                std::printf("error: only %zu rows read\n", read);
            std::snprintf(name, sizeof name, "prefix seek + 100 next, %u rows", n);
            print(name, since(t0) * 1e6 / rounds, "us");
            t0 = Clock::now();
            // The table was opened with kDia1 alone, so this is the time of a single index.
            t.reindex();
            std::snprintf(name, sizeof name, "rebuild one index, %u rows", n);
            print(name, since(t0), "s");
        }
    }

    // Appends keeping four indexes current: each append taking the header
    // lock itself, then one file lock over all of them (the indexes catch up
    // when it is let go, inside the time measured).
    const std::uint32_t appends =
        std::max<std::uint32_t>(1000, std::min<std::uint32_t>(rows / 10, 100000));
    for (bool held : {false, true}) {
        auto path = tablePath(dir, held ? "AH" : "AP");
        Table::create(path, kFields);
        Table t = Table::open(path, kFour);
        Record r = t.blankRecord();
        auto t0 = Clock::now();
        // The clock is already running, so taking the lock counts in the figure, as letting it go
        // does below.
        if (held && !t.lockFile())
            std::abort();
        // `appends` is a tenth of `rows`, kept between 1000 and 100000: 1000000 rows give 100000
        // appends, 5000 rows give 1000.
        for (std::uint32_t i = 1; i <= appends; ++i) {
            fill(r, i);
            t.append(r);
        }
        if (held)
            t.unlockFile();
        print(held ? "appends, 4 indexes, one held lock" : "appends, 4 indexes, lock per row",
              appends / since(t0), "rows/s");
    }
    {
        // The same appends into a table that already holds `rows` rows.
        auto path = makeTable(dir, "AB", rows);
        // The four indexes are built here over the existing rows, outside the time measured.
        Table t = Table::open(path, kFour);
        Record r = t.blankRecord();
        auto t0 = Clock::now();
        for (std::uint32_t i = 1; i <= appends; ++i) {
            // Numbering goes on after the existing rows, so the appended vouchers are new ones and
            // not copies of the first rows.
            fill(r, rows + i);
            t.append(r);
        }
        char name[80];
        std::snprintf(name, sizeof name, "appends, 4 indexes, lock per row, into %u rows", rows);
        print(name, appends / since(t0), "rows/s");
    }

#ifdef KORVEX_BENCH_SQLITE
    {
        sqlite3* db = nullptr;
        sqlite3_open((dir / "ref.db").c_str(), &db);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; CREATE TABLE t(k TEXT, cli TEXT, des TEXT, imp INTEGER);"
            "CREATE INDEX ik ON t(k);",
            nullptr, nullptr, nullptr);
        // One transaction around the whole load, since outside one SQLite would commit after each
        // insert.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?)", -1, &ins, nullptr);
        for (std::uint32_t i = 1; i <= rows; ++i) {
            std::string k = keyOf(voucherOf(i));
            // SQLITE_TRANSIENT makes SQLite copy the key, as `k` ends with each turn of the loop.
            // The literals below last for the whole program and can be bound without a copy.
            sqlite3_bind_text(ins, 1, k.data(), 20, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, "1234", 4, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, "CLIENTE", 7, SQLITE_STATIC);
            sqlite3_bind_int(ins, 4, static_cast<int>(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The whole row, as a seek through Table reads it.
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM t WHERE k = ? LIMIT 1", -1, &q, nullptr);
        std::vector<std::string> probes;
        for (int i = 0; i < 100000; ++i)
            probes.push_back(keyOf(voucherOf(1 + rng() % rows)));
        // The first pass only warms the caches and the second is timed, over the same probes, as
        // in seekMicros.
        for (int pass = 0; pass < 2; ++pass) {
            auto t0 = Clock::now();
            for (const auto& p : probes) {
                // No copy is needed here: `probes` outlives the statement's use of it.
                sqlite3_bind_text(q, 1, p.data(), 20, SQLITE_STATIC);
                sqlite3_step(q);
                sqlite3_reset(q);
            }
            if (pass == 1) {
                double us = since(t0) * 1e6 / probes.size();
                char name[64];
                std::snprintf(name, sizeof name, "sqlite exact seek warm, %u rows", rows);
                print(name, us, "us");
                // ourSeek comes from the largest table, which has as many rows as this one. Above
                // 1 Table is the slower: 4 us against 2 us prints 2.
                print("seek ratio (ours / sqlite)", ourSeek / us, "x");
            }
        }
        sqlite3_finalize(q);

        sqlite3_exec(db,
                     "CREATE TABLE a(k1 TEXT, k2 TEXT, k3 TEXT, k4 TEXT, imp INTEGER);"
                     "CREATE INDEX a1 ON a(k1); CREATE INDEX a2 ON a(k2); CREATE INDEX a3 ON a(k3);"
                     "CREATE INDEX a4 ON a(k4);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO a VALUES(?,?,?,?,?)", -1, &ins, nullptr);
        // `ins` is captured by reference, so the lambda follows when the statement is finalized
        // and prepared again further down. The keys are locals bound without a copy: they last
        // until the step is done, and the next call binds all five values anew before it steps.
        auto insert = [&](std::uint32_t i) {
            Voucher v = voucherOf(i);
            std::string k[4] = {keyOf(v), keyStr(v.number, 8), std::to_string(i % 5000) + v.date,
                                "CLIENTE " + std::to_string(i % 9973)};
            for (int c = 0; c < 4; ++c)
                sqlite3_bind_text(ins, c + 1, k[c].data(), static_cast<int>(k[c].size()),
                                  SQLITE_STATIC);
            sqlite3_bind_int(ins, 5, static_cast<int>(i % 100000));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        };
        // The clock starts before BEGIN and is read after COMMIT, so the cost of the commit is in
        // the figure.
        auto t0 = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t i = 1; i <= appends; ++i)
            insert(i);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        print("sqlite appends, 4 indexes, one transaction", appends / since(t0), "rows/s");
        // A transaction per row, the nearest to a lock per row, with the
        // write-ahead log and no syncs (the table engine syncs nothing either).
        sqlite3_exec(db, "PRAGMA synchronous=OFF; DELETE FROM a;", nullptr, nullptr, nullptr);
        t0 = Clock::now();
        for (std::uint32_t i = 1; i <= appends; ++i) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            insert(i);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        print("sqlite appends, 4 indexes, a transaction per row", appends / since(t0), "rows/s");
        // The same into a table that already holds `rows` rows, beside ours:
        // what a larger tree costs any engine. Filled before its indexes are
        // made, which is quicker than keeping them current.
        sqlite3_finalize(ins);
        sqlite3_exec(
            db, "DROP TABLE a; CREATE TABLE a(k1 TEXT, k2 TEXT, k3 TEXT, k4 TEXT, imp INTEGER)",
            nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO a VALUES(?,?,?,?,?)", -1, &ins, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // This load and the CREATE INDEX statements after it come before the clock is set again,
        // so only the appends count. Synchronous is still off on this connection from the run
        // before.
        for (std::uint32_t i = 1; i <= rows; ++i)
            insert(i);
        sqlite3_exec(db,
                     "COMMIT; CREATE INDEX a1 ON a(k1); CREATE INDEX a2 ON a(k2);"
                     "CREATE INDEX a3 ON a(k3); CREATE INDEX a4 ON a(k4);",
                     nullptr, nullptr, nullptr);
        t0 = Clock::now();
        for (std::uint32_t i = 1; i <= appends; ++i) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            // rows + i, as in the same run through Table, so both add the same vouchers.
            insert(rows + i);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        char name[96];
        std::snprintf(name, sizeof name,
                      "sqlite appends, 4 indexes, a transaction per row, into %u rows", rows);
        print(name, appends / since(t0), "rows/s");
        // Statements are finalized before the close, because sqlite3_close refuses to close a
        // connection that still has one.
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
#endif
    return 0;
}
