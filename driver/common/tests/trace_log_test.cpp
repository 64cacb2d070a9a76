// The trace log: when it is written, what a line looks like, where it goes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/common/trace_log.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver {
namespace {

namespace fs = std::filesystem;
using korvex::testing::readFile;
using korvex::testing::TempDir;

// Writes logs through TraceLog into a temporary folder and compares the files byte for byte.
// FixedClock stands still, so the time line of the Epson library is a constant text. The fixture
// installs that clock for each test, and a test then sets path and flag before it logs, because a
// message is dropped while the flag is off. logged() reads the file back afterwards.
class FixedClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {1993, 6, 30, 21, 49, 8}; }
};

class TraceLogTest : public ::testing::Test {
  protected:
    // The clock is handed over by address, so TearDown must take it out before the fixture is
    // destroyed.
    void SetUp() override { os::setClock(&clock); }
    void TearDown() override { os::setClock(nullptr); }
    std::string logged(const char* name = "trace.log") {
        std::error_code ec;
        return fs::exists(dir / name, ec) ? readFile(dir / name) : std::string("<none>");
    }
    FixedClock clock;
    TempDir dir;
};

// Epson traces for flag 1 alone, Hasar for any non-zero flag, both after the cut to 16 bits: 65537
// becomes 1, 65536 becomes 0 and -1 becomes 65535.
TEST_F(TraceLogTest, FlagRulesOfEachLibrary) {
    struct Case {
        const Traits* traits;
        int flag;
        bool written;
    } cases[] = {
        {&epsonTraits(), 0, false},    {&epsonTraits(), 1, true},      {&epsonTraits(), 2, false},
        {&epsonTraits(), 65537, true},  // the low 16 bits
        {&hasarTraits(), 0, false},    {&hasarTraits(), 1, true},      {&hasarTraits(), 2, true},
        {&hasarTraits(), -1, true},    {&hasarTraits(), 65536, false},
    };
    for (const Case& c : cases) {
        // The log is appended to, so a file left by the case before would look like output of this
        // one.
        fs::remove(dir / "trace.log");
        TraceLog log(*c.traits);
        log.setLogFile((dir / "trace.log").c_str());
        log.trace(c.flag);
        log.logMessage("* Warning * State , linea %d, CMD no coincide\n", 7);
        EXPECT_EQ(logged() != "<none>", c.written) << c.traits->name << " " << c.flag;
    }
}

TEST_F(TraceLogTest, EpsonWritesATimeLineBeforeEachMessageWithCrLf) {
    TraceLog log(epsonTraits());
    log.setLogFile((dir / "trace.log").c_str());
    // trace() gives the flag that was set before: 0 on a new log, and 1 at the end of this test.
    EXPECT_EQ(log.trace(1), 0);
    log.logMessage("first %d\n", 1);
    log.logMessage("second\n");
    EXPECT_EQ(logged(),
              "Wed Jun 30 21:49:08 1993\r\nfirst 1\r\nWed Jun 30 21:49:08 1993\r\nsecond\r\n");
    EXPECT_EQ(log.trace(0), 1);
}

TEST_F(TraceLogTest, HasarWritesTheMessageAlone) {
    TraceLog log(hasarTraits());
    log.setLogFile((dir / "trace.log").c_str());
    log.trace(3);
    // Every line feed in a message becomes CR LF, not only the last one.
    log.logMessage("one\ntwo\n");
    EXPECT_EQ(logged(), "one\r\ntwo\r\n");
}

TEST_F(TraceLogTest, OutsideTextIsWrittenAsItIs) {
    TraceLog log(hasarTraits());
    log.setLogFile((dir / "trace.log").c_str());
    log.trace(1);
    // The argument holds printf directives of its own; they must reach the file as text and not be
    // expanded a second time.
    log.logMessage("param: %s\n", "%d%s%n");
    log.logText("100% %x\n");
    EXPECT_EQ(logged(), "param: %d%s%n\r\n100% %x\r\n");
}

TEST_F(TraceLogTest, AMessageIsCutToTheLogLine) {
    TraceLog log(hasarTraits());
    log.setLogFile((dir / "trace.log").c_str());
    log.trace(1);
    // The buffer of 256 holds 255 characters and the NUL. A line feed at the end of a message that
    // long would be cut off too.
    log.logMessage("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(logged(), std::string(255, 'x'));
}

// Opening the log creates a file but no folders, so the message is dropped and nothing is left on
// disk.
TEST_F(TraceLogTest, AMissingFolderLosesTheMessageQuietly) {
    TraceLog log(epsonTraits());
    log.setLogFile((dir / "no" / "folder" / "trace.log").c_str());
    log.trace(1);
    log.logMessage("lost\n");
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(TraceLogTest, PathRules) {
    TraceLog log(hasarTraits());
    EXPECT_EQ(log.logFile(), "debug.log");
    EXPECT_TRUE(log.setLogFile((dir / "a.log").c_str()));
    EXPECT_TRUE(log.setLogFile(nullptr));  // keeps the path
    EXPECT_EQ(log.logFile(), (dir / "a.log").string());
    // 255 characters is the longest path taken, 256 the first one refused.
    EXPECT_FALSE(log.setLogFile(std::string(256, 'p').c_str()));  // refused, not cut
    EXPECT_EQ(log.logFile(), (dir / "a.log").string());
    EXPECT_TRUE(log.setLogFile(std::string(255, 'p').c_str()));

    // "debug.log" is a file of the current folder.
    fs::path previous = fs::current_path();
    // The file is opened anew for each message, so a bare name follows the folder that is current
    // at that moment. The old folder is restored before the check, since it belongs to the whole
    // process.
    fs::current_path(dir.path());
    log.setLogFile("debug.log");
    log.trace(1);
    log.logMessage("here\n");
    fs::current_path(previous);
    EXPECT_EQ(logged("debug.log"), "here\r\n");
}

TEST_F(TraceLogTest, WindowsPathsGoThroughThePathMapping) {
    // The folders differ in case from the path set below, so the mapping has to find them
    // regardless of case.
    fs::create_directories(dir / "c" / "Korvex" / "Include");
    os::setPaths(os::PathMapper(dir.path()));
    TraceLog log(epsonTraits());
    log.setLogFile("c:\\korvex\\include\\DEBUG.LOG");
    log.trace(1);
    log.logMessage("mapped\n");
    EXPECT_EQ(readFile(dir / "c" / "Korvex" / "Include" / "DEBUG.LOG"),
              "Wed Jun 30 21:49:08 1993\r\nmapped\r\n");
    // A path that climbs out of its drive loses the message like a missing folder.
    log.setLogFile("c:\\..\\..\\escape.log");
    log.logMessage("lost\n");
    // Checks the mapping's root and the folder above it, the places where the climbing path could
    // land.
    EXPECT_FALSE(fs::exists(dir / "escape.log"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.log"));
}

}  // namespace
}  // namespace korvex::driver
