// The serial layer on a pseudo-terminal pair: the test holds the master side,
// the layer opens the slave through the COMn mapping.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "driver/common/serial.h"
#include "driver/common/testing/memory_port.h"

namespace korvex::driver {
namespace {

// Runs SerialLayer against a kernel pseudo-terminal and, in the last two tests, against an
// in-memory port. Pty creates the terminal pair and plays the printer's end on the master side;
// the SerialPty fixture puts the slave's path in KORVEX_COM7, so a test that opens "COM7" reaches
// that Pty. Bytes travel from send() to the layer's reads, and from the layer's writes to
// receive(). COM8 is mapped to a path that does not exist, for opens that must fail. The layers
// take their line settings from the Epson or Hasar traits.
class Pty {
  public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The slave cannot be opened before grantpt and unlockpt have succeeded. If a step fails,
        // slave_ stays empty, keep_ stays -1 and ok() is false.
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = ::ptsname(master_);
        // Keep one slave descriptor open, so that the master never sees a hang-up
        // between the layer's opens.
        if (!slave_.empty())
            keep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    // Also runs after a constructor that got only part of the way, hence the test of each
    // descriptor.
    ~Pty() {
        if (keep_ >= 0)
            ::close(keep_);
        if (master_ >= 0)
            ::close(master_);
    }
    bool ok() const { return master_ >= 0 && keep_ >= 0; }
    const std::string& slave() const { return slave_; }
    // ASSERT_EQ needs a void function, and a failure leaves only send(), not the test that called
    // it.
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // What the layer wrote, waiting up to `ms` for `n` bytes.
    std::string receive(std::size_t n, int ms = 2000) {
        std::string out;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Ends at `n` bytes or at the deadline, so the result can be shorter than `n`. It can also
        // be longer, as one read takes up to 256 bytes; callers compare the whole string and so
        // notice surplus bytes too.
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            // Short waits of 20 ms let the loop look at the deadline again even when nothing
            // arrives.
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                ssize_t got = ::read(master_, buf, sizeof buf);
                if (got > 0)
                    out.append(buf, got);
            }
        }
        return out;
    }

  private:
    int master_ = -1;
    int keep_ = -1;
    std::string slave_;
};

class SerialPty : public ::testing::Test {
  protected:
    // A failed assertion here keeps the test body from running. The variables belong to the whole
    // process, so TearDown removes them again.
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ::setenv("KORVEX_COM7", pty.slave().c_str(), 1);
        ::setenv("KORVEX_COM8", "/nonexistent/tty", 1);
    }
    void TearDown() override {
        ::unsetenv("KORVEX_COM7");
        ::unsetenv("KORVEX_COM8");
    }
    // A byte may take a moment to cross the pty.
    int readSoon(SerialLayer& s, int handle, int* status) {
        // The result is dropped on purpose: if nothing came within the second, serialRead reports
        // it through `status`.
        s.waitForByte(handle, 1000);
        return s.serialRead(handle, status);
    }
    // A new pair for each test. It outlives the layers, which are locals of the test bodies.
    Pty pty;
};

TEST_F(SerialPty, OpenOfAMissingOrUnknownPortGivesMinusOne) {
    SerialLayer s(epsonTraits().line);
    EXPECT_EQ(s.openSerialPort("COM8", 9600), -1);
    EXPECT_EQ(s.openSerialPort("LPT1", 9600), -1);
    EXPECT_EQ(s.openSerialPort("/etc/passwd", 9600), -1);
    EXPECT_EQ(s.openSerialPort(nullptr, 9600), -1);
    EXPECT_EQ(s.currentPort(), -1);
    // The port name is accepted in lower case as well.
    int h = s.openSerialPort("com7", 9600);
    ASSERT_GE(h, 0);
    // A failed open must leave the port that is already current in place.
    EXPECT_EQ(s.openSerialPort("COM8", 9600), -1);
    EXPECT_EQ(s.currentPort(), h);
}

