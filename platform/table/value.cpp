/*
 * Builds values tagged with a kind, gives their content only to callers asking for the matching
 * kind, and puts them in order. A factory sets kind_ and the one member that belongs to it; texts
 * and dates share text_. Value::compare looks at the kind first and hands texts and dates to
 * compareText, which strips trailing blanks through trimRight as textEquals does.
 * textEqualsShorter trims nothing.
 */
#include "platform/table/value.h"

#include <algorithm>
#include <cstring>

#include "platform/table/errors.h"

namespace korvex::table {

Value Value::text(std::string bytes) {
    Value v;
    v.kind_ = Kind::Text;
    v.text_ = std::move(bytes);
    return v;
}

Value Value::number(Decimal d) {
    Value v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    return v;
}

Value Value::date(std::string yyyymmdd) {
    Value v;
    v.kind_ = Kind::Date;
    v.text_ = std::move(yyyymmdd);
    return v;
}

Value Value::logical(bool b) {
    Value v;
    v.kind_ = Kind::Logical;
    v.logical_ = b;
    return v;
}

const std::string& Value::asText() const {
    if (kind_ != Kind::Text && kind_ != Kind::Date)
        throw TableError(ErrorCode::InvalidArgument, "value is not a text");
    return text_;
}

const Decimal& Value::asNumber() const {
    if (kind_ != Kind::Number)
        throw TableError(ErrorCode::InvalidArgument, "value is not a number");
    return number_;
}

bool Value::asLogical() const {
    if (kind_ != Kind::Logical)
        throw TableError(ErrorCode::InvalidArgument, "value is not a logical");
    return logical_;
}

int Value::compare(const Value& a, const Value& b) {
    // The order of the enumerators decides here, so any text sorts before any number; reordering
    // Kind would change sort results.
    if (a.kind_ != b.kind_)
        return a.kind_ < b.kind_ ? -1 : 1;
    switch (a.kind_) {
        case Kind::Null:
            return 0;
        case Kind::Text:
        case Kind::Date:
            // With the year first, byte order is also date order, and the empty date comes before
            // the others.
            return compareText(a.text_, b.text_);
        case Kind::Number:
            return Decimal::compare(a.number_, b.number_);
        case Kind::Logical:
            return a.logical_ == b.logical_ ? 0 : (a.logical_ ? 1 : -1);
    }
    return 0;
}

Value::Kind Value::kindOf(FieldType t) {
    switch (t) {
        case FieldType::Numeric:
        case FieldType::Float:
            return Kind::Number;
        case FieldType::Date:
            return Kind::Date;
        case FieldType::Logical:
            return Kind::Logical;
        case FieldType::Character:
        case FieldType::Memo:
            break;
    }
    return Kind::Text;
}

// The result points into the caller's bytes and must not outlive them. A text of blanks only
// becomes empty.
std::string_view trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}

std::string_view trim(std::string_view s) {
    s = trimRight(s);
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

bool textEquals(std::string_view a, std::string_view b) {
    return trimRight(a) == trimRight(b);
}

// Not an equivalence: "A" matches both "AB" and "AC", which do not match each other, so it cannot
// serve for sorting or as a set key.
bool textEqualsShorter(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    return a.substr(0, n) == b.substr(0, n);
}

int compareText(std::string_view a, std::string_view b) {
    a = trimRight(a);
    b = trimRight(b);
    size_t n = std::min(a.size(), b.size());
    // memcmp compares unsigned bytes, so those from 0x80 up sort after ASCII. It is skipped for
    // length zero, where an empty view may hold a null pointer.
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace korvex::table
