#pragma once
// Key expressions of the index files: a small language of its own, compiled
// against a table's field layout and evaluated over a record's raw bytes.
//
//   expr  := term { "+" term }
//   term  := FIELD
//          | DTOS(date-field)
//          | STR(numeric-field [, width [, decimals]])
//          | UPPER(expr) | SUBSTR(expr, start [, length]) | LEFT(expr, n) | RIGHT(expr, n)
//
// Names are matched without regard to case; the numbers are integer literals.
// Only text can be concatenated: a date needs DTOS() and a number STR(), so
// that every key is a fixed-length byte string that sorts as unsigned bytes.
// The text is only ever parsed by this grammar, never evaluated as anything else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/schema.h"

namespace korvex::table {

// Longest key an index file can hold; keeps several keys on an index page.
inline constexpr int kMaxKeyLength = 240;

class KeyExpr {
  public:
    // Throws TableError(InvalidArgument) with the position and the reason when
    // the text is not a valid expression over `fields`.
    static KeyExpr compile(std::string_view text, const std::vector<FieldLayout>& fields);

    // The text as given, and a canonical form (upper case, no blanks) that
    // index headers store and compare.
    const std::string& text() const { return text_; }
    const std::string& canonical() const { return canonical_; }
    // Number of bytes of every key this expression yields.
    int keyLength() const { return keyLength_; }
    // Smallest record (deleted mark included) the expression reads from.
    int requiredRecordLength() const { return requiredRecordLength_; }

    // Writes the key of `record` into `out` (keyLength() bytes). Returns false
    // when a STR() value did not fit its width: the key then holds the largest
    // (or, for a negative value, the smallest) number of that width, so the
    // order of keys stays that of the values. Throws TableError(InvalidArgument)
    // when the record is shorter than requiredRecordLength().
    bool evaluate(std::span<const std::uint8_t> record, std::uint8_t* out) const;
    std::string evaluate(std::span<const std::uint8_t> record) const;

    // The STR() text of a decimal value, as a key holds it. `value` is the
    // stored text of a numeric field (blank means 0). Exposed so that callers
    // building a seek key from a typed number get exactly the indexed bytes.
    static bool formatNumber(std::string_view value, int width, int decimals, std::string& out);

    // One run of key bytes: a slice of a field's bytes or of a STR() text.
    struct Segment {
        enum class Kind { Bytes, Number } kind = Kind::Bytes;
        int offset = 0;  // of the field in the record
        int fieldLength = 0;
        int width = 0;     // Number: STR() width
        int decimals = 0;  // Number: STR() decimals
        int from = 0;      // first byte of the slice within the field or STR() text
        int length = 0;
        bool upper = false;
    };
    const std::vector<Segment>& segments() const { return segments_; }

  private:
    std::string text_;
    std::string canonical_;
    std::vector<Segment> segments_;
    int keyLength_ = 0;
    int requiredRecordLength_ = 1;
};

}  // namespace korvex::table
