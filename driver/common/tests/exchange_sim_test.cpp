// The reply machines in real time over a pseudo-terminal, against the
// simulated printer: a status request built with the framework, and faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/exchange.h"
#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::driver {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;
namespace sim = korvex::fiscalsim;

// Holds no command, because these tests build their frames directly through the frame object.
const CommandEntry kNoCommands[] = {{nullptr, nullptr}};

sim::Options withByteLog(const std::filesystem::path& path) {
    sim::Options o;
    o.byteLogPath = path.string();
    return o;
}

// One driver wired to one running simulator. The member order matters: the simulator's options
// take a path inside dir, so dir must be built first, and it is destroyed last, after the
// simulator that was given the log path.
struct Line {
    explicit Line(Family family)
        : simulator(family == Family::Epson ? sim::Family::Epson : sim::Family::Hasar,
                    withByteLog(dir / "bytes.log")),
          d(traitsFor(family), kNoCommands,
            family == Family::Epson ? &epsonExchange : &hasarExchange) {
        ::setenv("KORVEX_COM6", simulator.start().c_str(), 1);
        // The variable has to be set before this open, as it ties the name COM6 to the device the
        // simulator has just started. The tests check the handle themselves, since a constructor
        // cannot use ASSERT.
        handle = d.serial().openSerialPort("COM6", 9600);
    }
    ~Line() {
        // The driver lets go of its end of the line before the simulator stops.
        d.serial().closeAll();
        simulator.stop();
        ::unsetenv("KORVEX_COM6");
    }

    int statusRequest() {
        d.frame().NewFrame(0x2A);
        d.frame().CampoRawByte('N');
        // Timing starts after the frame is built, so elapsedMs covers the exchange alone, with its
        // resends and waits.
        auto t0 = std::chrono::steady_clock::now();
        int r = d.endSendExchange();
        elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
        return r;
    }
    std::string field(int n) {
        char out[65];
        // The return code can be ignored here: when the field is missing, or longer than 64
        // characters, GetResultField puts the family's missing-field text in out, and the tests
        // compare that text.
        d.reply().GetResultField(static_cast<std::uint16_t>(n), out, sizeof out);
        return out;
    }
    // The byte runs the printer received (hex, as its byte log writes them).
    std::vector<std::string> received() {
        std::vector<std::string> rx;
        std::istringstream in(readFile(dir / "bytes.log"));
        // Keeps the lines that begin with "rx " and strips those three characters, so "rx 15"
        // becomes "15".
        for (std::string l; std::getline(in, l);)
            if (l.rfind("rx ", 0) == 0)
                rx.push_back(l.substr(3));
        return rx;
    }

    TempDir dir;
    sim::Simulator simulator;
    Driver d;
    int handle = -1;
    long elapsedMs = 0;
};

TEST(ExchangeOnSimulator, StatusRequestBothFamilies) {
    // Each family gets a new Line, hence its own simulator, log and driver state.
    for (Family f : {Family::Epson, Family::Hasar}) {
        SCOPED_TRACE(f == Family::Epson ? "epson" : "hasar");
        Line line(f);
        ASSERT_GE(line.handle, 0);
        EXPECT_EQ(line.statusRequest(), 0);
        EXPECT_EQ(line.d.reply().GetPrinterCode(), 0x0080);
        EXPECT_EQ(line.d.reply().GetFiscalCode(), 0x0600);
        EXPECT_EQ(line.field(1), "0080");
        EXPECT_EQ(line.field(2), "0600");
        // A second command on the same line gets its own answer.
        EXPECT_EQ(line.statusRequest(), 0);
    }
}

