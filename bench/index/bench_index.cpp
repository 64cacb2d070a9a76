// Prints the index figures, one "name: value unit" line each.
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/table/index/index_file.h"
#include "platform/table/index/key_expr.h"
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

// 20-byte keys of the voucher shape: date + type + point + number in 6.
std::string keyOf(std::uint32_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "2024%04u0X%04u%6u", 101 + (i * 7u) % 1200, i % 7, i);
    return std::string(buf, 20);
}

KeyExpr expr20() {
    std::vector<FieldLayout> fields = {{{"K", FieldType::Character, 20, 0}, 1}};
    return KeyExpr::compile("K", fields);
}

KeyList keysFor(std::uint32_t n) {
    KeyList list(20);
    list.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) list.add(keyOf(i), i);
    return list;
}

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
}

}  // namespace

int main() {
    korvex::testing::TempDir dir;
    KeyExpr e = expr20();
    std::mt19937 rng(1);
    double ourSeek1m = 0;

    for (std::uint32_t n : {10000u, 100000u, 1000000u}) {
        char file[32];
        std::snprintf(file, sizeof file, "S%u.kix", n);
        auto f = IndexFile::build(dir / file, e, keysFor(n), {n, 0});
        std::vector<std::string> probes;
        for (int i = 0; i < 200000; ++i) probes.push_back(keyOf(1 + rng() % n));
        for (const auto& p : probes) f.seek(p);  // warm the page cache
        auto t = Clock::now();
        std::size_t found = 0;
        for (const auto& p : probes) found += f.seek(p) == SeekResult::Found;
        double us = since(t) * 1e6 / probes.size();
        if (found != probes.size()) std::printf("error: %zu keys not found\n", probes.size() - found);
        char name[64];
        std::snprintf(name, sizeof name, "exact seek warm, %u keys", n);
        print(name, us, "us");
        if (n == 1000000u) ourSeek1m = us;

        if (n == 1000000u) {
            auto t2 = Clock::now();
            const int rounds = 20000;
            for (int i = 0; i < rounds; ++i) {
                f.seek(keyOf(1 + rng() % n).substr(0, 8));  // a date
                for (int k = 0; k < 100 && f.next(); ++k) {
                }
            }
            print("prefix seek + 100 next, 1000000 keys", since(t2) * 1e6 / rounds, "us");
        }
    }

    {
        KeyList keys = keysFor(1000000);
        auto t = Clock::now();
        auto f = IndexFile::build(dir / "R.kix", e, keys, {1000000, 0});
        print("rebuild one index, 1000000 keys", since(t), "s");
    }

    // Four index files kept current by appends: lock per row, then one held lock.
    const std::uint32_t appends = 100000;
    for (bool held : {false, true}) {
        std::vector<IndexFile> files;
        for (int i = 0; i < 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "A%d%s.kix", i, held ? "h" : "p");
            files.push_back(IndexFile::build(dir / name, e, KeyList(20), {}));
        }
        auto t = Clock::now();
        if (held) {
            std::vector<std::unique_ptr<IndexFile::WriteLock>> locks;
            for (auto& f : files) locks.push_back(std::make_unique<IndexFile::WriteLock>(f));
            for (std::uint32_t r = 1; r <= appends; ++r)
                for (int i = 0; i < 4; ++i) files[i].insert(keyOf(r * (i + 1)), r);
        } else {
            for (std::uint32_t r = 1; r <= appends; ++r)
                for (int i = 0; i < 4; ++i) files[i].insert(keyOf(r * (i + 1)), r);
        }
        print(held ? "appends, 4 indexes, one held lock" : "appends, 4 indexes, lock per row",
              appends / since(t), "rows/s");
    }

#ifdef KORVEX_BENCH_SQLITE
    {
        sqlite3* db = nullptr;
        sqlite3_open((dir / "ref.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(k TEXT, r INTEGER); CREATE INDEX ik ON t(k);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?)", -1, &ins, nullptr);
        for (std::uint32_t i = 1; i <= 1000000; ++i) {
            std::string k = keyOf(i);
            sqlite3_bind_text(ins, 1, k.data(), 20, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, static_cast<int>(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ? LIMIT 1", -1, &q, nullptr);
        std::vector<std::string> probes;
        for (int i = 0; i < 200000; ++i) probes.push_back(keyOf(1 + rng() % 1000000));
        for (int pass = 0; pass < 2; ++pass) {
            auto t = Clock::now();
            for (const auto& p : probes) {
                sqlite3_bind_text(q, 1, p.data(), 20, SQLITE_STATIC);
                sqlite3_step(q);
                sqlite3_reset(q);
            }
            if (pass == 1) {
                double us = since(t) * 1e6 / probes.size();
                print("sqlite exact seek warm, 1000000 keys", us, "us");
                print("seek ratio (ours / sqlite)", ourSeek1m / us, "x");
            }
        }
        sqlite3_finalize(q);

        sqlite3_exec(db, "CREATE TABLE a(k1 TEXT, k2 TEXT, k3 TEXT, k4 TEXT); CREATE INDEX a1 ON a(k1);"
                         "CREATE INDEX a2 ON a(k2); CREATE INDEX a3 ON a(k3); CREATE INDEX a4 ON a(k4);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO a VALUES(?,?,?,?)", -1, &ins, nullptr);
        auto t = Clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t r = 1; r <= appends; ++r) {
            std::string k[4];
            for (int i = 0; i < 4; ++i) {
                k[i] = keyOf(r * (i + 1));
                sqlite3_bind_text(ins, i + 1, k[i].data(), 20, SQLITE_STATIC);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        print("sqlite appends, 4 indexes, one transaction", appends / since(t), "rows/s");
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
#endif
    return 0;
}
