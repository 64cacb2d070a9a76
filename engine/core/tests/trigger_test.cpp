/*
 * Follows a trigger file through its life using real files in a temporary folder: how its first
 * line becomes a number, how the kinds of file are told apart, and when an erase may go ahead. The
 * erase tests check the outcome returned and mostly also whether the file is still there, because
 * a refusal that removed it anyway would lose a pre-sale.
 */
#include "engine/core/trigger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace korvex::engine {
namespace {

using korvex::testing::TempDir;
using korvex::testing::writeFile;

struct ParseCase {
    const char* name;
    std::string content;
    // Zero means the line has no leading digits; nullopt means its number is too large to be a
    // voucher's.
    std::optional<std::int64_t> number;
};

TEST(TriggerParse, FirstLineLeadingNumber) {
    const ParseCase cases[] = {
        {"empty", "", 0},
        {"blanks then digits", "   123", 123},
        {"digits then letters", "123abc", 123},
        {"no digits", "abc", 0},
        {"second line ignored", "57\r\n99\r\n", 57},
        {"line feed only", "57\n99", 57},
        {"blank first line", "\r\n123", 0},
        {"a sign is no digit", "-5", 0},
        {"300 characters", "42" + std::string(298, 'x'), 42},
        // Only 254 characters of the line are read: the digits lie beyond.
        {"digits past 254", std::string(260, ' ') + "77", 0},
        {"eight digits", "99999999", 99999999},
        // No voucher number has nine digits: nothing may be sought with it.
        {"nine digits", "123456789", std::nullopt},
        {"300 digits", std::string(300, '9'), std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseTriggerNumber(c.content), c.number) << c.name;
}

TEST(TriggerRead, KindsOfFile) {
    TempDir dir;
    auto file = dir / "FISCA001.FIS";
    // A missing file is an ordinary state, not an error.
    EXPECT_EQ(readTrigger(file).kind, TriggerRead::Kind::Absent);

    writeFile(file, "");
    EXPECT_EQ(readTrigger(file).kind, TriggerRead::Kind::BeingWritten);

    writeFile(file, "  815\r\n");
    TriggerRead r = readTrigger(file);
    EXPECT_EQ(r.kind, TriggerRead::Kind::Named);
    EXPECT_EQ(r.number, 815);
}

// If the pipe were opened in blocking mode this test would hang, not fail. Both erasers must
// report Failed and leave the pipe in place, since neither can establish what it holds.
TEST(TriggerRead, APipeOrAFolderIsNeverOpenedForReading) {
    TempDir dir;
    auto file = dir / "FISCA001.FIS";
    // A pipe with no writer: reading it would wait for ever.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(readTrigger(file).kind, TriggerRead::Kind::NotRegular);
    EXPECT_EQ(eraseTriggerIfNames(file, 0), EraseOutcome::Failed);
    EXPECT_EQ(eraseTriggerIfEmpty(file), EraseOutcome::Failed);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);

    // A folder can be opened read-only without an error, so it takes the check on the file type to
    // refuse it.
    std::filesystem::create_directory(file);
    EXPECT_EQ(readTrigger(file).kind, TriggerRead::Kind::NotRegular);
}

TEST(TriggerErase, AnEmptyOneOnlyWhileItIsStillEmpty) {
    TempDir dir;
    auto file = dir / "FISCA001.FIS";
    // Any content counts as a replacement here; the number is not looked at.
    writeFile(file, "57\r\n");
    EXPECT_EQ(eraseTriggerIfEmpty(file), EraseOutcome::Replaced);
    EXPECT_TRUE(std::filesystem::exists(file));
    writeFile(file, "");
    EXPECT_EQ(eraseTriggerIfEmpty(file), EraseOutcome::Erased);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(TriggerErase, OnlyWhileItNamesThePresaleRead) {
    TempDir dir;
    auto file = dir / "FISCA001.FIS";

    writeFile(file, "815\r\n");
    EXPECT_EQ(eraseTriggerIfNames(file, 815), EraseOutcome::Erased);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A second erase finds nothing and says Gone, which a caller can tell from Failed.
    EXPECT_EQ(eraseTriggerIfNames(file, 815), EraseOutcome::Gone);

    // The counter program dropped the next pre-sale's trigger meanwhile.
    writeFile(file, "816\r\n");
    EXPECT_EQ(eraseTriggerIfNames(file, 815), EraseOutcome::Replaced);
    EXPECT_TRUE(std::filesystem::exists(file));

    // ... or is writing it right now.
    writeFile(file, "");
    EXPECT_EQ(eraseTriggerIfNames(file, 815), EraseOutcome::Replaced);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace korvex::engine
