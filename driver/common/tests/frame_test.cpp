// Frames, field encoders and the checksum.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/testing/memory_port.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver {
namespace {

using Bytes = std::vector<std::uint8_t>;
using korvex::testing::readFile;
using korvex::testing::TempDir;

// Copies the span, so the result can be compared with a vector and does not change when the frame
// buffer is reused.
Bytes bytesOf(std::span<const std::uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

// Builds the string from iterators, not from a C string, so zero bytes inside a field are kept.
std::string str(std::span<const std::uint8_t> s) {
    return std::string(s.begin(), s.end());
}

// A driver whose log goes to a temp file with tracing on.
struct Bench {
    // The null third argument leaves the driver without an exchange function. These tests build
    // and send frames but never call endSendExchange on a Bench.
    explicit Bench(Family f) : d(traitsFor(f), {}, nullptr) {
        d.log().setLogFile((dir / "trace.log").c_str());
        d.log().trace(1);
    }
    // A log file that does not exist reads as empty text, so a test for "nothing logged" holds
    // whether or not the file was created. The error_code overload keeps exists from throwing.
    std::string logged() {
        std::error_code ec;
        return std::filesystem::exists(dir / "trace.log", ec) ? readFile(dir / "trace.log") : "";
    }
    // The bytes an encoder appended after the command byte, and its result.
    std::pair<std::string, int> encode(const std::function<int(FrameBuilder&)>& encoder) {
        d.frame().NewFrame(0x2A);
        // The header length is measured, not assumed: Hasar puts 0x1B before the command byte, so
        // its header is four bytes where Epson's is three.
        std::size_t header = d.frame().length();
        int r = encoder(d.frame());
        return {str(d.frame().bytes().subspan(header)), r};
    }
    // Declared before the driver so that it is built first and destroyed last: the constructor
    // needs the path for the log, and the driver is gone before its directory is.
    TempDir dir;
    Driver d;
};

// Fixes the whole layout: STX, sequence, command, separator 0x1C, field, ETX, then the sum as four
// hex digits. For Epson 02+41+2A+1C+4E+03 gives DA, hence the text "00DA"; Hasar's additional 0x1B
// raises it to F5.
TEST(Frame, ExampleFramesByteForByte) {
    struct Case {
        Family family;
        Bytes frame;
    } cases[] = {
        {Family::Epson, {0x02, 0x41, 0x2A, 0x1C, 0x4E, 0x03, 0x30, 0x30, 0x44, 0x41}},
        {Family::Hasar, {0x02, 0x41, 0x1B, 0x2A, 0x1C, 0x4E, 0x03, 0x30, 0x30, 0x46, 0x35}},
    };
    for (const Case& c : cases) {
        Driver d(traitsFor(c.family), {}, nullptr);
        d.frame().setRandomSource([] { return 0x1241u; });  // low byte 0x41
        d.frame().NewFrame(0x2A);
        EXPECT_EQ(d.frame().CampoByte('N', "NPCAD"), 0);
        EXPECT_EQ(bytesOf(d.frame().EndFrame()), c.frame);
        EXPECT_EQ(d.frame().lastSequence(), 0x41);
        EXPECT_EQ(d.frame().lastCommand(), 0x2A);
        EXPECT_EQ(VerificaCRC(c.frame.data(), c.frame.size(), nullptr), 0);
    }
}

// A sequence byte must lie in 0x20..0x7F and differ from the one before. In the first list 0x20
// equals the last byte, 0x1F is too low, 0x80 and 0xFF are too high, and 0x155 is accepted through
// its low byte 0x55.
TEST(Frame, SequenceBytesStayInRangeAndNeverRepeat) {
    Driver d(epsonTraits(), {}, nullptr);
    // The first frame after loading never carries 0x20, which is the initial last byte.
    std::vector<std::uint32_t> draws = {0x20, 0x1F, 0x80, 0xFF, 0x155};
    std::size_t next = 0;
    // Captures by reference, so replacing the list below changes what the same source returns.
    d.frame().setRandomSource([&] { return draws[next++ % draws.size()]; });
    d.frame().NewFrame(0x2A);
    EXPECT_EQ(d.frame().bytes()[1], 0x55);
    // Two frames in a row: a draw equal to the last byte is passed over.
    draws = {0x55, 0x55, 0x56};
    // The index has to restart. It stands at 5 after the first frame, and 5 % 3 would go straight
    // to 0x56 without offering the repeated 0x55.
    next = 0;
    d.frame().NewFrame(0x2A);
    EXPECT_EQ(d.frame().bytes()[1], 0x56);

    d.frame().setRandomSource(nullptr);
    // Starts from the byte of the previous frame, so the first pass of the loop is checked for a
    // repeat too.
    std::uint8_t last = d.frame().lastSequence();
    for (int i = 0; i < 3000; ++i) {
        d.frame().NewFrame(0x2A);
        std::uint8_t seq = d.frame().bytes()[1];
        // ASSERT ends the test at the first bad byte instead of reporting up to 3000 of them.
        ASSERT_GE(seq, 0x20);
        ASSERT_LE(seq, 0x7F);
        ASSERT_NE(seq, last);
        last = seq;
    }
}

// The source returns 0x20 forever, which is the initial last byte and so is refused each time.
// NewFrame must stop asking at some point and pick another byte itself; which one is left open.
TEST(Frame, ASourceThatNeverGivesAUsableByteStillEndsWithOne) {
    Driver d(epsonTraits(), {}, nullptr);
    d.frame().setRandomSource([] { return 0x20u; });
    d.frame().NewFrame(0x2A);
    EXPECT_NE(d.frame().bytes()[1], 0x20);
}

// Numbers go through 16 bits in CampoInt: 123456 - 65536 = 57920, -1 becomes 65535, and a width of
// 65540 acts as 4. CampoLong keeps the sign and the full value. For text over its maximum, Epson
// sends it whole and Hasar cuts it, both with a log line and result 0. A CampoByte value outside
// the allowed list is logged but still sent, also with result 0, so callers cannot detect either
// case from the result.
TEST(Encoders, IntegersStringsBytes) {
    struct Case {
        Family family;
        std::function<int(FrameBuilder&)> encoder;
        // A std::string rather than a C string, because the CampoRawByte case expects a field
        // holding a single zero byte.
        std::string field;
        int result;
        const char* logged;  // a part of the log line, or "" for none
    } cases[] = {
        {Family::Epson, [](auto& f) { return f.CampoInt(5, 4); }, "0005", 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoInt(123456, 4); }, "57920", 0, ""},
        {Family::Hasar, [](auto& f) { return f.CampoInt(-1, 2); }, "65535", 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoInt(12, 65540); }, "0012", 0, ""},
        {Family::Hasar, [](auto& f) { return f.CampoLong(-123456); }, "-123456", 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoString("ABC", 2); }, "ABC", 0,
         "*Warning* -> CampoString: linea:"},
        {Family::Hasar, [](auto& f) { return f.CampoString("ABC", 2); }, "AB", 0,
         "param: ABC,\t   maxlen es: 2\r\n"},
        {Family::Hasar, [](auto& f) { return f.CampoString("ABC", 3); }, "ABC", 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoString("", 5); }, "", 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoByte('X', "ZX"); }, "X", 0, ""},
        {Family::Hasar, [](auto& f) { return f.CampoByte('Q', "ZX"); }, "Q", 0,
         "*Error* CampoByte, linea:"},
        {Family::Epson, [](auto& f) { return f.CampoByte(0x7F, "NPCAD"); }, "\x7F", 0,
         "valido es: NPCAD\r\n"},
        {Family::Epson, [](auto& f) { return f.CampoRawByte(0x00); }, std::string(1, '\0'), 0, ""},
        {Family::Epson, [](auto& f) { return f.CampoRawText("%d%s|01"); }, "%d%s|01", 0, ""},
    };
    for (const Case& c : cases) {
        // A new bench for each case, so the log holds only what this encoder wrote.
        Bench b(c.family);
        auto [bytes, r] = b.encode(c.encoder);
        // The separator comes before the field in every case here, even when the text is empty.
        EXPECT_EQ(bytes, "\x1C" + c.field) << c.field;
        EXPECT_EQ(r, c.result) << c.field;
        if (*c.logged)
            EXPECT_NE(b.logged().find(c.logged), std::string::npos) << c.field << b.logged();
        else
            EXPECT_EQ(b.logged(), "") << c.field;
    }
}

