// Every fault of the control interface, seen on the wire the host reads.
#include <gtest/gtest.h>

#include "tools/fiscalsim/tests/wire.h"

namespace korvex::fiscalsim::test {
namespace {

// Faults are armed with text lines on the control interface, then command frames are sent and the
// raw answer bytes, their delays and the printer's own state are compared. What separates the
// faults is whether the command ran: silence and NAK leave it undone, while a cut, spoilt or lost
// answer comes after the work is finished. A frame sent again with the same sequence byte is
// answered from the first run, which is why sequence bytes are written out in many tests. Faults
// end by a count, by a clear or reset, or, when tied to a command byte, once their trigger is
// spent.
std::string etxCut(const std::string& answer) {
    // The ETX and the checksum after it are dropped. Without an ETX, find returns npos and the
    // text comes back whole.
    return answer.substr(0, answer.find('\x03'));
}

// Sends frames with a sequence byte chosen by the test, so the same frame can be repeated exactly,
// and returns the separate emissions with their delays. Bench::send takes no sequence byte, so
// tests about resends and timing use this instead.
struct Wire {
    explicit Wire(Family f) : b(f) {}
    std::vector<Emission> frame(unsigned char seq, unsigned char cmd,
                                const std::vector<std::string>& fields = {}) {
        return b.core.receive(frameOf(b.family, seq, cmd, fields));
    }
    // An empty result means the line was accepted. The ASSERT leaves this helper but not the
    // calling test, which goes on without the fault after a failure.
    void control(const std::string& line) { ASSERT_EQ(b.core.control(line), "") << line; }
    Bench b;
};

TEST(Faults, SilenceAndNakLeaveTheFrameUndoneUntilItComesAgain) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        for (const char* fault : {"silence 2", "nak 2"}) {
            Wire w(fam);
            w.control(fault);
            w.frame(0x41, 0x48);  // open non-fiscal
            // The count is 2, so this repeat is swallowed like the first frame, and no document is
            // open after either. The third identical frame is the one that runs.
            auto first = w.frame(0x41, 0x48);
            if (std::string(fault) == "nak 2") {
                EXPECT_EQ(joined(first), "\x15") << "no Hasar ACK before a NAK";
            } else {
                EXPECT_TRUE(first.empty());
            }
            EXPECT_FALSE(w.b.core.printer().documentOpen());
            // The answer's checksum is replaced by 0000, so the sequence byte is compared and ok
            // is not. The literal is split after \x03 because a hex escape would otherwise take in
            // the zeros that follow.
            Answer a = parseAnswer(fam, etxCut(joined(w.frame(0x41, 0x48))) +
                                            "\x03"
                                            "0000");
            EXPECT_EQ(a.seq, 0x41);
            EXPECT_TRUE(w.b.core.printer().documentOpen()) << fault;
        }
    }
}

TEST(Faults, StxThenSilence) {
    // A Hasar printer sends its ACK (06) before the answer, so the host hears one byte more than
    // with Epson.
    for (auto [fam, want] : {std::pair{Family::Epson, std::string("\x02")},
                             std::pair{Family::Hasar, std::string("\x06\x02")}}) {
        Wire w(fam);
        w.control("stx-silence");
        EXPECT_EQ(joined(w.frame(0x41, 0x48)), want);
        EXPECT_TRUE(w.b.core.printer().documentOpen()) << "the answer had begun: the command ran";
        // The fault covered one frame, and the next answer is whole. The comparison with Hasar
        // yields 1 or 0, which cuts off the ACK just where there is one.
        EXPECT_TRUE(
            parseAnswer(fam, joined(w.frame(0x42, 0x2A, {"N"})).substr(fam == Family::Hasar)).ok);
    }
}

