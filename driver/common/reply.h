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

    explicit Reply(const Traits& traits) : traits_(traits) {}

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
    // Formats into the last-error text when `code` is not 0; gives `code`.
    int SetErrorText(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Field n of the reply text (fields are cut at FS and ETX; runs of
    // separators count as one; field 1 is the printer status). 0 and the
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
};

}  // namespace korvex::driver