// A null string leaves out even the separator, unlike empty text, which still sends an empty
// field. The frame is then one field short, and only the -1 tells the caller.
TEST(Encoders, MissingStringAppendsNothingAndFails) {
    Bench b(Family::Epson);
    auto [bytes, r] = b.encode([](auto& f) { return f.CampoString(nullptr, 10); });
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(r, -1);
    EXPECT_NE(b.logged().find("*Error* String, linea:"), std::string::npos);
    EXPECT_NE(b.logged().find(", string es NULL\r\n"), std::string::npos);
}

TEST(Encoders, Doubles) {
    struct Case {
        Family family;
        double value;
        // With Epson, width counts the digits including decimals, so 21 with width 4 and 4
        // decimals keeps only "0000". With Hasar, "21.00" passes a width of 4 without a warning
        // and "121.00" does not.
        int width, decimals;
        std::string field;
        int result;
        bool logged;
    } cases[] = {
        {Family::Epson, 2.5, 8, 3, "00002500", 0, false},
        {Family::Epson, 12.5, 9, 2, "000001250", 0, false},
        {Family::Epson, 1234.567, 9, 2, "000123456", 0, false},  // cut, not rounded
        {Family::Epson, 0.21, 4, 4, "2100", 0, false},
        {Family::Epson, 21, 4, 4, "0000", 0, false},
        {Family::Epson, 123456789, 9, 2, "12345678900", 0, true},
        {Family::Epson, 0, 17, 8, "00000000000000000", 0, false},
        {Family::Epson, 12.9995, 9, 2, "000001300", 0, false},  // the fraction carries
        {Family::Epson, 0.99999, 4, 4, "0000", 0, false},       // a carry past a width <= d
        {Family::Epson, -2.5, 8, 3, "00002500", -1, true},      // no sign position: refused
        {Family::Hasar, 12.5, 11, 2, "12.50", 0, false},
        {Family::Hasar, -3.75, 11, 2, "-3.75", 0, false},
        {Family::Hasar, -0.5, 11, 2, "-0.50", 0, false},
        {Family::Hasar, -0.001, 11, 2, "0.00", 0, false},
        {Family::Hasar, 12.9995, 11, 2, "13.00", 0, false},
        {Family::Hasar, -0.999, 11, 2, "-1.00", 0, false},
        {Family::Hasar, 2.0, 9, 5, "2.00000", 0, false},
        {Family::Hasar, 1.5, 11, 4, "1.5000", 0, false},
        {Family::Hasar, 21.0, 4, 2, "21.00", 0, false},
        {Family::Hasar, 121.0, 4, 2, "121.00", 0, true},
    };
    for (const Case& c : cases) {
        Bench b(c.family);
        auto [bytes, r] =
            b.encode([&](auto& f) { return f.CampoDouble(c.value, c.width, c.decimals); });
        EXPECT_EQ(bytes, "\x1C" + c.field) << c.value;
        EXPECT_EQ(r, c.result) << c.value;
        // Compares presence with the expected flag, so an unexpected warning fails the case just
        // as a missing one does.
        EXPECT_EQ(b.logged().find("CampoDouble") != std::string::npos, c.logged) << c.value;
    }
}