TEST(Faults, PartialAnswerThenTheResendGetsItWholeAndRunsOnce) {
    for (bool otherSeq : {false, true}) {
        Wire w(Family::Epson);
        w.frame(0x40, 0x48);
        w.frame(0x41, 0x49, {"linea"});
        // Armed after the first two frames, because the fault strikes the next answer and these
        // have to open the document and print its line undisturbed.
        w.control(otherSeq ? "partial other-seq" : "partial");
        std::string part = joined(w.frame(0x42, 0x4A, {"T"}));
        EXPECT_EQ(part.find('\x03'), std::string::npos);
        ASSERT_GT(part.size(), 14u);  // status words included
        // Byte 0 is STX and byte 1 the sequence. With other-seq the cut answer carries 43, one
        // above the 42 that was sent.
        EXPECT_EQ(static_cast<unsigned char>(part[1]), otherSeq ? 0x43 : 0x42);
        std::string whole = joined(w.frame(0x42, 0x4A, {"T"}));
        Answer a = parseAnswer(Family::Epson, whole);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.seq, 0x42);
        EXPECT_EQ(a.fields, std::vector<std::string>{"00000001"});
        // From byte 2 on, the cut answer must be a prefix of the full one; the sequence byte is
        // left out because other-seq changes it. Together with the single journal record this
        // shows that the resend repeated the stored answer and did not close a second time.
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
    // 15 is the host's NAK, which makes the printer send its answer again. That repeat uses up the
    // second of the two bad checksums, so the NAK after it brings a good one.
    EXPECT_FALSE(parseAnswer(Family::Hasar, joined(w.b.core.receive("\x15")).substr(1)).ok);
    std::string third = joined(w.b.core.receive("\x15"));
    Answer a = parseAnswer(Family::Hasar, third.substr(1));
    EXPECT_TRUE(a.ok);
    // Up to the ETX the spoilt and the good answer are identical: the fault touches the checksum
    // and nothing before it.
    EXPECT_EQ(first.substr(0, first.find('\x03')), third.substr(0, third.find('\x03')));
}

// The checksum is right, so ok is true and a host can notice the fault only by comparing the
// sequence and command bytes. Either one comes back raised by one: 41 becomes 42, or 2A becomes
// 2B.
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
        // The byte to send is worked out from the one expected: 20 can only follow from 7F, the
        // top of the range, and the other cases send 41.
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
        // The fault is spent after one answer, so the same frame sent again brings back the
        // sequence byte it was sent with.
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
        // The minus one drops a busy byte that would fall together with the answer. For 700 and
        // 3000 it gives 2999 / 700 = 4 bytes; for 1000 and 2500 it gives 2.
        std::size_t busy = static_cast<std::size_t>((total - 1) / every);
        ASSERT_EQ(out.size(), busy + 1) << fault;
        for (std::size_t i = 0; i < busy; ++i)
            EXPECT_EQ(out[i], (Emission{every, std::string(1, byte)}));
        // Delays count from the emission before, not from the frame. After four waits of 700 the
        // answer comes 3000 - 2800 = 200 ms later, and in the other case 500 ms later.
        EXPECT_EQ(out.back().delayMs, total - every * static_cast<int>(busy));
        EXPECT_TRUE(parseAnswer(Family::Epson, out.back().bytes).ok);
        EXPECT_EQ(w.frame(0x42, 0x2A, {"N"}).size(), 1u) << "one frame only";
    }
}

TEST(Faults, StatusBitsForSomeFramesOrUntilCleared) {
    Wire w(Family::Epson);
    // The bits are added to the real status, and the top bit comes with them: 0600 + 0100 + 8000 =
    // 8700. After two answers the plain 0600 returns.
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
        // 8E20 is 0600 with the 0800 that was set and 8020 for the refusal. The non-fiscal open
        // gives 2E00, where 0800 still shows but the error bits do not.
        EXPECT_EQ(fiscal(w.frame(0x41, 0x40, {"T", "T"})), "8E20");
        EXPECT_EQ(fiscal(w.frame(0x42, 0x48)), "2E00") << "non-fiscal documents still print";
        w.frame(0x43, 0x4A, {"T"});
        // The Z removes the 0800 by itself: its own answer already reads 0600, and the ticket
        // refused before now opens with 3600.
        EXPECT_EQ(fiscal(w.frame(0x44, 0x39, {"Z", "P"})), "0600");
        EXPECT_EQ(fiscal(w.frame(0x45, 0x40, {"T", "T"})), "3600");
        // The open ticket has to go first, or the next Z would be refused for the open document
        // and not for the full memory. Epson cancels through the payment command, Hasar with one
        // of its own.
        w.frame(0x46, fam == Family::Epson ? 0x44 : 0x98, {"CANCELADO", "000000000", "C"});

        w.control("set fiscal 0080");
        EXPECT_EQ(fiscal(w.frame(0x47, 0x39, {"Z", "P"})), "86A0");
        // The refused Z added no closing, so the memory still holds the one from before.
        EXPECT_EQ(w.b.core.printer().fiscalMemory().size(), 1u);
    }
}

