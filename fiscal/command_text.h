#pragma once
// The pieces every fiscal command text is built of, for both programs: the
// command name, then each field after a "|"; the number formats the fields
// are written in; the cutting and padding of stored texts.
//
// A value taken from a table or typed at the counter never brings a "|" of
// its own into a command (it would split the command: it becomes a blank);
// every other byte reaches the printer as stored (Windows-1252, never
// converted).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/table/decimal.h"

namespace korvex::fiscal {

using table::Decimal;

// DEL: the drivers take it as an empty text field.
inline constexpr std::string_view kDel = "\x7F";
inline const std::string kDelField(kDel);

// A command text. Each field is cleaned (fieldText) as it is added.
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

// A value from a table or typed by a user: a "|" becomes a blank, every
// other byte stays as stored.
std::string fieldText(std::string_view stored);

// ---- Numbers in a width.
//
// A number is written with `decimals` decimals, right-aligned in `width`
// characters. While it is wider than `width`, decimals that are zero are
// dropped (1 in 4 with 3 decimals is "1.00", 1200.00 in 6 is "1200.0"). What
// happens when that is not enough depends on what the number is:
enum class TooWide {
    // The text grows: every digit, every cent is kept (12345.67 in 7 is
    // "12345.67"). For a field the driver reads as a number: a rounded
    // amount would print another total.
    Grow,
    // Decimals that are not zero are rounded away too (half away from
    // zero) until it fits, and only a number without decimals that still
    // does not fit grows (1234.56 in 6 is "1234.6"). For a number inside a
    // descriptive text, where the room counts more than the last digit.
    RoundToFit,
};

std::string numberText(const Decimal& v, int width, int decimals, TooWide tooWide);

// The named forms the command builders use: an amount or quantity field...
inline std::string growingFormat(const Decimal& v, int width, int decimals = 2) {
    return numberText(v, width, decimals, TooWide::Grow);
}
// ...and a number inside a descriptive text (the insurer note, the payment
// texts).
inline std::string fittingFormat(const Decimal& v, int width, int decimals = 2) {
    return numberText(v, width, decimals, TooWide::RoundToFit);
}
// Quantity: 4 characters with up to 3 decimals, blanks removed (1 -> "1.00");
// a wider one grows.
std::string quantityFormat(const Decimal& v);
// Amount: 9 characters with 2 decimals, blanks removed (1234.5 -> "1234.50");
// a wider one grows.
std::string amountFormat(const Decimal& v);

// ---- Texts.
// Leading and trailing blanks removed.
std::string trimmed(std::string_view s);
// Leading blanks removed.
std::string ltrimmed(std::string_view s);
// The first `n` bytes (all when shorter).
std::string cut(std::string_view s, std::size_t n);
// The first `n` bytes, padded with blanks to `n`.
std::string padCut(std::string_view s, std::size_t n);
// Empty, or begins with a blank: the legacy test for "nothing typed".
bool blankFirst(std::string_view s);

}  // namespace korvex::fiscal
