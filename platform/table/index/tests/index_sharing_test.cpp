/*
 * Runs real child processes against one index file and checks that write locks and cached pages
 * keep every handle's view right. The parent builds the file, each child opens its own handle, and
 * signals order the steps between them. A child reports failure by its exit code, which the parent
 * checks after waiting. The parent's final checks walk the tree in key order and compare it with a
 * list computed without the index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "platform/table/errors.h"
#include "platform/table/index/index_file.h"
#include "platform/table/index/tests/index_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using namespace testutil;
using korvex::testing::Child;
using korvex::testing::Signal;
using korvex::testing::TempDir;

// What process p does: adds its rows and removes every third one again, in a
// fixed order, so the end state is known whatever the interleaving.
std::set<std::pair<std::string, std::uint32_t>> workOf(int p, int rows, Entries* steps) {
    std::set<std::pair<std::string, std::uint32_t>> kept;
    std::mt19937 rng(100 + p);
    for (int i = 0; i < rows; ++i) {
        // Each process has its own range of record numbers: row 0 of process 2 is 200001. So no
        // two processes share a (key, record) entry, even where keys are equal, and their kept
        // sets can simply be merged. This holds while rows stay at or below 100000.
        std::uint32_t recno = static_cast<std::uint32_t>(p * 100000 + i + 1);
        // Keys collide across processes on purpose: duplicates in record order.
        std::string key = dia1Key("202401" + std::to_string(10 + rng() % 20), "0X",
                                  "000" + std::to_string(rng() % 3), rng() % 500);
        steps->emplace_back(key, recno);
        kept.insert({key, recno});
        if (i % 3 == 2) {
            // The newest step is row i itself, so size - 2 is row i - 1: at i = 2 the steps are
            // rows 0, 1, 2 and row 1 goes. The pair is copied out before emplace_back, which may
            // move the vector's storage.
            auto [k, r] = (*steps)[steps->size() - 2];
            // The top bit is free for the mark because the record numbers here stay far below
            // 2^31.
            steps->emplace_back(k, r | 0x80000000u);  // marks a removal
            kept.erase({k, r});
        }
    }
    return kept;
}

TEST(IndexSharing, FourProcessesChangingOneIndexEndEqualToARebuild) {
    TempDir dir;
    auto file = dir / "DIA1.kix";
    KeyExpr e = dia1();
    IndexFile::build(file, e, KeyList(e.keyLength()), {});
    const int kProcs = 4, kRows = 1500;
    std::set<std::pair<std::string, std::uint32_t>> expected;
    std::vector<Entries> steps(kProcs);
    // The step lists are complete before the first child starts, and the expected end state is the
    // union of what each process keeps.
    for (int p = 0; p < kProcs; ++p) {
        auto kept = workOf(p, kRows, &steps[p]);
        expected.insert(kept.begin(), kept.end());
    }
    Signal ready, go;
    std::vector<std::unique_ptr<Child>> children;
    for (int p = 0; p < kProcs; ++p) {
        children.push_back(std::make_unique<Child>([&, p] {
            auto f = IndexFile::open(file, e);
            // Every child opens its handle and then waits, so that the changes overlap instead of
            // running one process after another.
            ready.notify();
            if (!go.waitFor())
                return 2;
            for (const auto& [k, r] : steps[p]) {
                bool removal = (r & 0x80000000u) != 0;
                // insert returns false for an entry already there and remove for one that is
                // missing. Nobody else touches this process's record numbers, so either answer
                // here means that a change was lost.
                bool ok = removal ? f.remove(k, r & 0x7FFFFFFFu) : f.insert(k, r);
                if (!ok)
                    return 3;
                // Reads in between, served from a cache that others keep changing.
                if (!removal && r % 7 == 0 && f.seek(k) != SeekResult::Found)
                    return 4;
            }
            return 0;
        }));
    }
    for (int p = 0; p < kProcs; ++p)
        ASSERT_TRUE(ready.waitFor());
    // One notification for each waiting child.
    for (int p = 0; p < kProcs; ++p)
        go.notify();
    for (auto& c : children)
        EXPECT_EQ(c->wait(), 0);

    auto shared = IndexFile::open(file, e);
    shared.verify();
    // The set orders by key and then record number, which is the tree's own order, so the list
    // compares directly with a forward walk.
    Entries want(expected.begin(), expected.end());
    auto rebuilt = IndexFile::build(dir / "DIA1-rebuilt.kix", e, keyList(e.keyLength(), want), {});
    EXPECT_EQ(forward(shared), forward(rebuilt));
    EXPECT_EQ(forward(shared), want);
    EXPECT_EQ(shared.entryCount(), want.size());
}

TEST(IndexSharing, ReaderSeesAnotherProcessChange) {
    TempDir dir;
    auto file = dir / "CLI1.kix";
    KeyExpr e = textKey(4);
    auto reader = IndexFile::build(file, e, keyList(4, {{"0001", 1}, {"0003", 3}}), {});
    // "0002" is absent, so the seek stops on "0003".
    ASSERT_EQ(reader.seek("0002"), SeekResult::After);  // pages now cached here
    Child writer([&] {
        auto f = IndexFile::open(file, e);
        f.insert("0002", 2);
        f.setCoverage({3, 9});
        return 0;
    });
    ASSERT_EQ(writer.wait(), 0);
    // The same handle, not reopened, must notice the change and stop using its old pages; the
    // coverage set by the other process must show as well.
    EXPECT_EQ(reader.seek("0002"), SeekResult::Found);
    EXPECT_EQ(reader.recno(), 2u);
    EXPECT_EQ(reader.coverage(), (IndexCoverage{3, 9}));
}

TEST(IndexSharing, AChangeWaitsForAHeldWriteLock) {
    TempDir dir;
    auto file = dir / "VEN1.kix";
    KeyExpr e = textKey(2);
    auto holder = IndexFile::build(file, e, KeyList(2), {});
    Signal started, inserted;
    // Declared outside the block so that the child outlives the lock and can finish once it is
    // released.
    std::unique_ptr<Child> writer;
    {
        IndexFile::WriteLock lock(holder);
        holder.insert("01", 1);
        writer = std::make_unique<Child>([&] {
            auto f = IndexFile::open(file, e);  // waits for the lock to read the header
            started.notify();
            f.insert("02", 2);
            inserted.notify();
            return 0;
        });
        // While the lock is held the other process cannot even open the index.
        EXPECT_FALSE(started.waitFor(300));
        holder.insert("03", 3);
    }
    // The lock ended with the block above, so the child can now open the index and insert.
    EXPECT_TRUE(started.waitFor());
    EXPECT_TRUE(inserted.waitFor());
    EXPECT_EQ(writer->wait(), 0);
    // The holder's handle sees "02" from the other process between its own two entries.
    EXPECT_EQ(forward(holder), (Entries{{"01", 1}, {"02", 2}, {"03", 3}}));
}

}  // namespace
}  // namespace korvex::table