TEST_F(SerialPty, ConfiguresARawLineAtTheSpeed) {
    // The two families start from different records, Epson from the port's present settings and
    // Hasar from a cleared one, and both must end in the same raw 8N1 line. Each layer is
    // destroyed before the next pass opens the port again.
    for (const Traits* t : {&epsonTraits(), &hasarTraits()}) {
        SerialLayer s(t->line);
        int h = s.openSerialPort("COM7", 9600);
        ASSERT_GE(h, 0);
        termios tio{};
        // Relies on the handle being the file descriptor itself.
        ASSERT_EQ(::tcgetattr(h, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), B9600);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialPty, SecondOpenOfTheSamePortIsRefused) {
    SerialLayer s(epsonTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(s.openSerialPort("COM7", 9600), -1);
    EXPECT_EQ(s.currentPort(), h);
    // Another library (or program) is kept out as well, and changes nothing here.
    // Waiting bytes survive the refused opens.
    pty.send("A");
    // Wait until the byte is really there; otherwise the refused opens below would have nothing to
    // lose and the test would prove nothing.
    ASSERT_TRUE(s.waitForByte(h, 1000));
    SerialLayer other(hasarTraits().line);
    EXPECT_EQ(other.openSerialPort("COM7", 9600), -1);
    EXPECT_EQ(s.openSerialPort("COM7", 9600), -1);
    EXPECT_EQ(s.currentPort(), h);
    int status = -1;
    EXPECT_EQ(s.serialRead(h, &status), 'A');
    EXPECT_EQ(status, 0);
}

TEST_F(SerialPty, IdleReadGivesNoByteAtOnce) {
    SerialLayer s(epsonTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    // Starts at 0 so that the -1 below can only come from the call.
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    s.serialRead(h, &status);
    EXPECT_EQ(status, -1);
    std::uint8_t buf[16];
    // An empty read still puts the closing NUL in the buffer, which is uninitialised before the
    // call.
    EXPECT_EQ(s.serialReadStr(h, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0);
    // The limit covers both reads: neither may wait for data. Waiting is left to waitForByte,
    // which gives false when its time is up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(s.waitForByte(h, 30));
}

TEST_F(SerialPty, WritesAndReadsBytes) {
    SerialLayer s(epsonTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    for (std::uint8_t b : {0x02, 0x00, 0x0A, 0x0D, 0x11, 0xFF})
        EXPECT_EQ(s.serialWrite(h, b), 0);
    EXPECT_EQ(s.serialWriteStr(h, "OK"), 0);
    const std::uint8_t block[] = {0x03, 0x13};
    // Ten bytes in all: six single ones, two of "OK" and two of the block. The expected string
    // needs its explicit length because its second byte is NUL.
    EXPECT_EQ(s.serialSend(h, block, sizeof block), 0);
    // Raw: no CR/LF translation, XON/XOFF and NUL pass.
    EXPECT_EQ(pty.receive(10), std::string("\x02\x00\x0A\x0D\x11\xFFOK\x03\x13", 10));

    pty.send(std::string("\x06\x00\x13Z", 4));
    int status = -1;
    // Only the first read waits, since the four bytes were sent in one write.
    EXPECT_EQ(readSoon(s, h, &status), 0x06);
    EXPECT_EQ(status, 0);
    // A NUL is data like any other byte; only `status` tells it from "no byte".
    EXPECT_EQ(s.serialRead(h, &status), 0x00);
    EXPECT_EQ(status, 0);
    // ReadStr keeps to its buffer; the rest stays waiting.
    std::uint8_t buf[2];
    // Of the two bytes of buffer one is kept for the closing NUL, so one data byte is taken.
    EXPECT_EQ(s.serialReadStr(h, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x13);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(s.serialRead(h, &status), 'Z');
    EXPECT_EQ(status, 0);
}

TEST_F(SerialPty, PurgeDropsWhatIsWaiting) {
    SerialLayer s(hasarTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    pty.send("junk");
    // Without this wait the bytes could arrive after the purge and be read as new ones.
    ASSERT_TRUE(s.waitForByte(h, 1000));
    s.purgePort(h);
    int status = 0;
    s.serialRead(h, &status);
    EXPECT_EQ(status, -1);
}

TEST_F(SerialPty, CloseOfAForeignHandleClosesNothingAndLeavesNoPort) {
    SerialLayer s(epsonTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    // Reports success although nothing was closed, and the layer still forgets its current port.
    // The old handle is then refused everywhere below.
    EXPECT_EQ(s.closeSerialPort(h + 1000), 0);
    EXPECT_EQ(s.currentPort(), -1);
    int status = 0;
    s.serialRead(h, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(s.serialWrite(h, 'x'), -1);
    EXPECT_EQ(s.checkPort(h), -1);
    // The port stays open (held), so it cannot be opened again ...
    EXPECT_EQ(s.openSerialPort("COM7", 9600), -1);
    EXPECT_EQ(s.openCount(), 1u);
    // ... until the library is released.
    s.closeAll();
    EXPECT_GE(s.openSerialPort("COM7", 9600), 0);
}

TEST_F(SerialPty, ReleaseClosesHandlesLostTrackOf) {
    Pty second;
    ASSERT_TRUE(second.ok());
    ::setenv("KORVEX_COM9", second.slave().c_str(), 1);
    {
        // The inner scope ends with `a` still open, so the open by `next` works only if the
        // destructor closes every handle, not just the current one.
        SerialLayer s(epsonTraits().line);
        int a = s.openSerialPort("COM7", 9600);
        int b = s.openSerialPort("COM9", 9600);  // the first is no longer used, still open
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_EQ(s.currentPort(), b);
        EXPECT_EQ(s.serialWrite(a, 'x'), -1);
        EXPECT_EQ(s.closeSerialPort(b), 0);
        EXPECT_EQ(s.openCount(), 1u);
    }
    SerialLayer next(epsonTraits().line);
    EXPECT_GE(next.openSerialPort("COM7", 9600), 0);
    ::unsetenv("KORVEX_COM9");
}

TEST_F(SerialPty, CloseOfTheCurrentPortReleasesIt) {
    SerialLayer s(epsonTraits().line);
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(s.closeSerialPort(h), 0);
    EXPECT_EQ(s.currentPort(), -1);
    EXPECT_EQ(s.openCount(), 0u);
    EXPECT_GE(s.openSerialPort("COM7", 9600), 0);
}

TEST_F(SerialPty, AWriteTheLineHoldsBackFailsAfterTheTimeOut) {
    SerialLayer s(epsonTraits().line);  // 500 ms
    int h = s.openSerialPort("COM7", 9600);
    ASSERT_GE(h, 0);
    // Nobody reads the master side: the pty's buffer fills and holds the rest.
    std::vector<std::uint8_t> block(1 << 20, 'x');
    auto start = std::chrono::steady_clock::now();
    // 1 << 20 is 1048576 bytes, far more than the pty buffers, so the send cannot complete.
    EXPECT_EQ(s.serialSend(h, block.data(), block.size()), -1);
    auto took = std::chrono::steady_clock::now() - start;
    // 50 ms below the time-out, to leave room for timer granularity.
    EXPECT_GE(took, std::chrono::milliseconds(450));
    EXPECT_EQ(s.serialWrite(h, 'y'), -1);
}

TEST(SerialMemory, WriteStrStopsAtTheFirstFailedByte) {
    SerialLayer s(epsonTraits().line);
    auto line = testing::installMemoryPort(s);
    int h = s.openSerialPort("COM1", 9600);
    ASSERT_GE(h, 0);
    EXPECT_EQ(s.serialWriteStr(h, ""), 0);
    EXPECT_TRUE(line->written.empty());
    // Counted from zero: 'A' and 'B' are bytes 0 and 1, 'C' fails, and 'D' and 'E' are not tried.
    line->failAtByte = 2;
    EXPECT_EQ(s.serialWriteStr(h, "ABCDE"), -1);
    EXPECT_EQ(std::string(line->written.begin(), line->written.end()), "AB");
}

TEST(SerialMemory, EveryOperationRefusesAHandleThatIsNotCurrent) {
    SerialLayer s(hasarTraits().line);
    auto line = testing::installMemoryPort(s);
    int h = s.openSerialPort("COM1", 9600);
    ASSERT_GE(h, 0);
    line->send({'a', 'b'});
    int status = 0;
    s.serialRead(-1, &status);
    EXPECT_EQ(status, -1);
    s.serialRead(h + 1, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(s.serialWrite(h + 1, 'x'), -1);
    const std::uint8_t b = 'x';
    EXPECT_EQ(s.serialSend(h + 1, &b, 1), -1);
    // Compared with the count before the call, so a purge made while opening does not matter.
    int purges = line->purges;
    s.purgePort(h + 1);
    EXPECT_EQ(line->purges, purges);
    // Both bytes still wait: the refused reads took nothing.
    EXPECT_EQ(line->incoming.size(), 2u);
    EXPECT_TRUE(line->written.empty());
}

}  // namespace
}  // namespace korvex::driver
