// The simulator on a real pseudo-terminal, in-process and as the program.
#include "tools/fiscalsim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim::test {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

// Generous: only there so that a broken simulator cannot hang the suite.
constexpr int kWaitMs = 10000;

// Raw mode is needed because frames are binary. In the default mode the terminal would hold input
// back until a newline, echo it, and take ETX (0x03) as the interrupt character. O_NOCTTY keeps
// the line from becoming the controlling terminal of the test process.
int openLine(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Reads until `done` says the bytes are complete, or the wait runs out.
std::string readUntil(int fd, const std::function<bool(const std::string&)>& done) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done(got) && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Polling in slices of 100 ms lets the loop look at the deadline again while the line is
        // silent. When time runs out the partial bytes are returned, and the caller's own check
        // fails on them.
        if (poll(&p, 1, 100) > 0) {
            char buf[2048];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
        }
    }
    return got;
}

// Complete means ETX plus the four checksum digits after it. In the 18-byte status answer below,
// ETX is at index 13 and 13 + 5 = 18. ETX is searched for, so an ACK in front does no harm.
bool completeAnswer(const std::string& s) {
    std::size_t etx = s.find('\x03');
    return etx != std::string::npos && s.size() >= etx + 5;
}

// A short write is reported with EXPECT because the ASSERT macros return without a value and
// cannot be used in a function that returns a string.
std::string roundTrip(int fd, const std::string& frame) {
    EXPECT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    return readUntil(fd, completeAnswer);
}

TEST(Simulator, AnswersOnThePseudoTerminalAndTakesControlFromFileAndCall) {
    TempDir dir;
    Options o;
    o.journalPath = (dir / "journal.jsonl").string();
    o.byteLogPath = (dir / "bytes.log").string();
    o.controlPath = (dir / "control.txt").string();
    Simulator sim(Family::Epson, o);
    std::string path = sim.start();
    ASSERT_EQ(path, sim.devicePath());
    int fd = openLine(path);
    ASSERT_GE(fd, 0);

    const std::string statusN(
        "\x02\x41\x2A\x1C\x4E\x03"
        "00DA",
        10);
    // The answer repeats the sequence and command bytes, then carries the two status words as hex
    // text. Its bytes add up to 566, which is 0236.
    EXPECT_EQ(roundTrip(fd, statusN), std::string("\x02\x41\x2A\x1C"
                                                  "0080"
                                                  "\x1C"
                                                  "0600"
                                                  "\x03"
                                                  "0236",
                                                  18));

    // The control file is written while the simulator is already running, so it has to be picked
    // up before the next frame is answered.
    writeFile(dir / "control.txt", "nak 1\n");
    std::string openTicket = frameOf(Family::Epson, 0x42, 0x40, {"C"});
    ASSERT_EQ(write(fd, openTicket.data(), openTicket.size()),
              static_cast<ssize_t>(openTicket.size()));
    // A NAK is one byte with no ETX, so waiting for a complete answer would use up the whole
    // timeout. The wait ends at the first byte instead.
    EXPECT_EQ(readUntil(fd, [](const std::string& s) { return !s.empty(); }), "\x15");
    // The same frame goes out again with the same sequence byte, as a host does after a NAK, and
    // now succeeds because the count of 1 is used up.
    EXPECT_TRUE(parseAnswer(Family::Epson, roundTrip(fd, openTicket)).ok);

    // One call may hold several lines, and a line starting with # is passed over. An empty result
    // means that the text was accepted.
    ASSERT_EQ(sim.control("bad-seq\n# then nothing"), "");
    Answer a = parseAnswer(Family::Epson, roundTrip(fd, frameOf(Family::Epson, 0x43, 0x45, {"T"})));
    // The frame went out with 0x43, so 0x44 is the wrong sequence asked for by bad-seq. The rest
    // of the answer is intact, and its field is the number of the ticket just closed.
    EXPECT_EQ(a.seq, 0x44);
    EXPECT_EQ(a.fields, std::vector<std::string>{"00000001"});
    EXPECT_EQ(sim.control("fly away"), "unknown control command: fly away");

    // A host that takes the line for itself alone, talks and lets go: the next
    // one gets in (a host without the right to override the lock included).
    close(fd);
    fd = openLine(path);
    ASSERT_GE(fd, 0);
    // While TIOCEXCL is in force, further opens of the terminal fail with EBUSY for a process
    // without the privilege to override it. The open after the next close shows that the lock does
    // not outlive its host.
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    EXPECT_TRUE(
        parseAnswer(Family::Epson, roundTrip(fd, frameOf(Family::Epson, 0x44, 0x2A, {"N"}))).ok);
    close(fd);
    fd = openLine(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(
        parseAnswer(Family::Epson, roundTrip(fd, frameOf(Family::Epson, 0x45, 0x2A, {"N"}))).ok);
    close(fd);
    sim.stop();

    // One ticket was opened and closed, so there is one entry. The status requests and the NAKed
    // first attempt add none.
    ASSERT_EQ(sim.journal().size(), 1u);
    EXPECT_EQ(readFile(dir / "journal.jsonl"), sim.journal()[0] + "\n");
    std::string log = readFile(dir / "bytes.log");
    // The log shows the checksum digits as the characters sent: 30 30 44 41 is the text 00DA.
    EXPECT_NE(log.find("rx 02 41 2A 1C 4E 03 30 30 44 41\n"), std::string::npos) << log;
    EXPECT_NE(log.find("tx 02 41 2A 1C 30 30 38 30 1C 30 36 30 30 03 30 32 33 36\n"),
              std::string::npos);
    EXPECT_NE(log.find("tx 15\n"), std::string::npos);
}

// A silent spell on the line itself: nothing at all, then the whole answer.
TEST(Simulator, DelayedAnswerComesWholeAfterTheSilence) {
    TempDir dir;
    Options o;
    o.controlPath = (dir / "control.txt").string();
    Simulator sim(Family::Hasar, o);
    int fd = openLine(sim.start());
    ASSERT_GE(fd, 0);
    // The delay is tied to command 2A, the one sent next.
    writeFile(dir / "control.txt", "on 2A delay 800\n");
    std::string status = frameOf(Family::Hasar, 0x41, 0x2A);
    ASSERT_EQ(write(fd, status.data(), status.size()), static_cast<ssize_t>(status.size()));
    pollfd p{fd, POLLIN, 0};
    // Looking for only 500 ms of the 800 leaves a margin of 300 ms, so a slow machine does not see
    // the answer start inside this poll.
    EXPECT_EQ(poll(&p, 1, 500), 0) << "not even the ACK during the silence";
    std::string got = readUntil(fd, completeAnswer);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], '\x06');
    EXPECT_TRUE(parseAnswer(Family::Hasar, got.substr(1)).ok);
    close(fd);
}

