// The Hasar command table against a scripted printer: every frame written out
// byte for byte, the entries without a frame, the names the system sends, and
// the pharmacy copies of hasarlink7.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/testing/memory_port.h"
#include "driver/hasar/command_table.h"
#include "driver/hasar/hasarlink7.h"
#include "platform/os/clock.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver::hasar {
namespace {

using korvex::testing::readFile;
using korvex::testing::TempDir;

// The printer's side of the exchange: each call takes the next scripted
// answer (idle and accepted when none is left).
struct Answer {
    // What the exchange returns to the driver. It is scripted apart from the two status words, so
    // a test can pair any result with any status.
    int result;
    std::uint16_t printer;
    std::uint16_t fiscal;
};
// Global because the exchange is a plain function with no place for test data. The Bench
// constructor clears both variables, so a test must fill the answers after it has built its Bench.
std::deque<Answer> gAnswers;
int gExchanges = 0;

int scriptedExchange(Driver& d) {
    ++gExchanges;
    // The answer when the script has run out: success, with fiscal bits 12 to 14 clear, so
    // "@SINCRO" finds nothing to cancel.
    Answer a{0, 0x0080, 0x0600};
    if (!gAnswers.empty()) {
        a = gAnswers.front();
        gAnswers.pop_front();
    }
    // The status is set for failed answers too, so the driver can see status words beside a result
    // of -1.
    d.reply().setStatus(a.printer, a.fiscal);
    return a.result;
}

// A loaded library on an open in-memory port, tracing to a temp file. Every
// frame draws the sequence byte 0x41, then 0x42, 0x43, ...
struct Bench {
    explicit Bench(std::span<const CommandEntry> table = commandTable())
        : d(hasarTraits(), table, &scriptedExchange) {
        gAnswers.clear();
        gExchanges = 0;
        // The memory port must be in place before the port is opened, or the open would not reach
        // it. The returned line is where the bytes sent are collected.
        line = korvex::driver::testing::installMemoryPort(d.serial());
        d.serial().openSerialPort("COM1", 9600);
        // The lambda holds this, so a Bench must stay where it was built and not be copied or
        // moved.
        d.frame().setRandomSource([this] { return next++; });
        d.log().setLogFile((dir / "debug.log").c_str());
        d.log().trace(1);
    }
    std::string written() const { return std::string(line->written.begin(), line->written.end()); }
    std::string logged() const {
        // With no log file there is nothing logged, and the answer is an empty string rather than
        // a failed read.
        return std::filesystem::exists(dir / "debug.log") ? readFile(dir / "debug.log") : "";
    }
    // Declared before the driver and so destroyed after it: the directory outlives the driver that
    // logs into it.
    TempDir dir;
    Driver d;
    std::shared_ptr<korvex::driver::testing::MemoryPort::Line> line;
    std::uint32_t next = 0x41;
};

// The frame as the printer reads it: STX, SEQ, ESC, the command byte, each
// field after an FS, ETX and the byte sum in four hex digits.
std::string frame(std::uint8_t seq, std::uint8_t command, const std::vector<std::string>& fields) {
    // Builds the expected bytes without FrameBuilder, so a mistake there cannot hide in the
    // expectation as well.
    std::string f = {'\x02', static_cast<char>(seq), '\x1B', static_cast<char>(command)};
    for (const std::string& field : fields)
        f += '\x1C' + field;
    f += '\x03';
    unsigned sum = 0;
    // Taken as unsigned char, because a command byte such as 0xB1 would otherwise count as
    // negative where char is signed.
    for (unsigned char c : f)
        sum += c;
    // Room for eight hex digits and the terminator, the most a 32-bit sum can need; %04X sets only
    // a minimum.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%04X", sum);
    return f + digits;
}

// Checks the helper itself against sums worked out by hand, since the other tests rely on it. The
// first is 02+41+1B+B1+03 = 112 in hex, the second 02+41+1B+2A+1C+4E+03 = F5.
TEST(HasarFrame, TheChecksumHelperMatchesFramesWrittenOutWhole) {
    // The digits stand in a literal of their own, because a hex escape takes in every hex digit
    // that follows it.
    EXPECT_EQ(frame(0x41, 0xB1, {}),
              "\x02\x41\x1B\xB1\x03"
              "0112");
    EXPECT_EQ(frame(0x41, 0x2A, {"N"}),
              "\x02\x41\x1B\x2A\x1CN\x03"
              "00F5");
}

// One command under both names, with the text it is given and the fields expected in the frame
// after conversion.
struct FrameCase {
    const char* code;
    const char* alias;
    std::string fields;  // the command text after the name
    std::uint8_t command;
    std::vector<std::string> sent;
};

// What goes out for an empty or absent field.
const std::string kDel = "\x7F";

// In the same order as the rows of the command table: the table test compares the names index by
// index, so a new row needs its case at the same place.
const std::vector<FrameCase> kFrames = {
    {"@KEF", "@KillEpromFiscal", "", 0xB1, {}},
    // Fields 5 and 6 are read and S goes out in their place.
    {"@CCB",
     "@ConfigureControllerByBlock",
     "|1234.5|99.99|2.5|3|N|N|P",
     0x65,
     {"1234.50", "99.99", "2.50", "3", "S", "S", "P"}},
    {"@GCF",
     "@GeneralConfiguration",
     "|A|B|10|20.5|1.25|4|N|N|P|x|y|Texto|z",
     0x95,
     {"A", "B", "10.00", "20.50", "1.25", "4", "S", "S", "P", "x", "y", "Texto", "z"}},
    {"@CCO", "@ConfigureControllerByOne", "|5|Valor", 0x64, {"5", "Valor"}},
    {"@CIR", "@ChangeIVAResponsability", "|I", 0x63, {"I"}},
    {"@SLD", "@StoreLogoData", "|C|logo", 0x90, {"C", "logo"}},
    {"@RLD", "@ResetLogoData", "", 0x91, {}},
    {"@SCS", "@SetComSpeed", "|19200", 0xA0, {"19200"}},
    {"@SRQ", "@StatusRequest", "", 0x2A, {}},
    {"@SPR", "@STATPRN", "", 0xA1, {}},
    {"@GCD", "@GetConfigurationData", "", 0x66, {}},
    {"@GGC", "@GetGeneralConfigurationData", "", 0x96, {}},
    {"@GID", "@GetInitData", "", 0x73, {}},
    {"@GPV", "@GetPrinterVersion", "", 0x7F, {}},
    {"@HCP", "@HistoryCapacity", "", 0x37, {}},
    {"@DCL", "@DailyClose", "|Z", 0x39, {"Z"}},
    {"@DCD", "@DailyCloseByDate", "|240101|240131|T", 0x3A, {"240101", "240131", "T"}},
    // Right-aligned in ten characters, as the fiscal-memory report sends them.
    {"@DCN", "@DailyCloseByNumber", "|        12|        15|T", 0x3B, {"0012", "0015", "T"}},
    {"@GDR", "@GetDailyReport", "|240501|Z", 0x3C, {"240501", "Z"}},
    {"@GWM", "@GetWorkingMemory", "", 0x67, {}},
    {"@SFI", "@SendFirstIVA", "", 0x70, {}},
    {"@NIT", "@NextIVATransmission", "", 0x71, {}},
    // The engine's ticket letter is outside the set and is sent all the same.
    {"@OFR", "@OpenFiscalReceipt", "|T|T|", 0x40, {"T", "T"}},
    {"@PFT",
     "@PrintFiscalText",
     "|" + std::string(60, 'x') + "|0",
     0x41,
     {std::string(50, 'x'), "0"}},
    {"@PLI",
     "@PrintLineItem",
     "|Item|2.0|1.50|21.0|M|0.0|1|T",
     0x42,
     {"Item", "2.00000", "1.5000", "21.00", "M", "0.0", "1", "T"}},
    {"@LID",
     "@LastItemDiscount",
     "|Descuento Item |1.50|m|2|T|",
     0x55,
     {"Descuento Item ", "1.50", "m", "2", "T"}},
    {"@GDI",
     "@GeneralDiscount",
     "|Dto general|10|m|0|T",
     0x54,
     {"Dto general", "10.00", "m", "0", "T"}},
    {"@RRE",
     "@ReturnRecharge",
     "|Recargo|-3.75|21|M|0.0|1|T|B",
     0x6D,
     {"Recargo", "-3.75", "21.00", "M", "0.0", "1", "T", "B"}},
    {"@CNR", "@ChargeNonRegisteredTax", "|12.34", 0x61, {"12.34"}},
    {"@PER", "@Perceptions", "|IIBB BA|Percepcion|3.2", 0x60, {"IIBB ", "Percepcion", "3.20"}},
    // The text of field 2 never reaches the printer.
    {"@SUB", "@Subtotal", "|P|Subtotal|0", 0x43, {"P", "A", "0"}},
    {"@RTX", "@ReceiptText", "|Gracias", 0x97, {"Gracias"}},
    {"@TTD", "@TotalTender", "|Efectivo|100|T|0", 0x44, {"Efectivo", "100.00", "T", "0"}},
    {"@CFR", "@CloseFiscalReceipt", "", 0x45, {}},
    {"@ONR", "@OpenNonFiscalReceipt", "", 0x48, {}},
    {"@ONS", "@OpenNonFiscalSlip", "", 0x47, {}},
    // A missing display digit goes out as DEL.
    {"@PNT", "@PrintNonFiscalText", "|Texto libre", 0x49, {"Texto libre", kDel}},
    {"@CNF", "@CloseNonFiscalReceipt", "", 0x4A, {}},
    {"@ODN", "@OpenDNFH", "|R|T|0", 0x80, {"R", "T", "0"}},
    {"@PET",
     "@PrintEmbarkItem",
     "|Remito 0001-00000012|3|0",
     0x82,
     {"Remito 0001-00000012", "3.0000", "0"}},
    {"@PAT",
     "@PrintAccountItem",
     "|FC|0001-00000045|Factura|150.25|0.5|1",
     0x83,
     {"FC", "0001-00000045", "Factura", "150.25", "0.50", "1"}},
    {"@PQT", "@PrintQuotationItem", "|Cotizacion|2", 0x84, {"Cotizacion", "2"}},
    {"@CDN", "@CloseDNFH", "", 0x81, {}},
    {"@CAN", "@Cancel", "", 0x98, {}},
    {"@REP", "@Reprint", "", 0x99, {}},
    {"@BAR", "@BarCode", "|1|7791234567890|N|P", 0x5A, {"1", "7791234567890", "N", "P"}},
    {"@SDT", "@SetDateTime", "|240501|103000", 0x58, {"240501", "103000"}},
    {"@GDT", "@GetDateTime", "", 0x59, {}},
    {"@SFN", "@SetFantasyName", "|1|Farmacia Central", 0x5F, {"1", "Farmacia Central"}},
    {"@GFN", "@GetFantasyName", "|2", 0x92, {"2"}},
    {"@SHT", "@SetHeaderTrailer", "|3|\x7F|", 0x5D, {"03", kDel}},
    {"@GHT", "@GetHeaderTrailer", "|11", 0x5E, {"11"}},
    // A final "|" adds no field: the address goes out as DEL.
    {"@SCD",
     "@SetCustomerData",
     "|Perez Juan|20123456789|I|C|",
     0x62,
     {"Perez Juan", "20123456789", "I", "C", kDel}},
    {"@SEN", "@SetEmbarkNumber", "|1|0001-00000012", 0x93, {"1", "0001-00000012"}},
    {"@GEN", "@GetEmbarkNumber", "|1", 0x94, {"1"}},
};

TEST(HasarFrame, EveryCodeAndItsAliasSendTheFrameOfTheTable) {
    for (const FrameCase& c : kFrames) {
        std::string expected = frame(0x41, c.command, c.sent);
        for (const char* name : {c.code, c.alias}) {
            // A new Bench for each name starts the sequence byte at 0x41 again, so both names can
            // be held to the same expected frame.
            Bench b;
            std::string text = name + c.fields;
            EXPECT_EQ(b.d.ProcessCommand(text.c_str()), 0) << text;
            EXPECT_EQ(b.written(), expected) << text;
            EXPECT_EQ(gExchanges, 1) << text;
        }
    }
}

// Works from the table back to the cases, so an entry added to the table without a frame case is
// reported by name.
TEST(HasarFrame, TheCasesCoverEveryEntryWithAFrame) {
    std::set<std::string> named;
    for (const FrameCase& c : kFrames) {
        named.insert(c.code);
        named.insert(c.alias);
    }
    const std::set<std::string> withoutFrame = {"@SINCRO", "@Sleep", "@Pause", "@IsBitOn"};
    for (const CommandEntry& e : entries()) {
        if (!withoutFrame.count(e.name)) {
            EXPECT_TRUE(named.count(e.name)) << e.name << " has no frame case";
        }
    }
}

TEST(HasarTable, CodesThenTheFourThenAliasesInTheSameOrder) {
    std::span<const CommandEntry> t = commandTable();
    ASSERT_EQ(t.size(), kEntryCount + 1);
    EXPECT_EQ(t.back().name, nullptr);
    EXPECT_STREQ(t[55].name, "@SINCRO");
    EXPECT_STREQ(t[56].name, "@Sleep");
    EXPECT_STREQ(t[57].name, "@Pause");
    EXPECT_STREQ(t[58].name, "@IsBitOn");
    EXPECT_EQ(t[56].handler, t[57].handler);
    std::set<Handler> handlers;
    for (std::size_t i = 0; i < kCodeCount; ++i) {
        EXPECT_EQ(std::string(t[i].name).size(), 4u) << t[i].name;
        // 59 is the 55 codes plus the four entries between, so t[59 + i] is the alias of code i:
        // t[0] is "@KEF" and t[59] "@KillEpromFiscal".
        EXPECT_EQ(t[i].handler, t[59 + i].handler) << t[i].name << " / " << t[59 + i].name;
        EXPECT_STREQ(t[i].name, kFrames[i].code);
        EXPECT_STREQ(t[59 + i].name, kFrames[i].alias);
        handlers.insert(t[i].handler);
    }
    // Four entries but three new handlers, since "@Sleep" and "@Pause" share one.
    for (std::size_t i = 55; i <= 58; ++i)
        handlers.insert(t[i].handler);
    // 55 codes plus 3. A lower count would mean that two commands run the same handler.
    EXPECT_EQ(handlers.size(), 58u);  // one per code, "@SINCRO", "@Sleep"/"@Pause", "@IsBitOn"
}

TEST(HasarFrame, ALongNameIsCutToFiftyAndLogged) {
    Bench b;
    std::string name(60, 'N');
    // The small s also shows that the name is found whatever its case.
    std::string text = "@setCustomerData|" + name + "|20123456789|I|C|";
    EXPECT_EQ(b.d.ProcessCommand(text.c_str()), 0);
    EXPECT_EQ(b.written(),
              frame(0x41, 0x62, {std::string(50, 'N'), "20123456789", "I", "C", kDel}));
    // The log line holds the name at its full 60 characters, although the frame carries only 50.
    EXPECT_NE(b.logged().find("param: " + name + ",\t   maxlen es: 50"), std::string::npos)
        << b.logged();
}

TEST(HasarFrame, AByteOutsideItsSetIsLoggedAndSent) {
    Bench b;
    EXPECT_EQ(b.d.ProcessCommand("@OpenFiscalReceipt|T|T|"), 0);
    // Only the first T is outside its set, "ABabDE"; the second field allows T. The command still
    // succeeds, as the check only logs.
    EXPECT_EQ(b.written(), frame(0x41, 0x40, {"T", "T"}));
    EXPECT_NE(b.logged().find("param: T, valido es: ABabDE"), std::string::npos) << b.logged();
}

TEST(HasarFrame, ARefusedAnswerFailsTheCommandAfterTheFrameWasSent) {
    Bench b;
    // The -1 is the scripted result of the exchange. The frame has already been written by then,
    // so the bytes are expected in full.
    gAnswers = {{-1, 0x0080, 0x0608}};
    EXPECT_EQ(b.d.ProcessCommand("@CloseFiscalReceipt"), -1);
    EXPECT_EQ(b.written(), frame(0x41, 0x45, {}));
}

// Names match without regard to case but must match whole: a trailing digit, a leading blank or an
// extra letter gives -3 and sends nothing.
TEST(HasarNames, TheSpellingsTheSystemSendsAreFound) {
    struct Case {
        const char* text;
        int result;
        int command;  // -1: nothing sent
    } cases[] = {
        {"@setCustomerData|A|1|I|C", 0, 0x62},
        {"@SubTotal|P|A|1|", 0, 0x43},
        {"@cancel", 0, 0x98},
        {"@sincro", 0, 0x2A},
        {"@dailyclose|Z", 0, 0x39},
        {"@SINCRO2", -3, -1},
        {" @SINCRO", -3, -1},
        {"@PrintLineItems", -3, -1},
        {"@DNFHFarmacias|2|", -3, -1},  // hasarlink7's alone
    };
    for (const Case& c : cases) {
        Bench b;
        EXPECT_EQ(b.d.ProcessCommand(c.text), c.result) << c.text;
        if (c.command < 0) {
            EXPECT_EQ(b.written(), "") << c.text;
        } else {
            // Guards the index below: byte 3 is the command, after STX, the sequence byte and ESC.
            ASSERT_GE(b.written().size(), 4u) << c.text;
            EXPECT_EQ(static_cast<std::uint8_t>(b.written()[3]), c.command) << c.text;
        }
    }
}

// The driver is built without a Bench and so has no open port. Even an unknown name gets -2 here
// and not -3, so the port is checked before the name is looked up, and the waits are refused too.
TEST(HasarNames, TheEntriesWithoutAFrameAreRefusedWithoutAPort) {
    for (const char* text : {"@SINCRO", "@Sleep|10", "@Pause|250", "@IsBitOn|1|0", "@Nothing"}) {
        Driver d(hasarTraits(), commandTable(), &scriptedExchange);
        EXPECT_EQ(d.ProcessCommand(text), -2) << text;
    }
}

// Each case scripts one answer per expected frame: the status request first, then the cancel if
// one is due. The fiscal word of the first answer decides, so 0x1600, 0x2600 and 0x4600 try bits
// 12, 13 and 14 one at a time.
TEST(HasarSincro, CancelsOnlyWhatIsOpen) {
    struct Case {
        const char* why;
        std::deque<Answer> answers;
        int result;
        std::vector<std::uint8_t> commands;
    } cases[] = {
        {"nothing open", {{0, 0x0080, 0x0600}}, 0, {0x2A}},
        {"bit 13: a document is open", {{0, 0x0080, 0x2600}, {0, 0x0080, 0x0600}}, 0, {0x2A, 0x98}},
        {"bit 12", {{0, 0x0080, 0x1600}, {0, 0x0080, 0x0600}}, 0, {0x2A, 0x98}},
        {"bit 14", {{0, 0x0080, 0x4600}, {0, 0x0080, 0x0600}}, 0, {0x2A, 0x98}},
        {"the cancel is refused", {{0, 0x0080, 0x3600}, {-1, 0x0080, 0x3620}}, -1, {0x2A, 0x98}},
        // A failed status request says nothing about the document: no cancel.
        {"no answer", {{-1, 0x800C, 0x2600}}, -1, {0x2A}},
    };
    for (Case& c : cases) {
        Bench b;
        // Set after the Bench, whose constructor empties the queue.
        gAnswers = c.answers;
        EXPECT_EQ(b.d.ProcessCommand("@SINCRO"), c.result) << c.why;
        std::string expected;
        std::uint8_t seq = 0x41;
        for (std::uint8_t command : c.commands)
            expected += frame(seq++, command, {});
        EXPECT_EQ(b.written(), expected) << c.why;
    }
}

// Stands in for the system clock: waits are noted and return at once, so the test takes no real
// time.
struct SleepRecorder : os::Clock {
    std::vector<std::uint32_t> sleeps;
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t ms) override { sleeps.push_back(ms); }
    os::DateTime now() override { return {}; }
};

