#pragma once
// One record's bytes and their typed reading and writing, in memory only: the
// table's current record, a record being built for an append, a row of a scan.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/schema.h"
#include "platform/table/value.h"

namespace korvex::table {

// The field layout of one table, shared by its handle and its records.
class Layout {
  public:
    // Checks the definitions (names, types, widths, decimals) and places the
    // fields one after the other from offset 1. Throws InvalidArgument.
    static std::shared_ptr<const Layout> fromSchema(const Schema& schema);
    // Fields as found in a header; throws NotATable on an impossible width.
    static std::shared_ptr<const Layout> fromFields(std::vector<FieldLayout> fields);

    const std::vector<FieldLayout>& fields() const { return fields_; }
    int recordLength() const { return recordLength_; }
    bool hasMemo() const { return hasMemo_; }
    // -1 when there is no such field; names compare without regard to case.
    int find(std::string_view name) const;
    // Throws NotFound naming the field.
    int index(std::string_view name) const;
    Schema schema() const;

  private:
    std::vector<FieldLayout> fields_;
    std::unordered_map<std::string, int> byName_;
    int recordLength_ = 1;
    bool hasMemo_ = false;
};

// Checks one field definition: an error message, or empty when it is sound.
// Tables we create keep two places for the point and a digit before the
// decimals; headers written elsewhere may use all but one (N 3,2 holds ".50").
std::string checkFieldDef(const FieldDef& def, bool fromHeader = false);

namespace detail {

// The stored form nearly every number has ("  -123.45": blanks, a minus, at
// most 18 digits with one point, blanks; or only blanks), read in one pass
// without building anything. False for every other form, which the full
// parser decides.
struct PlainNumber {
    std::uint64_t units = 0;
    int scale = 0;  // decimals as written
    bool negative = false;
};

inline bool isDigit(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'} < 10;
}

[[gnu::always_inline]] inline bool readPlainNumber(const char* p, std::size_t n, PlainNumber& out) {
    // A tight loop for each part, so that a digit costs a compare and two
    // additions rather than the tests of every kind of character.
    std::size_t i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    const bool negative = i < n && p[i] == '-';
    i += negative;
    const std::size_t first = i;
    std::uint64_t units = 0;
    for (; i < n && isDigit(p[i]); ++i)
        units = units * 10 + static_cast<unsigned>(p[i] - '0');
    int digits = static_cast<int>(i - first), scale = 0;
    if (i < n && p[i] == '.') {
        const std::size_t fraction = ++i;
        for (; i < n && isDigit(p[i]); ++i)
            units = units * 10 + static_cast<unsigned>(p[i] - '0');
        scale = static_cast<int>(i - fraction);
        digits += scale;
    }
    while (i < n && p[i] == ' ')
        ++i;
    // No digit is only sound in a blank field.
    if (i != n || digits > 18 || (digits == 0 && (negative || first != n)))
        return false;
    out.units = units;
    out.scale = scale;
    out.negative = negative;
    return true;
}

// Any other stored form of a field with `decimals` decimals, as Decimal::parse
// reads it; nullopt when it is no number.
std::optional<Decimal> readOtherNumber(std::string_view stored, int decimals);

[[noreturn]] void throwDamagedField(const std::string& name, const char* what);

}  // namespace detail

// Reading and writing values in the stored form of a field. A value that does
// not fit (too long a text, too many digits, a date that is no date) throws
// ValueDoesNotFit and leaves the bytes as they were; a stored value that cannot
// be read as its type throws NotATable (a damaged record), never a wrong value.
class Record {
  public:
    explicit Record(std::shared_ptr<const Layout> layout);  // blank, not deleted
    Record(const Record& other);
    Record& operator=(const Record& other);
    Record(Record&& other) noexcept;
    Record& operator=(Record&& other) noexcept;

    const Layout& layout() const { return *layout_; }
    const std::shared_ptr<const Layout>& layoutPtr() const { return layout_; }
    const std::vector<FieldLayout>& fields() const { return layout_->fields(); }
    int fieldIndex(std::string_view name) const { return layout_->index(name); }

