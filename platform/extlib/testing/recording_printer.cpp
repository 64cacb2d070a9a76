/*
 * Stands in for a driver: it records each operation as a line of text and answers from scripts set
 * up beforehand. A test queues answers by command name, hands loader() to the sequence under test,
 * and reads the record afterwards. A write that gets past the port and name checks sets the status
 * words and fields that read(), the status methods and the bit tests then report. Printers made by
 * loader() forward to this one object, so record and state are shared between them.
 */
#include "platform/extlib/testing/recording_printer.h"

#include <cctype>
#include <cstdio>

#include "platform/os/case_fold.h"
#include "platform/os/paths.h"

namespace korvex::extlib::testing {

namespace {

// Without a '|' find gives npos and the whole text is the name. "abc|1|2" gives "ABC"; the upper
// case matches the keys that answer() stores.
std::string commandName(std::string_view text) {
    return os::upperAscii(text.substr(0, text.find('|')));
}

std::string hex4(std::uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

// Forwards to the recording printer, so that a sequence that loads, uses and
// releases its own printer leaves its record in one place.
class Forwarder : public FiscalPrinter {
  public:
    // Holds a reference only, so the recorder must outlive each printer its loader made.
    // Destroying a Forwarder records nothing; "release" appears only when the sequence calls it.
    explicit Forwarder(RecordingPrinter& to) : to_(to) {}
    int open(std::string_view port, int speed) override { return to_.open(port, speed); }
    PortFailure openFailure() const override { return to_.openFailure(); }
    int trace(int flag) override { return to_.trace(flag); }
    int setLog(std::string_view path) override { return to_.setLog(path); }
    int write(std::string_view text) override { return to_.write(text); }
    std::string read(int field) override { return to_.read(field); }
    int printerStatus() override { return to_.printerStatus(); }
    int fiscalStatus() override { return to_.fiscalStatus(); }
    bool printerBit(int n) override { return to_.printerBit(n); }
    bool fiscalBit(int n) override { return to_.fiscalBit(n); }
    int close(std::optional<int> handle) override { return to_.close(handle); }
    void release() override { to_.release(); }

  private:
    RecordingPrinter& to_;
};

}  // namespace

// Stays in force for each later open(), not just the next one. Without a device, open() works one
// out from the port name.
void RecordingPrinter::failOpen(int error, std::optional<std::string> device) {
    openResult_ = -1;
    openError_ = error;
    openDevice_ = std::move(device);
}

// Answers for one name queue up, and write() uses them in the order they were added.
void RecordingPrinter::answer(std::string_view name, Answer a) {
    scripts_[os::upperAscii(name)].push_back(std::move(a));
}

void RecordingPrinter::refuse(std::string_view name, std::uint16_t printerWord,
                              std::uint16_t fiscalWord, int times) {
    answer(name, Answer{-1, printerWord, fiscalWord, {}, times});
}

void RecordingPrinter::reply(std::string_view name, std::vector<std::string> fields, int times) {
    answer(name, Answer{0, 0, 0, std::move(fields), times});
}

std::vector<std::string> RecordingPrinter::commands() const {
    std::vector<std::string> out;
    // The 9 is the length of "FP_WRITE " with its space. Writes that were turned away are
    // included, since write() records before it checks anything.
    for (const std::string& c : calls_)
        if (c.rfind("FP_WRITE ", 0) == 0)
            out.push_back(c.substr(9));
    return out;
}

PrinterLoader RecordingPrinter::loader() {
    return [this](std::string_view path) -> std::unique_ptr<FiscalPrinter> {
        record("load " + std::string(path));
        released_ = false;
        return std::make_unique<Forwarder>(*this);
    };
}

int RecordingPrinter::open(std::string_view port, int speed) {
    record("FP_OPEN " + std::string(port) + " " + std::to_string(speed));
    // Status words and fields of an earlier reply are left as they were; only the open state and
    // the failure are renewed.
    open_ = openResult_ != -1;
    openFailure_ = {};
    if (!open_) {
        openFailure_.port = std::string(port);
        openFailure_.device = openDevice_ ? *openDevice_ : os::serialDevice(port).value_or("");
        openFailure_.error = openError_;
    }
    return openResult_;
}

int RecordingPrinter::trace(int flag) {
    record("FP_TRACE " + std::to_string(flag));
    return 0;
}

int RecordingPrinter::setLog(std::string_view path) {
    record("FP_SETLOG " + std::string(path));
    return 0;
}

int RecordingPrinter::write(std::string_view text) {
    record("FP_WRITE " + std::string(text));
    std::string name = commandName(text);
    // A closed port and an unknown name return before the script is looked at, so they use up no
    // answer and leave the last reply untouched. An empty known_ accepts every name.
    if (!open_)
        return -1;
    if (!known_.empty() && !known_.count(name))
        return -3;
    Answer a;
    auto it = scripts_.find(name);
    if (it != scripts_.end()) {
        for (Answer& s : it->second) {
            // A count of 0 is used up and skipped, a positive one goes down by one per use, and a
            // negative one never runs out, hiding the answers queued behind it. After refuse(name,
            // p, f, 2) and reply(name, fields, -1), two writes give -1 and all later ones 0. With
            // no answer left, the default Answer applies.
            if (s.times == 0)
                continue;
            if (s.times > 0)
                --s.times;
            a = s;
            break;
        }
    }
    printerWord_ = a.printerStatus;
    fiscalWord_ = a.fiscalStatus;
    fields_ = a.fields;
    haveReply_ = true;
    return a.result;
}

std::string RecordingPrinter::read(int field) {
    record("FP_READ " + std::to_string(field));
    if (!haveReply_ || field < 1)
        return "No data";
    if (field == 1)
        return hex4(printerWord_);
    if (field == 2)
        return hex4(fiscalWord_);
    // Data fields start at 3: with two fields stored, 3 and 4 read them and 5 gives "No data".
    std::size_t i = static_cast<std::size_t>(field - 3);
    return i < fields_.size() ? fields_[i] : std::string("No data");
}

int RecordingPrinter::printerStatus() {
    record("FP_ERROR1");
    return printerWord_;
}

int RecordingPrinter::fiscalStatus() {
    record("FP_ERROR2");
    return fiscalWord_;
}

bool RecordingPrinter::printerBit(int n) {
    record("FP_ERROR1 " + std::to_string(n));
    // Bits count from 1, and the range test keeps the shift within 0 to 15. With the word 0x0081,
    // n = 1 and n = 8 are true and n = 2 is false.
    return n >= 1 && n <= 16 && (printerWord_ >> (n - 1)) & 1;
}

bool RecordingPrinter::fiscalBit(int n) {
    record("FP_ERROR2 " + std::to_string(n));
    return n >= 1 && n <= 16 && (fiscalWord_ >> (n - 1)) & 1;
}

int RecordingPrinter::close(std::optional<int> handle) {
    record(handle ? "FP_CLOSE " + std::to_string(*handle) : std::string("FP_CLOSE"));
    // The port counts as closed whatever closeResult_ says, so a write after this gives -1 until
    // the next successful open().
    open_ = false;
    return closeResult_;
}

void RecordingPrinter::release() {
    record("release");
    released_ = true;
    open_ = false;
}

}  // namespace korvex::extlib::testing