TEST(Faults, LongAnswerAndHasarWithoutAck) {
    Wire e(Family::Epson);
    e.control("long-answer");
    // The answer grows past 1024 bytes and yet has a valid checksum, so a host has to accept it
    // whole.
    std::string a = joined(e.frame(0x41, 0x2A, {"N"}));
    EXPECT_GT(a.size(), 1024u);
    EXPECT_TRUE(parseAnswer(Family::Epson, a).ok);

    Wire h(Family::Hasar);
    h.control("no-ack");
    std::string b = joined(h.frame(0x41, 0x2A));
    // Without the ACK the first byte is the STX of the answer itself, so a host that insists on an
    // ACK would misread it. The next frame has its ACK again.
    EXPECT_EQ(b[0], '\x02');
    EXPECT_TRUE(parseAnswer(Family::Hasar, b).ok);
    EXPECT_EQ(joined(h.frame(0x42, 0x2A))[0], '\x06');
}

// A fault held for a command byte: the frames before it are untouched, the
// first frame with that byte gets it, and the trigger is spent.
TEST(Faults, OutOfPaperOnTheAnswerOfANamedCommand) {
    // Command bytes are read as hex with or without 0x, and "skip n" lets n matching frames pass,
    // so skip 1 strikes the second item. In the last case 45 is listed too, but the third item
    // spends the trigger before the close is sent.
    struct Case {
        Family fam;
        const char* control;
        unsigned char itemCmd;
        int badItem;  // which of three items gets the bit (0: none)
    } cases[] = {
        {Family::Epson, "on 42 status printer 4000", 0x42, 1},
        {Family::Epson, "on 0x42 skip 1 status printer 4000", 0x42, 2},
        {Family::Hasar, "on 42 status printer 4000", 0x42, 1},
        {Family::Hasar, "on 45,42 skip 2 status printer 4000", 0x42, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Bench b(c.fam);
        ASSERT_EQ(b.core.control(c.control), "");
        b.send(0x40, c.fam == Family::Epson ? std::vector<std::string>{"C"}
                                            : std::vector<std::string>{"T", "T"});
        for (int i = 1; i <= 3; ++i) {
            Answer a = b.send(
                c.itemCmd, c.fam == Family::Epson
                               ? std::vector<std::string>{"ITEM", "00001000", "000000100", "2100",
                                                          "M", "00001", "00000000", "0"}
                               : std::vector<std::string>{"ITEM", "1.00000", "1.00", "21.00", "M",
                                                          "0.0", "1", "T"});
            // The bit shows on the chosen item alone; the ones before and after it answer 0080.
            EXPECT_EQ(a.printer, i == c.badItem ? "C080" : "0080") << i;
        }
        Answer close = b.send(0x45, c.fam == Family::Epson ? std::vector<std::string>{"T"}
                                                           : std::vector<std::string>{});
        ASSERT_EQ(close.fields, std::vector<std::string>{"00000001"});
        ASSERT_EQ(b.journal.size(), 1u);
        // The item answered "no paper" was not printed: two of three, 2.00.
        EXPECT_NE(b.journal[0].find(R"("total":2.00)"), std::string::npos) << b.journal[0];
    }
}

// The close answered "no paper" did not close: the document is still open,
// unnumbered in the journal, and its cancel goes through.
TEST(Faults, OutOfPaperCloseLeavesTheDocumentOpen) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        Bench b(fam);
        ASSERT_EQ(b.core.control("on 45 status printer 4000"), "");
        b.send(0x40, fam == Family::Epson ? std::vector<std::string>{"C"}
                                          : std::vector<std::string>{"T", "T"});
        Answer close = b.send(0x45, fam == Family::Epson ? std::vector<std::string>{"T"}
                                                         : std::vector<std::string>{});
        // Both signs matter to a host: the paper bit in the status, and no number among the fields
        // because the close was not carried out.
        EXPECT_EQ(close.printer, "C080");
        EXPECT_TRUE(close.fields.empty());
        EXPECT_TRUE(b.core.printer().documentOpen());
        EXPECT_TRUE(b.journal.empty());
        // The trigger names 45 and is spent, so it cannot disturb the cancel, whichever command
        // the family uses for it.
        if (fam == Family::Epson)
            b.send(0x44, {"CANCELADO", "000000000", "C"});
        else
            b.send(0x98);
        EXPECT_FALSE(b.core.printer().documentOpen());
    }
}