    std::string_view bytes() const { return std::string_view(data(), bytes_.size()); }
    // Replaces all bytes; `bytes` must be one record long.
    void assign(std::string_view bytes);
    void clear();  // all blank, not deleted
    bool isDeleted() const { return !bytes_.empty() && data()[0] == '*'; }
    void setDeleted(bool deleted) {
        if (!bytes_.empty())
            mutableData()[0] = deleted ? '*' : ' ';
    }

    // The stored bytes of a field, padding included.
    std::string_view raw(int field) const {
        const FieldLayout& f = at(field);
        return std::string_view(data() + f.offset, static_cast<size_t>(f.def.length));
    }
    std::string_view raw(std::string_view field) const { return raw(fieldIndex(field)); }
    bool isBlank(int field) const;
    bool isBlank(std::string_view field) const { return isBlank(fieldIndex(field)); }

    // C: the stored bytes with their padding; D: "yyyymmdd" or ""; N, F: the
    // number as text; L: "T" or "F"; M: the block number text.
    std::string getString(int field) const;
    std::string getString(std::string_view field) const { return getString(fieldIndex(field)); }
    // N, F only; a blank field is zero with the field's decimals.
    [[gnu::always_inline]] Decimal getDecimal(int field) const {
        const FieldLayout& f = at(field);
        if (f.def.type != FieldType::Numeric && f.def.type != FieldType::Float)
            notNumeric(field);
        // Always inline: scans read numbers row after row (a tenth of a
        // Record scan's time went into the call); the rare forms stay out of
        // line.
        detail::PlainNumber n;
        if (!detail::readPlainNumber(data() + f.offset, static_cast<std::size_t>(f.def.length), n))
            return otherDecimal(field);
        Decimal::Units u = static_cast<Decimal::Units>(n.units);
        int scale = n.scale;
        for (; scale < f.def.decimals; ++scale)
            u *= 10;
        return Decimal::fromUnits(n.negative ? -u : u, scale);
    }
    Decimal getDecimal(std::string_view field) const { return getDecimal(fieldIndex(field)); }
    double getDouble(int field) const { return getDecimal(field).toDouble(); }
    double getDouble(std::string_view field) const { return getDouble(fieldIndex(field)); }
    bool getBool(int field) const;
    bool getBool(std::string_view field) const { return getBool(fieldIndex(field)); }
    // "yyyymmdd", or "" for the empty date.
    std::string getDate(int field) const;
    std::string getDate(std::string_view field) const { return getDate(fieldIndex(field)); }
    // Memo block number, 0 when the memo is empty.
    std::uint32_t memoBlock(int field) const;
    // C, N, F, D, L; a memo field gives its block number as text (the table
    // reads memo contents).
    Value get(int field) const;
    Value get(std::string_view field) const { return get(fieldIndex(field)); }

    // C: blank-padded; a longer text is refused unless what is beyond the width
    // is blanks. N, F, D, L: parsed as their type. M: refused (use the table).
    void setString(int field, std::string_view value);
    void setString(std::string_view field, std::string_view value) {
        setString(fieldIndex(field), value);
    }
    // Rounded half away from zero to the field's decimals, right-aligned.
    void setDecimal(int field, const Decimal& value);
    void setDecimal(std::string_view field, const Decimal& value) {
        setDecimal(fieldIndex(field), value);
    }
    void setDouble(int field, double value);
    void setDouble(std::string_view field, double value) { setDouble(fieldIndex(field), value); }
    void setInt(int field, std::int64_t value) { setDecimal(field, Decimal::fromInt(value)); }
    void setInt(std::string_view field, std::int64_t value) { setInt(fieldIndex(field), value); }
    void setBool(int field, bool value);
    void setBool(std::string_view field, bool value) { setBool(fieldIndex(field), value); }
    // "yyyymmdd" (a real calendar date) or "" for the empty date.
    void setDate(int field, std::string_view yyyymmdd);
    void setDate(std::string_view field, std::string_view yyyymmdd) {
        setDate(fieldIndex(field), yyyymmdd);
    }
    // Null blanks the field. The value's kind must suit the field.
    void set(int field, const Value& value);
    void set(std::string_view field, const Value& value) { set(fieldIndex(field), value); }
    void setBlank(int field);
    void setBlank(std::string_view field) { setBlank(fieldIndex(field)); }
    // Stores a memo block number (0: no memo); for the table's memo writer.
    void setMemoBlock(int field, std::uint32_t block);

