// The reply machines of both families against a scripted printer on an
// in-memory line, with a fake millisecond clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/common/driver.h"
#include "driver/common/exchange.h"
#include "driver/common/testing/memory_port.h"
#include "platform/os/clock.h"
#include "tests/support/temp_dir.h"

namespace korvex::driver {
namespace {

using Bytes = std::vector<std::uint8_t>;
using korvex::testing::readFile;
using korvex::testing::TempDir;

// ASCII control codes: acknowledge, negative acknowledge and device control 2, the last being what
// the printer sends while it is busy.
constexpr std::uint8_t kAck = 0x06, kNak = 0x15, kDc2 = 0x12;

// Time moves only when the driver sleeps or waits, so a five-second timeout costs no real time and
// the elapsed times can be checked to the millisecond.
class FakeClock : public os::Clock {
  public:
    // Due times and elapsed times are worked out on these 64 bits and stay in order across the
    // wrap. From 0xFFFFF000 the tick wraps after 4096 ms, so an answer 4500 ms later arrives at
    // tick 404.
    std::uint64_t t = 0;  // never wraps; the ticks handed out do
    std::function<void()> onSleep;
    std::uint32_t tickMs() override { return static_cast<std::uint32_t>(t); }
    void sleepMs(std::uint32_t ms) override {
        t += ms;
        // Gives the printer the chance to deliver bytes that fell due during the sleep. Code that
        // polls with sleeps instead of waiting on the port would otherwise not see them.
        if (onSleep)
            onSleep();
    }
    // A fixed date, so that what is read from this clock is the same on every run.
    os::DateTime now() override { return {2024, 5, 1, 10, 0, 0}; }
};

// The printer's side: it watches what the driver writes (frames, ACK, NAK)
// and answers each frame and each NAK with the next entry of its script; the
// last entry repeats. Entries:
//   ""            nothing
//   "ok"          a good answer (Hasar: its ACK first), printer 0080, fiscal 0600
//   "st:PPPP:FFFF" a good answer with these words
//   "bare:PPPP:FFFF" the same without data fields
//   "nak"         NAK alone
//   "stx"         the STX alone
//   "badcrc[:PPPP:FFFF]" "badseq" "badcmd" "badboth"   a full answer with that fault
//   "partial" "partial-other"              an answer cut before its ETX
//   "long"        an answer with a data field of 1100 bytes
//   "noack"       Hasar: the answer without its ACK
//   "dc2[:E:T]"   DC2 every E ms (700) for T ms (20000) (Hasar: after the ACK), then
//                 the answer; "dc2bad" the same with a bad checksum
// "@N" after an entry delays it by N ms.
class Printer {
  public:
    // The three callbacks hold `this`, so a Printer must stay where it was built for as long as
    // the line or the clock can call them.
    Printer(Family family, std::shared_ptr<testing::MemoryPort::Line> line, std::uint64_t start)
        : hasar_(family == Family::Hasar), line_(std::move(line)) {
        clock.t = start;
        line_->onWrite = [this](testing::MemoryPort::Line&) { parse(); };
        line_->onWait = [this](testing::MemoryPort::Line&, std::uint32_t ms) { wait(ms); };
        clock.onSleep = [this] { deliverDue(); };
    }

    FakeClock clock;
    // With an empty script the printer records events but answers nothing.
    std::vector<std::string> script;
    std::vector<Bytes> frames;  // the frames the driver wrote
    std::string sent;           // F, A, N (and ? for any other byte), one per event
    // The answer without the Hasar ACK in front of it, which is the form answerText needs.
    Bytes lastAnswer;

    void schedule(std::uint64_t delay, Bytes bytes) {
        // Without a delay the bytes are queued during the driver's own write, so they are waiting
        // before that write returns. With one they are kept under their absolute due time, and
        // entries due at the same time keep the order in which they were added.
        if (delay == 0)
            line_->send(bytes);
        else
            pending_.emplace(clock.t + delay, std::move(bytes));
    }

    // Builds an answer to the last frame received, so at least one frame must have come in. It
    // echoes that frame's sequence and command bytes; the deltas spoil them before the checksum is
    // taken, so an answer with a wrong sequence still has a correct checksum.
    Bytes answer(std::uint16_t printer, std::uint16_t fiscal, std::vector<std::string> fields,
                 int seqDelta = 0, int cmdDelta = 0) const {
        const Bytes& f = frames.back();
        std::uint8_t seq = static_cast<std::uint8_t>(f[1] + seqDelta);
        // A Hasar frame has one more byte between sequence and command, which moves the command
        // from position 2 to 3.
        std::uint8_t cmd = static_cast<std::uint8_t>(f[hasar_ ? 3 : 2] + cmdDelta);
        Bytes a{0x02, seq};
        if (hasar_)
            a.push_back(0x1B);
        a.push_back(cmd);
        char words[16];
        std::snprintf(words, sizeof words, "\x1C%04X\x1C%04X", printer, fiscal);
        // Ten bytes are two separators and two words of four digits. The NUL that snprintf adds is
        // left out.
        a.insert(a.end(), words, words + 10);
        for (const std::string& s : fields) {
            a.push_back(0x1C);
            a.insert(a.end(), s.begin(), s.end());
        }
        a.push_back(0x03);
        // The checksum is the plain sum of the bytes from STX through ETX, cut to 16 bits and
        // written as four uppercase hex digits: a sum of 0x2F3 gives "02F3".
        unsigned sum = 0;
        for (std::uint8_t b : a)
            sum += b;
        char crc[8];
        std::snprintf(crc, sizeof crc, "%04X", sum & 0xFFFF);
        a.insert(a.end(), crc, crc + 4);
        return a;
    }