// The printer closed the document (journal, counter) and then its answer was
// lost or spoilt on the line: what a host must treat as "state unknown".
TEST(Faults, CloseAnswerLostOrGarbledAfterThePrinterClosed) {
    struct Case {
        Family fam;
        const char* fault;
        // With "lose" a Hasar host still hears the ACK, which says the frame arrived but nothing
        // about the close. The count of 20 for bad checksums is far above what the test uses, so a
        // NAK cannot bring out a good answer here.
        std::string heard;  // what reaches the host, "" nothing; "bad" a wrong checksum
    } cases[] = {
        {Family::Epson, "lose", ""},
        {Family::Hasar, "lose", "\x06"},
        {Family::Epson, "bad-checksum 20", "bad"},
        {Family::Hasar, "bad-checksum 20", "bad"},
        {Family::Epson, "stx-silence", "\x02"},
        {Family::Hasar, "stx-silence", "\x06\x02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Bench b(c.fam);
        ASSERT_EQ(b.core.control(std::string("on 45 ") + c.fault), "");
        std::vector<std::string> closeFields =
            c.fam == Family::Epson ? std::vector<std::string>{"T"} : std::vector<std::string>{};
        b.send(0x40, c.fam == Family::Epson ? std::vector<std::string>{"C"}
                                            : std::vector<std::string>{"T", "T"});
        Answer close = b.send(0x45, closeFields);
        if (c.heard == "bad") {
            EXPECT_FALSE(close.ok);
            std::string repeat = joined(b.core.receive("\x15"));  // the host's NAK
            EXPECT_FALSE(parseAnswer(c.fam, repeat.substr(c.fam == Family::Hasar ? 1 : 0)).ok);
        } else {
            EXPECT_EQ(b.last, c.heard);
        }
        EXPECT_FALSE(b.core.printer().documentOpen());
        // The counter and the journal are read directly from the simulated printer, since nothing
        // the host heard can prove that the ticket closed.
        EXPECT_EQ(b.core.printer().lastNumber("ticket"), 1);
        ASSERT_EQ(b.journal.size(), 1u);
        EXPECT_NE(b.journal[0].find(R"("number":1,"status":"closed")"), std::string::npos);
        // The trigger is spent: the next ticket closes and is heard, with the next number.
        b.send(0x40, c.fam == Family::Epson ? std::vector<std::string>{"C"}
                                            : std::vector<std::string>{"T", "T"});
        // Most of the 20 bad checksums are still to come at this point and would spoil the second
        // close as well, so they are cleared. The other faults ended with the one answer they
        // struck.
        if (c.heard == "bad") {
            ASSERT_EQ(b.core.control("reset"), "");
        }
        EXPECT_EQ(b.send(0x45, closeFields).fields, std::vector<std::string>{"00000002"});
    }
}

// A command the printer will not do now: answered with the refusal's bits,
// nothing done, nothing in the journal.
TEST(Faults, RefusedCommandsDoNothing) {
    Bench e(Family::Epson);
    // "every" keeps the trigger armed after it fires, which the repeated 7B checks. The refusal on
    // 4F has no "every" and works once, so the same command goes through at the end.
    ASSERT_EQ(e.core.control("on 7B,7C every refuse"), "");
    ASSERT_EQ(e.core.control("on 4F refuse fiscal 0008"), "");
    EXPECT_EQ(e.send(0x7B).fiscal, "8620");
    EXPECT_EQ(e.send(0x7C).fiscal, "8620");
    EXPECT_EQ(e.send(0x7B).fiscal, "8620") << "armed again";
    Answer dnfh = e.send(0x4F, {"02", "OBRA SOCIAL", kDel});
    // Named bits take the place of the default refusal: 0600 + 0008 + 8000 = 8608, where a plain
    // refuse gives 8620.
    EXPECT_EQ(dnfh.fiscal, "8608");
    EXPECT_TRUE(dnfh.fields.empty());
    EXPECT_EQ(e.core.printer().lastNumber("dnfh"), 0);
    EXPECT_TRUE(e.journal.empty());
    EXPECT_EQ(e.send(0x4F, {"02", "OBRA SOCIAL", kDel}).fields,
              std::vector<std::string>{"00000001"});

    // Hasar copies of the document just closed.
    Bench h(Family::Hasar);
    h.send(0x40, {"T", "T"});
    h.send(0x45);
    // Here the count belongs to the refusal, so two reprints are turned down and the third is
    // done. It is marked copy 1, because refused attempts do not count as copies.
    ASSERT_EQ(h.core.control("on 99 refuse 2"), "");
    EXPECT_EQ(h.send(0x99).fiscal, "8620");
    EXPECT_EQ(h.send(0x99).fiscal, "8620");
    EXPECT_EQ(h.send(0x99).fiscal, "0600");
    ASSERT_EQ(h.journal.size(), 2u);
    EXPECT_NE(h.journal[1].find(R"("copy":1)"), std::string::npos);
}

// Tickets, invoices A and invoices B count apart; a test can preset the last
// number of each, so that three documents of three kinds share one number.
TEST(Faults, DocumentCountersApartAndPreset) {
    for (Family fam : {Family::Epson, Family::Hasar}) {
        SCOPED_TRACE(fam == Family::Epson ? "epson" : "hasar");
        Bench b(fam);
        // The preset is the last number used, not the next one: 41 makes the next document 42.
        // Text after # on a control line is ignored.
        for (const char* line :
             {"counter ticket 41", "counter invoice_A 41 # preset", "counter invoice_B 41"})
            ASSERT_EQ(b.core.control(line), "") << line;
        std::vector<std::string> numbers;
        if (fam == Family::Epson) {
            b.send(0x40, {"C"});
            // at(0) throws when an answer has no field, so a refused close ends the test there and
            // does not read past the end of an empty list.
            numbers.push_back(b.send(0x45, {"T"}).fields.at(0));
            for (const char* letter : {"A", "B"}) {
                b.send(0x60, {"T", "C", letter, "1", "P", "17", "I", "I", "CLIENTE", kDel, "CUIT",
                              "30123456789", "N"});
                numbers.push_back(b.send(0x65, {"T", letter, "FINAL"}).fields.at(0));
            }
        } else {
            b.send(0x40, {"T", "T"});
            numbers.push_back(b.send(0x45).fields.at(0));
            for (const char* letter : {"A", "B"}) {
                // The buyer is sent again for each letter because a Hasar invoice uses it up.
                b.send(0x62, {"CLIENTE", "30123456789", "I", "C", "CALLE 1"});
                b.send(0x40, {letter, "T"});
                numbers.push_back(b.send(0x45).fields.at(0));
            }
        }
        EXPECT_EQ(numbers, (std::vector<std::string>{"00000042", "00000042", "00000042"}));
        EXPECT_EQ(b.core.printer().lastNumber("ticket"), 42);
        EXPECT_EQ(b.core.printer().lastNumber("invoice_A"), 42);
        EXPECT_EQ(b.core.printer().lastNumber("invoice_B"), 42);
        // A second ticket moves the ticket counter alone.
        b.send(0x40, fam == Family::Epson ? std::vector<std::string>{"C"}
                                          : std::vector<std::string>{"T", "T"});
        EXPECT_EQ(b.send(0x45, fam == Family::Epson ? std::vector<std::string>{"T"}
                                                    : std::vector<std::string>{})
                      .fields,
                  std::vector<std::string>{"00000043"});
        EXPECT_EQ(b.core.printer().lastNumber("invoice_B"), 42);
    }
}

// A printer that says nothing for a while, then answers in full.
TEST(Faults, DelayHoldsEverythingThenAnswers) {
    Wire e(Family::Epson);
    e.control("delay 12000");
    auto out = e.frame(0x41, 0x48);
    // The wait is a single emission with the whole delay on it, unlike the busy faults, which
    // split the time among several bytes.
    ASSERT_EQ(out.size(), 1u) << "no DC2 while it is silent";
    EXPECT_EQ(out[0].delayMs, 12000);
    EXPECT_TRUE(parseAnswer(Family::Epson, out[0].bytes).ok);
    EXPECT_TRUE(e.b.core.printer().documentOpen());
    EXPECT_EQ(e.frame(0x42, 0x2A, {"N"}).at(0).delayMs, 0) << "one frame only";

    Wire h(Family::Hasar);
    // The count of 2 starts when the trigger fires on 45. The second delayed frame is then simply
    // the next one, here a 2A, whatever its command byte.
    h.control("on 45 delay 7000 2");
    h.frame(0x41, 0x40, {"T", "T"});
    auto close = h.frame(0x42, 0x45);
    ASSERT_EQ(close.size(), 2u);
    // The delay sits on the ACK, the first thing sent, and the answer follows it with no further
    // wait.
    EXPECT_EQ(close[0], (Emission{7000, "\x06"})) << "not even the ACK before";
    EXPECT_EQ(close[1].delayMs, 0);
    auto again = h.frame(0x43, 0x2A);
    EXPECT_EQ(again.at(0).delayMs, 7000) << "the second of two frames";
    EXPECT_EQ(h.frame(0x44, 0x2A).at(0).delayMs, 0);
}

TEST(Faults, ControlLinesThatAreRefused) {
    Bench b(Family::Epson);
    // These lines must return an error text: bad or surplus numbers, missing arguments, unknown
    // words and counters, and triggers that hold a reset or another trigger. "on 450" and "fiscal
    // 10000" are hex, but too large for a byte and for a four-digit status word.
    for (const char* bad : {"nak x",
                            "nak 1 2",
                            "dc2 0 100",
                            "dc2 100",
                            "set printer",
                            "set paper 1",
                            "status fiscal 10000",
                            "explode",
                            "partial 1 2",
                            "on 45",
                            "on 450 lose",
                            "on zz lose",
                            "on 45 explode",
                            "on 45 on 42 lose",
                            "on 45 reset",
                            "on 45 skip lose",
                            "on 45 every",
                            "refuse x",
                            "refuse fiscal",
                            "refuse 1 fiscal 0",
                            "delay",
                            "delay x",
                            "delay 100 1 2",
                            "lose 1 2",
                            "counter",
                            "counter ticket",
                            "counter receipt 4",
                            "counter ticket -1",
                            "counter ticket 4x",
                            "counter ticket 4 5"})
        EXPECT_NE(b.core.control(bad), "") << bad;
    // Blank and comment lines are accepted, and so is a count of zero. "reset" has to stand before
    // "partial" and "on", because the checks below read what those two leave in the plan.
    for (const char* ok : {"", "  # a comment", "nak 0", "reset", "partial 3 other-seq",
                           "on 45,0x65 skip 2 every bad-checksum 3 # close"})
        EXPECT_EQ(b.core.control(ok), "") << ok;
    EXPECT_EQ(b.core.plan().partial, 3);
    EXPECT_TRUE(b.core.plan().partialOtherSeq);
    ASSERT_EQ(b.core.plan().triggers.size(), 1u);
    const Trigger& t = b.core.plan().triggers[0];
    EXPECT_EQ(t.commands, (std::vector<std::uint8_t>{0x45, 0x65}));
    EXPECT_EQ(t.skip, 2);
    EXPECT_TRUE(t.every);
    // The trigger keeps the inner command as text, without the options before it or the comment
    // and blank after it.
    EXPECT_EQ(t.line, "bad-checksum 3");
    // A reset drops the trigger too, even one armed with "every".
    EXPECT_EQ(b.core.control("reset"), "");
    EXPECT_TRUE(b.core.plan().triggers.empty());
}

}  // namespace
}  // namespace korvex::fiscalsim::test