TEST(Encoders, ValuesNoFieldCanCarryAreRefused) {
    for (Family f : {Family::Epson, Family::Hasar}) {
        for (double v : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
            Bench b(f);
            auto [bytes, r] = b.encode([&](auto& fr) { return fr.CampoDouble(v, 11, 2); });
            // The separator is already in the frame when the value is refused, so an empty field
            // remains, unlike the null string case, which adds nothing.
            EXPECT_EQ(bytes, "\x1C");
            EXPECT_EQ(r, -1);
        }
        // For 30 decimals in a width of 40 only the refusal is fixed, not the bytes left in the
        // frame.
        Bench b(f);
        auto [bytes, r] = b.encode([&](auto& fr) { return fr.CampoDouble(1.5, 40, 30); });
        EXPECT_EQ(r, -1);
    }
}

// The limit of 255 applies even when the caller's maximum is higher, and to Epson as well, which
// otherwise sends long text whole. The result stays 0, so the caller is not told of the cut.
TEST(Encoders, AFieldStopsAt255Characters) {
    Bench b(Family::Epson);
    std::string longText(400, 'a');
    auto [bytes, r] = b.encode([&](auto& f) { return f.CampoString(longText.c_str(), 400); });
    EXPECT_EQ(bytes, "\x1C" + std::string(255, 'a'));
    EXPECT_EQ(r, 0);
}