    // The reply text an accepted answer leaves: from its first status digit on.
    std::string answerText() const {
        // Epson answers start with STX, sequence, command and separator, so the first digit is at
        // 4. The extra 0x1B of Hasar makes it 5.
        std::size_t from = hasar_ ? 5 : 4;
        return std::string(lastAnswer.begin() + static_cast<long>(from), lastAnswer.end());
    }

  private:
    void parse() {
        // The written bytes pile up for the whole test and parsed_ remembers how far they were
        // read. The frame state is kept in members too, so a frame may arrive in one write or byte
        // by byte.
        const Bytes& w = line_->written;
        for (; parsed_ < w.size(); ++parsed_) {
            std::uint8_t b = w[parsed_];
            // Inside a frame no byte is taken for an ACK or NAK, whatever its value.
            if (inFrame_) {
                current_.push_back(b);
                // afterEtx_ is -1 until the ETX, which sets it to 0. The four checksum digits then
                // count it up to 4, and the fourth one completes the frame.
                if (afterEtx_ >= 0 && ++afterEtx_ == 4) {
                    // The frame must be stored before the event is raised, because the response is
                    // built from frames.back().
                    frames.push_back(current_);
                    inFrame_ = false;
                    event('F');
                } else if (afterEtx_ < 0 && b == 0x03) {
                    afterEtx_ = 0;
                }
            } else if (b == 0x02) {
                inFrame_ = true;
                afterEtx_ = -1;
                current_ = {b};
            } else {
                event(b == kAck ? 'A' : b == kNak ? 'N' : '?');
            }
        }
    }

    void event(char e) {
        if (!sent.empty())
            sent += ' ';
        sent += e;
        // An ACK uses up no script entry. When the driver acknowledges a wrong answer and then
        // resends, it is the resent frame that draws the next entry.
        if (e == 'A' || script.empty())
            return;
        // Past the end the last entry is used again, so a script of just "nak" refuses every
        // frame.
        std::string entry = script[std::min(step_, script.size() - 1)];
        ++step_;
        std::uint64_t delay = 0;
        // "ok@4000" becomes the entry "ok" with a delay of 4000 ms.
        if (auto at = entry.find('@'); at != std::string::npos) {
            delay = std::stoul(entry.substr(at + 1));
            entry = entry.substr(0, at);
        }
        respond(entry, delay);
    }

