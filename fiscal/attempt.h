#pragma once
// One print attempt of a fiscal document as both programs take it: what the
// driver's results mean, how the document number is read from the close's
// answer, and what the attempt left.
//
// What counts as printed: only a close the printer accepted, with a number
// above 0 read from a data field of its answer. A refusal before the close
// leaves nothing printed (the document is cancelled). A close sent whose
// answer is refused, lost or garbled after the earlier commands passed
// leaves the printer's state in doubt: the printer may hold the document. A
// port that does not open sent nothing: the document was not printed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fiscal/status_words.h"

namespace korvex::fiscal {

// ---- The drivers' results (extlib::FiscalPrinter).
// open: the port handle, or this when the port did not open.
inline constexpr int kPortNotOpened = -1;
// write: accepted.
inline constexpr int kAccepted = 0;
// write: refused, timed out or no port.
inline constexpr int kRefused = -1;
// write: a command name the library does not have. Nothing was sent and
// the status words did not change, so it is not a refusal.
inline constexpr int kUnknownCommand = -3;

// A checked command's result fails the document: anything but accepted or
// a name the library does not have.
inline bool refused(int writeResult) {
    return writeResult != kAccepted && writeResult != kUnknownCommand;
}

// The reply field a close's document number is in (FP_READ 3).
inline constexpr int kDocumentNumberField = 3;
// The widest document number the voucher tables hold (8 digits).
inline constexpr std::int64_t kMaxDocumentNumber = 99999999;

// The document number in a reply field: taken only when the field, without
// the blanks around it, is all digits and above 0 (and fits the voucher
// number); anything else (empty, "No data", a sign, trailing bytes, 0) is
// 0: no number, so the document's state is unknown.
std::int64_t documentNumber(std::string_view field);

// What the operator is told when the printer may or may not hold the
// document.
inline constexpr const char* kStateUnknown =
    "ESTADO DEL COMPROBANTE DESCONOCIDO: REVISE LA IMPRESORA";

struct PrintOutcome {
    enum class State {
        Printed,     // closed with `number`: re-key to `point` and `number`
        NotPrinted,  // refused before the close, or nothing was sent
        Unknown,     // the printer may or may not hold the document
    };
    State state = State::Unknown;
    std::string point;        // "A001", "B001", "T001" when the caller knows it
    std::int64_t number = 0;  // the close's document number, above 0 when Printed
    std::string detail;       // for the log: what failed
    StatusWords words;        // Unknown: the status words of the close's answer

    bool rekey() const { return state == State::Printed && number > 0; }
    static PrintOutcome of(State s) {
        PrintOutcome o;
        o.state = s;
        return o;
    }
    static PrintOutcome printed(std::int64_t number, std::string point = {}) {
        PrintOutcome o = of(State::Printed);
        o.number = number;
        o.point = std::move(point);
        return o;
    }
};

}  // namespace korvex::fiscal
