// epsonlink against the simulated printer: @SINCRO with each kind of
// document open, and a whole class-A invoice run through fpcall on the
// installed module. Both need the Epson exchange; while the framework still
// has its placeholder (every exchange fails and leaves the reply untouched)
// they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/exchange.h"
#include "driver/epson/command_table.h"
#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::driver::epson {
namespace {

namespace fs = std::filesystem;
namespace sim = korvex::fiscalsim;
using korvex::testing::readFile;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

// A simulator with its byte log, and a driver with the real exchange on
// COM1 mapped to it.
struct Live {
    Live()
        : printer(sim::Family::Epson, options(dir)),
          d(epsonTraits(), commandTable(), &epsonExchange) {
        device = printer.start();
        ::setenv("KORVEX_COM1", device.c_str(), 1);
        handle = d.serial().openSerialPort("COM1", 9600);
    }
    ~Live() { d.serial().closeSerialPort(handle); }

    static sim::Options options(const TempDir& dir) {
        sim::Options o;
        o.byteLogPath = (dir / "bytes.log").string();
        return o;
    }
    // The placeholder fails without touching the reply; a real exchange that
    // fails leaves its failure words behind.
    bool placeholderExchange() {
        int r = d.ProcessCommand("@ESTADO|N");
        return r == -1 && d.reply().text().empty() && d.reply().printerStatus() == 0 &&
               d.reply().fiscalStatus() == 0;
    }
    // Each frame received since `from` frames: its command byte and fields
    // in hex, without STX, SEQ and checksum ("2A 1C 4E").
    std::vector<std::string> framesReceived() {
        std::vector<std::string> out;
        std::istringstream in(fs::exists(dir / "bytes.log") ? readFile(dir / "bytes.log") : "");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("rx 02 ", 0) != 0)
                continue;
            std::string body = line.substr(9);  // past "rx 02 SS "
            out.push_back(body.substr(0, body.find(" 03 ")));
        }
        return out;
    }
    std::string journalLine(const std::string& kind) {
        for (const std::string& l : printer.journal())
            if (l.find("\"kind\":\"" + kind + "\"") != std::string::npos)
                return l;
        return "";
    }

    TempDir dir;
    sim::Simulator printer;
    Driver d;
    std::string device;
    int handle = -1;
};

std::string hexOf(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", c);
        out += b;
    }
    return out;
}
// "2A 1C 4E": a command byte and its fields, as framesReceived() gives them.
std::string body(std::uint8_t command, const std::vector<std::string>& fields) {
    std::string s(1, static_cast<char>(command));
    for (const std::string& f : fields)
        s += '\x1C' + f;
    return hexOf(s);
}

TEST(EpsonLive, SincroCancelsTheOpenDocument) {
    const std::string askN = body(0x2A, {"N"}), askD = body(0x2A, {"D"});
    struct Case {
        const char* what;
        std::vector<std::string> open;  // command texts that open the document
        std::vector<std::string> recovery;
        const char* journalKind;  // the document the journal then shows, or ""
        const char* journalStatus;
    } cases[] = {
        {"nothing open", {}, {askN}, "", ""},
        {"ticket",
         {"@TIQUEABRE|C", "@TIQUEITEM|ASPIRINA|1|10.00|.2100|M|0|0|0"},
         {askN, askD, body(0x44, {"CANCELADO", "000000000", "C"})},
         "ticket",
         "cancelled"},
        {"invoice",
         {"@FACTABRE|T|C|B|1|P|17|I|F|CONSUMIDOR "
          "FINAL|\x7F|DNI|00000000|N|\x7F|\x7F|\x7F|\x7F|\x7F|G|"},
         {askN, askD, body(0x64, {"CANCELADO", "000000000000", "C"})},
         "invoice",
         "cancelled"},
        {"non-fiscal",
         {"@NOFISABRE", "@NOFISITEM|TEXTO"},
         {askN, askD, body(0x4A, {"T"})},
         "non_fiscal",
         "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Live live;
        ASSERT_GE(live.handle, 0);
        if (live.placeholderExchange())
            GTEST_SKIP() << "the Epson exchange is still the placeholder";
        for (const std::string& t : c.open)
            ASSERT_EQ(live.d.ProcessCommand(t.c_str()), 0) << t;
        std::size_t before = live.framesReceived().size();

        EXPECT_EQ(live.d.ProcessCommand("@SINCRO"), 0);
        std::vector<std::string> frames = live.framesReceived();
        EXPECT_EQ(std::vector<std::string>(frames.begin() + before, frames.end()), c.recovery);
        if (*c.journalKind) {
            std::string doc = live.journalLine(c.journalKind);
            EXPECT_NE(doc.find(std::string("\"status\":\"") + c.journalStatus + "\""),
                      std::string::npos)
                << doc;
        }
        // Nothing is open afterwards.
        ASSERT_EQ(live.d.ProcessCommand("@ESTADO|N"), 0);
        EXPECT_EQ(live.d.reply().fiscalStatus() & 0x7000, 0);
    }
}

TEST(EpsonLive, SincroFailsWhenThePrinterIsSilent) {
    Live live;
    ASSERT_GE(live.handle, 0);
    if (live.placeholderExchange())
        GTEST_SKIP() << "the Epson exchange is still the placeholder";
    std::size_t before = live.framesReceived().size();
    live.printer.control("silence 10");
    EXPECT_EQ(live.d.ProcessCommand("@SINCRO"), -1);
    std::vector<std::string> frames = live.framesReceived();
    // Only status requests with N (the first and its resends) reached the printer.
    for (std::size_t i = before; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], body(0x2A, {"N"}));
}