    void respond(const std::string& entry, std::uint64_t delay) {
        const std::vector<std::string> data{"00000012"};
        Bytes ack;
        if (hasar_)
            ack.push_back(kAck);
        // Records the answer before the ACK goes in front, then returns the bytes to send. For
        // Epson the ACK part is empty and both are the same.
        auto withAck = [&](Bytes a) {
            lastAnswer = a;
            a.insert(a.begin(), ack.begin(), ack.end());
            return a;
        };
        if (entry.empty())
            return;
        if (entry == "ok") {
            schedule(delay, withAck(answer(0x0080, 0x0600, data)));
        } else if (entry.rfind("st:", 0) == 0 || entry.rfind("bare:", 0) == 0) {
            // For "st:8000:0600" the words start at 3 and 8, for "bare:0080:0600" at 5 and 10. The
            // first letter then decides whether the data field is added.
            std::size_t at = entry.find(':') + 1;
            auto p = static_cast<std::uint16_t>(std::stoul(entry.substr(at, 4), nullptr, 16));
            auto f = static_cast<std::uint16_t>(std::stoul(entry.substr(at + 5, 4), nullptr, 16));
            schedule(delay,
                     withAck(answer(p, f, entry[0] == 's' ? data : std::vector<std::string>{})));
        } else if (entry == "nak") {
            schedule(delay, {kNak});
        } else if (entry == "stx") {
            Bytes b = ack;
            // The frame is opened and nothing follows, so the driver has to give up while it is
            // inside an answer.
            b.push_back(0x02);
            schedule(delay, b);
        } else if (entry.rfind("badcrc", 0) == 0) {
            std::uint16_t p = 0x0080, f = 0x0600;
            // The length tells the two forms apart: seven characters for "badcrc:", four for each
            // word and one colon make 16. The short form keeps the default words.
            if (entry.size() == 16) {  // badcrc:PPPP:FFFF
                p = static_cast<std::uint16_t>(std::stoul(entry.substr(7, 4), nullptr, 16));
                f = static_cast<std::uint16_t>(std::stoul(entry.substr(12, 4), nullptr, 16));
            }
            Bytes a = answer(p, f, data);
            // Swaps the last digit for another valid one, so the checksum stays well formed but is
            // sure to differ. The words and fields before it remain readable.
            a.back() = a.back() == '0' ? '1' : '0';
            schedule(delay, withAck(a));
        } else if (entry == "badseq" || entry == "badcmd" || entry == "badboth") {
            // badseq gives s = 1 and c = 0, badcmd gives s = 0 and c = 1, and badboth sets both.
            int s = entry != "badcmd" ? 1 : 0, c = entry != "badseq" ? 1 : 0;
            schedule(delay, withAck(answer(0x0080, 0x0600, data, s, c)));
        } else if (entry == "partial" || entry == "partial-other") {
            // The other variant carries a sequence byte one higher, which is how the Epson machine
            // tells a stalled answer of its own frame from a foreign one.
            Bytes a = answer(0x0080, 0x0600, data, entry == "partial" ? 0 : 1);
            // The six bytes dropped are the four checksum digits, the ETX and the last character
            // of "00000012".
            a.resize(a.size() - 6);  // up to the last data byte, no ETX
            schedule(delay, withAck(a));
        } else if (entry == "long") {
            // The data field alone is longer than the 1024-byte receive buffer, so the buffer
            // wraps before the ETX arrives.
            schedule(delay, withAck(answer(0x0080, 0x0600, {"1", std::string(1100, 'L')})));
        } else if (entry == "noack") {
            Bytes a = answer(0x0080, 0x0600, data);
            // withAck is skipped on purpose in this entry, so the answer has to be recorded here.
            lastAnswer = a;
            schedule(delay, a);
        } else if (entry.rfind("dc2", 0) == 0) {
            // dc2[bad][:EVERY:TOTAL]: busy, then the answer (with a bad checksum).
            bool bad = entry.rfind("dc2bad", 0) == 0;
            std::uint64_t every = 700, total = 20000;
            if (auto c = entry.find(':'); c != std::string::npos) {
                // For "dc2bad:100:200" stoul stops at the second colon and gives 100; the text
                // after that colon gives 200.
                every = std::stoul(entry.substr(c + 1));
                total = std::stoul(entry.substr(entry.find(':', c + 1) + 1));
            }
            // The ACK comes first and apart from the answer, so the Hasar machine is already past
            // its wait for the ACK when the DC2 bytes arrive.
            if (hasar_)
                schedule(delay, ack);
            // After the loop t is the first step beyond the total, and the answer is sent then.
            // With 700 and 20000 the last DC2 comes at 19600 ms and the answer at 20300; with 100
            // and 200 they come at 200 and 300.
            std::uint64_t t = every;
            for (; t <= total; t += every)
                schedule(delay + t, {kDc2});
            Bytes a = answer(0x0080, 0x0600, data);
            if (bad)
                a.back() = a.back() == '0' ? '1' : '0';
            lastAnswer = a;
            schedule(delay + t, a);
        } else {
            // A misspelt entry would otherwise look like a silent printer and could pass as a
            // timeout.
            ADD_FAILURE() << "unknown script entry " << entry;
        }
    }

    // The driver waits for a byte: time runs to the next byte the printer
    // sends or to the end of the wait, whichever comes first.
    void wait(std::uint32_t ms) {
        // With bytes due inside the wait the clock jumps just to their due time, so the driver
        // wakes when they arrive. Otherwise the whole wait goes by and the port reports nothing to
        // read. The max keeps the clock from running backwards when the bytes are overdue.
        if (!pending_.empty() && pending_.begin()->first <= clock.t + ms) {
            clock.t = std::max(clock.t, pending_.begin()->first);
            deliverDue();
        } else {
            clock.t += ms;
        }
    }

    void deliverDue() {
        // One sleep can pass several due times. All of those entries are handed over now, in order
        // of time.
        while (!pending_.empty() && pending_.begin()->first <= clock.t) {
            line_->send(pending_.begin()->second);
            pending_.erase(pending_.begin());
        }
    }