// The status answer carries no data field: field 3 is missing, never the
// checksum. A printer out of paper fails the command on both families.
TEST(ExchangeOnSimulator, NoFieldAfterTheLastAndNoPaperFails) {
    for (Family f : {Family::Epson, Family::Hasar}) {
        SCOPED_TRACE(f == Family::Epson ? "epson" : "hasar");
        Line line(f);
        const char* missing = f == Family::Epson ? "Error" : "CAMPO VACIO";
        ASSERT_EQ(line.statusRequest(), 0);
        EXPECT_EQ(line.field(3), missing);
        // An empty text is what the tests expect from control. ASSERT is used because without the
        // fault in place the checks after it would prove nothing.
        ASSERT_EQ(line.simulator.control("on 2A status printer 4000"), "");
        EXPECT_EQ(line.statusRequest(), -1);
        // Only bit 14 is compared, so the test does not depend on the other status bits.
        EXPECT_EQ(line.d.reply().GetPrinterCode() & 0x4000, 0x4000);
        EXPECT_EQ(line.field(3), missing);
        EXPECT_EQ(line.statusRequest(), 0) << "the paper is back";
    }
}

TEST(ExchangeOnSimulator, EpsonNaksAreAnsweredWithTheSameFrame) {
    Line line(Family::Epson);
    ASSERT_EQ(line.simulator.control("nak 2"), "");
    EXPECT_EQ(line.statusRequest(), 0);
    std::vector<std::string> rx = line.received();
    // Two NAKs mean three frames: the first and two repeats. More runs may follow, such as the
    // driver's ACK, so this is a lower bound that also guards the indexing below.
    ASSERT_GE(rx.size(), 3u);
    EXPECT_EQ(rx[1], rx[0]);
    EXPECT_EQ(rx[2], rx[0]);
    EXPECT_EQ(line.d.reply().GetFiscalCode(), 0x0600);
}

TEST(ExchangeOnSimulator, BadChecksumIsNakedAndTheRepeatAccepted) {
    for (Family f : {Family::Epson, Family::Hasar}) {
        SCOPED_TRACE(f == Family::Epson ? "epson" : "hasar");
        Line line(f);
        ASSERT_EQ(line.simulator.control("bad-checksum 1"), "");
        EXPECT_EQ(line.statusRequest(), 0);
        bool nakSent = false;
        // 15 is NAK in hex. The whole run is compared, so the same digits inside a frame do not
        // count.
        for (const std::string& r : line.received())
            nakSent = nakSent || r == "15";
        EXPECT_TRUE(nakSent);
    }
}

TEST(ExchangeOnSimulator, HasarWrongSequenceIsResentAndDc2KeepsWaiting) {
    Line line(Family::Hasar);
    ASSERT_EQ(line.simulator.control("bad-seq 1"), "");
    EXPECT_EQ(line.statusRequest(), 0);
    // The same driver goes on after the resend, so this also shows that the earlier wrong sequence
    // leaves nothing behind that spoils the next request.
    ASSERT_EQ(line.simulator.control("dc2 300 1500"), "");
    EXPECT_EQ(line.statusRequest(), 0);
    EXPECT_EQ(line.d.reply().GetPrinterCode(), 0x0080);
}

TEST(ExchangeOnSimulator, SilenceEndsInTimeout) {
    // The two families are silenced by different faults and leave different printer words and
    // texts, but share the five-second budget and the fiscal word 0x0600.
    struct Case {
        Family family;
        const char* fault;
        std::uint16_t printer;
        const char* field3;
    } cases[] = {{Family::Epson, "silence", 0x800C, "TIMEOUT"},
                 {Family::Hasar, "no-ack", 0x808C, "ERROR DE TIMEOUT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Line line(c.family);
        ASSERT_EQ(line.simulator.control(c.fault), "");
        EXPECT_EQ(line.statusRequest(), -1);
        // Real time can only be bounded from below here, as a loaded machine may take longer.
        EXPECT_GE(line.elapsedMs, 5000);  // the whole budget was given
        EXPECT_EQ(line.d.reply().GetPrinterCode(), c.printer);
        EXPECT_EQ(line.d.reply().GetFiscalCode(), 0x0600);
        EXPECT_EQ(line.field(3), c.field3);
        std::string error = line.d.reply().TMGetLastError();
        // rfind at position 0 is a prefix test. The line number that follows is left out of the
        // comparison, so it may change freely.
        EXPECT_EQ(error.rfind("..\\state, line ", 0), 0u) << error;
        EXPECT_NE(error.find(" , Timeout"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace korvex::driver