TEST(Encoders, WarningQuotesAFieldWithPercentAsItIs) {
    Bench b(Family::Hasar);
    // The text is longer than 3, which triggers the warning that quotes it. Its percent signs must
    // reach the log as plain text; read as a format, they would consume arguments that were not
    // passed.
    b.encode([](auto& f) { return f.CampoString("50%d off %s%n", 3); });
    EXPECT_NE(b.logged().find("param: 50%d off %s%n,"), std::string::npos) << b.logged();
}

// Both STX and ETX count in the sum. Only the first ETX ends it, so 02 03 02 03 gives 5, not 10.
// Empty input, or input without an STX, gives 0.
TEST(Checksum, SumsFromTheFirstStxThroughTheFirstEtx) {
    struct Case {
        Bytes buffer;
        std::uint32_t sum;
    } cases[] = {
        {{}, 0},
        {{0x41, 0x42, 0x03}, 0},                               // no STX
        {{0x41, 0x02, 0x10, 0x03, 0x30}, 0x02 + 0x10 + 0x03},  // bytes before STX and after ETX
        {{0x02, 0x10, 0x20}, 0x32},                            // no ETX: to the end
        {{0x02, 0x03, 0x02, 0x03}, 0x05},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculaCRC(c.buffer.data(), c.buffer.size()), c.sum);
}

TEST(Checksum, VerifiesFourDigitsOfEitherCase) {
    // The bytes from STX to ETX add up to 0xDA, so "00DA" is the matching checksum.
    auto frame = [](const std::string& digits) {
        Bytes b = {0x02, 0x41, 0x2A, 0x1C, 0x4E, 0x03};
        b.insert(b.end(), digits.begin(), digits.end());
        return b;
    };
    // Digits are compared by value, so case does not matter and the short "DA" matches. No digits
    // at all, or no ETX, is a failure.
    struct Case {
        Bytes buffer;
        int result;
    } cases[] = {
        {frame("00DA"), 0},     {frame("00da"), 0},
        {frame("00dA9999"), 0},                    // only four digits are read
        {frame("00DB"), -1},    {frame("DA"), 0},  // fewer digits, read to the end of the buffer
        {frame(""), -1},        {{0x02, 0x41, 0x2A}, -1},  // no ETX
    };
    TempDir dir;
    Driver d(epsonTraits(), {}, nullptr);
    d.log().setLogFile((dir / "t.log").c_str());
    d.log().trace(1);
    for (const Case& c : cases)
        EXPECT_EQ(VerificaCRC(c.buffer.data(), c.buffer.size(), &d.log()), c.result)
            << std::string(c.buffer.begin(), c.buffer.end());
    EXPECT_NE(readFile(dir / "t.log").find("*Error* -> VerficaCRC, linea "), std::string::npos);
    EXPECT_NE(readFile(dir / "t.log").find("Yields:DA Recv: DB \r\n"), std::string::npos);
}

// The digits are printed with at least four places, not cut to four. Here the sum is 0x12B7B,
// written as "12B7B"; verification reads only "12B7", which does not match.
TEST(Checksum, SumsAboveFFFFAreWrittenWholeAndFailVerification) {
    Driver d(hasarTraits(), {}, nullptr);
    d.frame().setRandomSource([] { return 0x41u; });
    d.frame().NewFrame(0x2A);
    // 300 bytes of 0xFF push the sum past 16 bits. CampoRawText takes them all, without the 255
    // limit of CampoString, and each must count as 255, not as a negative char.
    std::string high(300, '\xFF');
    d.frame().CampoRawText(high.c_str());
    auto frame = d.frame().EndFrame();
    std::uint32_t sum = 0x02 + 0x41 + 0x1B + 0x2A + 0x1C + 300 * 0xFF + 0x03;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", sum);
    // Checked first, because the comparison below takes exactly the last five bytes of the frame.
    ASSERT_EQ(std::strlen(digits), 5u);
    EXPECT_EQ(str(frame.last(5)), digits);
    EXPECT_EQ(VerificaCRC(frame.data(), frame.size(), nullptr), -1);
}

