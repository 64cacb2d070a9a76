/*
 * Turns typed values into the fixed-width text pieces of an index key and joins them in call
 * order. Each SeekKey method appends what the matching free function returns, except raw, which
 * adds its bytes unchecked. The pieces carry no separators, so order and widths must match the
 * index expression.
 */
#include "platform/table/seek_key.h"

#include "platform/table/errors.h"
#include "platform/table/index/key_expr.h"

namespace korvex::table {

std::string keyText(std::string_view value, int width) {
    if (width < 0)
        throw TableError(ErrorCode::InvalidArgument, "a key part of negative width");
    // "FACT" at width 2 gives "FA", and "F" gives "F" with one blank.
    std::string out(value.substr(0, static_cast<std::size_t>(width)));
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

std::string keyDate(std::string_view yyyymmdd) {
    // An empty text and one of blanks only, whatever its length, both count as the blank date.
    bool blank = yyyymmdd.find_first_not_of(' ') == std::string_view::npos;
    if (blank)
        return std::string(8, ' ');
    if (yyyymmdd.size() != 8 || yyyymmdd.find_first_not_of("0123456789") != std::string_view::npos)
        throw TableError(ErrorCode::InvalidArgument,
                         "a date key needs yyyymmdd, not \"" + std::string(yyyymmdd) + "\"");
    return std::string(yyyymmdd);
}

std::string keyStr(const Decimal& value, int width, int decimals) {
    std::string out;
    // The number goes through the formatter of the key expressions, so both sides round alike.
    KeyExpr::formatNumber(value.toString(), width, decimals, out);
    return out;
}

std::string keyStr(std::int64_t value, int width) {
    std::string out;
    KeyExpr::formatNumber(std::to_string(value), width, 0, out);
    return out;
}

SeekKey& SeekKey::text(std::string_view value, int width) {
    key_ += keyText(value, width);
    return *this;
}

SeekKey& SeekKey::raw(std::string_view bytes) {
    key_ += bytes;
    return *this;
}

SeekKey& SeekKey::date(std::string_view yyyymmdd) {
    key_ += keyDate(yyyymmdd);
    return *this;
}

SeekKey& SeekKey::number(std::int64_t value, int width) {
    key_ += keyStr(value, width);
    return *this;
}

SeekKey& SeekKey::number(const Decimal& value, int width, int decimals) {
    key_ += keyStr(value, width, decimals);
    return *this;
}

}  // namespace korvex::table
