#pragma once
// Seek keys from typed parts, byte for byte as the key expressions give them,
// so that a form never formats a key by hand:
//   SeekKey().date("20240315").text("FA", 2).text("0001", 4).number(123, 8)
// is the key of DTOS(DIAFEC)+DIATIP+DIAPTEM+STR(DIANRO,8) for that voucher.
// Leave the last parts out for a prefix seek.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/table/decimal.h"

namespace korvex::table {

class SeekKey {
  public:
    // A character field of `width`: cut to it, or filled with blanks.
    SeekKey& text(std::string_view value, int width);
    // Bytes as given (a prefix that ends inside a field).
    SeekKey& raw(std::string_view bytes);
    // DTOS(): "yyyymmdd"; an empty date is 8 blanks, as DTOS gives it.
    // InvalidArgument for anything else.
    SeekKey& date(std::string_view yyyymmdd);
    // STR(value, width [, decimals]): right-aligned, rounded half away from
    // zero; a value too wide gives the extreme value the index holds for it.
    SeekKey& number(std::int64_t value, int width);
    SeekKey& number(const Decimal& value, int width, int decimals = 0);

    const std::string& str() const { return key_; }
    operator std::string_view() const { return key_; }

  private:
    std::string key_;
};

// The parts alone.
std::string keyText(std::string_view value, int width);
std::string keyDate(std::string_view yyyymmdd);
std::string keyStr(std::int64_t value, int width);
std::string keyStr(const Decimal& value, int width, int decimals = 0);

}  // namespace korvex::table