TEST(HasarPause, WaitsWithoutSendingAndLeavesTheStatusAsItWas) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"@Pause|250", {250}},
        {"@Sleep|1000|x", {1000}},
        {"@pause", {}},
        {"@Sleep|-5", {}},  // never a wait of weeks
    };
    for (const Case& c : cases) {
        SleepRecorder clock;
        os::setClock(&clock);
        Bench b;
        // The printer is switched off: any exchange would fail.
        b.d.reply().setStatus(0x8001, 0x0620);
        // A failing answer lies ready, so a command that did start an exchange would return -1 and
        // change the status words.
        gAnswers = {{-1, 0x800C, 0x0600}};
        EXPECT_EQ(b.d.ProcessCommand(c.text), 0) << c.text;
        // Taken out before the recorder goes out of scope, so that no pointer to it is left. The
        // checks up to here are EXPECTs, which do not leave the loop early.
        os::setClock(nullptr);
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.text;
        EXPECT_EQ(b.written(), "") << c.text;
        EXPECT_EQ(gExchanges, 0) << c.text;
        EXPECT_EQ(b.d.reply().printerStatus(), 0x8001);
        EXPECT_EQ(b.d.reply().fiscalStatus(), 0x0620);
    }
}

// The number tested comes from the command text. The reply is given 0x2600 only to show that the
// command leaves it alone.
TEST(HasarIsBitOn, TestsABitOfTheFirstFieldWithoutAFrame) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"@IsBitOn|4096|12", 0},
        {"@IsBitOn|4096|11", -1},
        {"@IsBitOn|1|32", 0},  // the bit number is taken AND 31
        {"@IsBitOn|-2147483648|31", 0},
        {"@IsBitOn|  8|3", 0},
        {"@IsBitOn", -1},
        {"@isbiton|7", 0},  // bit 0 when the bit number is absent
    };
    for (const Case& c : cases) {
        Bench b;
        b.d.reply().setStatus(0x0080, 0x2600);
        // With both fields absent the value and the bit number read as 0, so bit 0 is clear and
        // the result is -1. For 7 with no bit number, bit 0 is set and the result is 0.
        EXPECT_EQ(b.d.ProcessCommand(c.text), c.result) << c.text;
        EXPECT_EQ(b.written(), "") << c.text;
        EXPECT_EQ(b.d.reply().fiscalStatus(), 0x2600) << c.text;
    }
}