    bool hasar_;
    std::shared_ptr<testing::MemoryPort::Line> line_;
    // Bytes still on their way, keyed by the clock time at which they arrive.
    std::multimap<std::uint64_t, Bytes> pending_;
    std::size_t parsed_ = 0;
    // The next script entry to use. It goes on counting past the end, where event holds the index
    // at the last entry.
    std::size_t step_ = 0;
    bool inFrame_ = false;
    int afterEtx_ = -1;
    Bytes current_;
};

// No command is looked up by name here; the tests fill the frame themselves.
const CommandEntry kNoCommands[] = {{nullptr, nullptr}};

// One driver of a family on the scripted line, tracing into a temp file, with
// known words, reply text and last error from "an earlier command".
struct Station {
    // The members are built in the order they are declared, and that order is needed: the
    // in-memory line is installed on d's serial layer, and the printer then hooks itself to that
    // line.
    explicit Station(Family family, std::uint64_t start = 1000000)
        : d(traitsFor(family), kNoCommands,
            family == Family::Epson ? &epsonExchange : &hasarExchange),
          line(testing::installMemoryPort(d.serial())),
          printer(family, line, start) {
        // The clock is process-wide and must be in place before the exchange first reads the time,
        // or real milliseconds would mix with the fake ones.
        os::setClock(&printer.clock);
        d.log().setLogFile((dir / "trace.log").c_str());
        d.log().trace(1);
        // A constant source makes the frames the same on every run.
        d.frame().setRandomSource([] { return 0x41u; });
        d.serial().openSerialPort("COM1", 9600);
        // Values that no answer in the scripts produces. A row that expects the words, text or
        // error "as before" can thus prove that the exchange left them alone.
        d.reply().setStatus(0x1111, 0x2222);
        d.reply().setText("previous");
        // The code must not be 0, since SetErrorText stores nothing for 0.
        d.reply().SetErrorText(-1, "before");
    }
    // The clock is a member of this object, so the global pointer to it has to be taken back
    // before the members are destroyed.
    ~Station() { os::setClock(nullptr); }

    // A status request, as the builders send it.
    int statusRequest() {
        d.frame().NewFrame(0x2A);
        d.frame().CampoRawByte('N');
        started = printer.clock.t;
        int r = d.endSendExchange();
        // Fake milliseconds from just before the send to the return, taken from the 64-bit time
        // and so unaffected by the tick wrap.
        elapsed = printer.clock.t - started;
        return r;
    }
    std::string logged() {
        // A trace that was not written reads as empty text, so the row's own check fails and not
        // the file access.
        return std::filesystem::exists(dir / "trace.log") ? readFile(dir / "trace.log") : "";
    }

