#pragma once
// A typed field value as results and generic callers see it, and the two rules
// the system uses to compare texts.
#include <string>
#include <string_view>
#include <variant>

#include "platform/table/decimal.h"
#include "platform/table/schema.h"

namespace korvex::table {

class Value {
  public:
    enum class Kind { Null, Text, Number, Date, Logical };

    Value() = default;  // Null: the missing side of a left join; written as blanks
    static Value text(std::string bytes);
    static Value number(Decimal d);
    static Value date(std::string yyyymmdd);  // "" is the empty date
    static Value logical(bool b);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    // Text and Date values; throws InvalidArgument for other kinds.
    const std::string& asText() const;
    const Decimal& asNumber() const;
    bool asLogical() const;

    // Null first, then by kind; texts compare as bytes with trailing blanks
    // ignored (the padding of a character field), numbers by value.
    static int compare(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return compare(a, b) == 0; }
    friend bool operator<(const Value& a, const Value& b) { return compare(a, b) < 0; }

    // The kind a field of type `t` holds.
    static Kind kindOf(FieldType t);

  private:
    Kind kind_ = Kind::Null;
    std::string text_;
    Decimal number_;
    bool logical_ = false;
};

// Texts as stored, with trailing blanks removed (character fields are padded).
std::string_view trimRight(std::string_view s);
std::string_view trim(std::string_view s);

// Exact rule: equal bytes once the trailing blanks of both are ignored, so a
// one-character code "A" finds "A " but never "AB".
bool textEquals(std::string_view a, std::string_view b);
// Shorter-text rule: equal over the length of the shorter of the two, blanks
// counting; an empty text matches every value. `value` beginning with `search`
// always matches.
bool textEqualsShorter(std::string_view a, std::string_view b);
// Byte-wise comparison with trailing blanks ignored: <0, 0, >0.
int compareText(std::string_view a, std::string_view b);

}  // namespace korvex::table
