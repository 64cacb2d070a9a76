#pragma once
// What the two reply machines share: the clock and budget of one call, the
// reads, waits and control bytes on the current port, the answer checks and
// the outcomes that end a call. Private to exchange_*.cpp.
#include <cstdint>
#include <string_view>

#include "driver/common/driver.h"

namespace korvex::driver::exchange {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t DC2 = 0x12;
inline constexpr std::uint8_t DC4 = 0x14;

inline constexpr std::uint32_t kBudgetMs = 5000;
inline constexpr std::uint32_t kBusyExtensionMs = 800;  // per DC2 or DC4

// The status bits that fail an accepted answer.
inline constexpr std::uint16_t kPrinterAnyError = 0x8000;  // epsonlink: printer bit 15
inline constexpr std::uint16_t kFiscalAnyError = 0x8000;   // epsonlink: fiscal bit 15
inline constexpr std::uint16_t kPrinterNoPaper = 0x4000;   // bit 14, "Impresora sin Papel"
// hasarlink: printer bits 2-6 (error, off line, low journal paper, low paper,
// buffer full), 8 and 14 (no paper); bit 15 is not one of them.
inline constexpr std::uint16_t kHasarPrinterErrors = 0x017C | kPrinterNoPaper;
// hasarlink: fiscal bits 0, 1, 3-8 and 11.
inline constexpr std::uint16_t kHasarFiscalErrors = 0x09FB;

// The source name that log lines and last-error texts carry.
inline constexpr const char* kSource = "..\\state";

// Where an answer's parts sit, counted from its STX.
struct Layout {
    std::size_t command;  // the echoed command byte
    std::size_t printer;  // first of the four printer-status digits
    std::size_t fiscal;   // first of the four fiscal-status digits
};
inline constexpr Layout kEpsonLayout{2, 4, 9};
inline constexpr Layout kHasarLayout{3, 5, 10};

// How a call that gave up leaves the words, the reply text and the last error.
enum class Failure { Timeout1, Timeout2, Nak, Checksum, Sequence, NoStx, BadSeq };

class Call {
  public:
    explicit Call(Driver& driver);

    Driver& driver() { return d_; }
    Reply& reply() { return d_.reply(); }
    TraceLog& log() { return d_.log(); }

    // Budget and time of the current attempt. Elapsed time is the unsigned
    // difference of two 32-bit tick readings, so a wrapping counter is fine.
    void setBudget(std::uint32_t ms) { budget_ = ms; }
    void extendBudget() { budget_ += kBusyExtensionMs; }
    void restartClock();
    bool budgetPassed() const;

    // One waiting byte, or -1 when none is.
    int readByte();
    // Reads every waiting byte into `buffer` (at most capacity - 1).
    int readWaiting(std::uint8_t* buffer, std::size_t capacity);
    // Waits at most `ms` for a byte to be waiting (a wait that ends early when
    // a byte arrives, in place of a fixed sleep between polls).
    void waitForByte(std::uint32_t ms);
    void sendControl(std::uint8_t byte);
    // Sends the frame built for this command again, the same bytes.
    void resend();

    // The answer in the receive buffer.
    // Position of its STX within the received bytes, or -1.
    int stxPosition() const;
    // True when an ETX after the STX has at least four bytes after it.
    bool complete(int stx) const;
    // Sets both words and the reply text from a complete answer.
    void takeAnswer(int stx, const Layout& layout);
    bool checksumOk();
    std::uint8_t byteAt(int pos) const;

    // Ends the call: sets the words, reply text and last-error text of the
    // failure, writes its log line, and gives -1. `line` is the detecting test.
    int fail(Failure failure, int line);
    // The status checks of an accepted answer (after its ACK went out).
    int checkEpsonStatus();
    int checkHasarStatus();

  private:
    void failureText(const char* word1, const char* word2, const char* what);

    Driver& d_;
    int handle_;
    bool hasar_;
    std::uint32_t budget_ = kBudgetMs;
    std::uint32_t start_ = 0;
};

}  // namespace korvex::driver::exchange