    TempDir dir;
    Driver d;
    std::shared_ptr<testing::MemoryPort::Line> line;
    Printer printer;
    std::uint64_t started = 0, elapsed = 0;
};

std::string failureText(const char* w1, const char* w2, const char* what) {
    // The separators stand in literals of their own because a hex escape takes in all hex digits
    // after it: "\x1CFFFF" in one literal would not be a separator followed by FFFF. The text has
    // no ETX, so all four parts can be read as fields.
    return std::string(w1) + "\x1C" + w2 + "\x1C" + what + "\x1C" + "FFFF";
}
std::string stateError(const char* what) {
    return std::string("\\.\\.\\\\state, line \\d+ , ") + what;
}

// These markers are compared by content with the expected text of a row; the leading "=" keeps
// them apart from the real reply and error texts used here.
constexpr const char* kAnswer = "=answer";  // the reply text is the printer's last answer
constexpr const char* kBefore = "=before";  // words, reply text or last error left as they were

// One scenario: what the printer does, then what the call must leave behind. Rows are filled by
// position, so a new member belongs at the end with a default, or the values of existing rows move
// to other members.
struct Row {
    const char* name;
    std::vector<std::string> script;
    int result;
    // Wider than the 16-bit status words, which leaves 0x10000 free as a mark that no real word
    // can equal.
    std::uint32_t printer, fiscal;  // 0x10000: as before
    std::string reply;              // kAnswer, kBefore or the text
    std::string error;              // a regular expression, or kBefore
    std::string sent;               // F frame, A ACK, N NAK
    std::string logLine;            // a text the trace must hold ("" for none)
    std::uint64_t minMs = 0, maxMs = 60000;
    std::uint64_t startTick = 1000000;
    bool failSend = false;
};
constexpr std::uint32_t kKept = 0x10000;

// Repeats a token with single spaces, the form in which the printer records events: times("F A",
// 2) is "F A F A".
std::string times(const char* token, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (s.empty() ? "" : " ") + std::string(token);
    return s;
}

void runRows(Family family, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new Station for each row, so counters, buffers, files and the clock start afresh and
        // the rows can stand in any order.
        Station st(family, row.startTick);
        st.printer.script = row.script;
        // The first byte is refused already, so nothing reaches the printer: onWrite is not called
        // and the record of events stays empty.
        if (row.failSend)
            st.line->failAtByte = 0;
        EXPECT_EQ(st.statusRequest(), row.result);
        EXPECT_EQ(st.d.reply().GetPrinterCode(), row.printer == kKept ? 0x1111 : row.printer);
        EXPECT_EQ(st.d.reply().GetFiscalCode(), row.fiscal == kKept ? 0x2222 : row.fiscal);
        std::string reply = st.d.reply().GetResultString();
        // An accepted answer must be kept exactly as it was sent, from the first status digit
        // through the checksum.
        if (row.reply == kAnswer)
            EXPECT_EQ(reply, st.printer.answerText());
        else if (row.reply == kBefore)
            EXPECT_EQ(reply, "previous");
        else
            EXPECT_EQ(reply, row.reply);
        std::string error = st.d.reply().TMGetLastError();
        if (row.error == kBefore)
            EXPECT_EQ(error, "before");
        else
            EXPECT_TRUE(std::regex_match(error, std::regex(row.error))) << error;
        // The exact order of frames, ACKs and NAKs is what shows which retry path was taken; the
        // result alone could come from several.
        EXPECT_EQ(st.printer.sent, row.sent);
        // A resend is the same frame, byte for byte.
        for (const Bytes& f : st.printer.frames)
            EXPECT_EQ(f, st.printer.frames.front());
        if (!row.logLine.empty()) {
            // On a mismatch the full trace is printed with the failure.
            EXPECT_NE(st.logged().find(row.logLine), std::string::npos) << st.logged();
        }
        EXPECT_GE(st.elapsed, row.minMs);
        EXPECT_LE(st.elapsed, row.maxMs);
        // After a success nothing may be left on the line, as the next command would read it as
        // the start of its own answer. Failed calls may leave bytes behind.
        EXPECT_TRUE(st.line->incoming.empty() || row.result != 0);
    }
}

TEST(EpsonExchange, Scenarios) {
    // On a timeout the reply text says FFFF for both words, while the status words themselves
    // become 800C and 0600. The rows check the two apart.
    const std::string t1 = failureText("FFFF", "FFFF", "TIMEOUT");
    // Six failures of one kind are survived and the seventh ends the call, with each kind counted
    // on its own: three NAKs and three bad checksums still succeed. A bad checksum is answered by
    // NAK, a wrong sequence by ACK and the frame again. Timeouts come just past 5000 ms of
    // silence. The long answer takes 1121 bytes, 97 more than the buffer holds. The rows across
    // the tick wrap must give the same times as those far from it.
    std::vector<Row> rows = {
        {"good answer", {"ok"}, 0, 0x0080, 0x0600, kAnswer, kBefore, "F A", "", 0, 0},
        {"answer after 4 s",
         {"ok@4000"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "",
         4000,
         4000},
        {"silence (T1)",
         {""},
         -1,
         0x800C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "* Error * ACK Timeout, ..\\state: linea ",
         5001,
         5021},
        {"STX then silence (T2)",
         {"stx"},
         -1,
         0x800C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "* Error * Timeout , linea ",
         5001,
         5021},
        {"six NAKs then an answer",
         {"nak", "nak", "nak", "nak", "nak", "nak", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         times("F", 7) + " A",
         "*Warning* Reenvie el paquete: ..\\state: "},
        {"NAK limit",
         {"nak"},
         -1,
         0xFFFF,
         0xFFFF,
         failureText("FFFF", "FFFF", "NAK"),
         stateError("NAK limit reached"),
         times("F", 7),
         "* Error * Recibidos muchos NAK: "},
        {"checksum: six bad, then good",
         {"badcrc", "badcrc", "badcrc", "badcrc", "badcrc", "badcrc", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F " + times("N", 6) + " A",
         "Fallo en CRC, envio NAK..."},
        {"checksum limit",
         {"badcrc"},
         -1,
         0xFFFF,
         0xFFFF,
         failureText("FFFF", "FFFF", "CRC"),
         "Muchos fallos en  CRC, line \\d+\n",
         "F " + times("N", 6) + " A",
         "demasiados fallos en CRC.."},
        {"sequence limit",
         {"badseq"},
         -1,
         0xFFFF,
         0xFFFF,
         failureText("FFFF", "FFFF", "SEQ"),
         stateError("Recv bad sequence"),
         times("F A", 7),
         "demasiados fallos en Nro de SEQ .."},
        {"sequence and sequence-and-command failures count apart",
         {"badseq", "badseq", "badseq", "badseq", "badseq", "badseq", "badboth", "badboth",
          "badboth", "badboth", "badboth", "badboth", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         times("F A", 13),
         "Reenvio el paquete al server"},
        {"three NAKs then three bad checksums",
         {"nak", "nak", "nak", "badcrc", "badcrc", "badcrc", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F F F F N N N A",
         ""},
        {"other command byte, right sequence: accepted",
         {"badcmd"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "CMD no coincide"},
        {"stalled answer with another sequence byte (B)",
         {"partial-other"},
         -1,
         kKept,
         kKept,
         kBefore,
         stateError("BAD SEQ"),
         "F",
         ""},
        {"stalled answer of this frame: ACK and resend",
         {"partial", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A F A",
         "Reenvio el paquete al server",
         5000,
         5100},
        {"printer bit 15 fails",
         {"st:8000:0600"},
         -1,
         0x8000,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 8000"},
        {"fiscal bit 15 fails",
         {"st:0080:8600"},
         -1,
         0x0080,
         0x8600,
         kAnswer,
         stateError("Fiscal status error"),
         "F A",
         "Fiscal Status 8600\r"},  // no command byte in epsonlink
        {"fiscal bit 0 passes", {"st:0080:0601"}, 0, 0x0080, 0x0601, kAnswer, kBefore, "F A", ""},
        // Out of paper: the command was not done, with or without bit 15 beside it.
        {"printer bit 14 alone fails",
         {"st:4000:0600"},
         -1,
         0x4000,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 4000"},
        {"printer bit 14 with the buffer-empty bit fails",
         {"st:4080:0600"},
         -1,
         0x4080,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 4080"},
        {"printer bit 14 with bit 15 fails",
         {"st:C080:0600"},
         -1,
         0xC080,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status C080"},
        {"printer bits of the Hasar mask pass",
         {"st:017C:0600"},
         0,
         0x017C,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         ""},
        {"DC2 every 700 ms keeps the call alive",
         {"dc2"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "",
         20300,
         20400},
        // The 1024th byte wraps the count and takes the STX with it.
        {"answer longer than 1024 bytes (X)",
         {"long"},
         -1,
         kKept,
         kKept,
         kBefore,
         stateError("NO STX"),
         "F",
         "",
         0,
         0},
        {"silence across the tick wrap",
         {""},
         -1,
         0x800C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "",
         5001,
         5021,
         0xFFFFF000u},
        {"answer across the tick wrap",
         {"ok@4500"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "",
         4500,
         4500,
         0xFFFFF000u},
        {"failed send: full wait, then T1",
         {""},
         -1,
         0x800C,
         0x0600,
         t1,
         stateError("Timeout"),
         "",
         "SendStream",
         5001,
         5021,
         1000000,
         true},
    };
    runRows(Family::Epson, rows);
}

TEST(HasarExchange, Scenarios) {
    // Here the timeout text carries the same two words as the status, unlike the Epson text.
    const std::string t1 = failureText("808C", "0600", "ERROR DE TIMEOUT");
    // The limit is the sixth failure in total, so three NAKs leave room for two bad checksums and
    // the third ends the call: "F F F F N N A". In the row that keeps the answer's words, 0x0001
    // combined with 0x8086 gives 0x8087 and the fiscal word stays 0x0004, while the reply text
    // shows the fixed 8086 and 0600. The time bounds are wider than the Epson ones, up to 5050 ms.
    std::vector<Row> rows = {
        {"good answer", {"ok"}, 0, 0x0080, 0x0600, kAnswer, kBefore, "F A", "", 0, 0},
        {"silence (T1)",
         {""},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "* Error * ACK Timeout, ..\\state: linea ",
         5001,
         5050},
        {"ACK, STX, then silence (T2)",
         {"stx"},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "* Error * Timeout , linea ",
         5001,
         5050},
        {"five NAKs then an answer",
         {"nak", "nak", "nak", "nak", "nak", "ok"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         times("F", 6) + " A",
         "Reenvie el paquete"},
        {"NAK limit",
         {"nak"},
         -1,
         0x8086,
         0x0600,
         failureText("8086", "0600", "ERROR DE NAK"),
         stateError("NAK limit reached"),
         times("F", 6),
         "* Error * Recibidos muchos NAK: "},
        // One counter for every kind: the sixth failure of any mix ends the call.
        {"three NAKs then three bad checksums",
         {"nak", "nak", "nak", "badcrc", "badcrc", "badcrc", "ok"},
         -1,
         0x8086,
         0x0600,
         failureText("8086", "0600", "ERROR DE CRC"),
         "Muchos fallos en  CRC, line \\d+\n",
         "F F F F N N A",
         "demasiados fallos en CRC.."},
        {"checksum limit keeps the answer's words",
         {"badcrc:0001:0004"},
         -1,
         0x8087,
         0x0004,
         failureText("8086", "0600", "ERROR DE CRC"),
         "Muchos fallos en  CRC, line \\d+\n",
         "F " + times("N", 5) + " A",
         ""},
        {"sequence limit",
         {"badseq"},
         -1,
         0x8086,
         0x0600,
         failureText("8086", "0600", "ERROR DE SEQ"),
         stateError("Recv bad sequence"),
         times("F A", 6),
         "demasiados fallos en Nro de SEQ .."},
        {"other command byte, right sequence: accepted",
         {"badcmd"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "CMD no coincide"},
        // No stall rule: a cut answer runs into the budget, whatever its sequence byte.
        {"partial answer (T2)",
         {"partial"},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "* Error * Timeout , linea ",
         5001,
         5050},
        {"answer without the ACK is not heard",
         {"noack"},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "ACK Timeout",
         5001,
         5050},
        {"printer bit 15 passes", {"st:8000:0600"}, 0, 0x8000, 0x0600, kAnswer, kBefore, "F A", ""},
        {"printer bit 2 fails",
         {"st:0004:0600"},
         -1,
         0x0004,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 0004"},
        {"printer bit 7 passes", {"st:0080:0600"}, 0, 0x0080, 0x0600, kAnswer, kBefore, "F A", ""},
        // Out of paper: the command was not done, with or without the bits beside it.
        {"printer bit 14 alone fails",
         {"st:4000:0600"},
         -1,
         0x4000,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 4000"},
        {"printer bit 14 with the buffer-empty bit fails",
         {"st:4080:0600"},
         -1,
         0x4080,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status 4080"},
        {"printer bits 14 and 15 with the buffer-empty bit fail",
         {"st:C080:0600"},
         -1,
         0xC080,
         0x0600,
         kAnswer,
         stateError("Printer status error"),
         "F A",
         "Printer Status C080"},
        {"printer bits 9-13 pass",
         {"st:3E80:0600"},
         0,
         0x3E80,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         ""},
        {"fiscal bit 0 fails",
         {"st:0080:0601"},
         -1,
         0x0080,
         0x0601,
         kAnswer,
         stateError("Fiscal status error"),
         "F A",
         "Fiscal Status 0601, CMD: 2a"},
        {"fiscal bits 12-15 pass",
         {"st:0080:F600"},
         0,
         0x0080,
         0xF600,
         kAnswer,
         kBefore,
         "F A",
         ""},
        {"DC2 every 700 ms keeps the call alive",
         {"dc2"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "",
         20300,
         20400},
        {"answer longer than 1024 bytes reads on to T2",
         {"long"},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "",
         5001,
         5050},
        {"silence across the tick wrap",
         {""},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "F",
         "",
         5001,
         5050,
         0xFFFFF000u},
        {"answer across the tick wrap",
         {"ok@4500"},
         0,
         0x0080,
         0x0600,
         kAnswer,
         kBefore,
         "F A",
         "",
         4500,
         4550,
         0xFFFFF000u},
        {"failed send: full wait, then T1",
         {""},
         -1,
         0x808C,
         0x0600,
         t1,
         stateError("Timeout"),
         "",
         "",
         5001,
         5050,
         1000000,
         true},
    };
    runRows(Family::Hasar, rows);
}

// A DC2 extends the epsonlink budget of one attempt only; in hasarlink the
// extension stays for the rest of the call. Here the printer is busy (two
// DC2), answers with a bad checksum, and repeats its answer 5.5 s after the NAK.
TEST(Exchange, BusyExtensionPerAttemptOrPerCall) {
    for (Family f : {Family::Epson, Family::Hasar}) {
        SCOPED_TRACE(f == Family::Epson ? "epson" : "hasar");
        Station st(f);
        // The printer is busy at 100 and 200 ms and sends the bad answer at 300. The NAK goes out
        // then, so the good answer is due at 300 + 5500 = 5800 ms.
        st.printer.script = {"dc2bad:100:200", "ok@5500"};
        int r = st.statusRequest();
        if (f == Family::Epson) {
            // The new attempt has the plain five seconds, which run out about 5300 ms after the
            // start, half a second before the repeat arrives. The driver therefore sends no ACK.
            EXPECT_EQ(r, -1);
            EXPECT_EQ(st.d.reply().GetPrinterCode(), 0x800C);
            EXPECT_EQ(st.printer.sent, "F N");
        } else {
            // The time gained from the DC2 bytes still counts after the NAK, so the wait lasts
            // until the repeat comes at 5800 ms.
            EXPECT_EQ(r, 0);
            EXPECT_EQ(st.printer.sent, "F N A");
            EXPECT_EQ(st.elapsed, 5800u);
        }
    }
}

TEST(Exchange, ResultFieldsAfterOutcomes) {
    // All of these calls fail, but they leave two kinds of text. A fixed failure text has no ETX
    // and its closing FFFF counts as field 4; a real answer ends its fields at the ETX and has
    // three.
    struct Case {
        Family family;
        std::vector<std::string> script;
        std::vector<std::string> fields;  // fields 1..n
    } cases[] = {
        {Family::Epson, {""}, {"FFFF", "FFFF", "TIMEOUT", "FFFF"}},
        {Family::Hasar, {""}, {"808C", "0600", "ERROR DE TIMEOUT", "FFFF"}},
        {Family::Epson, {"nak"}, {"FFFF", "FFFF", "NAK", "FFFF"}},
        {Family::Hasar, {"badseq"}, {"8086", "0600", "ERROR DE SEQ", "FFFF"}},
        // An accepted answer with an error bit: its own fields; the checksum is none.
        {Family::Epson, {"st:8004:0600"}, {"8004", "0600", "00000012"}},
        {Family::Hasar, {"st:0080:0008"}, {"0080", "0008", "00000012"}},
        {Family::Epson, {"st:4080:0600"}, {"4080", "0600", "00000012"}},
        {Family::Hasar, {"st:4080:0600"}, {"4080", "0600", "00000012"}},
    };
    for (const Case& c : cases) {
        Station st(c.family);
        st.printer.script = c.script;
        EXPECT_EQ(st.statusRequest(), -1);
        char out[65];
        // Fields are numbered from 1, the expected list from 0.
        for (std::size_t n = 1; n <= c.fields.size(); ++n) {
            ASSERT_EQ(st.d.reply().GetResultField(static_cast<std::uint16_t>(n), out, sizeof out),
                      0);
            EXPECT_EQ(std::string(out), c.fields[n - 1]);
        }
        // One past the last field. The buffer still holds the field before it, so the text check
        // below also proves that it was overwritten.
        EXPECT_EQ(st.d.reply().GetResultField(static_cast<std::uint16_t>(c.fields.size() + 1), out,
                                              sizeof out),
                  -1);
        EXPECT_STREQ(out, c.family == Family::Epson ? "Error" : "CAMPO VACIO");
        // Asking for a missing field replaces the error the exchange had left, so a caller who
        // needs that one must read it first.
        EXPECT_STREQ(st.d.reply().TMGetLastError(), "Campo inexistente");
    }
}

// An answer without data fields has no field 3: the four checksum digits
// after its ETX are never a field, so a caller that reads field 3 after a
// close for the document number gets "missing", not the checksum. The reply
// text keeps the ETX and the checksum for the trace log.
TEST(Exchange, ChecksumIsNeverAField) {
    // Successes and failures are both covered, because the rule must hold whether or not the
    // status bits fail the command. Fiscal 0604 passes on Epson, fiscal 0610 fails on Hasar, and
    // printer bit 14 fails on both. The two "st" rows have a data field and so a real field 3.
    struct Case {
        Family family;
        std::string script;
        int result;
        std::uint16_t lastField;  // the last field there is
    } cases[] = {
        {Family::Epson, "bare:0080:0600", 0, 2},  {Family::Hasar, "bare:0080:0600", 0, 2},
        {Family::Epson, "bare:0080:0604", 0, 2},  {Family::Hasar, "bare:0080:0610", -1, 2},
        {Family::Epson, "bare:4080:0600", -1, 2}, {Family::Hasar, "bare:4080:0600", -1, 2},
        {Family::Epson, "st:0080:0600", 0, 3},    {Family::Hasar, "st:0080:0600", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.family == Family::Epson ? "epson " : "hasar ") + c.script);
        Station st(c.family);
        st.printer.script = {c.script};
        EXPECT_EQ(st.statusRequest(), c.result);
        std::string text = st.d.reply().GetResultString();
        EXPECT_EQ(text, st.printer.answerText());
        // Guards the next line: with a shorter text size() - 5 would wrap to a huge index.
        ASSERT_GE(text.size(), 5u);
        EXPECT_EQ(text[text.size() - 5], '\x03');  // ETX and checksum kept
        char out[65];
        // The last real field must still be readable, or the misses that follow would prove
        // nothing.
        EXPECT_EQ(st.d.reply().GetResultField(c.lastField, out, sizeof out), 0);
        // Tries two numbers past the end. After a "bare" answer these are 3, where the checksum
        // would turn up if it counted as a field, and 4.
        for (std::uint16_t n = c.lastField + 1; n <= c.lastField + 2; ++n) {
            EXPECT_EQ(st.d.reply().GetResultField(n, out, sizeof out), -1) << n;
            EXPECT_STREQ(out, c.family == Family::Epson ? "Error" : "CAMPO VACIO");
            EXPECT_STREQ(st.d.reply().TMGetLastError(), "Campo inexistente");
        }
    }
}

// The words and the reply text follow every complete answer, also one that
// is then refused: between retries they hold the last answer read.
TEST(Exchange, WordsFollowEveryCompleteAnswer) {
    Station st(Family::Epson);
    // The first answer is complete but has the wrong sequence, so it is acknowledged and the frame
    // is sent again. The second stalls with a foreign sequence byte and ends the call without
    // another ACK, which gives "F A F".
    st.printer.script = {"badseq", "partial-other"};
    EXPECT_EQ(st.statusRequest(), -1);
    EXPECT_EQ(st.printer.sent, "F A F");
    EXPECT_EQ(st.d.reply().GetPrinterCode(), 0x0080);  // from the refused answer
    EXPECT_EQ(st.d.reply().GetFiscalCode(), 0x0600);
    // The refused answer is built again because lastAnswer now holds the cut one. The resent frame
    // equals the first, so a sequence delta of 1 gives the same bytes; the text begins at position
    // 4, after STX, sequence, command and separator.
    Bytes refused = st.printer.answer(0x0080, 0x0600, {"00000012"}, 1, 0);
    EXPECT_EQ(st.d.reply().GetResultString(), std::string(refused.begin() + 4, refused.end()));
    EXPECT_TRUE(std::regex_match(std::string(st.d.reply().TMGetLastError()),
                                 std::regex(stateError("BAD SEQ"))));
}

TEST(Exchange, RecvAppendWrapsAt1024) {
    Reply r(epsonTraits());
    // Fills all positions but the last. The values repeat every 256, which does not matter as only
    // the count is checked.
    for (int i = 0; i < 1023; ++i)
        EXPECT_EQ(r.RecvAppend(static_cast<std::uint8_t>(i)), 1);
    EXPECT_EQ(r.receiveCount(), 1023);
    // The 1024th byte is still stored, at position 1023, and the count then falls to 0, so a full
    // buffer looks empty by its count.
    r.RecvAppend(0xAA);
    EXPECT_EQ(r.receiveCount(), 0);
    EXPECT_EQ(r.receiveBuffer()[1023], 0xAA);
    // The next byte overwrites position 0. In an exchange that is where the STX was, which is why
    // an overlong answer loses its start.
    r.RecvAppend(0xBB);
    EXPECT_EQ(r.receiveBuffer()[0], 0xBB);
    EXPECT_EQ(r.receiveCount(), 1);
}

}  // namespace
}  // namespace korvex::driver