TEST(SendStream, WritesTheFrameToTheCurrentPort) {
    Bench b(Family::Epson);
    // Installed before any port is opened, so that the later open uses it; what the driver sends
    // is then collected in line->written.
    auto line = testing::installMemoryPort(b.d.serial());
    // No port: refused and logged.
    b.d.frame().NewFrame(0x2A);
    // The frame is complete here, so the failure below comes from the missing port alone.
    b.d.frame().EndFrame();
    EXPECT_EQ(b.d.frame().SendStream(), -1);
    EXPECT_NE(b.logged().find("*Error* SendStream, linea "), std::string::npos);
    EXPECT_NE(b.logged().find(", puerto invalido\r\n"), std::string::npos);

    ASSERT_GE(b.d.serial().openSerialPort("COM1", 9600), 0);
    EXPECT_EQ(b.d.frame().SendStream(), 0);
    EXPECT_EQ(line->written, bytesOf(b.d.frame().bytes()));
    // The frame stays for a resend, same bytes and sequence.
    EXPECT_EQ(b.d.frame().SendStream(), 0);
    // Sending does not consume the frame, so a second send doubles the bytes on the line.
    EXPECT_EQ(line->written.size(), 2 * b.d.frame().length());
}

TEST(SendStream, StopsAtTheFirstFailedWrite) {
    Bench b(Family::Hasar);
    auto line = testing::installMemoryPort(b.d.serial());
    ASSERT_GE(b.d.serial().openSerialPort("COM1", 9600), 0);
    // The port accepts three bytes and then fails. SendStream must give up there, neither skipping
    // the bad byte nor trying the rest.
    line->failAtByte = 3;
    b.d.frame().NewFrame(0x2A);
    b.d.frame().CampoString("HELLO", 10);
    b.d.frame().EndFrame();
    EXPECT_EQ(b.d.frame().SendStream(), -1);
    EXPECT_EQ(line->written.size(), 3u);
    EXPECT_NE(b.logged().find(", Error de escritura\r\n"), std::string::npos);
}

TEST(SendStream, AFrameThatDidNotFitIsNotSent) {
    Bench b(Family::Epson);
    auto line = testing::installMemoryPort(b.d.serial());
    ASSERT_GE(b.d.serial().openSerialPort("COM1", 9600), 0);
    b.d.frame().NewFrame(0x62);
    std::string field(200, 'x');
    int r = 0;
    // Each field takes 201 bytes with its separator, 1206 for the six, which is more than a frame
    // holds.
    for (int i = 0; i < 6; ++i)
        r |= b.d.frame().CampoString(field.c_str(), 200);
    // OR-ing keeps the failure: -1 has all bits set, so later results cannot clear it.
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(b.d.frame().overflowed());
    // The length stops at the buffer size and does not go on counting bytes that had no room.
    EXPECT_EQ(b.d.frame().length(), FrameBuilder::kFrameSize);
    b.d.frame().EndFrame();
    // The port is open, so it is the overflow that blocks the send. The flag outlives EndFrame and
    // is cleared by the next NewFrame, as the end of this test shows.
    EXPECT_EQ(b.d.frame().SendStream(), -1);
    EXPECT_TRUE(line->written.empty());
    // The next frame starts clean.
    b.d.frame().NewFrame(0x2A);
    b.d.frame().EndFrame();
    EXPECT_FALSE(b.d.frame().overflowed());
    EXPECT_EQ(b.d.frame().SendStream(), 0);
}

// Kept at namespace scope because countingExchange receives only the driver. Reset by the test
// before use.
int exchanged = 0;
int countingExchange(Driver&) {
    ++exchanged;
    return 0;
}

// Callers build a frame by OR-ing the results of all steps, without stopping at a failure. A null
// string therefore yields -1 overall, yet the frame, lacking that field, is still finished, sent
// and followed by the exchange.
TEST(Builder, EveryStepRunsAndTheResultIsTheOr) {
    Driver d(epsonTraits(), {}, &countingExchange);
    auto line = testing::installMemoryPort(d.serial());
    ASSERT_GE(d.serial().openSerialPort("COM1", 9600), 0);
    exchanged = 0;
    d.frame().NewFrame(0x40);
    int r = d.frame().CampoString(nullptr, 5);  // fails
    r |= d.frame().CampoByte('C', "CG");
    // Ends the frame, sends it and runs the exchange function in one call, and joins their
    // results.
    r |= d.endSendExchange();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(exchanged, 1);  // sent and answered all the same
    EXPECT_EQ(line->written, bytesOf(d.frame().bytes()));
    // Without a port the exchange still runs after the failed send.
    d.serial().closeSerialPort(d.serial().currentPort());
    d.frame().NewFrame(0x40);
    // The exchange returns 0, so the -1 comes from the send, and the count shows that the exchange
    // was not skipped.
    EXPECT_EQ(d.endSendExchange(), -1);
    EXPECT_EQ(exchanged, 2);
}

