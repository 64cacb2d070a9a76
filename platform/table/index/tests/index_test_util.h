/*
 * Builds key expressions, key texts and entry lists for the tests, and reads a whole index back as
 * a list. A test makes its keys in the exact width of the expression, loads them through keyList()
 * or inserts, and compares forward() or backward() with its own sorted entries.
 */
#pragma once
// Helpers shared by the index file tests.
#include <string>
#include <utility>
#include <vector>

#include "platform/table/index/index_file.h"
#include "platform/table/index/key_expr.h"

namespace korvex::table::testutil {

inline std::vector<FieldLayout> layout(const std::vector<FieldDef>& defs) {
    std::vector<FieldLayout> out;
    // Offsets start at 1 because byte 0 of a DBF record is the deletion flag. For dia1() the
    // fields fall at 1, 9, 11 and 15.
    int offset = 1;
    for (const auto& d : defs) {
        out.push_back({d, offset});
        offset += d.length;
    }
    return out;
}

// The voucher header's key: date + type + point + number right-aligned in 8.
inline KeyExpr dia1() {
    static const auto fields = layout({{"DIAFEC", FieldType::Date, 8, 0},
                                       {"DIATIP", FieldType::Character, 2, 0},
                                       {"DIAPTEM", FieldType::Character, 4, 0},
                                       {"DIANRO", FieldType::Numeric, 8, 0}});
    return KeyExpr::compile("DTOS(DIAFEC)+DIATIP+DIAPTEM+STR(DIANRO,8)", fields);
}

inline std::string dia1Key(const std::string& date, const std::string& type,
                           const std::string& point, long number) {
    // The number must take at most 8 characters, or the unsigned padding length wraps around.
    // Blanks sort below digits, so 12 comes before 123.
    std::string n = std::to_string(number);
    return date + type + point + std::string(8 - n.size(), ' ') + n;
}

// A single character field of the given width as the whole key.
inline KeyExpr textKey(int width) {
    auto fields = layout({{"K", FieldType::Character, width, 0}});
    return KeyExpr::compile("K", fields);
}

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

// Leaves the handle past the last entry, so a position held before the call is lost.
inline Entries forward(IndexFile& f) {
    Entries out;
    for (bool ok = f.first(); ok; ok = f.next())
        out.emplace_back(std::string(f.key()), f.recno());
    return out;
}

inline Entries backward(IndexFile& f) {
    Entries out;
    for (bool ok = f.last(); ok; ok = f.prev())
        out.emplace_back(std::string(f.key()), f.recno());
    return out;
}

// The entries may come in any order, since the build sorts them, but each key must be keyLength
// bytes.
inline KeyList keyList(int keyLength, const Entries& entries) {
    KeyList list(keyLength);
    for (const auto& [k, r] : entries)
        list.add(k, r);
    return list;
}

}  // namespace korvex::table::testutil
