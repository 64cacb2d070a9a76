#pragma once
// What the listings over the movement log and the voucher lines share: the
// work-table column that copies a field of an opened table (name, type and
// width as its header gives them), the first live STOCK row of each product
// code, and the legacy reading of a voucher number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/record.h"
#include "platform/table/table.h"

namespace korvex::stock {

// The field `name` of `t` as a work-table column; TableError NotFound when
// the opened file has no such field.
table::FieldDef fieldOf(const table::Table& t, std::string_view name);
// Its position in the file; TableError NotFound as above.
int fieldIndexOf(const table::Table& t, std::string_view name);

// STOCK read once: the first live row of each codigo. A code held twice
// lists a movement once, with the first row's data; a movement whose code
// is in no live row is never listed.
class FirstProducts {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit FirstProducts(table::Table& stock);
    // nullptr when no live row holds `codigo` (as stored, 7 characters).
    const table::Record* find(std::string_view codigo) const {
        const std::size_t i = indexOf(codigo);
        return i == npos ? nullptr : &rows_[i];
    }
    // The product's number, 0 to size() - 1 in STOCK's order; npos when none.
    std::size_t indexOf(std::string_view codigo) const;
    std::size_t size() const { return rows_.size(); }
    const table::Record& at(std::size_t i) const { return rows_[i]; }

  private:
    // A listing looks a product up once per log row (a million in a year):
    // open addressing over a flat array, one probe as a rule, keeps that to
    // a cache miss or two where a node map costs several.
    std::size_t slotOf(std::string_view codigo) const;
    std::vector<table::Record> rows_;
    std::vector<std::string> codes_;
    std::vector<std::uint32_t> slots_;  // 1 + index into rows_; 0: empty
    std::size_t mask_ = 0;
};

// A stored date field read from its raw bytes: "yyyymmdd", or "" when blank.
inline std::string_view rawDate(std::string_view raw) {
    return raw.find_first_not_of(' ') == std::string_view::npos ? std::string_view() : raw;
}

// The legacy VAL of a text: leading blanks skipped, then an optional sign,
// digits and a decimal part, up to the first other character ("12A4" is
// 12); a text without digits is 0.
table::Decimal legacyVal(std::string_view text);

}  // namespace korvex::stock
