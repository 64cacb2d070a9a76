#pragma once
// Building the command texts the Epson print procedures send: the command
// name, then each field after a "|". Fields taken from tables or typed at the
// counter never bring a "|" of their own into the text (it becomes a blank);
// every byte else reaches the printer as stored.
#include <string>
#include <string_view>

#include "platform/table/decimal.h"

namespace korvex::engine::print {

using table::Decimal;

// DEL: the printer takes it as an empty field.
inline constexpr char kDel = '\x7F';
inline const std::string kDelField(1, kDel);

class Command {
  public:
    explicit Command(std::string_view name) : text_(name) {}
    Command& field(std::string_view value);
    // A final "|" after the last field (it adds no field).
    Command& closed() {
        text_ += '|';
        return *this;
    }
    const std::string& text() const { return text_; }
    operator const std::string&() const { return text_; }

  private:
    std::string text_;
};

// `value` with `decimals` decimals, right-aligned in `width` characters, as
// a number given in w characters with d decimals is written. When it is too
// wide, decimals that are zero are dropped to make it fit (1 in 4 with 3 is
// "1.00"); a decimal that is not zero is never dropped and the text grows
// instead, so an amount always reaches the printer to the cent.
std::string fixed(const Decimal& value, int width, int decimals);
std::string trimmed(std::string_view s);
std::string ltrimmed(std::string_view s);
// The first n bytes (fewer when shorter).
std::string left(std::string_view s, std::size_t n);
// The first n bytes, padded with blanks to n.
std::string leftPadded(std::string_view s, std::size_t n);
bool blankFirst(std::string_view s);  // empty, or begins with a blank

}  // namespace korvex::engine::print