TEST(SequenceFile, SaveAndLoadRestoreTheLastSequenceByte) {
    TempDir dir;
    Driver d(epsonTraits(), {}, nullptr);
    d.frame().setRandomSource([] { return 0x5Au; });
    d.frame().NewFrame(0x2A);
    std::string file = (dir / "seq.bin").string();
    EXPECT_EQ(d.frame().SaveLastSeq(file.c_str()), 0x5A);
    // The file holds the raw byte and nothing else: 0x5A is the letter Z.
    EXPECT_EQ(readFile(dir / "seq.bin"), "Z");

    Driver other(epsonTraits(), {}, nullptr);
    EXPECT_EQ(other.frame().LoadLastSeq(file.c_str()), 0x5A);
    EXPECT_EQ(other.frame().lastSequence(), 0x5A);
    // The next frame never repeats the loaded byte.
    std::vector<std::uint32_t> draws = {0x5A, 0x5B};
    std::size_t i = 0;
    // Offers the loaded byte first, which must be passed over, then 0x5B, which must be taken.
    other.frame().setRandomSource([&] { return draws[i++]; });
    other.frame().NewFrame(0x2A);
    EXPECT_EQ(other.frame().bytes()[1], 0x5B);

    EXPECT_EQ(other.frame().LoadLastSeq((dir / "missing").c_str()), 0x20);
    korvex::testing::writeFile(dir / "empty", "");
    // Moves the last byte off 0x20, where the missing file left it; otherwise the check could not
    // tell a reset from an unchanged value.
    other.frame().setLastSequence(0x33);
    EXPECT_EQ(other.frame().LoadLastSeq((dir / "empty").c_str()), 0x20);
    EXPECT_EQ(other.frame().lastSequence(), 0x20);
    EXPECT_EQ(other.frame().SaveLastSeq((dir / "no" / "such" / "folder").c_str()), 0x20);
}

// Fields are numbered from 1 and empty ones are not counted: with two separators in a row after
// "0600", field 3 is "123", not an empty string.
TEST(ResultField, CutsAtSeparatorsAndSkipsEmptyFields) {
    for (Family f : {Family::Epson, Family::Hasar}) {
        Reply r(traitsFor(f));
        // The literal is split after each escape because a hex escape takes in every hex digit
        // that follows; "\x1C0600" in one piece would be a single, far too large character.
        r.setText(
            std::string("0080\x1C"
                        "0600\x1C\x1C"
                        "123\x03"
                        "9ABC"));
        // Room for 64 characters and the terminating zero, so the 70 digits used further down
        // cannot fit.
        char out[65];
        struct Case {
            std::uint16_t n;
            int result;
            const char* field;
        } cases[] = {{1, 0, "0080"}, {2, 0, "0600"}, {3, 0, "123"}};
        for (const Case& c : cases) {
            EXPECT_EQ(r.GetResultField(c.n, out, sizeof out), c.result);
            EXPECT_STREQ(out, c.field);
        }
        // The checksum digits after the ETX are no field.
        const char* missing = f == Family::Epson ? "Error" : "CAMPO VACIO";
        for (std::uint16_t n : {0, 4, 5, 65535}) {
            // A failed lookup still writes to the destination, with a text that depends on the
            // family, so callers must go by the result and not by the buffer.
            EXPECT_EQ(r.GetResultField(n, out, sizeof out), -1);
            EXPECT_STREQ(out, missing);
            EXPECT_STREQ(r.lastError(), "Campo inexistente");
        }
        // A field longer than the destination is refused, not cut.
        r.setText(
            "0080\x1C"
            "0600\x1C" +
            std::string(70, '7') +
            "\x03"
            "0000");
        EXPECT_EQ(r.GetResultField(3, out, sizeof out), -1);
        EXPECT_STREQ(out, missing);
    }
}

// Returns the code it is given, so a caller can set the text and return in one statement. Code 0
// leaves the earlier message in place, so lastError can still describe an old failure after a
// success.
TEST(ResultField, ErrorTextKeepsItsValueForCodeZero) {
    Reply r(epsonTraits());
    EXPECT_EQ(r.SetErrorText(-1, "%s, line %i , %s", "..\\state", 12, "Timeout"), -1);
    EXPECT_STREQ(r.lastError(), "..\\state, line 12 , Timeout");
    EXPECT_EQ(r.SetErrorText(0, "other"), 0);
    EXPECT_STREQ(r.lastError(), "..\\state, line 12 , Timeout");
}

}  // namespace
}  // namespace korvex::driver
