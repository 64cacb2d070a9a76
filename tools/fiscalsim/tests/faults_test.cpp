// Every fault of the control interface, seen on the wire the host reads.
#include <gtest/gtest.h>

#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim::test {
namespace {

std::string etxCut(const std::string& answer) {
    return answer.substr(0, answer.find('\x03'));
}

struct Wire {
    explicit Wire(Family f) : b(f) {}
    std::vector<Emission> frame(unsigned char seq, unsigned char cmd,
                                const std::vector<std::string>& fields = {}) {
        return b.core.receive(frameOf(b.family, seq, cmd, fields));
    }
    void control(const std::string& line) { ASSERT_EQ(b.core.control(line), "") << line; }
    Bench b;
};

TEST(Faults, SilenceAndNakLeaveTheFrameUndoneUntilItComesAgain) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        for (const char* fault : {"silence 2", "nak 2"}) {
            Wire w(fam);
            w.control(fault);
            w.frame(0x41, 0x48);  // open non-fiscal
            auto first = w.frame(0x41, 0x48);
            if (std::string(fault) == "nak 2") {
                EXPECT_EQ(joined(first), "\x15") << "no Hasar ACK before a NAK";
            } else {
                EXPECT_TRUE(first.empty());
            }
            EXPECT_FALSE(w.b.core.printer().documentOpen());
            Answer a = parseAnswer(fam, etxCut(joined(w.frame(0x41, 0x48))) +
                                            "\x03"
                                            "0000");
            EXPECT_EQ(a.seq, 0x41);
            EXPECT_TRUE(w.b.core.printer().documentOpen()) << fault;
        }
    }
}

TEST(Faults, StxThenSilence) {
    for (auto [fam, want] : {std::pair{Family::Epson, std::string("\x02")},
                             std::pair{Family::Hasar, std::string("\x06\x02")}}) {
        Wire w(fam);
        w.control("stx-silence");
        EXPECT_EQ(joined(w.frame(0x41, 0x48)), want);
        EXPECT_TRUE(w.b.core.printer().documentOpen()) << "the answer had begun: the command ran";
        EXPECT_TRUE(
            parseAnswer(fam, joined(w.frame(0x42, 0x2A, {"N"})).substr(fam == Family::Hasar)).ok);
    }
}

TEST(Faults, PartialAnswerThenTheResendGetsItWholeAndRunsOnce) {
    for (bool otherSeq : {false, true}) {
        Wire w(Family::Epson);
        w.frame(0x40, 0x48);
        w.frame(0x41, 0x49, {"linea"});
        w.control(otherSeq ? "partial other-seq" : "partial");
        std::string part = joined(w.frame(0x42, 0x4A, {"T"}));
        EXPECT_EQ(part.find('\x03'), std::string::npos);
        ASSERT_GT(part.size(), 14u);  // status words included
        EXPECT_EQ(static_cast<unsigned char>(part[1]), otherSeq ? 0x43 : 0x42);
        std::string whole = joined(w.frame(0x42, 0x4A, {"T"}));
        Answer a = parseAnswer(Family::Epson, whole);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.seq, 0x42);
        EXPECT_EQ(a.fields, std::vector<std::string>{"00000001"});
        EXPECT_EQ(whole.substr(2, part.size() - 2), part.substr(2));
        EXPECT_EQ(w.b.journal.size(), 1u);
    }
}

TEST(Faults, BadChecksumAnswersUntilTheCountIsSpent) {
    Wire w(Family::Hasar);
    w.control("bad-checksum 2");
    std::string first = joined(w.frame(0x41, 0x2A));
    ASSERT_EQ(first[0], '\x06');
    EXPECT_FALSE(parseAnswer(Family::Hasar, first.substr(1)).ok);
    EXPECT_FALSE(parseAnswer(Family::Hasar, joined(w.b.core.receive("\x15")).substr(1)).ok);
    std::string third = joined(w.b.core.receive("\x15"));
    Answer a = parseAnswer(Family::Hasar, third.substr(1));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(first.substr(0, first.find('\x03')), third.substr(0, third.find('\x03')));
}

TEST(Faults, WrongSequenceOrCommandByteWithARightChecksum) {
    struct Case {
        Family fam;
        const char* fault;
        unsigned char seq, cmd;
    } cases[] = {
        {Family::Epson, "bad-seq", 0x42, 0x2A}, {Family::Epson, "bad-cmd", 0x41, 0x2B},
        {Family::Hasar, "bad-seq", 0x42, 0x2A}, {Family::Hasar, "bad-cmd", 0x41, 0x2B},
        {Family::Epson, "bad-seq", 0x20, 0x2A},  // 0x7F wraps to 0x20
    };
    for (const auto& c : cases) {
        Wire w(c.fam);
        w.control(c.fault);
        unsigned char seq = c.seq == 0x20 ? 0x7F : 0x41;
        std::string a = joined(w.frame(seq, 0x2A, {"N"}));
        if (c.fam == Family::Hasar)
            a.erase(0, 1);
        Answer r = parseAnswer(c.fam, a);
        EXPECT_TRUE(r.ok) << c.fault;
        EXPECT_EQ(r.seq, c.seq) << c.fault;
        EXPECT_EQ(r.cmd, c.cmd) << c.fault;
        // The host resends; this time the answer is right, from the same run.
        std::string again = joined(w.frame(seq, 0x2A, {"N"}));
        if (c.fam == Family::Hasar)
            again.erase(0, 1);
        EXPECT_EQ(parseAnswer(c.fam, again).seq, seq);
    }
}

