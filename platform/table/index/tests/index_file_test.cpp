#include "platform/table/index/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "platform/table/errors.h"
#include "platform/table/index/index_page.h"
#include "platform/table/index/tests/index_test_util.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using namespace testutil;
using korvex::testing::TempDir;

class IndexFileTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path file = dir / "DIA1.kix";
};

// Page checksums are CRC-32C: the standard check value, and agreement with a
// bit-at-a-time reference over every length and alignment a page or header
// checksum meets, also when continued over a split buffer.
TEST(IndexPageChecksum, IsCrc32cOverEveryLengthAndAlignment) {
    const std::string check = "123456789";
    EXPECT_EQ(index_page::crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0xE3069283u);
    auto reference = [](const std::uint8_t* p, std::size_t n) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    std::mt19937 rng(3);
    std::vector<std::uint8_t> buf(4096 + 16);
    for (auto& b : buf)
        b = static_cast<std::uint8_t>(rng());
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 72u, 592u, 4092u, 4096u}) {
            const std::uint8_t* p = buf.data() + offset;
            EXPECT_EQ(index_page::crc32(p, n), reference(p, n)) << offset << " " << n;
            const std::size_t cut = n / 3;
            EXPECT_EQ(index_page::crc32(p + cut, n - cut, index_page::crc32(p, cut)),
                      reference(p, n));
        }
}

