/*
 * Feeds literal wire bytes to FrameReader and checks the events it returns, then checks the
 * fixed-point amount helpers. The expected checksums are mostly written out by hand rather than
 * computed, so a reader that adds up the wrong bytes cannot agree with itself. A reader keeps its
 * state between feed calls, which is why several tests split one frame over calls or run frames
 * together. Amounts are integers in millionths, and products come back in cents.
 */
#include "tools/fiscalsim/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/fiscalsim/amount.h"
#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim {
namespace {

// The literals break after \x03 because a hex escape takes in every hex digit that follows, so
// \x0300DA would be a single escape. The Epson bytes add up as 02+41+2A+1C+4E+03 = DA, and the
// extra ESC (1B) of Hasar makes that F5.
TEST(FrameReader, ReadsTheLayoutExamplesOfBothFamilies) {
    // Status request with the field N and the sequence byte 0x41.
    const std::string epson(
        "\x02\x41\x2A\x1C\x4E\x03"
        "00DA",
        10);
    const std::string hasar(
        "\x02\x41\x1B\x2A\x1C\x4E\x03"
        "00F5",
        11);
    for (auto [fam, bytes] : {std::pair{Family::Epson, epson}, std::pair{Family::Hasar, hasar}}) {
        FrameReader r(fam);
        auto ev = r.feed(bytes);
        ASSERT_EQ(ev.size(), 1u);
        ASSERT_EQ(ev[0].kind, ReadEvent::FrameDone);
        const Frame& f = ev[0].frame;
        EXPECT_TRUE(f.checksumOk);
        EXPECT_TRUE(f.wellFormed);
        EXPECT_EQ(f.seq, 0x41);
        EXPECT_EQ(f.command, 0x2A);
        EXPECT_EQ(f.fields, std::vector<std::string>{"N"});
    }
}

TEST(FrameReader, FrameArrivingByteByByteAndLowerCaseDigits) {
    FrameReader r(Family::Epson);
    std::string bytes(
        "\x02\x41\x2A\x1C\x4E\x03"
        "00da",
        10);
    std::vector<ReadEvent> all;
    for (char c : bytes)
        for (auto& e : r.feed(std::string(1, c)))
            all.push_back(e);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].frame.checksumOk);
}

TEST(FrameReader, WrongChecksumOrHasarWithoutEscIsFlagged) {
    FrameReader e(Family::Epson);
    // The bytes add up to 00DA, so 00DB is off by one. The frame must still be reported, with the
    // flag down, rather than swallowed.
    auto ev =
        e.feed(std::string("\x02\x41\x2A\x1C\x4E\x03"
                           "00DB",
                           10));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_FALSE(ev[0].frame.checksumOk);

    FrameReader h(Family::Hasar);
    // These are good Epson bytes given to a Hasar reader. The sum is right and only the ESC is
    // absent, which shows that checksumOk and wellFormed are judged apart.
    ev =
        h.feed(std::string("\x02\x41\x2A\x1C\x4E\x03"
                           "00DA",
                           10));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_TRUE(ev[0].frame.checksumOk);
    EXPECT_FALSE(ev[0].frame.wellFormed);
}

TEST(FrameReader, SumAboveFFFFWaitsForAllItsDigits) {
    // 300 bytes of F4 give 73200 and the other five give 171, so the sum is 73371, or 11E9B in
    // hex. %04X sets a minimum width and prints all five digits.
    std::string body = "\x02\x41\x49\x1C" + std::string(300, '\xF4') + "\x03";
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    ASSERT_GT(sum, 0xFFFFu);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", sum);
    ASSERT_EQ(std::strlen(digits), 5u);
    FrameReader r(Family::Epson);
    EXPECT_TRUE(r.feed(body + std::string(digits, 4)).empty());  // one digit still to come
    auto ev = r.feed(std::string(digits + 4, 1));
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_TRUE(ev[0].frame.checksumOk);
}

TEST(FrameReader, StrayBytesAndAnAbandonedFrame) {
    FrameReader r(Family::Epson);
    // An ACK, half a frame, then a whole new frame: the half is dropped.
    std::string good(
        "\x02\x41\x2A\x1C\x4E\x03"
        "00DA",
        10);
    // The dropped half has no ETX yet and leaves no event behind, so only the ACK and the new
    // frame are reported.
    auto ev = r.feed("\x06" + std::string("\x02\x55\x40\x1C", 4) + good);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].kind, ReadEvent::Stray);
    EXPECT_EQ(ev[0].bytes, "\x06");
    EXPECT_EQ(ev[1].frame.seq, 0x41);
    EXPECT_TRUE(ev[1].frame.checksumOk);
}

TEST(FrameReader, ShortChecksumCutByTheNextFrameIsBad) {
    FrameReader r(Family::Epson);
    std::string good(
        "\x02\x41\x2A\x1C\x4E\x03"
        "00DA",
        10);
    // Here the ETX has already arrived, so the cut frame is reported as bad instead of being
    // dropped, and the STX that cut it still starts a good frame.
    auto ev = r.feed(std::string("\x02\x42\x2A\x1C\x4E\x03"
                                 "00",
                                 8) +
                     good);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_FALSE(ev[0].frame.checksumOk);
    EXPECT_TRUE(ev[1].frame.checksumOk);
}

TEST(Amounts, ParsesBothFamiliesNumbers) {
    // The second argument of parseImplied is the number of decimals implied in the digits: 2100
    // with 4 is 0.2100, or 210000 millionths.
    struct Case {
        std::optional<Micro> got;
        std::optional<Micro> want;
    } cases[] = {
        {parseImplied("00001000", 3), 1000000}, {parseImplied("000000150", 2), 1500000},
        {parseImplied("2100", 4), 210000},      {parseImplied("12a4", 2), std::nullopt},
        {parseImplied("", 2), std::nullopt},    {parsePointed("2.00000"), 2000000},
        {parsePointed("-3.75"), -3750000},      {parsePointed("21"), 21000000},
        {parsePointed("1.2.3"), std::nullopt},  {parsePointed(""), std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(Amounts, ProductRoundsHalfAwayFromZero) {
    EXPECT_EQ(productCents(3000, 1500000), 0);         // 0.003 × 1.50 = 0.0045
    EXPECT_EQ(productCents(3000, 1700000), 1);         // 0.0051
    EXPECT_EQ(productCents(2000000, 1500000), 300);    // 2 × 1.50
    // This is the exact tie: -100.5 cents goes to -101, where rounding half up would give -100.
    EXPECT_EQ(productCents(-1000000, 1005000), -101);  // -1.005
    EXPECT_EQ(formatMicro(-3750000, 2), "-3.75");
    EXPECT_EQ(formatCents(5), "0.05");
}

}  // namespace
}  // namespace korvex::fiscalsim
