#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/table/errors.h"
#include "platform/table/index/index_file.h"
#include "platform/table/index/index_page.h"
#include "platform/table/index/tests/index_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using namespace testutil;
using korvex::testing::Child;
using korvex::testing::readFile;
using korvex::testing::Signal;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

Entries sampleRows(std::uint32_t n) {
    Entries rows;
    for (std::uint32_t r = 1; r <= n; ++r) {
        std::string s = std::to_string(r * 7919 % 100000);
        rows.emplace_back(std::string(8 - s.size(), ' ') + s, r);
    }
    return rows;
}

// Opens the index and reaches every page; whatever is wrong must come out as
// IndexDamaged, never as a crash or as trusted garbage.
void expectDamaged(const std::filesystem::path& file, const KeyExpr& e) {
    try {
        auto f = IndexFile::open(file, e);
        f.verify();
        forward(f);
        ADD_FAILURE() << "damage not detected";
    } catch (const TableError& err) {
        EXPECT_EQ(err.code(), ErrorCode::IndexDamaged) << err.what();
    }
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

TEST(IndexDamage, DamagedFilesAreDetectedAndRebuilt) {
    const Damage damages[] = {
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        {"cut inside the header", [](std::string& b) { b.resize(100); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"garbage page",
         [](std::string& b) {
             std::mt19937 rng(1);
             for (std::size_t i = 3 * 4096; i < 4 * 4096; ++i)
                 b[i] = static_cast<char>(rng());
         }},
        {"one flipped byte in a leaf", [](std::string& b) { b[2 * 4096 + 40] ^= 0x01; }},
        {"page copied over another",
         [](std::string& b) { b.replace(5 * 4096, 4096, b.substr(6 * 4096, 4096)); }},
        {"bad magic", [](std::string& b) { b[0] = 'X'; }},
        {"header byte changed", [](std::string& b) { b[24] ^= 0x40; }},
        {"zeroed", [](std::string& b) { b.assign(b.size(), '\0'); }},
    };
    KeyExpr e = textKey(8);
    Entries rows = sampleRows(5000);
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        auto file = dir / "STO1.kix";
        IndexFile::build(file, e, keyList(8, rows), {5000, 3});
        std::string bytes = readFile(file);
        d.apply(bytes);
        writeFile(file, bytes);
        expectDamaged(file, e);
        // The owner rebuilds it in place, and it is whole again.
        auto f = IndexFile::build(file, e, keyList(8, rows), {5000, 3});
        f.verify();
        EXPECT_EQ(f.entryCount(), 5000u);
        EXPECT_EQ(IndexFile::open(file, e).coverage(), (IndexCoverage{5000, 3}));
    }
}

TEST(IndexDamage, HeaderOfAnotherKeyIsNotTrusted) {
    TempDir dir;
    auto file = dir / "CLI1.kix";
    auto fields =
        layout({{"CLICOD", FieldType::Character, 4, 0}, {"CLINOM", FieldType::Character, 4, 0}});
    auto code = KeyExpr::compile("CLICOD", fields);
    IndexFile::build(file, code, keyList(4, {{"0001", 1}}), {});
    // Same length, other expression; other length.
    expectDamaged(file, KeyExpr::compile("CLINOM", fields));
    expectDamaged(file, KeyExpr::compile("CLICOD+CLINOM", fields));
    EXPECT_NO_THROW(IndexFile::open(file, KeyExpr::compile("clicod", fields)));
}

Signal* writerStopped = nullptr;
int pagesBeforeStop = 0;

void stopAfterSomePages(std::uint32_t) {
    if (--pagesBeforeStop == 0) {
        writerStopped->notify();
        pause();
    }
}

// A writer killed while it writes the pages of a change leaves the in-change
// flag behind; killed before it wrote anything, it leaves the index as it was.
TEST(IndexDamage, KilledWriterIsDetected) {
    for (bool midWrite : {true, false}) {
        SCOPED_TRACE(midWrite ? "killed while writing pages" : "killed before writing");
        TempDir dir;
        auto file = dir / "MOV1.kix";
        KeyExpr e = textKey(8);
        auto rows = sampleRows(3000);
        IndexFile::build(file, e, keyList(8, rows), {});
        Signal stopped;
        Child writer([&] {
            writerStopped = &stopped;
            pagesBeforeStop = midWrite ? 3 : 1000000;
            IndexFile::setPageWriteHookForTests(stopAfterSomePages);
            auto f = IndexFile::open(file, e);
            IndexFile::WriteLock lock(f);
            for (std::uint32_t r = 10000; r < 12000; ++r)
                f.insert("  " + std::to_string(r) + "x", r);
            if (!midWrite) {
                stopped.notify();
                pause();
            }
            return 0;
        });
        ASSERT_TRUE(stopped.waitFor());
        writer.kill(SIGKILL);
        writer.wait();
        // The lock died with the writer; the flag, when it was written, did not.
        if (midWrite) {
            try {
                IndexFile::open(file, e);
                ADD_FAILURE() << "interrupted change not detected";
            } catch (const TableError& err) {
                EXPECT_EQ(err.code(), ErrorCode::IndexDamaged);
                EXPECT_NE(std::string(err.what()).find("interrupted"), std::string::npos)
                    << err.what();
            }
            auto f = IndexFile::build(file, e, keyList(8, rows), {});
            EXPECT_NO_THROW(f.verify());
        } else {
            auto f = IndexFile::open(file, e);
            EXPECT_NO_THROW(f.verify());
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(forward(f), rows);
        }
    }
}

// A change of one page writes no in-change flag: its header goes first and
// names the page, which then carries the header's counter. A writer killed
// between leaves a page older than its header says; one that wrote a page
// whose header never came leaves a page newer than the header. Readers that
// reach such a page, and the next writer (before its own header could hide
// it), must report it, never trust it.
TEST(IndexDamage, APageThatDisagreesWithItsHeaderIsAnInterruptedChange) {
    KeyExpr e = textKey(8);
    auto rows = sampleRows(3000);
    struct Case {
        const char* what;
        bool namedInHeader;
        int stampOffset;  // from the header's counter
    } cases[] = {
        {"page newer than its header", false, 1},
        {"header written, its page not", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto file = dir / "VEN1.kix";
        IndexFile::build(file, e, keyList(8, rows), {});
        const std::uint64_t counter = IndexFile::open(file, e).changeCounter();
        std::string bytes = readFile(file);
        auto* head = reinterpret_cast<std::uint8_t*>(bytes.data());
        auto* leaf = head + 2 * index_page::kPageSize;
        ASSERT_EQ(leaf[4], index_page::Leaf);
        const std::string firstKey(reinterpret_cast<const char*>(leaf + index_page::kEntriesAt), 8);
        if (c.namedInHeader) {
            index_page::store32(head + 76, 2);
            index_page::sealHeader(head);
        }
        index_page::store64(leaf + index_page::kStampAt, counter + c.stampOffset);
        index_page::sealPage(leaf, 2);
        writeFile(file, bytes);

        auto expectInterrupted = [&](const std::function<void(IndexFile&)>& op) {
            auto f = IndexFile::open(file, e);  // a reader of the header alone finds nothing wrong
            try {
                op(f);
                ADD_FAILURE() << "trusted";
            } catch (const TableError& err) {
                EXPECT_EQ(err.code(), ErrorCode::IndexDamaged);
                EXPECT_NE(std::string(err.what()).find("interrupted"), std::string::npos)
                    << err.what();
            }
        };
        expectInterrupted([](IndexFile& f) { forward(f); });
        expectInterrupted([&](IndexFile& f) { f.seek(firstKey); });
        expectInterrupted([&](IndexFile& f) { f.insert(firstKey, 99999); });
        if (c.namedInHeader) {
            // A writer that changes another page checks the named one first.
            expectInterrupted([&](IndexFile& f) { f.insert("zzzzzzzz", 99999); });
        }
        // Stamped with the header's own counter, as a finished change leaves it, it is sound.
        index_page::store64(leaf + index_page::kStampAt, counter);
        index_page::sealPage(leaf, 2);
        writeFile(file, bytes);
        auto f = IndexFile::open(file, e);
        EXPECT_NO_THROW(f.verify());
        EXPECT_EQ(f.seek(firstKey), SeekResult::Found);
        EXPECT_TRUE(f.insert("zzzzzzzz", 99999));
    }
}

TEST(IndexDamage, AHandleOpenDuringDamageDoesNotServeItsCache) {
    TempDir dir;
    auto file = dir / "FAL1.kix";
    KeyExpr e = textKey(8);
    auto rows = sampleRows(3000);
    auto reader = IndexFile::build(file, e, keyList(8, rows), {});
    ASSERT_EQ(reader.seek(rows[10].first), SeekResult::Found);
    std::string bytes = readFile(file);
    bytes[52] = 1;  // in-change flag, checksum left stale
    writeFile(file, bytes);
    EXPECT_THROW(reader.seek(rows[10].first), TableError);
    IndexFile::build(file, e, keyList(8, rows), {});
    EXPECT_EQ(reader.seek(rows[10].first), SeekResult::Found);
    EXPECT_EQ(reader.recno(), rows[10].second);
}

}  // namespace
}  // namespace korvex::table