TEST(Simulator, HasarPacedAtLineSpeedStillAnswersWhole) {
    Options o;
    o.baud = 9600;
    o.lineMs = 5;
    Simulator sim(Family::Hasar, o);
    int fd = openLine(sim.start());
    ASSERT_GE(fd, 0);
    // Pacing spreads the answer over time, so one read may return only part of it. roundTrip goes
    // on collecting until the checksum is in.
    std::string got = roundTrip(fd, frameOf(Family::Hasar, 0x41, 0x48));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], '\x06');
    EXPECT_TRUE(parseAnswer(Family::Hasar, got.substr(1)).ok);
    close(fd);
}

TEST(Simulator, ProgramPrintsTheDeviceAndEndsWithItsInput) {
    TempDir dir;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::string journal = (dir / "j.jsonl").string();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child must not keep the write end of its own input. If it did, the parent's later
        // close would never give it end of input and it would not stop.
        close(in[1]);
        close(out[0]);
        execl(FISCALSIM_BINARY, "fiscalsim", "--family", "hasar", "--journal", journal.c_str(),
              "--line-ms", "1", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The device path is the first line printed, and nothing can be sent before it is known.
    std::string first =
        readUntil(out[0], [](const std::string& s) { return s.find('\n') != std::string::npos; });
    ASSERT_NE(first.find('\n'), std::string::npos);
    std::string path = first.substr(0, first.find('\n'));
    EXPECT_EQ(path.rfind("/dev/", 0), 0u) << path;
    int fd = openLine(path);
    ASSERT_GE(fd, 0);
    roundTrip(fd, frameOf(Family::Hasar, 0x41, 0x48));
    std::string a = roundTrip(fd, frameOf(Family::Hasar, 0x42, 0x4A));
    // This has to stop the test on an empty answer, because substr(1) on an empty string throws.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(parseAnswer(Family::Hasar, a.substr(1)).fields, std::vector<std::string>{"00000001"});
    close(fd);

    close(in[1]);  // end of input ends the program
    // On Linux -1 does not read as a normal exit, so if the loop below runs out, WIFEXITED is
    // false and the program is killed.
    int status = -1;
    // WNOHANG returns 0 while the child is still running. 1000 tries of 10 ms give it about
    // kWaitMs to end by itself.
    for (int i = 0; i < kWaitMs / 10 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status))
        kill(pid, SIGKILL), waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(out[0]);
    EXPECT_NE(readFile(dir / "j.jsonl").find(R"("kind":"non_fiscal")"), std::string::npos);
}

TEST(Simulator, ProgramRefusesBadOptions) {
    // The cases are an unknown family, a speed that is not a number, and an option without its
    // value.
    for (std::vector<const char*> args : {std::vector<const char*>{"--family", "olivetti"},
                                          {"--family", "epson", "--baud", "fast"},
                                          {"--family"}}) {
        pid_t pid = fork();
        if (pid == 0) {
            // The complaint goes to /dev/null so that expected errors do not clutter the test
            // output.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>("fiscalsim")};
            for (const char* a : args)
                argv.push_back(const_cast<char*>(a));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(FISCALSIM_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        // Status 2 is the program's own refusal. A failed exec would give 127, so the two cannot
        // be confused.
        EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
    }
}

}  // namespace
}  // namespace korvex::fiscalsim::test
