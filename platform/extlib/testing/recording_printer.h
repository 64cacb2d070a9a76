#pragma once
// An in-process fiscal printer behind FiscalPrinter, for golden tests of the
// print sequences: it records every call in order and answers each command
// as it was scripted.
//
// Calls are recorded as fpcall writes them (tools/fpcall):
//   "load c:\korvex\include\epsonlink"   (through loader())
//   "FP_OPEN COM1 9600"   "FP_TRACE 1"   "FP_SETLOG <path>"
//   "FP_WRITE <command text>"   "FP_READ 3"   "FP_ERROR1"   "FP_ERROR2 5"
//   "FP_CLOSE 7"   "FP_CLOSE"   "release"
// Command texts are kept as the bytes written.
//
// Unscripted, every command is accepted with both status words 0 and no data
// fields; FP_OPEN gives handle 7. A script is chosen by the command name (the
// text up to the first "|", without regard to case) and holds for every
// sending of that name unless `times` limits it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extlib/fiscal_printer.h"

namespace korvex::extlib::testing {

struct Answer {
    int result = 0;                   // what FP_WRITE returns
    std::uint16_t printerStatus = 0;  // the words of the reply
    std::uint16_t fiscalStatus = 0;
    std::vector<std::string> fields;  // data fields: FP_READ(3) is fields[0]
    int times = -1;                   // how many sendings it answers; -1 every one
};

class RecordingPrinter : public FiscalPrinter {
  public:
    // Scripts the answer to a command name ("@FACTSUBTOTAL").
    void answer(std::string_view commandName, Answer a);
    // The printer refuses the command: result -1 with these words.
    void refuse(std::string_view commandName, std::uint16_t printerWord, std::uint16_t fiscalWord,
                int times = -1);
    // The command is accepted with these data fields (field 3 on).
    void reply(std::string_view commandName, std::vector<std::string> fields, int times = -1);
    // Only these names are the library's (others give -3, send nothing and
    // leave the words and the last reply as they were). Empty: every name.
    void knownCommands(std::set<std::string> upperCaseNames) { known_ = std::move(upperCaseNames); }
    // FP_OPEN's result (a handle, or -1 for a port that does not open; its
    // openFailure() then names the port, its mapped device and no reason).
    void openResult(int handle) { openResult_ = handle; }
    // FP_OPEN gives -1 and openFailure() names the port, `device` (by default
    // the port's mapped device) and `error` (an errno: EACCES, ENOENT, ...).
    void failOpen(int error, std::optional<std::string> device = std::nullopt);
    // FP_CLOSE's result.
    void closeResult(int r) { closeResult_ = r; }

    // Every call so far, in order.
    const std::vector<std::string>& calls() const { return calls_; }
    // The command texts written, in order (the FP_WRITE arguments).
    std::vector<std::string> commands() const;
    void clearCalls() { calls_.clear(); }
    bool released() const { return released_; }
    bool portOpen() const { return open_; }

    // A loader whose printers forward to this one (recording "load <path>").
    // Each load starts unreleased; the script and the record carry over.
    PrinterLoader loader();

    int open(std::string_view port, int speed) override;
    PortFailure openFailure() const override { return openFailure_; }
    int trace(int flag) override;
    int setLog(std::string_view path) override;
    int write(std::string_view commandText) override;
    std::string read(int field) override;
    int printerStatus() override;
    int fiscalStatus() override;
    bool printerBit(int n) override;
    bool fiscalBit(int n) override;
    int close(std::optional<int> handle) override;
    void release() override;

  private:
    void record(std::string line) { calls_.push_back(std::move(line)); }

    std::map<std::string, std::vector<Answer>> scripts_;  // by upper-case name
    std::set<std::string> known_;
    std::vector<std::string> calls_;
    int openResult_ = 7;
    int openError_ = 0;
    std::optional<std::string> openDevice_;
    PortFailure openFailure_;
    int closeResult_ = 0;
    bool open_ = false;
    bool released_ = false;
    bool haveReply_ = false;
    std::uint16_t printerWord_ = 0, fiscalWord_ = 0;
    std::vector<std::string> fields_;
};

}  // namespace korvex::extlib::testing
