#pragma once
// What an exchange leaves behind and the host reads back: the printer and
// fiscal status words, the reply text and the last-error text. Only an
// exchange changes them (and the exchange's own failures).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/common/traits.h"

namespace korvex::driver {

class Reply {
  public:
    static constexpr std::size_t kReplySize = 1024;     // the reply text stays shorter
    static constexpr std::size_t kLastErrorSize = 256;  // NUL included

    static constexpr std::size_t kRecvSize = 1024;  // the receive buffer of one answer

    explicit Reply(const Traits& traits) : traits_(traits) {
        // The exchange sets the text on every answer; it must not allocate then.
        text_.reserve(kReplySize);
    }

    std::uint16_t printerStatus() const { return printer_; }
    std::uint16_t fiscalStatus() const { return fiscal_; }
    void setStatus(std::uint16_t printer, std::uint16_t fiscal) {
        printer_ = printer;
        fiscal_ = fiscal;
    }

    // The last reply: from the answer's first status field through the
    // checksum digits, or a fixed failure text. Cut below kReplySize.
    const std::string& text() const { return text_; }
    void setText(std::string_view bytes);

    const char* lastError() const { return lastError_; }

    // The accessors under the names the libraries export.
    const char* GetResultString() const { return text_.c_str(); }
    std::uint16_t GetPrinterCode() const { return printer_; }
    std::uint16_t GetFiscalCode() const { return fiscal_; }
    const char* TMGetLastError() const { return lastError_; }

    // The receive buffer of the answer being read. RecvAppend stores the byte
    // at the count and wraps the count to 0 at kRecvSize (the next byte lands
    // on position 0); it always gives 1.
    int RecvAppend(std::uint8_t byte);
    void clearReceive() { recvCount_ = 0; }
    const std::uint8_t* receiveBuffer() const { return recv_; }
    std::uint16_t receiveCount() const { return recvCount_; }
    // Formats into the last-error text when `code` is not 0; gives `code`.
    int SetErrorText(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Field n of the reply text (fields are cut at FS and end at the ETX, so
    // the checksum digits after it are no field; runs of separators count as
    // one; field 1 is the printer status). 0 and the
    // field in `dest`, or -1 when there is no such field, or when it does not
    // fit `destSize` (then `dest` holds the library's missing-field text and
    // the last error is "Campo inexistente").
    int GetResultField(std::uint16_t n, char* dest, std::size_t destSize);

  private:
    const Traits& traits_;
    std::uint16_t printer_ = 0;
    std::uint16_t fiscal_ = 0;
    std::string text_;
    char lastError_[kLastErrorSize] = {};
    std::uint8_t recv_[kRecvSize] = {};
    std::uint16_t recvCount_ = 0;
};

}  // namespace korvex::driver