  private:
    friend class Table;
    // A scan lets its record read the bytes of its read-ahead block in place;
    // any change or copy takes the bytes into the record's own storage first.
    void viewOf(const char* bytes) { view_ = bytes; }
    const char* data() const { return view_ ? view_ : bytes_.data(); }
    char* mutableData();
    const FieldLayout& at(int field) const {
        const auto& fs = layout_->fields();
        if (static_cast<size_t>(field) >= fs.size())
            noSuchField(field);
        return fs[static_cast<size_t>(field)];
    }
    [[noreturn]] void noSuchField(int field) const;
    [[noreturn]] void notNumeric(int field) const;
    Decimal otherDecimal(int field) const;
    [[noreturn]] void damaged(int field, const char* what) const;
    [[noreturn]] void doesNotFit(int field, const std::string& what) const;

    std::shared_ptr<const Layout> layout_;
    std::string bytes_;
    const char* view_ = nullptr;
};

// Fields resolved once for reading many rows, as a scan does: each keeps where
// its field lies, so reading a row costs no name lookup and no type or bounds
// check. `row` is one whole record of the layout the reader was made from
// (Table::scanRows hands out exactly that, Record::bytes() is one too). The
// reads are always inlined: left to the compiler, a call per field cost a
// scan a fifth of its speed.

// The stored bytes of any field, padding included, as Record::raw gives them.
class RawField {
  public:
    // NotFound when the layout has no such field.
    RawField(const Layout& layout, int field);
    RawField(const Layout& layout, std::string_view name) : RawField(layout, layout.index(name)) {}
    std::string_view of(std::string_view row) const {
        return std::string_view(row.data() + offset_, length_);
    }

  private:
    std::size_t offset_ = 0;
    std::size_t length_ = 0;
};

// An N or F field. NotFound when the layout has no such field, InvalidArgument
// when it is not numeric.
class NumberField {
  public:
    NumberField(const Layout& layout, int field);
    NumberField(const Layout& layout, std::string_view name)
        : NumberField(layout, layout.index(name)) {}
    int decimals() const { return decimals_; }

    // Exactly what Record::getDecimal gives: a blank field is zero with the
    // field's decimals; a stored form that is no number throws NotATable.
    [[gnu::always_inline]] Decimal value(std::string_view row) const {
        detail::PlainNumber n;
        if (!detail::readPlainNumber(row.data() + offset_, length_, n))
            return otherValue(row);
        Decimal::Units u = static_cast<Decimal::Units>(n.units);
        int scale = n.scale;
        for (; scale < decimals_; ++scale)
            u *= 10;
        return Decimal::fromUnits(n.negative ? -u : u, scale);
    }
    // The same value counted in the field's decimals (12.50 in an N 9,2 field
    // is 1250), with no Decimal built; more decimals than the field has, which
    // only other programs write, are rounded half away from zero as
    // Decimal::rescaled rounds them. NotATable as value().
    [[gnu::always_inline]] Decimal::Units units(std::string_view row) const {
        detail::PlainNumber n;
        if (!detail::readPlainNumber(row.data() + offset_, length_, n) || n.scale > decimals_)
            return otherValue(row).rescaled(decimals_).units();
        Decimal::Units u = static_cast<Decimal::Units>(n.units);
        for (int scale = n.scale; scale < decimals_; ++scale)
            u *= 10;
        return n.negative ? -u : u;
    }

  private:
    Decimal otherValue(std::string_view row) const;

    std::size_t offset_ = 0;
    std::size_t length_ = 0;
    int decimals_ = 0;
    std::string name_;  // for the damage message
};

// True for "yyyymmdd" naming a real calendar day.
bool isValidDate(std::string_view yyyymmdd);

}  // namespace korvex::table
