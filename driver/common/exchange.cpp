#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/common/exchange_internal.h"
#include "platform/os/clock.h"

namespace korvex::driver::exchange {

namespace {

// The hexadecimal number in four positions of the received bytes, read as
// strtoul reads it (it stops at the first byte that is not a digit).
std::uint16_t hexWord(const std::uint8_t* buf, std::size_t count, std::size_t from) {
    char digits[5] = {};
    for (std::size_t k = 0; k < 4 && from + k < count; ++k)
        digits[k] = static_cast<char>(buf[from + k]);
    return static_cast<std::uint16_t>(std::strtoul(digits, nullptr, 16));
}

}  // namespace

Call::Call(Driver& driver)
    : d_(driver),
      handle_(driver.serial().currentPort()),
      hasar_(driver.traits().family == Family::Hasar) {}

void Call::restartClock() {
    start_ = os::clock().tickMs();
}

bool Call::budgetPassed() const {
    std::uint32_t elapsed = os::clock().tickMs() - start_;
    return elapsed > budget_;
}

int Call::readByte() {
    int status = -1;
    int b = d_.serial().serialRead(handle_, &status);
    return status == 0 ? b : -1;
}

int Call::readWaiting(std::uint8_t* buffer, std::size_t capacity) {
    return d_.serial().serialReadStr(handle_, buffer, capacity);
}

void Call::waitForByte(std::uint32_t ms) {
    // Without a port there is nothing to wait on: the pause is still kept, so
    // the budget runs out in time and not in a busy loop.
    if (d_.serial().checkPort(handle_) != 0)
        os::clock().sleepMs(ms);
    else
        d_.serial().waitForByte(handle_, ms);
}

void Call::sendControl(std::uint8_t byte) {
    d_.serial().serialWrite(handle_, byte);
}

void Call::resend() {
    // SendStream logs its own failure; a frame that did not go out again ends
    // in a time-out like any other unanswered one.
    d_.frame().SendStream();
}

int Call::stxPosition() const {
    const Reply& r = d_.reply();
    const std::uint8_t* buf = r.receiveBuffer();
    for (std::size_t i = 0; i < r.receiveCount(); ++i)
        if (buf[i] == STX)
            return static_cast<int>(i);
    return -1;
}

bool Call::complete(int stx) const {
    if (stx < 0)
        return false;
    const Reply& r = d_.reply();
    const std::uint8_t* buf = r.receiveBuffer();
    std::size_t count = r.receiveCount();
    for (std::size_t i = static_cast<std::size_t>(stx) + 1; i < count; ++i)
        if (buf[i] == ETX)
            return i + 1 + 4 <= count;
    return false;
}

void Call::takeAnswer(int stx, const Layout& layout) {
    Reply& r = d_.reply();
    const std::uint8_t* buf = r.receiveBuffer();
    std::size_t count = r.receiveCount();
    std::size_t at = static_cast<std::size_t>(stx);
    r.setStatus(hexWord(buf, count, at + layout.printer), hexWord(buf, count, at + layout.fiscal));
    std::size_t from = at + layout.printer;
    if (from > count)
        from = count;
    r.setText(std::string_view(reinterpret_cast<const char*>(buf) + from, count - from));
}

bool Call::checksumOk() {
    const Reply& r = d_.reply();
    return VerificaCRC(r.receiveBuffer(), r.receiveCount(), &d_.log()) == 0;
}

std::uint8_t Call::byteAt(int pos) const {
    const Reply& r = d_.reply();
    if (pos < 0 || pos >= r.receiveCount())
        return 0;
    return r.receiveBuffer()[pos];
}

void Call::failureText(const char* word1, const char* word2, const char* what) {
    char text[64];
    int n = std::snprintf(text, sizeof text,
                          "%s\x1C%s\x1C%s\x1C"
                          "FFFF",
                          word1, word2, what);
    d_.reply().setText(std::string_view(text, static_cast<std::size_t>(n)));
}

int Call::fail(Failure failure, int line) {
    Reply& r = d_.reply();
    TraceLog& log = d_.log();
    switch (failure) {
        case Failure::Timeout1:
        case Failure::Timeout2:
            if (failure == Failure::Timeout1)
                log.logMessage("* Error * ACK Timeout, %s: linea %d\n", kSource, line);
            else
                log.logMessage("* Error * Timeout , linea %d\n", line);
            if (hasar_) {
                r.setStatus(0x808C, 0x0600);
                failureText("808C", "0600", "ERROR DE TIMEOUT");
            } else {
                r.setStatus(0x800C, 0x0600);
                failureText("FFFF", "FFFF", "TIMEOUT");
            }
            return r.SetErrorText(-1, "%s, line %i , %s", kSource, line, "Timeout");
        case Failure::Nak:
            log.logMessage("* Error * Recibidos muchos NAK: %s: %i\n", kSource, line);
            if (hasar_) {
                r.setStatus(0x8086, 0x0600);
                failureText("8086", "0600", "ERROR DE NAK");
            } else {
                r.setStatus(0xFFFF, 0xFFFF);
                failureText("FFFF", "FFFF", "NAK");
            }
            return r.SetErrorText(-1, "%s, line %i , %s", kSource, line, "NAK limit reached");
        case Failure::Checksum:
        case Failure::Sequence: {
            bool crc = failure == Failure::Checksum;
            if (crc)
                log.logMessage("* Error * Status, linea %d, demasiados fallos en CRC..\n", line);
            else
                log.logMessage("* Error * Status, linea %d, demasiados fallos en Nro de SEQ ..\n",
                               line);
            if (hasar_) {
                // The words of the last answer, marked so that a caller sees the failure.
                r.setStatus(static_cast<std::uint16_t>(r.printerStatus() | 0x8086),
                            r.fiscalStatus());
                failureText("8086", "0600", crc ? "ERROR DE CRC" : "ERROR DE SEQ");
            } else {
                r.setStatus(0xFFFF, 0xFFFF);
                failureText("FFFF", "FFFF", crc ? "CRC" : "SEQ");
            }
            if (crc)
                return r.SetErrorText(-1, "Muchos fallos en  CRC, line %i\n", line);
            return r.SetErrorText(-1, "%s, line %i , %s", kSource, line, "Recv bad sequence");
        }
        case Failure::NoStx:
            return r.SetErrorText(-1, "%s, line %i , %s", kSource, line, "NO STX");
        case Failure::BadSeq:
            return r.SetErrorText(-1, "%s, line %i , %s", kSource, line, "BAD SEQ");
    }
    return -1;
}

// The words are printed with "%.4X", which gives what the traditional
// "%04.4X" of these lines gives (a precision makes the 0 flag moot).
//
// Bit 14 of the printer word is "no paper": a printer out of paper has not
// done the command, so the bit fails it on its own, also when the printer
// leaves bit 15 out of that answer (an item taken as printed there left an
// invoice short of the sale).
int Call::checkEpsonStatus() {
    Reply& r = d_.reply();
    if (r.printerStatus() & (kPrinterAnyError | kPrinterNoPaper)) {
        d_.log().logMessage("* Error * State , linea %d, Printer Status %.4X\n", __LINE__,
                            r.printerStatus());
        return r.SetErrorText(-1, "%s, line %i , %s", kSource, __LINE__, "Printer status error");
    }
    if (r.fiscalStatus() & kFiscalAnyError) {
        d_.log().logMessage("* Error * State , linea %d, Fiscal Status %.4X\n", __LINE__,
                            r.fiscalStatus());
        return r.SetErrorText(-1, "%s, line %i , %s", kSource, __LINE__, "Fiscal status error");
    }
    return 0;
}

int Call::checkHasarStatus() {
    Reply& r = d_.reply();
    if (r.printerStatus() & kHasarPrinterErrors) {
        d_.log().logMessage("* Error * State , linea %d, Printer Status %.4X\n", __LINE__,
                            r.printerStatus());
        return r.SetErrorText(-1, "%s, line %i , %s", kSource, __LINE__, "Printer status error");
    }
    if (r.fiscalStatus() & kHasarFiscalErrors) {
        d_.log().logMessage("* Error * State , linea %d, Fiscal Status %.4X, CMD: %x\n", __LINE__,
                            r.fiscalStatus(), d_.frame().lastCommand());
        return r.SetErrorText(-1, "%s, line %i , %s", kSource, __LINE__, "Fiscal status error");
    }
    return 0;
}

}  // namespace korvex::driver::exchange