TEST(Faults, BusyBytesAtACadenceBeforeTheAnswer) {
    for (auto [fault, byte] :
         {std::pair{"dc2 700 3000", '\x12'}, std::pair{"dc4 1000 2500", '\x14'}}) {
        Wire w(Family::Epson);
        w.control(fault);
        auto out = w.frame(0x41, 0x2A, {"N"});
        int every = byte == '\x12' ? 700 : 1000, total = byte == '\x12' ? 3000 : 2500;
        std::size_t busy = static_cast<std::size_t>((total - 1) / every);
        ASSERT_EQ(out.size(), busy + 1) << fault;
        for (std::size_t i = 0; i < busy; ++i)
            EXPECT_EQ(out[i], (Emission{every, std::string(1, byte)}));
        EXPECT_EQ(out.back().delayMs, total - every * static_cast<int>(busy));
        EXPECT_TRUE(parseAnswer(Family::Epson, out.back().bytes).ok);
        EXPECT_EQ(w.frame(0x42, 0x2A, {"N"}).size(), 1u) << "one frame only";
    }
}

TEST(Faults, StatusBitsForSomeFramesOrUntilCleared) {
    Wire w(Family::Epson);
    w.control("status fiscal 0100 2");  // memory nearly full, two answers
    EXPECT_EQ(parseAnswer(Family::Epson, joined(w.frame(0x41, 0x2A, {"N"}))).fiscal, "8700");
    EXPECT_EQ(parseAnswer(Family::Epson, joined(w.frame(0x42, 0x2A, {"N"}))).fiscal, "8700");
    EXPECT_EQ(parseAnswer(Family::Epson, joined(w.frame(0x43, 0x2A, {"N"}))).fiscal, "0600");

    // Out of paper: the printer tells its state but prints nothing.
    w.control("set printer 4000");
    EXPECT_EQ(parseAnswer(Family::Epson, joined(w.frame(0x44, 0x2A, {"N"}))).printer, "C080");
    EXPECT_EQ(parseAnswer(Family::Epson, joined(w.frame(0x45, 0x40, {"C"}))).printer, "C080");
    EXPECT_FALSE(w.b.core.printer().documentOpen());
    w.control("clear printer 4000");
    Answer a = parseAnswer(Family::Epson, joined(w.frame(0x46, 0x40, {"C"})));
    EXPECT_EQ(a.printer, "0080");
    EXPECT_TRUE(w.b.core.printer().documentOpen());
}

TEST(Faults, DayClosingNeededUntilAZAndMemoryFullStopsTheZ) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        Wire w(fam);
        auto fiscal = [&](std::vector<Emission> out) {
            std::string a = joined(out);
            if (fam == Family::Hasar)
                a.erase(0, 1);
            return parseAnswer(fam, a).fiscal;
        };
        w.control("set fiscal 0800");
        EXPECT_EQ(fiscal(w.frame(0x41, 0x40, {"T", "T"})), "8E20");
        EXPECT_EQ(fiscal(w.frame(0x42, 0x48)), "2E00") << "non-fiscal documents still print";
        w.frame(0x43, 0x4A, {"T"});
        EXPECT_EQ(fiscal(w.frame(0x44, 0x39, {"Z", "P"})), "0600");
        EXPECT_EQ(fiscal(w.frame(0x45, 0x40, {"T", "T"})), "3600");
        w.frame(0x46, fam == Family::Epson ? 0x44 : 0x98, {"CANCELADO", "000000000", "C"});

        w.control("set fiscal 0080");
        EXPECT_EQ(fiscal(w.frame(0x47, 0x39, {"Z", "P"})), "86A0");
        EXPECT_EQ(w.b.core.printer().fiscalMemory().size(), 1u);
    }
}

TEST(Faults, LongAnswerAndHasarWithoutAck) {
    Wire e(Family::Epson);
    e.control("long-answer");
    std::string a = joined(e.frame(0x41, 0x2A, {"N"}));
    EXPECT_GT(a.size(), 1024u);
    EXPECT_TRUE(parseAnswer(Family::Epson, a).ok);

    Wire h(Family::Hasar);
    h.control("no-ack");
    std::string b = joined(h.frame(0x41, 0x2A));
    EXPECT_EQ(b[0], '\x02');
    EXPECT_TRUE(parseAnswer(Family::Hasar, b).ok);
    EXPECT_EQ(joined(h.frame(0x42, 0x2A))[0], '\x06');
}

TEST(Faults, ControlLinesThatAreRefused) {
    Bench b(Family::Epson);
    for (const char* bad : {"nak x", "nak 1 2", "dc2 0 100", "dc2 100", "set printer",
                            "set paper 1", "status fiscal 10000", "explode", "partial 1 2"})
        EXPECT_NE(b.core.control(bad), "") << bad;
    for (const char* ok : {"", "  # a comment", "nak 0", "reset", "partial 3 other-seq"})
        EXPECT_EQ(b.core.control(ok), "") << ok;
    EXPECT_EQ(b.core.plan().partial, 3);
    EXPECT_TRUE(b.core.plan().partialOtherSeq);
}

}  // namespace
}  // namespace korvex::fiscalsim::test