TEST(Hasarlink7, HoldsEveryHasarlinkEntryAndThePharmacyCopies) {
    std::span<const CommandEntry> t7 = hasarlink7Table();
    ASSERT_EQ(t7.size(), kEntryCount + 2);
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        EXPECT_STREQ(t7[i].name, entries()[i].name);
        // The handlers are the same functions and not copies, so a change to a hasarlink command
        // reaches both libraries.
        EXPECT_EQ(t7[i].handler, entries()[i].handler);
    }
    EXPECT_STREQ(t7[kEntryCount].name, "@DNFHFarmacias");
    EXPECT_EQ(t7.back().name, nullptr);
}

// A count of 0, a negative one or none at all sends nothing and succeeds, because the loop over
// the copies does not run.
TEST(Hasarlink7, PharmacyCopiesAreOneReprintEach) {
    struct Case {
        const char* text;
        std::deque<Answer> answers;
        int result;
        int reprints;
    } cases[] = {
        {"@DNFHFarmacias|2|", {}, 0, 2},
        {"@DNFHFarmacias|0|", {}, 0, 0},
        {"@DNFHFarmacias", {}, 0, 0},
        {"@dnfhfarmacias|1", {}, 0, 1},
        {"@DNFHFarmacias|-3|", {}, 0, 0},
        // A refused copy fails the command; the copies after it are still asked for.
        {"@DNFHFarmacias|3|", {{0, 0x0080, 0x0600}, {-1, 0x0080, 0x0620}}, -1, 3},
    };
    for (Case& c : cases) {
        // The table is given here because the default, the hasarlink one, does not know this
        // command.
        Bench b(hasarlink7Table());
        // The refusal case scripts two answers for three copies. The third takes the default
        // success, and 0 | -1 | 0 still gives -1.
        gAnswers = c.answers;
        EXPECT_EQ(b.d.ProcessCommand(c.text), c.result) << c.text;
        std::string expected;
        for (int i = 0; i < c.reprints; ++i)
            expected += frame(static_cast<std::uint8_t>(0x41 + i), 0x99, {});
        EXPECT_EQ(b.written(), expected) << c.text;
    }
}

}  // namespace
}  // namespace korvex::driver::hasar