TEST_F(IndexFileTest, SeeksCompoundKeysExactlyAndByPrefix) {
    KeyExpr e = dia1();
    Entries rows = {
        {dia1Key("20240305", "0X", "0001", 123), 1}, {dia1Key("20240305", "04", "B003", 7), 2},
        {dia1Key("20240304", "0X", "0001", 99), 3},  {dia1Key("20240305", "0X", "0001", 12), 4},
        {dia1Key("20240306", "04", "A002", 1), 5},   {dia1Key("20240305", "0X", "0002", 5), 6},
    };
    auto f = IndexFile::build(file, e, keyList(e.keyLength(), rows), {6, 1});

    EXPECT_EQ(f.seek(dia1Key("20240305", "0X", "0001", 123)), SeekResult::Found);
    EXPECT_EQ(f.recno(), 1u);
    // A shorter key finds the first key that begins with it.
    EXPECT_EQ(f.seek("20240305"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 2u);  // "04" sorts before "0X"
    EXPECT_EQ(f.seek("202403050X"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 4u);  // number 12 right-aligned sorts before 123
    EXPECT_TRUE(f.next());
    EXPECT_EQ(f.recno(), 1u);
    EXPECT_TRUE(f.next());
    EXPECT_EQ(f.recno(), 6u);
    // Not there: positioned on the next higher key, for callers that want it.
    EXPECT_EQ(f.seek(dia1Key("20240305", "0X", "0001", 50)), SeekResult::After);
    EXPECT_EQ(f.recno(), 1u);
    EXPECT_EQ(f.seek("2024030"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 3u);
    EXPECT_EQ(f.seek("20240307"), SeekResult::End);
    EXPECT_TRUE(f.atEnd());
    EXPECT_FALSE(f.next());
    EXPECT_TRUE(f.prev());  // from the end, back to the last key
    EXPECT_EQ(f.recno(), 5u);
    // A text longer than the key never matches, even when the key is a prefix of it.
    EXPECT_NE(f.seek(dia1Key("20240306", "04", "A002", 1) + "9"), SeekResult::Found);
}

TEST_F(IndexFileTest, OrdersBlanksAndHighBytesAsUnsigned) {
    KeyExpr e = textKey(3);
    Entries rows = {{"\xFF\xFF\xFF", 1},
                    {"A  ", 2},
                    {"\xC1"
                     "BC",
                     3},
                    {"   ", 4},
                    {"Z~ ", 5},
                    {"A\xE9 ", 6},
                    {"a  ", 7},
                    {"AB ", 8}};
    auto f = IndexFile::build(file, e, keyList(3, rows), {});
    std::vector<std::uint32_t> order;
    for (const auto& [k, r] : forward(f))
        order.push_back(r);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 2, 8, 6, 5, 7, 3, 1}));
    EXPECT_EQ(f.seek("A\xE9"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 6u);
    EXPECT_EQ(f.seek("\xC1"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 3u);
    EXPECT_EQ(f.seek(" "), SeekResult::Found);
    EXPECT_EQ(f.recno(), 4u);
    EXPECT_EQ(f.seek("\xFF\xFF\xFF"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 1u);
}

// Keys that differ in one byte, at every place of keys shorter than, as long
// as, and longer than a machine word, inserted one by one: the tree orders
// them as unsigned bytes from the first, and finds each.
TEST_F(IndexFileTest, OrdersKeysByTheirFirstDifferingByteAtAnyPlace) {
    const std::vector<unsigned char> bytes = {0x20, 0x41, 0x7F, 0x80, 0xE9, 0xFF};
    for (int width : {1, 7, 8, 9, 16, 20}) {
        SCOPED_TRACE(width);
        std::filesystem::remove(file);
        KeyExpr e = textKey(width);
        auto f = IndexFile::build(file, e, KeyList(width), {});
        Entries model;
        std::uint32_t recno = 0;
        for (int at = 0; at < width; ++at)
            for (unsigned char b : bytes) {
                std::string k(static_cast<std::size_t>(width), 'M');
                k[static_cast<std::size_t>(at)] = static_cast<char>(b);
                model.emplace_back(k, ++recno);
            }
        Entries shuffled = model;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<unsigned>(width)));
        for (const auto& [k, r] : shuffled)
            ASSERT_TRUE(f.insert(k, r));
        std::sort(model.begin(), model.end(), [](const auto& a, const auto& b) {
            const int c = std::memcmp(a.first.data(), b.first.data(), a.first.size());
            return c != 0 ? c < 0 : a.second < b.second;
        });
        EXPECT_EQ(forward(f), model);
        for (const auto& [k, r] : model) {
            ASSERT_EQ(f.seek(k), SeekResult::Found);
            EXPECT_EQ(f.recno(), r);
        }
    }
}

TEST_F(IndexFileTest, KeepsDuplicatesInRecordOrder) {
    KeyExpr e = textKey(7);
    auto f = IndexFile::build(file, e, KeyList(7), {});
    for (std::uint32_t r : {9u, 3u, 12u, 5u, 1u})
        EXPECT_TRUE(f.insert("   1234", r));
    EXPECT_TRUE(f.insert("   1233", 20));
    EXPECT_FALSE(f.insert("   1234", 5));  // the same entry twice is one entry
    EXPECT_EQ(f.seek("   1234"), SeekResult::Found);
    std::vector<std::uint32_t> order;
    do
        order.push_back(f.recno());
    while (f.next());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 5, 9, 12}));
    EXPECT_TRUE(f.remove("   1234", 1));
    EXPECT_FALSE(f.remove("   1234", 1));
    EXPECT_FALSE(f.remove("   1235", 3));
    EXPECT_EQ(f.seek("   1234"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 3u);
    EXPECT_EQ(f.entryCount(), 5u);
}

TEST_F(IndexFileTest, EmptyIndexHasNoEntries) {
    auto f = IndexFile::build(file, textKey(4), KeyList(4), {});
    EXPECT_FALSE(f.first());
    EXPECT_FALSE(f.last());
    EXPECT_EQ(f.seek("A"), SeekResult::End);
    EXPECT_NO_THROW(f.verify());
}

TEST_F(IndexFileTest, RefusesKeysOfAnotherLength) {
    auto f = IndexFile::build(file, textKey(4), KeyList(4), {});
    EXPECT_THROW(f.insert("ABC", 1), TableError);
    EXPECT_THROW(f.insert("ABCD", 0), TableError);
    KeyList list(4);
    EXPECT_THROW(list.add("ABCDE", 1), TableError);
}

TEST_F(IndexFileTest, KeepsCoverageAndEntriesAcrossReopening) {
    KeyExpr e = dia1();
    {
        auto f = IndexFile::build(file, e, KeyList(e.keyLength()), {0, 0});
        f.insert(dia1Key("20240101", "0X", "0001", 1), 1);
        f.setCoverage({1, 77});
    }
    auto f = IndexFile::open(file, e);
    EXPECT_EQ(f.coverage(), (IndexCoverage{1, 77}));
    EXPECT_EQ(f.seek("20240101"), SeekResult::Found);
    EXPECT_EQ(f.recno(), 1u);
    EXPECT_THROW(IndexFile::open(dir / "MISSING.kix", e), TableError);
}

