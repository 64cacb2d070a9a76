/*
 * Resolves fields of opened tables by name, indexes the stock table by product code and reads
 * numbers out of text. The index is built by one scan in the constructor: rows_ and codes_ grow
 * side by side, and slots_ holds positions in them, found by hashing the code and stepping to the
 * next slot on a clash. The slots stay at most half full, so a search always ends at its code or
 * at an empty slot.
 */
#include "stock/core/log_join.h"

#include "platform/table/errors.h"

namespace korvex::stock {

int fieldIndexOf(const table::Table& t, std::string_view name) {
    const int i = t.fieldIndex(name);
    if (i < 0)
        throw table::TableError(table::ErrorCode::NotFound,
                                t.path().filename().string() + ": no field " + std::string(name));
    return i;
}

table::FieldDef fieldOf(const table::Table& t, std::string_view name) {
    return t.fields()[static_cast<std::size_t>(fieldIndexOf(t, name))].def;
}

namespace {

// FNV-1a over the stored bytes.
std::size_t hashOf(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Folds high bits into the low ones, because slotOf's mask keeps only the low bits.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

FirstProducts::FirstProducts(table::Table& stock) {
    const int codigo = fieldIndexOf(stock, "CODIGO");
    std::size_t capacity = 1024;
    const std::uint32_t expected = stock.recCount();
    // Doubling keeps the capacity a power of two, which lets capacity - 1 serve as the mask. A
    // table of 3000 records gets 8192 slots.
    while (capacity < 2 * static_cast<std::size_t>(expected))
        capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    stock.scan([&](std::uint32_t, const table::Record& r) {
        const std::string_view code = r.raw(codigo);
        std::size_t slot = slotOf(code);
        if (slots_[slot] != 0)
            return true;  // a later row of a code already held
        if (2 * (rows_.size() + 1) > slots_.size()) {
            // More rows than the header said (appended meanwhile): grow.
            slots_.assign(slots_.size() * 2, 0);
            mask_ = slots_.size() - 1;
            // codes_ holds each code once and in the order of rows_, so entry i goes back in as i
            // + 1. The slot found earlier means nothing under the new mask and is sought again
            // afterwards.
            for (std::size_t i = 0; i < codes_.size(); ++i)
                slots_[slotOf(codes_[i])] = static_cast<std::uint32_t>(i + 1);
            slot = slotOf(code);
        }
        rows_.push_back(r);
        codes_.emplace_back(code);
        slots_[slot] = static_cast<std::uint32_t>(rows_.size());
        return true;
    });
}

// Gives the slot holding the code or, failing that, the empty slot where it belongs: the
// constructor inserts there, and indexOf reads its 0 as not found.
std::size_t FirstProducts::slotOf(std::string_view codigo) const {
    std::size_t slot = hashOf(codigo) & mask_;
    while (slots_[slot] != 0 && codes_[slots_[slot] - 1] != codigo)
        slot = (slot + 1) & mask_;
    return slot;
}

std::size_t FirstProducts::indexOf(std::string_view codigo) const {
    const std::uint32_t s = slots_[slotOf(codigo)];
    return s == 0 ? npos : s - 1;
}

table::Decimal legacyVal(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return table::Decimal();
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    table::Decimal::Units units = 0;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        // Digits past what a voucher number can hold change nothing it is
        // compared with; they are not read, so that no text overflows.
        if (units > table::Decimal::Units(1) << 100)
            break;
        units = units * 10 + (c - '0');
        if (point)
            ++scale;
        if (scale == table::Decimal::kMaxScale)
            break;
    }
    // The units carry the digits without the point: "-3.50" arrives here as 350 with scale 2 and
    // is negated. A second point ends the reading, so "1.2.3" gives 1.2.
    return table::Decimal::fromUnits(negative ? -units : units, scale);
}

}  // namespace korvex::stock
