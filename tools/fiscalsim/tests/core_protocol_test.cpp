// The exchange as the host sees it: answers byte for byte, NAK on a bad
// frame, a repeated frame answered again without running twice, and the
// status words of refused commands.
#include <gtest/gtest.h>

#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim::test {
namespace {

const std::string kEpsonStatusN(
    "\x02\x41\x2A\x1C\x4E\x03"
    "00DA",
    10);

TEST(Protocol, EpsonStatusAnswerByteForByte) {
    Bench b(Family::Epson);
    std::string a = joined(b.core.receive(kEpsonStatusN));
    // STX, the echoed SEQ and command, FS, printer word, FS, fiscal word, ETX, sum.
    EXPECT_EQ(a, std::string("\x02\x41\x2A\x1C"
                             "0080"
                             "\x1C"
                             "0600"
                             "\x03"
                             "0236",
                             18));
}

TEST(Protocol, HasarAcksThenAnswersByteForByte) {
    Bench b(Family::Hasar);
    std::string frame("\x02\x41\x1B\x2A\x03", 5);
    std::string a = joined(b.core.receive(test::withSum(frame)));
    EXPECT_EQ(a, std::string("\x06\x02\x41\x1B\x2A\x1C"
                             "0080"
                             "\x1C"
                             "0600"
                             "\x03"
                             "0251",
                             20));
}

TEST(Protocol, BadChecksumGetsNakAndRunsNothing) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        Bench b(fam);
        std::string f = frameOf(fam, 0x45, 0x48);  // open a non-fiscal document
        f.back() = f.back() == '0' ? '1' : '0';
        auto out = b.core.receive(f);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].bytes, "\x15");  // NAK and nothing else, not even the Hasar ACK
        EXPECT_FALSE(b.core.printer().documentOpen());
    }
}

TEST(Protocol, HasarFrameWithoutEscIsNaked) {
    Bench b(Family::Hasar);
    EXPECT_EQ(joined(b.core.receive(kEpsonStatusN)), "\x15");
}

TEST(Protocol, RepeatedFrameIsAnsweredAgainWithoutRunningTwice) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        Bench b(fam);
        b.send(0x48);  // open non-fiscal
        b.send(0x49, {"linea", "0"});
        std::string close = frameOf(fam, 0x66, 0x4A, {"T"});
        std::string first = joined(b.core.receive(close));
        std::string again = joined(b.core.receive(close));
        EXPECT_EQ(first, again);
        Answer a = parseAnswer(fam, fam == Family::Hasar ? first.substr(1) : first);
        ASSERT_TRUE(a.ok);
        ASSERT_EQ(a.fields.size(), 1u);
        EXPECT_EQ(a.fields[0], "00000001");
        EXPECT_EQ(b.journal.size(), 1u) << "closed once";
        EXPECT_EQ(b.core.printer().lastNumber("non_fiscal"), 1);
    }
}

TEST(Protocol, SameSequenceByteWithOtherBytesIsANewCommand) {
    // A host that starts afresh may draw the byte its last frame had; only a
    // byte-for-byte resend is taken as a repeat.
    Bench b(Family::Epson);
    b.core.receive(frameOf(Family::Epson, 0x50, 0x48));
    Answer a = parseAnswer(Family::Epson,
                           joined(b.core.receive(frameOf(Family::Epson, 0x50, 0x4A, {"T"}))));
    ASSERT_EQ(a.fields.size(), 1u);
    EXPECT_EQ(a.fields[0], "00000001");
}

TEST(Protocol, NakFromTheHostRepeatsTheAnswer) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        Bench b(fam);
        std::string first = joined(b.core.receive(frameOf(fam, 0x41, 0x2A, {"N"})));
        std::string again = joined(b.core.receive("\x15"));
        EXPECT_EQ(again, first) << "Hasar repeats its ACK too, since the host waits for it first";
        EXPECT_TRUE(b.core.receive("\x06").empty());
    }
}

// Both families share one table of bits, bit 15 of the fiscal word included.
TEST(Protocol, RefusalsCarryTheirBitsAndTheSummaryBit) {
    struct Case {
        Family fam;
        unsigned char cmd;
        std::vector<std::string> fields;
        const char* fiscal;
    } cases[] = {
        {Family::Epson,
         0x42,
         {"X", "00001000", "000000100", "2100", "M", "00000", "00000000", "0"},
         "8620"},
        {Family::Epson, 0x65, {"T", "A", "FINAL"}, "8620"},  // close with nothing open
        {Family::Epson, 0x77, {}, "8608"},                   // no such command
        {Family::Epson, 0x2A, {kDel}, "8610"},               // status of no kind
        {Family::Epson, 0x39, {"Q", "P"}, "8610"},
        {Family::Hasar, 0x42, {"X", "1.00000", "1.0000", "21.00", "M", "0.0", "1", "T"}, "8620"},
        {Family::Hasar, 0x98, {}, "8620"},          // cancel with nothing open
        {Family::Hasar, 0x40, {"A", "T"}, "8620"},  // invoice A without its buyer
        {Family::Hasar, 0x40, {"D", "T"}, "8610"},
        {Family::Hasar, 0xB1, {}, "8608"},
    };
    for (const auto& c : cases) {
        Bench b(c.fam);
        Answer a = b.send(c.cmd, c.fields);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.printer, "0080");
        EXPECT_EQ(a.fiscal, c.fiscal) << "command " << int(c.cmd);
    }
}

TEST(Protocol, OpenDocumentBitsAndTheKindForStatusD) {
    struct Case {
        unsigned char open;
        std::vector<std::string> fields;
        const char* fiscal;
        const char* kind;
    } cases[] = {
        {0, {}, "0600", "N"},
        {0x40, {"C"}, "3600", "T"},
        {0x60, {"T", "C", "B", "1", "P", "17", "I", "F", "X", kDel, "DNI", "1", "N"}, "3600", "F"},
        {0x60, {"M", "C", "A", "1", "P", "12", "I", "I", "X", kDel, "CUIT", "1", "N"}, "3600", "F"},
        {0x60, {"T", "S", "B", "1", "P", "17", "I", "F", "X", kDel, "DNI", "1", "N"}, "7600", "F"},
        {0x48, {}, "2600", "O"},
    };
    for (const auto& c : cases) {
        Bench b(Family::Epson);
        if (c.open) {
            ASSERT_EQ(b.send(c.open, c.fields).fiscal, c.fiscal);
        }
        Answer n = b.send(0x2A, {"N"});
        EXPECT_EQ(n.fiscal, c.fiscal);
        Answer d = b.send(0x2A, {"D"});
        ASSERT_EQ(d.fields.size(), 1u);
        EXPECT_EQ(d.fields[0], c.kind);
    }
}

TEST(Protocol, PrintingTimeDelaysTheAnswerAndSaysBusyWhenLong) {
    Bench b(Family::Epson, 10);
    b.send(0x48);
    // One non-fiscal line: 10 ms before the answer, no busy byte.
    auto out = b.core.receive(frameOf(Family::Epson, 0x60, 0x49, {"linea"}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].delayMs, 10);

    Bench slow(Family::Epson, 1000);
    out = slow.core.receive(frameOf(Family::Epson, 0x61, 0x39, {"X", "P"}));  // 12 lines
    ASSERT_EQ(out.size(), 12u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(out[i], (Emission{1000, "\x12"}));
    EXPECT_EQ(out[11].delayMs, 1000);
    EXPECT_TRUE(parseAnswer(Family::Epson, out[11].bytes).ok);
}

}  // namespace
}  // namespace korvex::fiscalsim::test