// Random inserts and removes against a model, with long keys so that the tree
// grows several levels and leaves empty out and leave it.
TEST_F(IndexFileTest, ChurnMatchesAModel) {
    const int kl = 100;
    KeyExpr e = textKey(kl);
    std::mt19937 rng(4242);
    auto randomKey = [&] {
        std::string k(kl, ' ');
        int n = static_cast<int>(rng() % 400);
        std::string s = std::to_string(n);
        k.replace(0, s.size(), s);
        if (rng() % 5 == 0)
            k[1] = static_cast<char>(0xE0 + rng() % 32);
        return k;
    };
    std::set<std::pair<std::string, std::uint32_t>> model;
    Entries start;
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        auto k = randomKey();
        start.emplace_back(k, r);
        model.insert({k, r});
    }
    auto f = IndexFile::build(file, e, keyList(kl, start), {});
    std::uint32_t nextRecno = 3001;
    for (int round = 0; round < 8; ++round) {
        // Alternate rounds that grow and rounds that empty out whole key ranges.
        bool grow = round % 2 == 0;
        for (int i = 0; i < 2500; ++i) {
            if (grow || model.empty() || rng() % 4 == 0) {
                auto k = randomKey();
                std::uint32_t r = rng() % 3 == 0 ? 1 + rng() % nextRecno : nextRecno++;
                bool added = model.insert({k, r}).second;
                EXPECT_EQ(f.insert(k, r), added);
            } else {
                auto it = model.begin();
                std::advance(it, rng() % std::min<std::size_t>(model.size(), 50));
                EXPECT_TRUE(f.remove(it->first, it->second));
                model.erase(it);
            }
        }
        ASSERT_NO_THROW(f.verify()) << "round " << round;
        Entries want(model.begin(), model.end());
        ASSERT_EQ(forward(f), want) << "round " << round;
        std::reverse(want.begin(), want.end());
        ASSERT_EQ(backward(f), want) << "round " << round;
        for (int s = 0; s < 200; ++s) {
            std::string probe = std::to_string(rng() % 450);
            auto it = model.lower_bound({probe, 0});
            SeekResult res = f.seek(probe);
            if (it == model.end()) {
                EXPECT_EQ(res, SeekResult::End) << probe;
            } else {
                EXPECT_EQ(res, it->first.compare(0, probe.size(), probe) == 0 ? SeekResult::Found
                                                                              : SeekResult::After);
                EXPECT_EQ(f.key(), it->first);
                EXPECT_EQ(f.recno(), it->second);
            }
        }
    }
    // Emptied completely, the tree still works.
    for (const auto& [k, r] : model)
        ASSERT_TRUE(f.remove(k, r));
    EXPECT_FALSE(f.first());
    EXPECT_NO_THROW(f.verify());
    EXPECT_TRUE(f.insert(randomKey(), 1));
    EXPECT_TRUE(f.first());
}

TEST_F(IndexFileTest, BulkLoadEqualsInsertsOneByOne) {
    const int kl = 20;
    KeyExpr e = textKey(kl);
    std::mt19937 rng(7);
    Entries rows;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::string k(kl, ' ');
        std::string s = std::to_string(rng() % 5000);
        k.replace(kl - s.size(), s.size(), s);
        rows.emplace_back(k, r);
    }
    auto bulk = IndexFile::build(dir / "A.kix", e, keyList(kl, rows), {});
    auto single = IndexFile::build(dir / "B.kix", e, KeyList(kl), {});
    {
        IndexFile::WriteLock lock(single);
        for (const auto& [k, r] : rows)
            single.insert(k, r);
    }
    bulk.verify();
    single.verify();
    auto sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(forward(bulk), sorted);
    EXPECT_EQ(forward(single), sorted);
}