// fpcall's line protocol: \xHH for a byte, \\ for a backslash.
std::string escaped(const std::string& s) {
    std::string out;
    char b[8];
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TEST(EpsonLive, InvoiceAThroughFpcall) {
    Live probe;
    ASSERT_GE(probe.handle, 0);
    if (probe.placeholderExchange())
        GTEST_SKIP() << "the Epson exchange is still the placeholder";
    probe.d.serial().closeSerialPort(probe.handle);
    probe.handle = -1;

    // The module where the programs find it: c:\korvex\include\epsonlink.
    TempDir root;
    std::string install = std::string(INSTALL_DRIVERS " '") + root.path().string() + "' '" +
                          BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);

    const std::string F4 = "\xF4";
    const std::vector<std::string> commands = {
        "@SINCRO",
        "@FACTABRE|T|C|A|1|P|17|I|I|FARMACIA DEL CENTRO SA   -00012|AV. SAN MARTIN 1234|CUIT|"
        "30123456789|N|ROSARIO|\x7F|VTA.CTA.CTE.|Ven.:01-PEREZ JUAN|" +
            F4 + "CONTADO|C|",
        "@FACTITEM|X 20 COMP|1.00|10.33|.2100|M|0001|0.000000|\x7F|IBUPROFENO 400|\x7F|00000000",
        "@FACTITEM|\x7F|1|1.03|.2100|R|0001|0.000000|\x7F|\x7F|\x7F|\x7F|00000000",
        "@FACTITEM|X 30 COMP|2.00|5.00|.0000|M|0001|0.000000|\x7F|AMOXICILINA 500|\x7F|00000000",
        "@FACTSUBTOTAL|N|SUB TOTAL",
        "@FACTPAGO|Rgo Farmacia|   1.00|R",
        "@FACTCIERRA|T|A|FINAL",
    };
    std::string input =
        "FP_OPEN COM1 9600\nFP_TRACE 1\nFP_SETLOG \\\\korvex\\\\include\\\\DEBUG.LOG\n";
    for (const std::string& c : commands)
        input += "FP_WRITE " + escaped(c) + "\n";
    input +=
        "FP_READ 3\n"
        "FP_WRITE @TICKECIERRA\n"
        "FP_READ 3\n"
        "FP_WRITE @ABRECAJON1\n"
        "FP_WRITE @ABRECAJON2\n"
        "FP_ERROR2\n"
        "FP_TRACE 0\n"
        "FP_CLOSE\n";
    writeFile(root / "input", input);
    std::string run = "KORVEX_ROOT='" + root.path().string() + "' KORVEX_COM1='" + probe.device +
                      "' " FPCALL " 'c:\\korvex\\include\\epsonlink' < '" +
                      (root / "input").string() + "' > '" + (root / "output").string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0);

    std::vector<std::string> out;
    std::istringstream lines(readFile(root / "output"));
    for (std::string l; std::getline(lines, l);)
        out.push_back(l);
    ASSERT_EQ(out.size(), 3 + commands.size() + 8) << readFile(root / "output");
    EXPECT_NE(out[0], "-1");
    EXPECT_EQ(out[1], "0");
    EXPECT_EQ(out[2], "0");
    for (std::size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ(out[3 + i], "0") << escaped(commands[i]);
    std::size_t n = 3 + commands.size();
    long number = probe.printer.lastNumber("invoice_A");
    EXPECT_GT(number, 0);
    EXPECT_EQ(std::atol(out[n].c_str()), number) << out[n];
    EXPECT_EQ(out[n + 1], "-3");    // a name the table lacks
    EXPECT_EQ(out[n + 2], out[n]);  // ... leaves the close's reply
    EXPECT_EQ(out[n + 3], "0");
    EXPECT_EQ(out[n + 4], "0");
    EXPECT_EQ(std::atol(out[n + 5].c_str()) & 0x7000, 0);

    std::string doc = probe.journalLine("invoice");
    EXPECT_NE(doc.find("\"letter\":\"A\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"number\":" + std::to_string(number) + ","), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"status\":\"closed\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("FARMACIA DEL CENTRO SA"), std::string::npos) << doc;
    EXPECT_NE(doc.find("X 20 COMP"), std::string::npos) << doc;
    EXPECT_NE(doc.find("AMOXICILINA 500"), std::string::npos) << doc;
    int drawers = 0;
    for (const std::string& l : probe.printer.journal())
        drawers += l.find("\"type\":\"drawer\"") != std::string::npos;
    EXPECT_EQ(drawers, 2);
}

}  // namespace
}  // namespace korvex::driver::epson