// A build of a list in any order, with repeated entries: the tree holds each
// (key, record) once, by unsigned bytes and then record number. The keys share
// long beginnings and differ in a few bytes spread over the key, on both sides
// of every eight-byte boundary, with bytes above 0x7F; the lengths fall short of,
// on and past such a boundary.
TEST_F(IndexFileTest, BulkLoadOrdersAnyListByBytesThenRecord) {
    struct Case {
        int keyLength;
        std::uint32_t rows;
        int distinct;  // values per varying byte: few make long runs of ties
        bool shuffled;
    };
    const Case cases[] = {{3, 5000, 4, true},   {8, 3000, 3, false}, {9, 4000, 2, true},
                          {20, 20000, 3, true}, {33, 600, 2, false}, {240, 300, 2, true}};
    const char bytes[] = {' ', '0', 'A', '\x80', '\xFF'};
    for (const Case& c : cases) {
        SCOPED_TRACE("key of " + std::to_string(c.keyLength));
        std::mt19937 rng(static_cast<unsigned>(c.keyLength));
        Entries rows;
        for (std::uint32_t r = 1; r <= c.rows; ++r) {
            std::string k(static_cast<std::size_t>(c.keyLength), 'K');
            for (int at : {0, 6, 7, 8, 15, 16, 31, 32, 239})
                if (at < c.keyLength)
                    k[static_cast<std::size_t>(at)] = bytes[rng() % c.distinct + (at % 2)];
            rows.emplace_back(k, r);
            if (r % 7 == 0)
                rows.emplace_back(k, r);  // the same entry twice
        }
        if (c.shuffled)
            std::shuffle(rows.begin(), rows.end(), rng);
        auto f = IndexFile::build(file, textKey(c.keyLength), keyList(c.keyLength, rows), {});
        f.verify();
        auto expected = rows;
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            int cmp = std::memcmp(a.first.data(), b.first.data(), a.first.size());
            return cmp != 0 ? cmp < 0 : a.second < b.second;
        });
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(forward(f), expected);
        EXPECT_EQ(f.entryCount(), expected.size());
    }
}

TEST_F(IndexFileTest, PositionSurvivesChangesByAnotherHandle) {
    KeyExpr e = textKey(4);
    Entries rows;
    for (std::uint32_t r = 1; r <= 2000; ++r) {
        std::string s = std::to_string(1000 + r);
        rows.emplace_back(s, r);
    }
    auto reader = IndexFile::build(file, e, keyList(4, rows), {});
    auto writer = IndexFile::open(file, e);
    ASSERT_EQ(reader.seek("1500"), SeekResult::Found);
    ASSERT_EQ(reader.recno(), 500u);
    // The entry under the reader goes, and one is added right after it.
    writer.remove("1500", 500);
    writer.remove("1501", 501);
    writer.insert("1500", 9000);
    EXPECT_TRUE(reader.next());
    EXPECT_EQ(reader.recno(), 9000u);
    EXPECT_TRUE(reader.next());
    EXPECT_EQ(reader.recno(), 502u);
    writer.remove("1502", 502);
    EXPECT_TRUE(reader.prev());
    EXPECT_EQ(reader.recno(), 9000u);
    EXPECT_TRUE(reader.prev());
    EXPECT_EQ(reader.recno(), 499u);
    // A rebuild elsewhere is seen by the next step, not served from the cache.
    writer.rebuild(keyList(4, {{"0001", 1}, {"9999", 2}}), {});
    EXPECT_EQ(reader.seek("1"), SeekResult::After);
    EXPECT_EQ(reader.recno(), 2u);
}

// A handle moved before it has read a page goes on reading its file: the
// header it read moves with it, and every page is checked against that.
TEST_F(IndexFileTest, AHandleMovedBeforeItsFirstPageReadsTheFile) {
    KeyExpr e = textKey(4);
    Entries rows;
    for (std::uint32_t r = 1; r <= 2000; ++r)
        rows.emplace_back(std::to_string(1000 + r), r);
    IndexFile::build(file, e, keyList(4, rows), {});
    auto opened = IndexFile::open(file, e);
    IndexFile moved(std::move(opened));
    ASSERT_EQ(moved.seek("1500"), SeekResult::Found);
    EXPECT_EQ(moved.recno(), 500u);
    auto other = IndexFile::open(file, e);
    other = std::move(moved);
    EXPECT_TRUE(other.next());
    EXPECT_EQ(other.recno(), 501u);
    EXPECT_EQ(forward(other), rows);
}

}  // namespace
}  // namespace korvex::table
